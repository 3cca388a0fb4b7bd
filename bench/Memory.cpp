// Peak memory: the menu's windows on a disc of 500 JPEG items, the tree filled, then every
// item selected in turn as a click would. Reports the resident set (kB) along the way.
//
//   bench_memory DISC/Menu/dravixcd
#include <QApplication>
#include <cstdio>
#include <memory>
#include <vector>

#include "Child.h"
#include "catalogue/Catalogue.h"
#include "ui/ContentTree.h"
#include "ui/MenuStart.h"
#include "ui/Fonts.h"
#include "ui/PictureControl.h"
#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"
#include "ui/UnitMain.h"

using bench::child::report;
using bench::child::statusKb;

int main(int argc, char** argv) {
    dravix::prepareMediumHelpers(argc, argv);  // as app/main.cpp
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_memory DISC/Menu/EXECUTABLE\n");
        return 2;
    }
    const QString exePath = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    dravix::installFontSubstitutions();
    report("rss_start_kb", statusKb("VmRSS"));

    auto mainWindow = std::make_unique<dravix::TfrmMain>(exePath);
    auto splash = std::make_unique<dravix::TfrmSplash>();
    auto about = std::make_unique<dravix::TfrmAbout>();
    dravix::connectSplash(*mainWindow, *splash);
    dravix::connectAbout(*mainWindow, *about);
    mainWindow->show();
    QApplication::processEvents();
    report("rss_fill_kb", statusKb("VmRSS"));
    // Every picture in from the disc, as after the reader's pass.
    mainWindow->session().startReadingPictures();
    while (!mainWindow->session().picturesSettled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    report("rss_read_kb", statusKb("VmRSS"));

    std::vector<const dravix::CatalogueEntry*> items;
    if (const dravix::Catalogue* catalogue = mainWindow->session().catalogue())
        dravix::forEachEntry(*catalogue, [&](const dravix::CatalogueEntry& e) {
            const dravix::TMyRec* r = e.record.get();
            if (r && !mainWindow->session().pictureOf(*r).isEmpty()) items.push_back(&e);
            return true;
        });
    int selected = 0;
    const dravix::ControlSet& controls = mainWindow->controls();
    auto* tree = controls.get<dravix::ContentTree>(QStringLiteral("TreeView1"));
    auto* picture = controls.get<dravix::PictureControl>(QStringLiteral("imgPicture"));
    for (size_t i = 0; i < items.size(); ++i) {
        tree->selectEntry(items[i]);
        QApplication::processEvents();
        // The control drew it on the selection; this reads back the image it keeps.
        if (!picture->renderedImage().isNull()) ++selected;
        if (i == 0) report("rss_first_kb", statusKb("VmRSS"));
        if (i == 49) report("rss_50_kb", statusKb("VmRSS"));
    }
    report("rss_last_kb", statusKb("VmRSS"));
    report("hwm_kb", statusKb("VmHWM"));
    report("selected", selected);
    bench::child::reportDone();
    return 0;
}
