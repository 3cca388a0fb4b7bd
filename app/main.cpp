// dravixCD: the program entry.
#include <QApplication>
#include <QIcon>
#include <memory>

#include "ui/Fonts.h"
#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"
#include "ui/unitMain.h"

int main(int, char** argv) {
    // The menu says nothing to the person at it, not even on a terminal: Qt's own warnings
    // (a missing runtime folder, a font) are dropped too. The author tool reports problems.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The command line is not read, not even by Qt (which would act on "-reverse",
    // "-style" and the like): it sees the program's name alone.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The title the task bar shows. No display name: Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("DravixCD"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/dravixcd.ico")));
    dravix::installFontSubstitutions();

    // Created in this order; each constructor sets its window's reference before its create
    // step runs. None is visible yet.
    auto mainWindow = std::make_unique<dravix::TfrmMain>(QCoreApplication::applicationFilePath());
    auto splash = std::make_unique<dravix::TfrmSplash>();
    auto about = std::make_unique<dravix::TfrmAbout>();

    // Closing the main window ends the program, whatever else is still up.
    QObject::connect(mainWindow.get(), &dravix::TfrmMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainWindow->show();  // runs the show step: splash, then the tree fill
    mainWindow->activateWindow();
    const int code = app.exec();

    about.reset();
    splash.reset();
    mainWindow.reset();
    return code;
}
