// Start-up of the menu: the application and its three windows built as main() builds them,
// for a menu that lives at the path given; reports once the show step has painted the splash
// and filled the tree.
//
//   bench_start_menu DISC/Menu/dravixcd
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Child.h"
#include "ui/ContentTree.h"
#include "ui/Fonts.h"
#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"
#include "ui/unitMain.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_start_menu DISC/Menu/EXECUTABLE\n");
        return 2;
    }
    const QString exePath = QString::fromLocal8Bit(argv[1]);
    // From here to show() as app/main.cpp has it; keep the two in step.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("DravixCD"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/dravixcd.ico")));
    dravix::installFontSubstitutions();

    auto mainWindow = std::make_unique<dravix::TfrmMain>(exePath);
    auto splash = std::make_unique<dravix::TfrmSplash>();
    auto about = std::make_unique<dravix::TfrmAbout>();
    QObject::connect(mainWindow.get(), &dravix::TfrmMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainWindow->show();  // the show step: the splash painted, then the tree filled
    mainWindow->activateWindow();
    bench::child::reportDone();

    const auto& startup = mainWindow->startupInfo();
    if (!startup.showStepDone || mainWindow->TreeView1->topLevelItemCount() == 0) {
        std::fprintf(stderr, "bench_start_menu: the tree was not filled\n");
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);  // tearing down is not part of the figure
}
