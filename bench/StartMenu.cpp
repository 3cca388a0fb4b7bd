// Start-up of the menu: the application and its three windows built as main() builds them,
// for a menu that lives at the path given; reports once the show step has painted the splash
// and filled the tree. With "drawn", it goes on into the event loop and reports again once the
// main window has drawn the tree's text as well (the first moment text is measured).
//
//   bench_start_menu DISC/Menu/dravixcd [drawn]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Child.h"
#include "ui/ContentTree.h"
#include "ui/MenuStart.h"

namespace {

struct PaintSeen : QObject {
    explicit PaintSeen(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
    bool painted = false;
};

}  // namespace

int main(int argc, char** argv) {
    const bool untilDrawn = argc == 3 && std::strcmp(argv[2], "drawn") == 0;
    if (argc != 2 && !untilDrawn) {
        std::fprintf(stderr, "usage: bench_start_menu DISC/Menu/EXECUTABLE [drawn]\n");
        return 2;
    }
    const QString exePath = QString::fromLocal8Bit(argv[1]);
    // As app/main.cpp starts the menu.
    dravix::silenceQtMessages();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const dravix::MenuWindows windows = dravix::openMenu(exePath);
    const auto& mainWindow = windows.main;
    bench::child::reportDone();

    const auto& startup = mainWindow->startupInfo();
    if (!startup.showStepDone || mainWindow->TreeView1->topLevelItemCount() == 0) {
        std::fprintf(stderr, "bench_start_menu: the tree was not filled\n");
        return 1;
    }
    if (untilDrawn) {
        QWidget* viewport = mainWindow->TreeView1->viewport();
        PaintSeen seen(viewport);
        QElapsedTimer limit;
        limit.start();
        while (!seen.painted && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!seen.painted) {
            std::fprintf(stderr, "bench_start_menu: the tree was never drawn\n");
            return 1;
        }
        bench::child::reportDone();
    }
    std::fflush(stdout);
    std::_Exit(0);  // tearing down is not part of the figure
}
