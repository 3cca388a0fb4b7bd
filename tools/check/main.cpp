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
#include "tools/check/CheckRun.h"
#include "ui/MenuStart.h"

int main(int argc, char** argv) {
    // The preview reads the medium as the menu does, through helpers that are this program.
    dravix::prepareMediumHelpers();
    // Only the disc's problems go to the author; Qt's remarks about this machine (a missing
    // runtime folder, say) are not among them. What stops Qt altogether (no display for the
    // preview) is.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(message));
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
        "summary line. Exit status: 0 clean, 1 problems found, 2 bad usage.\n"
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
    parser.addOptions({json, screenshot, select, search, preview});
    parser.addPositionalArgument(
        QStringLiteral("APPFOLDER"),
        QStringLiteral("The application folder, where CDIndex.inf is (default: the current "
                       "folder)."));
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (!parser.parse(arguments)) {
        err << parser.errorText() << "\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        return 0;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() > 1) {
        err << "dravixcd-check: give at most one APPFOLDER\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(preview) && (parser.isSet(json) || parser.isSet(screenshot) ||
                                  parser.isSet(select) || parser.isSet(search))) {
        err << "dravixcd-check: --preview opens the menu; it takes no other option\n";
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
    if (parser.isSet(search)) {
        options.search = parser.value(search);
        if (options.search.isNull()) options.search = QStringLiteral("");  // asked for, empty
    }
    const dravix::check::Report report = dravix::check::run(options);

    QTextStream& lines = parser.isSet(json) ? err : out;
    for (const QString& line : report.problemLines()) lines << line << "\n";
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
    return report.problemCount() > 0 ? 1 : 0;
}
