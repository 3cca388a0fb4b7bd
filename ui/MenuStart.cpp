#include "ui/MenuStart.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QIcon>
#include <cstdio>
#include <optional>

#include "catalogue/PictureReader.h"
#include "platform/FileFetch.h"
#include "platform/Process.h"
#include "platform/SessionBus.h"

#include "ui/ControlTable.h"
#include "ui/Fonts.h"
#include "ui/Texts.h"

namespace dravix {

void prepareMediumHelpers(int argc, char** argv) {
    platform::serveIfFileFetcher(argc, argv);
    platform::runFromMemoryIfRemovable(argv);
    platform::keepPictureMemory();
    platform::readOwnProgramAhead();
    // One more than the picture reader's threads: opening an item never waits for a picture.
    platform::useFileFetchers(kPictureReadingThreads + 1);
}

QString ignoredArgumentsNote(const QStringList& arguments) {
    if (arguments.isEmpty()) return QString();
    return QStringLiteral(
               "dravixcd: the menu takes no arguments (given: %1): it shows the disc from the "
               "folder it lives in, and goes on so; to check or preview another folder, run "
               "dravixcd-check FOLDER or dravixcd-check --preview FOLDER")
        .arg(arguments.join(QLatin1Char(' ')));
}

void noteIgnoredArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const QString note = ignoredArgumentsNote(arguments);
    if (!note.isEmpty()) std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
}

namespace {

// Qt's last word about the window system before it gives up; read only on this thread.
QString& platformWarning() {
    static QString said;
    return said;
}

}  // namespace

void endIfWindowCannotOpen(QtMsgType type, const QMessageLogContext& context,
                           const QString& message, const char* program) {
    if (type != QtFatalMsg) {
        // The first word is the cause; what follows ("could not load the plugin") its effect.
        if (context.category && QByteArray(context.category).startsWith("qt.qpa") &&
            platformWarning().isEmpty())
            platformWarning() = message;
        return;
    }
    const QString& before = platformWarning();
    QString why;
    if (before.contains(QLatin1String("could not connect to display"))) {
        const QByteArray display = qgetenv("DISPLAY");
        why = display.isEmpty()
                  ? QStringLiteral("there is no display to show the menu on (DISPLAY is not set)")
                  : QStringLiteral("the display %1 cannot be reached")
                        .arg(QString::fromLocal8Bit(display));
        why += QStringLiteral("; start it from a desktop session, or under a virtual X server "
                              "(xvfb-run)");
    } else {
        why = QStringLiteral("the window cannot be opened: ") +
              (before.isEmpty() ? message.section(QLatin1Char('\n'), 0, 0) : before);
    }
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(why));
    std::fflush(stderr);
    platform::endProcessNow(1);
}

void endIfNoFonts(const char* program) {
    // Qt names the generic families itself, whether any font stands behind them or not.
    QStringList families = QFontDatabase::families();
    families.removeIf([](const QString& f) {
        return f == QLatin1String("Serif") || f == QLatin1String("Sans Serif") ||
               f == QLatin1String("Monospace");
    });
    if (!families.isEmpty()) return;
    std::fprintf(stderr,
                 "%s: no font can be found (the system's font configuration names none): "
                 "install one, such as the package fonts-dejavu-core\n",
                 program);
    std::fflush(stderr);
    platform::endProcessNow(1);
}

void silenceQtMessages() {
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            endIfWindowCannotOpen(type, context, message, "dravixcd");
        });
}

void connectSplash(TfrmMain& main, TfrmSplash& splash) {
    QObject::connect(&main, &TfrmMain::splashRequested, &splash, [&splash] {
        splash.show();
        splash.paintNow();
    });
    QObject::connect(&main.session(), &MenuSession::startupProgress, &splash,
                     &TfrmSplash::showProgress);
    QObject::connect(&main.session(), &MenuSession::startupProgressEnded, &splash,
                     &TfrmSplash::endProgress);
    QObject::connect(&main, &TfrmMain::firstExposed, &splash, [&splash] {
        if (splash.isVisible()) splash.raise();
    });
}

void connectAbout(TfrmMain& main, TfrmAbout& about) {
    QObject::connect(&main, &TfrmMain::aboutRequested, &about, [&about] { about.exec(); });
}

MenuWindows openMenu(const QString& exePath) {
    // The title the task bar shows. No display name: Qt would append it to every caption.
    QApplication::setApplicationName(uiText(UiText::ProductName));
    // Read by the program's own icon reader, as a disc's icons are: Qt's would load its image
    // plugins and convert every image in the file, before the splash.
    QApplication::setWindowIcon(QIcon(builtinPixmap(QStringLiteral(":/images/dravixcd.ico"))));
    installFontSubstitutions();

    MenuWindows w;
    w.main = std::make_unique<TfrmMain>(exePath);
    w.splash = std::make_unique<TfrmSplash>();
    w.about = std::make_unique<TfrmAbout>(w.main.get());  // a dialog of the main window
    connectSplash(*w.main, *w.splash);
    connectAbout(*w.main, *w.about);
    // Closing the main window ends the program, whatever else is still up.
    QObject::connect(w.main.get(), &TfrmMain::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    w.main->show();
    w.main->activateWindow();
    return w;
}

int runMenu(char** argv, const QString& appFolder,
            const std::function<void(MenuWindows&)>& opened) {
    // The command line is not read, not even by Qt (which would act on "-reverse",
    // "-style" and the like): it sees the program's name alone.
    int qtArgc = 1;
    std::optional<QApplication> application;
    platform::withoutBusAutolaunch([&] {
        application.emplace(qtArgc, argv);
        // The accessibility layer connects now, while no bus can be started for it.
        QAccessible::isActive();
    });
    QApplication& app = *application;
    endIfNoFonts("dravixcd");
    QString folder = appFolder;
    if (folder.isEmpty()) folder = QString::fromLocal8Bit(platform::programFolder().c_str());
    const QString exePath = folder.isEmpty() ? QCoreApplication::applicationFilePath()
                                             : QDir(folder).filePath(QStringLiteral("dravixcd"));
    MenuWindows windows = openMenu(exePath);
    if (opened) opened(windows);
    // Closing the window ends the program there and then, even while the medium holds up a
    // read of a picture.
    leaveMenu(app.exec());
}

}  // namespace dravix

namespace dravix {

void leaveMenu(int status) {
    std::fflush(nullptr);
    platform::endProcessNow(status);
}

}  // namespace dravix
