// The main window on a slow medium: the window comes up before any picture is read, the
// pictures arrive on their own, and a picture file that the medium holds up keeps nothing else
// waiting: the window moves, selects, launches, shows the other pictures and closes.
#include <QSignalSpy>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "UiFixture.h"
#include "catalogue/PictureReader.h"

namespace dravix::test {
namespace {

using namespace std::chrono_literals;

// The medium under every picture reader made while it lives: files are read from the disc as
// usual, but a file held up waits until it is let go. Counts the reads of each file name.
class SlowMedium {
  public:
    SlowMedium() : s_(std::make_shared<State>()) {
        PictureReader::setDefaultLoad([s = s_](const QString& path) {
            s->enter(path);
            return loadPicture(path);
        });
    }
    ~SlowMedium() {
        PictureReader::setDefaultLoad({});
        releaseAll();
    }
    void hold(const QString& name) {
        std::lock_guard<std::mutex> lock(s_->m);
        s_->held.insert(name);
    }
    void release(const QString& name) {
        std::lock_guard<std::mutex> lock(s_->m);
        s_->held.erase(name);
        s_->changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard<std::mutex> lock(s_->m);
        s_->held.clear();
        s_->changed.notify_all();
    }
    int reads(const QString& name) const {
        std::lock_guard<std::mutex> lock(s_->m);
        const auto it = s_->reads.find(name);
        return it == s_->reads.end() ? 0 : it->second;
    }
    int readsOfAll() const {
        std::lock_guard<std::mutex> lock(s_->m);
        int n = 0;
        for (const auto& [name, count] : s_->reads) n += count;
        return n;
    }
    // Whether a read of the file has begun (the window's thread keeps running meanwhile).
    bool entered(const QString& name) {
        return waitUntil([&] { return reads(name) > 0; });
    }

  private:
    struct State {
        mutable std::mutex m;
        std::condition_variable changed;
        std::set<QString> held;
        std::map<QString, int> reads;
        void enter(const QString& path) {
            const QString name = path.section(QLatin1Char('\\'), -1);
            std::unique_lock<std::mutex> lock(m);
            ++reads[name];
            changed.wait(lock, [&] { return !held.contains(name); });
        }
    };
    std::shared_ptr<State> s_;
};

// Four items, each with a picture of its own width, so that what is shown says whose it is.
class SlowDisc : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.writeCatalogue(
            "[Grupa]\nSlike=\n"
            "[Slike]\nA=\nB=\nC=\nD=\n"
            "[A]\nNaslov=A\nPicPath=\\slike\\a.bmp\n"
            "[B]\nNaslov=B\nPicPath=\\slike\\b.bmp\n"
            "[C]\nNaslov=C\nPicPath=\\slike\\c.bmp\nCMDPath=\\c.exe\n"
            "[D]\nNaslov=D\nPicPath=\\slike\\d.bmp\n");
        int width = 8;
        for (const char* name : {"a", "b", "c", "d"})
            folder.writeContent(QStringLiteral("slike/%1.bmp").arg(QLatin1String(name)),
                                DiscFolder::bmp(QSize(width++, 6), Qt::red));
    }
    static int widthOf(const char* item) { return 8 + (item[0] - 'A'); }

    void select(TfrmMain& w, const char* item) {
        const QModelIndex n = nodeAt(treeOf(w), {QStringLiteral("Slike"), QLatin1String(item)});
        ASSERT_TRUE(n.isValid());
        clickNode(w, n);
        ASSERT_EQ(treeOf(w)->currentIndex(), n);
        ASSERT_EQ(labelNamed(w, "lblNaslov")->text(), QLatin1String(item));
    }
    // Whether the details page now shows the item's own picture.
    static bool showsPictureOf(TfrmMain& w, const char* item) {
        return pictureNamed(w, "imgPicture")->picture().size() == QSize(widthOf(item), 6);
    }

    SlowMedium medium;
    DiscFolder folder;
};

TEST_F(SlowDisc, TheWindowComesUpBeforeAnyPictureIsRead) {
    installFontSubstitutions();
    TfrmMain w(folder.exePath());
    w.runShowStep();
    ASSERT_EQ(treeOf(w)->model()->rowCount(treeOf(w)->model()->index(0, 0)), 4);
    EXPECT_EQ(medium.readsOfAll(), 0);
    EXPECT_FALSE(w.session().picturesSettled());
    // Once the window is on the screen and drawn, the pictures come, each file once.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(waitUntil([&] { return w.session().picturesSettled(); }));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        EXPECT_EQ(medium.reads(QLatin1String(name)), 1) << name;
}

