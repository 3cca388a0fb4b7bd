// The splash and About windows and the main window's show step, on real widgets with real
// events. What a window "shows" is read back from the screen (the offscreen platform's copy of
// what was flushed to it), not from a fresh render, so that a paint that never reached the
// screen counts as no paint.
#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"
#include "unit/ui/UiFixture.h"

namespace dravix::test {
namespace {

// What the screen shows of a window now, in the window's coordinates.
QImage onScreen(QWidget* w) {
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the splash picture itself looks like at a point.
QRgb art(TfrmSplash& splash, QPoint p) {
    return splash.Image2->renderedImage().convertToFormat(QImage::Format_RGB32).pixel(p);
}

// Counts the paint events a widget receives, and runs a hook on each.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* w, std::function<void()> onPaint = {})
        : w_(w), onPaint_(std::move(onPaint)) {
        w->installEventFilter(this);
    }
    ~PaintCounter() override { w_->removeEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++count;
            if (onPaint_) onPaint_();
        }
        return false;
    }

  private:
    QWidget* w_;
    std::function<void()> onPaint_;
};

// A catalogue of one group holding `items` items.
QByteArray oneGroup(int items) {
    QByteArray text = "[Grupa]\nG=\n[G]\n";
    for (int i = 0; i < items; ++i) text += "I" + QByteArray::number(i) + "=\n";
    return text;
}

// A click where the user would click, given in the window's coordinates.
void clickAt(QWidget* window, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = window->childAt(p);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, button, {}, target->mapFrom(window, p));
}

QPoint centredOnPrimaryScreen(QSize size) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return screen.topLeft() + QPoint(std::max(0, (screen.width() - size.width()) / 2),
                                     std::max(0, (screen.height() - size.height()) / 2));
}

// ---- Splash window ---------------------------------------------------------------------------

TEST(Splash, WindowAndPicture) {
    TfrmSplash splash;
    EXPECT_EQ(splash.size(), clientSize<TfrmSplash>());
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Dravix CD"));
    const Qt::WindowFlags flags = splash.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(splash.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(splash.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::ToolTipText));
    EXPECT_EQ(splash.Image2->geometry(), QRect(QPoint(0, 0), clientSize<TfrmSplash>()));
    EXPECT_EQ(splash.Image2->picture().size(), clientSize<TfrmSplash>());
    EXPECT_EQ(splash.Image1->geometry(), layoutGeometry<TfrmSplash>("Image1"));
    EXPECT_TRUE(splash.Image1->picture().isEmpty());
    EXPECT_EQ(splash.Image1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(splash.Image2->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(splash.findChildren<QTimer*>().isEmpty());  // it never goes by itself

    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_EQ(splash.pos(), centredOnPrimaryScreen(splash.size()));
    // The hot zone is transparent: the screen shows the picture everywhere, its button too.
    const QImage shown = onScreen(&splash);
    const QPoint zone = layoutGeometry<TfrmSplash>("Image1").center();
    const QPoint corner(TfrmSplash::kClientWidth - 1, TfrmSplash::kClientHeight - 1);
    for (QPoint p : {QPoint(5, 5), QPoint(305, 194), zone, corner})
        EXPECT_EQ(shown.pixel(p), art(splash, p)) << p.x() << "," << p.y();
}

TEST(Splash, OnlyALeftClickInsideTheHotZoneHidesIt) {
    const QRect zone = layoutGeometry<TfrmSplash>("Image1");
    const QPoint mid = zone.center();
    struct Case {
        QPoint at;  // splash coordinates
        Qt::MouseButton button;
        bool hides;
    } cases[] = {
        {zone.topLeft(), Qt::LeftButton, true},                 // first pixel of the zone
        {zone.bottomRight(), Qt::LeftButton, true},             // last pixel
        {mid, Qt::LeftButton, true},                            // middle
        {mid, Qt::RightButton, false},                          // only the left button clicks
        {{zone.left() - 1, mid.y()}, Qt::LeftButton, false},    // just left, on the painted button
        {{mid.x(), zone.top() - 1}, Qt::LeftButton, false},     // just above
        {{zone.right() + 1, mid.y()}, Qt::LeftButton, false},   // just right
        {{mid.x(), zone.bottom() + 1}, Qt::LeftButton, false},  // just below
        {{300, 200}, Qt::LeftButton, false},                    // the picture
        {{300, 387}, Qt::LeftButton, false},   // bottom edge, where the fill's bar runs
        {{0, 0}, Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " button " << c.button);
        TfrmSplash splash;
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        clickAt(&splash, c.at, c.button);
        EXPECT_EQ(splash.isVisible(), !c.hides);
    }
}

// ---- Progress bar ----------------------------------------------------------------------------

TEST(SplashProgress, BarWidthIsTheShareDoneOfTheFullWidth) {
    constexpr int W = TfrmSplash::kClientWidth;
    struct Case {
        int done, listed, width;
    } cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {0, 7, 0},
        {1, 2, W / 2},
        {2, 2, W},
        {1, W, 1},
        {W - 1, W, W - 1},
        {3, 2, W},  // never beyond the edge
        {-1, 5, 0},
        {4, -5, 0},
        {INT_MAX - 1, INT_MAX, W - 1},  // no overflow
        {INT_MAX, INT_MAX, W},
    };
    TfrmSplash splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.listed);
        splash.endProgress();  // each case a fill of its own
        splash.showProgress(c.done, c.listed);
        EXPECT_EQ(splash.progressDone(), c.done);
        EXPECT_EQ(splash.progressListed(), c.listed);
        EXPECT_EQ(splash.progressWidth(), c.width);
    }
}

