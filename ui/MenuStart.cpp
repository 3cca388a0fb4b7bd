#include "ui/MenuStart.h"

#include <QApplication>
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

}  // namespace dravix
