#include "ui/MenuStart.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include "ui/Fonts.h"
#include "ui/Texts.h"

namespace dravix {

void silenceQtMessages() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

MenuWindows openMenu(const QString& exePath) {
    // The title the task bar shows. No display name: Qt would append it to every caption.
    QApplication::setApplicationName(uiText(UiText::ProductName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/dravixcd.ico")));
    installFontSubstitutions();

    MenuWindows w;
    w.main = std::make_unique<TfrmMain>(exePath);
    w.splash = std::make_unique<TfrmSplash>();
    w.about = std::make_unique<TfrmAbout>(w.main.get());  // a dialog of the main window
    // Closing the main window ends the program, whatever else is still up.
    QObject::connect(w.main.get(), &TfrmMain::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    w.main->show();
    w.main->activateWindow();
    return w;
}

int runMenu(char** argv, const QString& appFolder) {
    // The command line is not read, not even by Qt (which would act on "-reverse",
    // "-style" and the like): it sees the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const QString exePath = appFolder.isEmpty()
                                ? QCoreApplication::applicationFilePath()
                                : QDir(appFolder).filePath(QStringLiteral("dravixcd"));
    const MenuWindows windows = openMenu(exePath);
    return app.exec();  // the windows go before the application object
}

}  // namespace dravix
