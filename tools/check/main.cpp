// dravixcd-check: reads a disc folder exactly as the menu does and tells its author every
// problem the menu passes over in silence.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

#include "platform/CodePage.h"
#include "tools/check/CheckRun.h"

int main(int argc, char** argv) {
    // Only the disc's problems go to the author; Qt's remarks about this machine (a missing
    // runtime folder, say) are not among them.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(message));
    });
    // The real main window is built, but never on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    dravix::platform::prepareOffscreenFonts();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dravixcd-check"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks a DravixCD disc: reads CDIndex.inf and DravixCD.inf in APPFOLDER as the menu does\n"
        "and prints every problem as file:line: severity: message.\n"
        "Exit status: 0 clean, 1 problems found, 2 bad usage."));
    parser.addHelpOption();
    QCommandLineOption json(QStringLiteral("json"),
                            QStringLiteral("Print the tree, controls and problems as JSON."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the main window as drawn to FILE.png."),
                                  QStringLiteral("FILE"));
    QCommandLineOption select(QStringLiteral("select"),
                              QStringLiteral("Select the node Group/Sub/Item (node texts) first."),
                              QStringLiteral("PATH"));
    parser.addOptions({json, screenshot, select});
    parser.addPositionalArgument(
        QStringLiteral("APPFOLDER"),
        QStringLiteral("The application folder (default: the current folder)."));
    if (!parser.parse(QApplication::arguments())) {
        QTextStream(stderr) << parser.errorText() << "\n" << parser.helpText();
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    const QStringList rest = parser.positionalArguments();
    if (rest.size() > 1) {
        QTextStream(stderr) << "dravixcd-check: give at most one APPFOLDER\n" << parser.helpText();
        return 2;
    }
    const QString folder = QDir(rest.isEmpty() ? QDir::currentPath() : rest.first()).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        QTextStream(stderr) << "dravixcd-check: " << folder << " is not a folder\n";
        return 2;
    }

    dravix::check::Options options;
    options.appFolder = folder;
    options.select = parser.value(select);
    options.screenshot = parser.value(screenshot);
    const dravix::check::Report report = dravix::check::run(options);

    QTextStream err(stderr);
    QTextStream out(stdout);
    for (const QString& line : report.problemLines())
        (parser.isSet(json) ? err : out) << line << "\n";
    for (const QString& note : report.usageErrors) err << "dravixcd-check: " << note << "\n";
    if (parser.isSet(json)) out << QJsonDocument(report.json).toJson(QJsonDocument::Indented);
    if (!report.usageErrors.isEmpty()) return 2;
    return report.problemCount() > 0 ? 1 : 0;
}