TEST_F(SlowDisc, WhileAPictureStallsTheWindowMovesSelectsLaunchesAndShowsTheOthers) {
    RecordingShell shell;
    CaughtErrors caught;
    medium.hold(QStringLiteral("a.bmp"));
    auto w = showMainWindow(folder, Pictures::MayStillCome);
    ASSERT_TRUE(medium.entered(QStringLiteral("a.bmp")));  // the walk's order begins there

    select(*w, "A");
    EXPECT_TRUE(pictureNamed(*w, "imgPicture")->picture().isEmpty());  // not there yet
    select(*w, "C");
    ASSERT_TRUE(waitUntil([&] { return showsPictureOf(*w, "C"); }));
    const QImage shown = pictureNamed(*w, "imgPicture")->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(100, 100)), QColor(Qt::red));

    // The title bar moves the window.
    const QPoint start = w->pos();
    QTest::mousePress(pictureNamed(*w, "cmdTitleBar"), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseRelease(pictureNamed(*w, "cmdTitleBar"), Qt::LeftButton, {}, QPoint(110, 55));
    EXPECT_EQ(w->pos(), start + QPoint(100, 50));
    // The launch hot zone opens the selected entry.
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    ASSERT_EQ(shell.requests.size(), 1u);
    EXPECT_EQ(shell.requests[0].file, folder.appPath() + QStringLiteral("\\..\\c.exe"));

    // Back to the stalled one: it shows when the medium lets it go.
    select(*w, "A");
    EXPECT_TRUE(pictureNamed(*w, "imgPicture")->picture().isEmpty());
    medium.release(QStringLiteral("a.bmp"));
    ASSERT_TRUE(waitUntil([&] { return showsPictureOf(*w, "A"); }));
    ASSERT_TRUE(waitUntil([&] { return w->session().picturesSettled(); }));
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(SlowDisc, ANewerSelectionWins) {
    medium.hold(QStringLiteral("a.bmp"));
    medium.hold(QStringLiteral("b.bmp"));
    auto w = showMainWindow(folder, Pictures::MayStillCome);
    ASSERT_TRUE(medium.entered(QStringLiteral("a.bmp")));
    select(*w, "A");
    select(*w, "B");
    ASSERT_TRUE(medium.entered(QStringLiteral("b.bmp")));  // its own read stalls too
    select(*w, "D");
    ASSERT_TRUE(waitUntil([&] { return showsPictureOf(*w, "D"); }));
    // The older selections' pictures come in after it, and change nothing on the page.
    medium.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return w->session().picturesSettled(); }));
    QTest::qWait(50);
    EXPECT_TRUE(showsPictureOf(*w, "D"));
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QStringLiteral("D"));
    // They were kept: selecting them now shows them at once.
    select(*w, "B");
    EXPECT_TRUE(showsPictureOf(*w, "B"));
}

TEST_F(SlowDisc, ClosingWhileAReadStallsDoesNotWaitForIt) {
    medium.hold(QStringLiteral("a.bmp"));
    auto w = showMainWindow(folder, Pictures::MayStillCome);
    ASSERT_TRUE(medium.entered(QStringLiteral("a.bmp")));
    select(*w, "A");
    QSignalSpy closed(w.get(), &TfrmMain::closed);
    QTest::mouseClick(pictureNamed(*w, "cmdClose"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdClose")));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(w->isVisible());
    // Gone while the read is still held up: waiting for it here would never return.
    w.reset();
    EXPECT_EQ(medium.reads(QStringLiteral("a.bmp")), 1);
}

TEST_F(SlowDisc, APictureGoneFromTheDiscOrChangedLeavesItsEntryWithoutOne) {
    CaughtErrors caught;
    installFontSubstitutions();
    TfrmMain w(folder.exePath());
    w.runShowStep();
    // The disc changes between the walk and the reading.
    ASSERT_TRUE(QFile::remove(folder.contentPath() + QStringLiteral("/slike/b.bmp")));
    writeFile(folder.contentPath(), QStringLiteral("slike/c.bmp"), "BM no longer a bitmap");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(waitUntil([&] { return w.session().picturesSettled(); }));
    select(w, "B");
    EXPECT_TRUE(pictureNamed(w, "imgPicture")->picture().isEmpty());
    select(w, "C");
    EXPECT_TRUE(pictureNamed(w, "imgPicture")->picture().isEmpty());
    EXPECT_EQ(labelNamed(w, "lblNaslov")->text(),
              QStringLiteral("C"));  // the rest of the entry is there
    select(w, "D");
    EXPECT_TRUE(showsPictureOf(w, "D"));
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(SlowDisc, TheSplashBarCoversThePicturesStillToCome) {
    medium.hold(QStringLiteral("d.bmp"));
    installFontSubstitutions();
    TfrmMain w(folder.exePath());
    TfrmSplash splash;
    connectSplash(w, splash);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(medium.entered(QStringLiteral("d.bmp")));
    ASSERT_TRUE(waitUntil([&] { return splash.progressDone() > 0; }));
    // The walk is done and three pictures of four are in: the bar is up, not yet full.
    ASSERT_TRUE(waitUntil([&] { return medium.reads(QStringLiteral("c.bmp")) == 1; }));
    QTest::qWait(50);
    EXPECT_TRUE(splash.progressBar()->isVisible());
    EXPECT_GT(splash.progressWidth(), 0);
    EXPECT_LT(splash.progressWidth(), TfrmSplash::kClientWidth);
    EXPECT_LT(splash.progressDone(), splash.progressListed());
    medium.release(QStringLiteral("d.bmp"));
    ASSERT_TRUE(waitUntil([&] { return !splash.progressBar()->isVisible(); }));
    EXPECT_EQ(splash.progressDone(), splash.progressListed());
    EXPECT_EQ(splash.progressWidth(), 0);
}

}  // namespace
}  // namespace dravix::test
