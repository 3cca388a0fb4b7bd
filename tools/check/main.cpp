// dravixcd-check: reads a disc folder exactly as the menu does and tells its author every
// problem the menu passes over in silence; or, with --preview, runs the menu itself on it.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

#include "platform/CodePage.h"
#include "tools/check/Help.h"
#include "tools/check/CheckRun.h"
#include "tools/check/DiscImage.h"
#include "platform/Process.h"
#include "ui/MenuStart.h"

DRAVIX_FIRST_THING

int main(int argc, char** argv) {
    // The preview reads the medium as the menu does, through helpers that are this program.
    dravix::prepareMediumHelpers(argc, argv);
    // Only the disc's problems go to the author; Qt's remarks about this machine (a missing
    // runtime folder, say) are not among them. What stops Qt altogether (no display for the
    // preview) is.
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            dravix::endIfWindowCannotOpen(type, context, message, "dravixcd-check");
        });
    QCoreApplication::setApplicationName(QStringLiteral("dravixcd-check"));

    // The command line is read before any application object exists: the preview's is the
    // menu's own, made by the menu's start-up.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks a DravixCD disc: reads CDIndex.inf and DravixCD.inf in APPFOLDER as the menu does\n"
        "and prints every problem as file:line: severity: [Section] Key: message, then one\n"
        "summary line. Errors and warnings are problems; notes (what the person sees as you\n"
        "most likely meant it, such as a description that scrolls) are only counted.\n"
        "Exit status: 0 clean (notes alone are clean), 1 problems found, 2 bad usage.\n"
        "With --preview it opens the menu itself on APPFOLDER instead, as the menu would run\n"
        "from there."));
    parser.addHelpOption();
    QCommandLineOption json(QStringLiteral("json"),
                            QStringLiteral("Print the tree, controls and problems as JSON."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the main window as drawn to FILE.png."),
                                  QStringLiteral("FILE"));
    QCommandLineOption select(QStringLiteral("select"),
                              QStringLiteral("Select the node Group/Sub/Item (node texts) first."),
                              QStringLiteral("PATH"));
    QCommandLineOption search(
        QStringLiteral("search"),
        QStringLiteral("List what the menu's search page finds for TEXT, in its order; with\n"
                       "--screenshot, draw the search page."),
        QStringLiteral("TEXT"));
    QCommandLineOption preview(
        QStringLiteral("preview"),
        QStringLiteral("Open the real, interactive menu on APPFOLDER (needs a display)."));
    QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("List the notes too: what the person will see as you most likely meant it."));
    parser.addOptions({json, screenshot, select, search, verbose, preview});
    // Making the disc: after the check, the image or the stick's folder (DiscImage).
    const QCommandLineOption image(
        QStringLiteral("image"),
        QStringLiteral("Then write the disc as an ISO 9660 image (Joliet, Rock Ridge)."),
        QStringLiteral("OUT.iso"));
    const QCommandLineOption folderOut(
        QStringLiteral("folder"),
        QStringLiteral("Then write the disc into a folder, for a USB stick."),
        QStringLiteral("OUT"));
    const QCommandLineOption windowsProgram(
        QStringLiteral("windows-program"),
        QStringLiteral("The Windows menu to add (default: dravixcd.exe beside this tool)."),
        QStringLiteral("PATH"));
    const QCommandLineOption linuxProgram(
        QStringLiteral("linux-program"),
        QStringLiteral("Also add this Linux menu, and autorun.sh to start it."),
        QStringLiteral("PATH"));
    const QCommandLineOption label(QStringLiteral("label"),
                                   QStringLiteral("The disc's name (default: the disc folder's)."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption medium(QStringLiteral("medium"),
                                    QStringLiteral("cd (700 MB, the default), dvd, dvd-dl or usb."),
                                    QStringLiteral("MEDIUM"));
    const QCommandLineOption force(
        QStringLiteral("force"),
        QStringLiteral("Write the image even when the checks found errors."));
    parser.addOptions({image, folderOut, windowsProgram, linuxProgram, label, medium, force});
    parser.addPositionalArgument(
        QStringLiteral("APPFOLDER"),
        QStringLiteral("The application folder, where CDIndex.inf is (default: the current "
                       "folder)."));
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QString help =
        dravix::check::helpText(argv[0], parser,
                                {json, screenshot, select, verbose, preview, image, folderOut,
                                 windowsProgram, linuxProgram, label, medium, force,
                                 QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                                    QStringLiteral("Print this help."))});
    if (!parser.parse(arguments)) {
        err << "dravixcd-check: " << parser.errorText() << " (--help lists the options)\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << help;
        return 0;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() > 1) {
        err << "dravixcd-check: give at most one APPFOLDER\n\n" << help;
        return 2;
    }
    if (parser.isSet(preview) && (parser.isSet(json) || parser.isSet(screenshot) ||
                                  parser.isSet(select) || parser.isSet(search))) {
        err << "dravixcd-check: --preview opens the menu; it takes no other option\n";
        return 2;
    }
    const bool making = parser.isSet(image) || parser.isSet(folderOut);
    if (making && (parser.isSet(preview) || parser.isSet(json) || parser.isSet(screenshot) ||
                   parser.isSet(select) || (parser.isSet(image) && parser.isSet(folderOut)))) {
        err << "dravixcd-check: --image or --folder, with no other of --image, --folder, "
               "--preview, --json, --screenshot, --select\n";
        return 2;
    }
    if (!making && (parser.isSet(windowsProgram) || parser.isSet(linuxProgram) ||
                    parser.isSet(label) || parser.isSet(medium) || parser.isSet(force))) {
        err << "dravixcd-check: --windows-program, --linux-program, --label, --medium and "
               "--force go with --image or --folder\n";
        return 2;
    }
    const std::optional<dravix::check::Medium> mediumValue = dravix::check::mediumNamed(
        parser.isSet(medium) ? parser.value(medium)
                             : QString::fromLatin1(parser.isSet(folderOut) ? "usb" : "cd"));
    if (!mediumValue) {
        err << "dravixcd-check: --medium: cd, dvd, dvd-dl or usb, not \"" << parser.value(medium)
            << "\"\n";
        return 2;
    }
    const QString folder = QDir(rest.isEmpty() ? QDir::currentPath() : rest.first()).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        err << "dravixcd-check: " << QDir::toNativeSeparators(folder) << " is not a folder\n";
        return 2;
    }
    if (const QString below = dravix::check::applicationFolderBelow(folder); !below.isEmpty()) {
        err << "dravixcd-check: " << QDir::toNativeSeparators(folder)
            << " holds no CDIndex.inf, but " << below
            << " does: that is the application folder. Run:\n  dravixcd-check"
            << (parser.isSet(preview) ? " --preview " : " ") << below << "\n";
        return 2;
    }
    if (parser.isSet(preview)) return dravix::runMenu(argv, folder);

    // The real main window is built, but never on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dravix::platform::prepareOffscreenFonts();
    QApplication app(argc, argv);

    dravix::check::Options options;
    options.appFolder = folder;
    options.select = parser.value(select);
    options.screenshot = parser.value(screenshot);
    options.verbose = parser.isSet(verbose);
    if (parser.isSet(search)) {
        options.search = parser.value(search);
        if (options.search.isNull()) options.search = QStringLiteral("");  // asked for, empty
    }
    const dravix::check::Report report = dravix::check::run(options);

    QTextStream& lines = parser.isSet(json) ? err : out;
    for (const QString& line : report.problemLines(options.verbose)) lines << line << "\n";
    for (const QString& note : report.usageErrors) err << "dravixcd-check: " << note << "\n";
    if (parser.isSet(search) && report.usageErrors.isEmpty()) {
        lines << "search \"" << options.search << "\": "
              << (report.searchResults.isEmpty()
                      ? QStringLiteral("nothing found")
                      : QStringLiteral("%1 found").arg(report.searchResults.size()))
              << "\n";
        for (const QString& line : report.searchResults) lines << "  " << line << "\n";
    }
    if (report.usageErrors.isEmpty()) lines << report.summary << "\n";
    if (parser.isSet(json)) out << QJsonDocument(report.json).toJson(QJsonDocument::Indented);
    if (!report.usageErrors.isEmpty()) return 2;
    if (making) {
        dravix::check::DiscOptions disc;
        disc.appFolder = folder;
        disc.image = parser.value(image);
        disc.folder = parser.value(folderOut);
        disc.windowsProgram = parser.value(windowsProgram);
        disc.linuxProgram = parser.value(linuxProgram);
        disc.label = parser.value(label);
        // Started from a stick, the tool runs from a copy of itself in memory: its folder is
        // the one it was copied from.
        const QString own = QString::fromLocal8Bit(dravix::platform::programFolder().c_str());
        disc.toolFolder = own.isEmpty() ? QCoreApplication::applicationDirPath() : own;
        disc.medium = *mediumValue;
        disc.force = parser.isSet(force);
        for (const dravix::Diagnostic& d : report.diagnostics)
            disc.catalogueErrors += d.severity == dravix::Severity::Error ? 1 : 0;
        out.flush();
        const int status = dravix::check::makeDisc(disc, out, err);
        return status == 0 && report.problemCount() > 0 ? 1 : status;
    }
    return report.problemCount() > 0 ? 1 : 0;
}