// Nested groups add to the count listed as the fill reaches them: the share done can fall, the
// bar does not.
TEST(SplashProgress, NeverStepsBackDuringAFill) {
    TfrmSplash splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    constexpr int W = TfrmSplash::kClientWidth;
    struct Step {
        int done, listed, width;
    } steps[] = {{5, 10, W / 2}, {5, 20, W / 2}, {6, 20, W / 2}, {15, 20, W * 3 / 4}, {20, 20, W}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.done << " of " << s.listed);
        splash.showProgress(s.done, s.listed);
        EXPECT_EQ(splash.progressWidth(), s.width);
        const QImage shown = onScreen(&splash);
        const int y = TfrmSplash::kClientHeight - 1;
        EXPECT_EQ(shown.pixel(s.width - 1, y), TfrmSplash::kProgressColor.rgb());
        if (s.width < W) {
            EXPECT_EQ(shown.pixel(s.width, y), art(splash, QPoint(s.width, y)));
        }
    }
    splash.endProgress();  // the next fill starts from nothing
    splash.showProgress(1, 10);
    EXPECT_EQ(splash.progressWidth(), W / 10);
}

// The bar reaches the screen at each call, without the message loop running, and only when its
// width in pixels changes.
TEST(SplashProgress, PaintsAtOnceAndOnlyWhenItsWidthChanges) {
    TfrmSplash splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    ASSERT_FALSE(splash.progressBar()->isVisible());
    const int bottom = TfrmSplash::kClientHeight - 1;
    const int right = TfrmSplash::kClientWidth - 1;
    const int top = TfrmSplash::kClientHeight - TfrmSplash::kProgressHeight;
    const QRgb bar = TfrmSplash::kProgressColor.rgb();
    ASSERT_NE(art(splash, QPoint(300, bottom)), bar);
    ASSERT_NE(art(splash, QPoint(300, top - 1)), bar);

    PaintCounter paints(splash.progressBar());
    const int listed = 100000;
    for (int done = 0; done <= listed; done += 7) splash.showProgress(done, listed);
    splash.showProgress(listed, listed);
    EXPECT_LE(paints.count, TfrmSplash::kClientWidth + 1);
    EXPECT_GE(paints.count, TfrmSplash::kClientWidth / 2);

    splash.endProgress();
    for (int done : {25, 50, 99}) {
        SCOPED_TRACE(done);
        splash.showProgress(done, 100);
        const int width = splash.progressWidth();
        ASSERT_EQ(width, TfrmSplash::kClientWidth * done / 100);
        const QImage shown = onScreen(&splash);  // no event processed since the call
        for (int y = top; y <= bottom; ++y) {
            EXPECT_EQ(shown.pixel(0, y), bar);
            EXPECT_EQ(shown.pixel(width - 1, y), bar);
            EXPECT_EQ(shown.pixel(width, y), art(splash, QPoint(width, y)));
            EXPECT_EQ(shown.pixel(right, y), art(splash, QPoint(right, y)));
        }
        EXPECT_EQ(shown.pixel(0, top - 1), art(splash, QPoint(0, top - 1)));
    }
    const int before = paints.count;
    splash.showProgress(990, 1000);  // the same 604 pixels as 99 of 100
    splash.showProgress(9900, 10000);
    EXPECT_EQ(paints.count, before);
    splash.showProgress(999, 1000);  // one pixel short of the edge
    EXPECT_EQ(paints.count, before + 1);

    splash.endProgress();
    EXPECT_EQ(splash.progressWidth(), 0);
    EXPECT_FALSE(splash.progressBar()->isVisible());
    const QImage shown = onScreen(&splash);
    for (int x = 0; x <= right; x += 13) EXPECT_EQ(shown.pixel(x, bottom), art(splash, {x, bottom}));
    // While it is up, the mouse still finds the picture beneath it.
    splash.showProgress(1, 2);
    ASSERT_TRUE(splash.progressBar()->isVisible());
    EXPECT_EQ(splash.childAt(100, bottom), splash.Image2);
}

