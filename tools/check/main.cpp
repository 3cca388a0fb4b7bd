// dravixcd-check: reads a disc folder exactly as the menu does and tells its author every
// problem the menu passes over in silence; or, with --preview, runs the menu itself on it.
#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTextStream>

#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/Terminal.h"
#include "tools/check/CheckRun.h"
#include "tools/check/CommandLine.h"
#include "tools/check/DiscImage.h"
#include "tools/check/Preview.h"
#include "tools/check/ProgressLine.h"
#include "ui/MenuStart.h"

DRAVIX_FIRST_THING

namespace {

using dravix::check::CommandLine;
using dravix::check::Report;

dravix::check::Options checkOptions(const CommandLine& line) {
    dravix::check::Options options;
    options.appFolder = line.folder;
    options.select = line.value("select");
    options.screenshot = line.value("screenshot");
    options.verbose = line.isSet("verbose");
    if (line.isSet("search")) options.search = line.value("search");
    options.making = line.making();
    return options;
}

// The problems and the summary (on standard error beside the JSON, which has them too), what
// --search found, and the JSON.
void printReport(const Report& report, const CommandLine& line, QTextStream& out,
                 QTextStream& err) {
    QTextStream& lines = line.isSet("json") ? err : out;
    for (const QString& l : report.problemLines(line.isSet("verbose"))) lines << l << "\n";
    for (const QString& note : report.usageErrors) err << "dravixcd-check: " << note << "\n";
    if (line.isSet("search") && report.usageErrors.isEmpty()) {
        for (const QString& l : report.searchLines(
                 line.value("search"), line.isSet("verbose") || line.isSet("json")))
            lines << l << "\n";
    }
    if (report.usageErrors.isEmpty()) lines << report.summary << "\n";
    if (line.isSet("json")) out << QJsonDocument(report.json).toJson(QJsonDocument::Indented);
}

// After the check: the image or the stick's folder, from what the check found.
int makeDiscAfterCheck(const Report& report, const CommandLine& line, QTextStream& out,
                       QTextStream& err) {
    dravix::check::DiscOptions disc;
    disc.appFolder = line.folder;
    disc.image = line.value("image");
    disc.folder = line.value("folder");
    disc.windowsProgram = line.value("windows-program");
    disc.linuxProgram = line.value("linux-program");
    disc.label = line.value("label");
    // Started from a stick, the tool runs from a copy of itself in memory: its folder is the
    // one it was copied from.
    const QString own = QString::fromLocal8Bit(dravix::platform::programFolder().c_str());
    disc.toolFolder = own.isEmpty() ? QCoreApplication::applicationDirPath() : own;
    disc.medium = line.medium;
    disc.force = line.isSet("force");
    for (const dravix::Diagnostic& d : report.diagnostics)
        disc.catalogueErrors += d.severity == dravix::Severity::Error ? 1 : 0;
    disc.named = report.namedPaths;
    disc.namedFrom = report.appPath;
    out.flush();
    const int status = dravix::check::makeDisc(disc, out, err);
    return status == 0 && report.problemCount() > 0 ? 1 : status;
}

int checkTool(int argc, char** argv, bool ownConsole) {
    // Only the disc's problems go to the author; Qt's remarks about this machine (a missing
    // runtime folder, say) are not among them. What stops Qt altogether (no display for the
    // preview) is.
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            dravix::endIfWindowCannotOpen(type, context, message, "dravixcd-check");
        });
    QCoreApplication::setApplicationName(QStringLiteral("dravixcd-check"));

    // The command line is read before any application object exists, and by us alone: the
    // preview's is the menu's own, made by the menu's start-up.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream err(stderr);
    QTextStream out(stdout);
    // A double-click on the tool gives it no folder: it says how to use it, and what to drop
    // on it.
    if (ownConsole && argc == 1) {
        out << dravix::check::helpText(arguments.value(0), dravix::check::optionRows())
            << "\nOr drop the application folder of a disc (where CDIndex.inf is) on this "
               "program in Explorer to check it.\n";
        return 0;
    }
    const dravix::Result<CommandLine> line = dravix::check::readCommandLine(arguments);
    if (!line) {
        err << "dravixcd-check: " << line.error().message << "\n";
        return 2;
    }
    if (!line->answer.isEmpty()) {
        out << line->answer;
        return 0;
    }
    // Without APPFOLDER the tool reads where it was started: where that holds no catalogue, the
    // author most likely forgot the folder, and the problems below are of the wrong one.
    if (!line->folderGiven && !dravix::check::holdsCatalogue(line->folder))
        err << "dravixcd-check: no APPFOLDER was given, so the current folder "
            << QDir::toNativeSeparators(line->folder)
            << " was read, and it holds no CDIndex.inf; give the application folder, where "
               "CDIndex.inf is: dravixcd-check APPFOLDER\n";
    err.flush();
    if (line->isSet("preview"))
        return dravix::check::runPreview(argv, line->folder, line->value("editor"));

    // The real main window is built, but never on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dravix::platform::prepareOffscreenFonts();
    // Qt sees the program's name alone: a value such as "--search -reverse" is ours, not an
    // option of Qt's.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    const Report report = dravix::check::run(checkOptions(*line));
    printReport(report, *line, out, err);
    if (!report.usageErrors.isEmpty()) return 2;
    if (line->making()) {
        const int status = makeDiscAfterCheck(report, *line, out, err);
        out.flush();
        // Stopped by Ctrl+C, the writer has taken its work away: the tool ends as the signal
        // would have ended it.
        if (dravix::check::writingInterrupted()) dravix::check::endAsInterrupted();
        return status;
    }
    return report.problemCount() > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The preview reads the medium as the menu does, through helpers that are this program.
    dravix::prepareMediumHelpers(argc, argv);
    dravix::check::endOnInterrupt();
    // Started from Explorer, the tool's window closes as it ends: what it said waits for a key.
    const bool ownConsole = dravix::platform::consoleClosesAtExit();
    const int status = checkTool(argc, argv, ownConsole);
    if (ownConsole) dravix::platform::waitForKey("\nPress any key to close this window . . .");
    return status;
}
