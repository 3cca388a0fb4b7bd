// The author's live preview: the menu window reloading in place when the disc's files are
// saved, and the person's menu, which watches nothing.
#include "PreviewFixture.h"

#include <QFile>
#include <QFileSystemWatcher>

#include "ui/Preview.h"

namespace dravix::test {
namespace {

using Preview = PreviewFixture;

TEST_F(Preview, ReloadKeepsTheSelectionByItsSectionsAndShowsTheNewText) {
    clickItem({"Igre", "B"});
    ASSERT_EQ(window->session().details().title, "Druga");
    const Catalogue* before = window->session().catalogue();
    // A new item before B moves it down a row: it is found by its sections, not its place.
    saveByRename(cataloguePath(), crlf(catalogueWith("Druga izmijenjena", "D=\n")));
    ASSERT_TRUE(waitForReload(0));
    EXPECT_EQ(faults.last(), QString());
    EXPECT_NE(window->session().catalogue(), before);
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
    EXPECT_EQ(window->session().details().title, "Druga izmijenjena");
    EXPECT_EQ(labelNamed(*window, "lblNaslov")->text(), "Druga izmijenjena");
    ContentTree* tree = treeOf(*window);
    EXPECT_EQ(tree->currentEntry(), window->session().selected());
    EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex())));
    EXPECT_EQ(tree->currentIndex().row(), 2);
    // The keys go on from the node found again.
    QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "C"}));
}

TEST_F(Preview, ReloadKeepsTheOpenGroupsAndNeverShowsTheSplash) {
    treeOf(*window)->expand(nodeAt(treeOf(*window), {"Alati"}));
    int splashes = 0;
    QObject::connect(window.get(), &TfrmMain::splashRequested, [&] { ++splashes; });
    overwrite(cataloguePath(), crlf(catalogueWith("B2")));
    ASSERT_TRUE(waitForReload(0));
    EXPECT_TRUE(treeOf(*window)->isExpanded(nodeAt(treeOf(*window), {"Alati"})));
    EXPECT_FALSE(treeOf(*window)->isExpanded(nodeAt(treeOf(*window), {"Igre"})));
    EXPECT_EQ(splashes, 0);
}

TEST_F(Preview, TheSearchPageKeepsItsQueryAndSearchesTheNewCatalogue) {
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window->isSearchShown());
    QTest::keyClicks(window->searchField(), "Zvijezda");
    EXPECT_EQ(window->searchResults()->rowCount(), 0);
    overwrite(cataloguePath(), crlf(catalogueWith("Zvijezda")));
    ASSERT_TRUE(waitForReload(0));
    EXPECT_TRUE(window->isSearchShown());
    EXPECT_EQ(window->searchField()->text(), "Zvijezda");
    ASSERT_EQ(window->searchResults()->rowCount(), 1);
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
}