// ---- The show step ---------------------------------------------------------------------------

// What happened while the main window came up with the splash.
struct FillWatch {
    std::vector<QString> order;   // "paint" (the splash picture), "progress", "node" (added)
    std::vector<int> barWidths;   // at each progress call
    std::vector<QImage> screens;  // what the screen showed of the splash then
};

// Shows the main window of a disc folder with the splash, as the program starts, and records
// how the splash was painted while the tree was filled.
struct Startup {
    explicit Startup(const DiscFolder& folder) {
        installFontSubstitutions();
        main = std::make_unique<TfrmMain>(folder.exePath());
        splash = std::make_unique<TfrmSplash>();
        connectSplash(*main, *splash);
        PaintCounter paints(splash->Image2, [&] { watch.order.push_back("paint"); });
        QObject::connect(splash.get(), &TfrmSplash::progressShown, splash.get(), [&] {
            watch.order.push_back("progress");
            watch.barWidths.push_back(splash->progressWidth());
            watch.screens.push_back(onScreen(splash.get()));
        });
        QObject::connect(treeOf(*main)->model(), &QAbstractItemModel::rowsInserted, splash.get(),
                         [&] { watch.order.push_back("node"); });
        main->show();
        QObject::disconnect(treeOf(*main)->model(), nullptr, splash.get(), nullptr);
        QObject::disconnect(splash.get(), nullptr, splash.get(), nullptr);
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmSplash> splash;
    FillWatch watch;
};

TEST(ShowStep, TheSplashIsOnTheScreenBeforeTheFillBegins) {
    DiscFolder folder;
    folder.writeCatalogue(oneGroup(3));
    Startup up(folder);
    TfrmSplash& splash = *up.splash;
    const FillWatch& watch = up.watch;
    ASSERT_EQ(treeOf(*up.main)->model()->rowCount(), 1);
    ASSERT_FALSE(watch.screens.empty());
    ASSERT_FALSE(watch.order.empty());
    EXPECT_EQ(watch.order.front(), QStringLiteral("paint"));
    const auto firstOf = [&](const char* what) {
        return std::find(watch.order.begin(), watch.order.end(), QString::fromLatin1(what)) -
               watch.order.begin();
    };
    EXPECT_LT(firstOf("paint"), firstOf("progress"));
    EXPECT_LT(firstOf("progress"), firstOf("node"));
    // The screen held the picture at the fill's first step, with the message loop stopped.
    const QImage& first = watch.screens.front();
    ASSERT_EQ(first.size(), clientSize<TfrmSplash>());
    const QPoint zone = layoutGeometry<TfrmSplash>("Image1").center();
    for (QPoint p : {QPoint(100, 100), QPoint(305, 194), QPoint(150, 300), zone})
        EXPECT_EQ(first.pixel(p), art(splash, p)) << p.x() << "," << p.y();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_FALSE(splash.isActiveWindow());
}

TEST(ShowStep, TheBarGrowsOnTheScreenDuringTheFillAndIsGoneAfterIt) {
    DiscFolder folder;
    folder.writeCatalogue(oneGroup(40));
    Startup up(folder);
    TfrmSplash& splash = *up.splash;
    const FillWatch& watch = up.watch;
    ASSERT_GE(watch.screens.size(), 40u);
    const int bottom = TfrmSplash::kClientHeight - 1;
    constexpr int W = TfrmSplash::kClientWidth;
    const QRgb bar = TfrmSplash::kProgressColor.rgb();
    // At each step the screen shows the bar as wide as the share done so far, and the picture
    // beyond it.
    int widest = 0;
    for (size_t i = 0; i < watch.screens.size(); ++i) {
        SCOPED_TRACE(i);
        const int width = watch.barWidths[i];
        widest = std::max(widest, width);
        const QImage& shown = watch.screens[i];
        if (width > 0) {
            EXPECT_EQ(shown.pixel(0, bottom), bar);
            EXPECT_EQ(shown.pixel(width - 1, bottom), bar);
        }
        if (width < W) {
            EXPECT_EQ(shown.pixel(width, bottom), art(splash, {width, bottom}));
        }
    }
    EXPECT_EQ(widest, W);
    // After the fill the bottom edge shows the picture again.
    EXPECT_EQ(splash.progressWidth(), 0);
    EXPECT_EQ(splash.progressDone(), 41);
    EXPECT_EQ(splash.progressListed(), 41);
    const QImage after = onScreen(&splash);
    for (int x = 0; x < W; x += 7) EXPECT_EQ(after.pixel(x, bottom), art(splash, {x, bottom}));
}

// The splash is up and the main window beneath it is active, its tree with the keyboard; but
// while the splash is up every key is the splash's: a key that would move in the tree does
// nothing, and Enter, Space and Escape put the splash away as its hot zone does.
TEST(ShowStep, KeysGoToTheSplashWhileItIsUp) {
    for (Qt::Key dismiss : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(dismiss).toString().toStdString());
        DiscFolder folder;
        folder.writeCatalogue("[Grupa]\nA=\nB=\nC=\n");
        Startup up(folder);
        TfrmMain& main = *up.main;
        TfrmSplash& splash = *up.splash;
        ASSERT_TRUE(splash.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_EQ(QApplication::focusWidget(), treeOf(main));
        QWindow* keyboard = QGuiApplication::focusWindow();
        ASSERT_EQ(keyboard, main.windowHandle());
        const auto current = [&] { return treeOf(main)->currentIndex().data().toString(); };
        const QString before = current();
        for (Qt::Key k : {Qt::Key_End, Qt::Key_Down, Qt::Key_Right, Qt::Key_Tab, Qt::Key_A}) {
            QTest::keyClick(keyboard, k);
            EXPECT_EQ(current(), before);
            EXPECT_EQ(QApplication::focusWidget(), treeOf(main));
            EXPECT_TRUE(splash.isVisible());
        }
        QTest::keyClick(keyboard, dismiss);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(current(), before);
        // Gone, the splash leaves the keyboard where it was, and keys reach the tree.
        EXPECT_EQ(QApplication::activeWindow(), &main);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_End);
        EXPECT_EQ(current(), QStringLiteral("C"));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Home);
        EXPECT_EQ(current(), QStringLiteral("A"));
    }
}

