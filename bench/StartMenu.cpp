// Start-up of the menu: the application and its three windows built as main() builds them,
// for a menu that lives at the path given; reports once the show step has painted the splash
// and filled the tree. With "drawn", it goes on into the event loop and reports again once the
// main window has drawn the tree's text as well (the first moment text is measured).
// With a slowfs stats file, it reports at each moment what the disc's drive had served by then
// (files opened, bytes read), and the first moment's clock as filled_ns.
//
//   bench_start_menu DISC/Menu/dravixcd [drawn [SLOWFS_STATS]]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Child.h"
#include "ui/ContentTree.h"
#include "ui/MenuStart.h"

namespace {

// The clock is read as soon as the tree has drawn itself: the paint is delivered here, then the
// moment reported. What the event loop goes on to do in the same pass once the window is drawn
// (the pictures start being read) is not part of the figure, as the bare window's repaint has
// nothing after it either.
struct PaintSeen : QObject {
    explicit PaintSeen(QObject* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painted) return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        painted = true;
        bench::child::reportDone();
        return true;
    }
    bool painted = false;
};

// What slowfs has counted so far, as prefix_opens, prefix_files, prefix_bytes, prefix_seeks.
void reportMedium(const char* statsPath, const std::string& prefix) {
    if (!statsPath) return;
    std::ifstream in(statsPath);
    std::string name;
    long long value;
    while (in >> name >> value) {
        if (name == "opens" || name == "files" || name == "bytes" || name == "seeks")
            bench::child::report((prefix + name).c_str(), value);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As app/main.cpp starts the menu: the helper role first.
    dravix::prepareMediumHelpers(argc, argv);
    const bool untilDrawn = (argc == 3 || argc == 4) && std::strcmp(argv[2], "drawn") == 0;
    if (argc != 2 && !untilDrawn) {
        std::fprintf(stderr, "usage: bench_start_menu DISC/Menu/EXECUTABLE [drawn [STATS]]\n");
        return 2;
    }
    const char* mediumStats = argc == 4 ? argv[3] : nullptr;
    const QString exePath = QString::fromLocal8Bit(argv[1]);
    dravix::silenceQtMessages();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const dravix::MenuWindows windows = dravix::openMenu(exePath);
    const auto& mainWindow = windows.main;
    bench::child::reportDone();
    if (mediumStats) {
        bench::child::report("filled_ns", bench::child::monotonicNs());
        reportMedium(mediumStats, "filled_");
    }

    const auto& startup = mainWindow->startupInfo();
    auto* tree = mainWindow->controls().get<dravix::ContentTree>(QStringLiteral("TreeView1"));
    if (!startup.showStepDone || tree->model()->rowCount() == 0) {
        std::fprintf(stderr, "bench_start_menu: the tree was not filled\n");
        return 1;
    }
    if (untilDrawn) {
        QWidget* viewport = tree->viewport();
        PaintSeen seen(viewport);
        QElapsedTimer limit;
        limit.start();
        while (!seen.painted && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!seen.painted) {
            std::fprintf(stderr, "bench_start_menu: the tree was never drawn\n");
            return 1;
        }
        reportMedium(mediumStats, "medium_");
    }
    std::fflush(stdout);
    std::_Exit(0);  // tearing down is not part of the figure
}