// A file caught between an editor's steps, or broken, leaves the last good tree on the screen
// and says why; the good file brings the preview back.
TEST_F(Preview, ABrokenCatalogueKeepsTheLastGoodStateUntilItIsGoodAgain) {
    struct Case {
        const char* name;
        std::function<void(Preview&)> breakIt;
        const char* said;
    };
    const Case cases[] = {
        {"deleted", [](Preview& t) { QFile::remove(t.cataloguePath()); }, "cannot be found"},
        {"emptied", [](Preview& t) { overwrite(t.cataloguePath(), ""); }, "is empty"},
        {"a folder",
         [](Preview& t) {
             QFile::remove(t.cataloguePath());
             QDir().mkdir(t.cataloguePath());
         },
         "is a folder"},
        {"folder removed",
         [](Preview& t) { QDir(t.folder.nativePath()).removeRecursively(); }, "cannot be found"},
    };
    clickItem({"Igre", "B"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Catalogue* good = window->session().catalogue();
        c.breakIt(*this);
        ASSERT_TRUE(waitForReload(faults.size()));
        EXPECT_TRUE(faults.last().contains(c.said)) << faults.last().toStdString();
        EXPECT_EQ(live->lastFault(), faults.last());
        EXPECT_EQ(window->session().catalogue(), good);
        EXPECT_EQ(window->session().details().title, labelNamed(*window, "lblNaslov")->text());
        EXPECT_NE(nodeAt(treeOf(*window), {"Igre", "B"}), QModelIndex());

        QDir(cataloguePath()).removeRecursively();
        QDir().mkpath(folder.nativePath());
        const QByteArray title = QByteArray("Opet ") + c.name;
        overwrite(cataloguePath(), crlf(catalogueWith(title)));
        ASSERT_TRUE(waitUntil([&] { return live->lastFault().isEmpty() && !live->isLoading(); },
                              10000));
        EXPECT_EQ(window->session().details().title, QString::fromLatin1(title));
        EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
    }
}

TEST_F(Preview, ABurstOfWritesGivesFewReloadsAndTheLastTextWins) {
    clickItem({"Igre", "B"});
    // A script writing the file a thousand times in about a second, the loop turning between.
    for (int i = 0; i < 1000; ++i) {
        overwrite(cataloguePath(), crlf(catalogueWith("Pisanje " + QByteArray::number(i))));
        if (i % 10 == 0) QTest::qWait(1);
    }
    ASSERT_TRUE(waitForReload(0));
    QTest::qWait(3 * DiscWatch::kQuietMs);
    ASSERT_TRUE(waitUntil([&] { return !live->isLoading(); }));
    EXPECT_LE(live->reloadCount(), 5);  // one for each pause of the loop would be about 100
    EXPECT_EQ(window->session().details().title, "Pisanje 999");
}

TEST_F(Preview, SavesByRenamingAreSeenEveryTime) {
    clickItem({"Igre", "B"});
    for (const char* title : {"Prvo spremanje", "Drugo spremanje", "Trece spremanje"}) {
        SCOPED_TRACE(title);
        const int before = live->reloadCount();
        saveByRename(cataloguePath(), crlf(catalogueWith(title)));
        ASSERT_TRUE(waitUntil([&] { return live->reloadCount() > before && !live->isLoading(); },
                              10000));
        EXPECT_EQ(window->session().details().title, QString::fromLatin1(title));
    }
    // The file is watched again after each rename, as is its folder.
    EXPECT_TRUE(live->watch().watchedPaths().contains(cataloguePath()));
}

TEST_F(Preview, AnEditorsSwapFileBesideTheCatalogueReloadsNothing) {
    overwrite(folder.nativePath() + "/.CDIndex.inf.swp", "swap");
    overwrite(folder.nativePath() + "/notes.txt", "x");
    QTest::qWait(4 * DiscWatch::kQuietMs);
    EXPECT_EQ(live->reloadCount(), 0);
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(Preview, APictureSavedAgainIsShownAgain) {
    folder.writeContent("pics/b.bmp", DiscFolder::bmp({265, 193}, Qt::red));
    overwrite(cataloguePath(), crlf(catalogueWith("Slika\nPicPath=\\pics\\b.bmp")));
    ASSERT_TRUE(waitForReload(0));
    clickItem({"Igre", "B"});
    ASSERT_TRUE(waitUntil([&] { return !window->session().details().picture.isEmpty(); }));
    EXPECT_TRUE(live->watch().files().contains(folder.contentPath() + "/pics/b.bmp"));
    const int before = live->reloadCount();
    folder.writeContent("pics/b.bmp", DiscFolder::bmp({265, 193}, Qt::blue));
    ASSERT_TRUE(waitUntil([&] { return live->reloadCount() > before && !live->isLoading(); }));
    ASSERT_TRUE(waitUntil([&] {
        const QImage shown = pictureNamed(*window, "imgPicture")->grab().toImage();
        return near(shown.pixel(shown.rect().center()), Qt::blue);
    }));
    EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
}

TEST_F(Preview, ASkinSavedAgainIsAppliedAgainOverTheLayout) {
    const int layoutLeft = layoutGeometry<TfrmMain>("cmdAbout").left();
    overwrite(folder.nativePath() + "/DravixCD.inf", crlf("[cmdABOUT]\n.Left=40\n"));
    ASSERT_TRUE(waitUntil([&] { return pictureNamed(*window, "cmdAbout")->x() == 40; }));
    overwrite(folder.nativePath() + "/DravixCD.inf", crlf("[cmdABOUT]\n.Top=30\n"));
    // A key the skin no longer gives is the layout's again.
    ASSERT_TRUE(waitUntil([&] { return pictureNamed(*window, "cmdAbout")->y() == 30; }));
    EXPECT_EQ(pictureNamed(*window, "cmdAbout")->x(), layoutLeft);
}

// A picture the skin names that is not there yet is watched for too; once it comes, the skin
// is applied again with it.
TEST_F(Preview, ASkinPictureAddedLaterIsApplied) {
    overwrite(folder.nativePath() + "/DravixCD.inf", crlf("[cmdABOUT]\n.Pic=\\Izgled\\o.bmp\n"));
    ASSERT_TRUE(waitForReload(0));
    EXPECT_TRUE(live->watch().files().contains(folder.nativePath() + "/Izgled/o.bmp"));
    folder.write("Izgled/o.bmp", DiscFolder::bmp({41, 17}, Qt::green));
    ASSERT_TRUE(waitUntil([&] {
        return pictureNamed(*window, "cmdAbout")->picture().size() == QSize(41, 17);
    }));
}

// A picture file rewritten in another format, or cut short, is read again as it now is: the
// menu goes on, with the same item chosen.
TEST_F(Preview, APictureReplacedByAnotherFormatOrCutShortIsReadAgain) {
    folder.writeContent("pics/b.bmp", DiscFolder::bmp({265, 193}, Qt::red));
    overwrite(cataloguePath(), crlf(catalogueWith("Slika\nPicPath=\\pics\\b.bmp")));
    ASSERT_TRUE(waitForReload(0));
    clickItem({"Igre", "B"});
    QImage png(30, 20, QImage::Format_RGB32);
    png.fill(Qt::blue);
    for (const QByteArray& bytes : {encoded(png, "PNG"), DiscFolder::bmp({265, 193}, Qt::red).left(60),
                                    QByteArray()}) {
        const int before = live->reloadCount();
        folder.writeContent("pics/b.bmp", bytes);
        ASSERT_TRUE(waitUntil([&] { return live->reloadCount() > before && !live->isLoading(); }));
        ASSERT_TRUE(waitUntil([&] { return window->session().picturesSettled(); }));
        EXPECT_EQ(selectedSections(), QStringList({"Igre", "B"}));
        EXPECT_EQ(window->session().details().title, "Slika");
        pictureNamed(*window, "imgPicture")->grab();  // drawn as it is, whatever it is
    }
}

// What the parse does aside: the tree on the screen is the old one, whole, until the new one
// is there.
TEST_F(Preview, TheOldTreeStaysUsableWhileALargeCatalogueLoads) {
    QByteArray big = "[Grupa]\nIgre=\n[Igre]\nB=\n";
    for (int i = 0; i < 100000; ++i) big += "I" + QByteArray::number(i) + "=\n";
    big += "[B]\nNaslov=Velika\n";
    overwrite(cataloguePath(), crlf(big));
    live->reload();  // at once, not after the writes are quiet: the load is surely on its way
    ASSERT_TRUE(live->isLoading());
    const Catalogue* old = window->session().catalogue();
    clickItem({"Igre", "A"});
    EXPECT_EQ(window->session().details().title, "Prva");
    EXPECT_EQ(window->session().catalogue(), old);
    ASSERT_TRUE(waitForReload(0));
    EXPECT_EQ(treeOf(*window)->model()->rowCount(nodeAt(treeOf(*window), {"Igre"})), 100001);
}

// The person's menu reads its disc once: no watch, nothing new after start.
TEST(PersonsMenu, WatchesNothingAndReadsNothingNewAfterStart) {
    DiscFolder folder;
    folder.writeCatalogue(catalogueWith("Druga"));
    installFontSubstitutions();
    MenuWindows windows = openMenu(folder.exePath());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.main.get()));
    ASSERT_TRUE(waitUntil([&] { return windows.main->session().picturesSettled(); }));
    const Catalogue* shown = windows.main->session().catalogue();
    ASSERT_NE(shown, nullptr);
    auto watchers = [] {
        qsizetype n = qApp->findChildren<QFileSystemWatcher*>().size();
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->findChildren<QFileSystemWatcher*>().size();
        return n;
    };
    EXPECT_EQ(watchers(), 0);
    folder.writeCatalogue(catalogueWith("Izmijenjena"));
    QTest::qWait(5 * DiscWatch::kQuietMs);
    EXPECT_EQ(windows.main->session().catalogue(), shown);
    EXPECT_EQ(nodeAt(treeOf(*windows.main), {"Igre", "D"}), QModelIndex());
    clickNode(*windows.main, nodeAt(treeOf(*windows.main), {"Igre", "B"}));
    EXPECT_EQ(windows.main->session().details().title, "Druga");
    EXPECT_EQ(watchers(), 0);
}

}  // namespace
}  // namespace dravix::test