// Its hot zone puts it away too, and the close shortcuts close the menu while it is up.
TEST(ShowStep, TheHotZoneDismissesTheSplashAndCtrlQClosesTheMenuUnderIt) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\nB=\n");
    {
        Startup up(folder);
        ASSERT_TRUE(up.splash->isVisible());
        clickAt(up.splash.get(), layoutGeometry<TfrmSplash>("Image1").center());
        EXPECT_FALSE(up.splash->isVisible());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_End);
        EXPECT_EQ(treeOf(*up.main)->currentIndex().data().toString(), QStringLiteral("B"));
    }
    Startup up(folder);
    QSignalSpy closed(up.main.get(), &TfrmMain::closed);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(closed.count(), 1);
}

// ---- About window ----------------------------------------------------------------------------

TEST(About, WindowAndPicture) {
    TfrmAbout about;
    EXPECT_EQ(about.size(), clientSize<TfrmAbout>());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(about.Image1->geometry(), QRect(QPoint(0, 0), clientSize<TfrmAbout>()));
    EXPECT_EQ(about.Image1->picture().size(), clientSize<TfrmAbout>());
    EXPECT_EQ(about.imgClose->geometry(), layoutGeometry<TfrmAbout>("imgClose"));
    EXPECT_TRUE(about.imgClose->picture().isEmpty());
    EXPECT_EQ(about.imgClose->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(about.isVisible());
}

// Opened twice from the main window's hot zone: modal, the same picture each time, the main
// window deaf to the mouse and keyboard while it is up and unchanged after it.
TEST(About, OpensModallyAnyNumberOfTimesAndTheMainWindowWaits) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\nB=\nC=\n");
    auto main = showMainWindow(folder);
    TfrmAbout about;
    connectAbout(*main, about);
    const QRect zone = layoutGeometry<TfrmAbout>("imgClose");
    QSignalSpy closed(main.get(), &TfrmMain::closed);
    const QPoint mainPos = main->pos();
    QWindow* mainWindow = main->windowHandle();
    const QPoint closeZone = pictureNamed(*main, "cmdClose")->geometry().center();
    std::vector<QImage> seen;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool modal = false, centred = false, stayedAfterOutsideClicks = false;
        bool mainIgnoredClick = false, mainIgnoredKey = false;
        const bool closedByItsZone = whileModal(
            &about,
            [&] {
                QTest::mouseClick(pictureNamed(*main, "cmdAbout"), Qt::LeftButton, {},
                                  middle(pictureNamed(*main, "cmdAbout")));
            },
            [&] {
                if (!QTest::qWaitForWindowExposed(&about)) return;
                modal = about.isVisible() && about.isShowingModally() &&
                        QApplication::activeModalWidget() == &about;
                centred = about.pos() == centredOnPrimaryScreen(about.size());
                seen.push_back(onScreen(&about));
                // The main window's close zone and its tree, as the window system delivers input.
                QTest::mouseClick(mainWindow, Qt::LeftButton, {}, closeZone);
                mainIgnoredClick = main->isVisible() && closed.isEmpty();
                const QModelIndex before = treeOf(*main)->currentIndex();
                QTest::keyClick(mainWindow, Qt::Key_End);
                mainIgnoredKey = treeOf(*main)->currentIndex() == before;
                // Clicks on the picture outside the close zone, and just beside it.
                for (QPoint p : {QPoint(100, 100), QPoint(zone.left() - 1, zone.center().y()),
                                 QPoint(zone.center().x(), zone.bottom() + 1)})
                    clickAt(&about, p);
                stayedAfterOutsideClicks = about.isVisible();
                clickAt(&about, zone.center());
            });
        EXPECT_TRUE(modal);
        EXPECT_TRUE(centred);
        EXPECT_TRUE(mainIgnoredClick);
        EXPECT_TRUE(mainIgnoredKey);
        EXPECT_TRUE(stayedAfterOutsideClicks);
        EXPECT_TRUE(closedByItsZone);
        EXPECT_FALSE(about.isVisible());
        EXPECT_FALSE(about.isShowingModally());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].size(), clientSize<TfrmAbout>());
    EXPECT_EQ(seen[0], seen[1]);
    const QImage picture = about.Image1->renderedImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(seen[0], picture);

    EXPECT_EQ(main->pos(), mainPos);
    // With the About window gone the same input reaches the main window again.
    QTest::keyClick(mainWindow, Qt::Key_End);
    ASSERT_TRUE(treeOf(*main)->currentIndex().isValid());
    EXPECT_EQ(treeOf(*main)->currentIndex().data().toString(), QStringLiteral("C"));
    QTest::mouseClick(mainWindow, Qt::LeftButton, {}, closeZone);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(main->isVisible());
}

}  // namespace
}  // namespace dravix::test
