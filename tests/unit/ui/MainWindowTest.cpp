/*
 * Drives the real main, About and splash windows through Qt's widget and test APIs and compares
 * what they do with the layout tables and fixed expectations. Most tests build a DiscFolder, some
 * write a skin or catalogue into it, and then open a main window on it and look controls up by
 * name. The layout tests read state only, while the start-up tests also check which steps ran and
 * how far a failing one got. The later tests send mouse and key events, and dialogs are exercised
 * from inside their modal loop through whileModal. Each test makes its own windows, so no window
 * state passes from one to the next.
 */
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include "UiFixture.h"
#include "ui/Controls.h"
#include "ui/MenuStart.h"
#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"

namespace dravix::test {
namespace {

// ---- Layout ---------------------------------------------------------------------------------

struct Placement {
    // Serves both as the key into the layout table and as the object name of the live widget, so
    // one string ties the two together.
    const char* name;
    bool shown;  // visible when the window is
};

// Compares each live control with its entry in the layout table, so position and parent are not
// written down twice here. Only visibility is listed by hand, because it depends on what start-up
// does as well as on the layout.
TEST(MainWindowLayout, ControlsSitWhereTheLayoutPutsThem) {
    // Declared before the window, and so destroyed after it: the folder outlives the window that
    // was opened on it.
    DiscFolder folder;
    auto w = showMainWindow(folder);
    // The auto-sized buttons take the sizes of their built-in pictures, which the layout gives
    // too.
    const Placement table[] = {
        {"imgSkin", true},      {"cmdPokreni", true},   {"lblDEBUG", false},
        {"cmdClose", true},     {"cmdTitleBar", true},  {"Label2", false},
        {"cmdMinimize", true},  {"cmdAbout", true},     {"cmdRezerva", true},
        {"pnlPage", true},      {"pgctrlPages", true},  {"imgPicture", true},
        {"lblNaslov", true},    {"lblOcjena", true},    {"lblCMDPath", false},
        {"lblParam", false},    {"lblOpis", true},
        {"lblTitleOcjena", false},  // hidden by the create step
        {"memOpis", false},     {"MediaPlayer1", false}, {"pnlMonitor", false},
        {"mplyClick", false},   {"TreeView1", true},
    };
    for (const Placement& p : table) {
        // Puts the control's name into any failure message, since the checks below are the same
        // for every row.
        SCOPED_TRACE(p.name);
        const ControlSpec& spec = specNamed(TfrmMain::layout(), p.name);
        QWidget* c = w->findChild<QWidget*>(QString::fromLatin1(p.name));
        // Stops the test here when the control is missing, because the lines below dereference it.
        ASSERT_NE(c, nullptr);
        // A null parent in the spec stands for a parent without an object name. QString() compares
        // equal to an empty name, so one comparison covers both cases.
        EXPECT_EQ(c->parentWidget()->objectName(),
                  spec.parent ? QString::fromLatin1(spec.parent) : QString());
        EXPECT_EQ(c->geometry(), spec.geometry);
        // Qt reports a widget as visible only when all its ancestors are too, so false can come
        // from a hidden parent as well as from the control's own setting.
        EXPECT_EQ(c->isVisible(), p.shown);
    }
    // A name the layout lacks is no control, in the table as in the window.
    EXPECT_EQ(controlSpec(TfrmMain::layout(), "imgSkin2"), nullptr);
    // An empty name must find nothing, rather than match an entry by accident.
    EXPECT_EQ(controlSpec(TfrmMain::layout(), ""), nullptr);
    EXPECT_EQ(w->controls().find(QStringLiteral("imgSkin2")), nullptr);
    EXPECT_EQ(w->size(), clientSize<TfrmMain>());
    EXPECT_EQ(pictureNamed(*w, "imgPicture")->size(), TfrmMain::kPictureBoxSize);
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DravixCD"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::black));
}

// Checks the tab pages by their place relative to the panel, not to the page control, because the
// page control itself reaches beyond the panel's top edge.
TEST(MainWindowLayout, OnlyTheDetailsPageShowsAndItSitsJustInsideThePanel) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    auto* pages = controlNamed<PageControl>(*w, "pgctrlPages");
    auto* panel = controlNamed<PanelControl>(*w, "pnlPage");
    QWidget* details = controlNamed(*w, "TabSheet1");
    // The count is asserted first so that asking for page 0 below is valid.
    ASSERT_EQ(pages->pageCount(), 3);
    EXPECT_EQ(pages->page(0), details);
    EXPECT_TRUE(details->isVisible());
    EXPECT_FALSE(controlNamed(*w, "TabSheet2")->isVisible());
    EXPECT_FALSE(controlNamed(*w, "TabSheet3")->isVisible());
    // Maps the page's own origin into panel coordinates: the page starts 5 pixels in from the
    // panel's left edge and 2 down from its top.
    EXPECT_EQ(details->mapTo(panel, QPoint(0, 0)), QPoint(5, 2));
    EXPECT_EQ(details->windowTitle(), QStringLiteral("Sadržaj CD-a"));
    // The page control's tab row lies above the panel's top edge: nothing of it is inside.
    EXPECT_LE(pages->mapTo(panel, pages->displayRect().topLeft()).y(), 2);
}

// Tests stacking order by asking the window which child lies at a point. Geometry alone can't show
// it, since overlapping controls may be correctly placed and still be drawn in the wrong order.
TEST(MainWindowLayout, PanelAndTreeLieAbovePicturesAndLabels) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    // Points where a picture lies under the panel or the tree.
    const QPoint inTree = layoutGeometry<TfrmMain>("TreeView1").center();
    // Ten pixels in from the corner keeps the point inside the panel, clear of its edge.
    const QPoint inPanel = layoutGeometry<TfrmMain>("pnlPage").bottomRight() - QPoint(10, 10);
    // Without this overlap the check below would pass whatever the stacking order, as there would
    // be no picture to compete with the tree.
    ASSERT_TRUE(pictureNamed(*w, "imgSkin")->geometry().contains(inTree));
    QWidget* atTree = w->childAt(inTree);
    ASSERT_NE(atTree, nullptr);
    // childAt returns the deepest widget at the point. In a scrolling view that is normally the
    // viewport, so a descendant of the tree counts as the tree.
    EXPECT_TRUE(atTree == treeOf(*w) || treeOf(*w)->isAncestorOf(atTree));
    QWidget* atPanel = w->childAt(inPanel);
    ASSERT_NE(atPanel, nullptr);
    QWidget* panel = controlNamed(*w, "pnlPage");
    EXPECT_TRUE(atPanel == panel || panel->isAncestorOf(atPanel));
    // Among pictures, later ones are drawn over earlier ones.
    EXPECT_EQ(w->childAt(layoutGeometry<TfrmMain>("cmdClose").center()),
              pictureNamed(*w, "cmdClose"));
    EXPECT_EQ(w->childAt(layoutGeometry<TfrmMain>("cmdPokreni").center()),
              pictureNamed(*w, "cmdPokreni"));
}

// Checks the settings that geometry doesn't cover: fonts, cursors, picture scaling and label text.
TEST(MainWindowLayout, FontsCursorsAndLabelSettings) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    struct FontCase {
        QWidget* control;
        const char* family;
        int pixelSize;
        bool bold;
    };
    const FontCase fonts[] = {
        {w.get(), "MS Sans Serif", 11, false},
        {labelNamed(*w, "lblNaslov"), "Verdana", 16, true},
        {labelNamed(*w, "lblOcjena"), "Verdana", 16, true},
        {labelNamed(*w, "lblTitleOcjena"), "Verdana", 16, true},
        {labelNamed(*w, "lblOpis"), "MS Sans Serif", 13, false},
        {treeOf(*w), "Arial", 11, false},
        {controlNamed<MemoControl>(*w, "memOpis"), "Verdana", 13, false},
        {labelNamed(*w, "lblCMDPath"), "Verdana", 11, false},
    };
    for (const FontCase& f : fonts) {
        SCOPED_TRACE(f.control->objectName().toStdString());
        // QFont::family gives the name that was asked for, not the font used for drawing, so this
        // holds on machines that lack these fonts.
        EXPECT_EQ(f.control->font().family(), QString::fromLatin1(f.family));
        // Sizes are in pixels, which keeps the text the same size whatever the screen's
        // resolution. Had a font been set in points, pixelSize would return -1 here.
        EXPECT_EQ(f.control->font().pixelSize(), f.pixelSize);
        EXPECT_EQ(f.control->font().bold(), f.bold);
    }
    EXPECT_TRUE(labelNamed(*w, "Label2")->font().underline());

    for (QWidget* hand : {static_cast<QWidget*>(pictureNamed(*w, "cmdPokreni")),
                          static_cast<QWidget*>(pictureNamed(*w, "cmdClose")),
                          static_cast<QWidget*>(pictureNamed(*w, "cmdTitleBar")),
                          static_cast<QWidget*>(pictureNamed(*w, "cmdMinimize")),
                          static_cast<QWidget*>(pictureNamed(*w, "cmdAbout"))}) {
        SCOPED_TRACE(hand->objectName().toStdString());
        EXPECT_EQ(hand->cursor().shape(), Qt::PointingHandCursor);
    }
    // cursor() on a widget without its own cursor returns the parent's, so the attribute is tested
    // instead: it tells whether a cursor was set on this very widget.
    EXPECT_FALSE(pictureNamed(*w, "cmdRezerva")->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(pictureNamed(*w, "imgSkin")->testAttribute(Qt::WA_SetCursor));

    EXPECT_TRUE(pictureNamed(*w, "imgSkin")->stretch());
    EXPECT_TRUE(pictureNamed(*w, "imgPicture")->stretch());
    EXPECT_TRUE(pictureNamed(*w, "cmdTitleBar")->autoSize() &&
                pictureNamed(*w, "cmdTitleBar")->stretch());
    EXPECT_TRUE(pictureNamed(*w, "cmdClose")->autoSize() &&
                pictureNamed(*w, "cmdMinimize")->autoSize());
    // Negating the "or" requires both to be off: these two pictures keep the size the layout gives
    // them.
    EXPECT_FALSE(pictureNamed(*w, "cmdAbout")->autoSize() ||
                 pictureNamed(*w, "cmdPokreni")->autoSize());
    EXPECT_TRUE(labelNamed(*w, "lblOpis")->wordWrap());
    // The alignment value also holds vertical bits, so it is masked before the comparison with a
    // purely horizontal flag.
    EXPECT_EQ(labelNamed(*w, "lblOcjena")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(labelNamed(*w, "lblTitleOcjena")->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(labelNamed(*w, "lblTitleOcjena")->text(), QStringLiteral("Ocjena :"));
    EXPECT_EQ(labelNamed(*w, "Label2")->text(), QStringLiteral("Instaliraj"));
    EXPECT_EQ(controlNamed<QPushButton>(*w, "Button1")->text(), QStringLiteral("Button1"));
}

// Looks at the font that is really drawn, where the previous test looks only at the requested
// names.
TEST(MainWindowLayout, MissingFamiliesAreDrawnWithFreeFonts) {
    // Has to come before the fonts below are made and resolved, or the lookup would run without
    // the substitutes.
    installFontSubstitutions();
    for (const char* family : {"MS Sans Serif", "Verdana", "Arial"}) {
        SCOPED_TRACE(family);
        // QFontInfo reports the family that the font matcher chose, which differs from the
        // requested name when that family is not installed.
        const QString shown = QFontInfo(QFont(QString::fromLatin1(family))).family();
        if (shown == QString::fromLatin1(family)) continue;  // the real font is installed
        EXPECT_TRUE(shown == QStringLiteral("Liberation Sans") ||
                    shown == QStringLiteral("DejaVu Sans"))
            << shown.toStdString();
    }
}

TEST(MainWindowLayout, TreeSettings) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    ContentTree* t = treeOf(*w);
    EXPECT_EQ(t->indentation(), 19);
    EXPECT_FALSE(t->rootIsDecorated());
    EXPECT_EQ(t->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(t->isSortingEnabled());
    EXPECT_TRUE(t->isHeaderHidden());
    // The background is checked on the viewport, the widget that covers the item area, while the
    // text colour is checked on the tree itself.
    EXPECT_EQ(t->viewport()->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(t->palette().color(QPalette::Text), QColor(Qt::white));
    for (int i = 0; i < 3; ++i) {
        // Asserted because the next line dereferences the image. The message adds the index, which
        // the expression alone would not show.
        ASSERT_NE(t->image(i), nullptr) << "node image " << i;
        EXPECT_EQ(t->image(i)->size(), QSize(16, 16));
    }
    // It has the focus once the window is active.
    EXPECT_TRUE(t->hasFocus());
}

// ---- Start-up -------------------------------------------------------------------------------

TEST(MainWindowStartup, WithoutCatalogueTheWindowComesUpEmptyAndSilent) {
    // A folder without a catalogue is a normal start: the create and show steps both finish, no
    // error is reported and the tree has no rows.
    DiscFolder folder;
    CaughtErrors caught;
    auto w = showMainWindow(folder);
    EXPECT_EQ(w->session().appPath(), folder.appPath());
    // The catalogue object exists even though nothing was written to the folder, so its name can
    // be checked. The path is joined with a backslash on every platform.
    ASSERT_NE(w->session().catalogueFile(), nullptr);
    EXPECT_EQ(w->session().catalogueFile()->fileName(),
              folder.appPath() + QStringLiteral("\\") + QString::fromLatin1(kCatalogueFileName));
    EXPECT_EQ(treeOf(*w)->model()->rowCount(), 0);
    // The create step replaced the placeholders.
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QString());
    EXPECT_EQ(labelNamed(*w, "lblOcjena")->text(), QString());
    EXPECT_EQ(controlNamed<MemoControl>(*w, "memOpis")->text(), QString());
    EXPECT_FALSE(labelNamed(*w, "lblTitleOcjena")->isVisible());
    const StartupInfo& s = w->startupInfo();
    EXPECT_TRUE(s.createStepDone);
    EXPECT_TRUE(s.catalogueOpened);
    EXPECT_TRUE(s.showStepRan);
    EXPECT_TRUE(s.showStepDone);
    // Each of the three is an optional error, so the "or" is true as soon as one of them has been
    // set.
    EXPECT_FALSE(s.skinError || s.createError || s.showError);
    EXPECT_TRUE(caught.items.empty());
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);  // the hourglass is gone
}

TEST(MainWindowStartup, CentredOnThePrimaryScreen) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The maximum with 0 keeps a window larger than the screen at the top left corner. On a screen
    // 800 wide, a window 1000 wide would give -100, which becomes 0, so its left edge stays
    // visible.
    EXPECT_EQ(w->pos(), QPoint(screen.left() + std::max(0, (screen.width() - w->width()) / 2),
                               screen.top() + std::max(0, (screen.height() - w->height()) / 2)));
}

TEST(MainWindowStartup, ABrokenSkinValueEndsTheSkinPassButNotTheCreateStep) {
    DiscFolder folder;
    // Holds one good value, then one that is no plain number, then another good one. The section
    // [cmdABOUT] differs in case from the control cmdAbout and must still reach it.
    folder.writeSkin("[cmdABOUT]\n.Left=40\n[TREE]\n.Top=12px\n.Left=100\n");
    folder.writeCatalogue("[Grupa]\nG=\n[G]\nItem=\n[Item]\nNaslov=Hello\n");
    CaughtErrors caught;
    auto w = showMainWindow(folder);
    const StartupInfo& s = w->startupInfo();
    // Asserted, not expected, because the lines below read through the optional.
    ASSERT_TRUE(s.skinError.has_value());
    EXPECT_EQ(s.skinError->handler, QStringLiteral("FormCreate/ReArrangeForm"));
    EXPECT_TRUE(s.skinError->error.has_value());
    ASSERT_EQ(caught.items.size(), 1u);
    EXPECT_EQ(caught.items[0].handler, s.skinError->handler);
    // Applied up to the broken key, nothing after it.
    EXPECT_EQ(pictureNamed(*w, "cmdAbout")->x(), 40);
    // The whole rectangle is compared, so this covers both the broken Top and the valid Left=100
    // that follows it.
    EXPECT_EQ(treeOf(*w)->geometry(), layoutGeometry<TfrmMain>("TreeView1"));
    // The create step went on: details reset, catalogue opened, tree filled.
    EXPECT_TRUE(s.createStepDone);
    EXPECT_EQ(labelNamed(*w, "lblNaslov")->text(), QString());
    EXPECT_FALSE(labelNamed(*w, "lblTitleOcjena")->isVisible());
    EXPECT_EQ(treeOf(*w)->model()->rowCount(), 1);
}

// Calls the show step by hand on a window that hasn't been shown, so the state before and after it
// can be compared.
TEST(MainWindowStartup, ShowStepShowsThePaintedSplashThenFillsTheTree) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\nB=\n[A]\nx=\ny=\n[B]\nz=\n");
    TfrmMain w(folder.exePath());
    TfrmSplash splash;
    // Connected before the step runs, since the splash is shown and told of the progress during
    // it.
    connectSplash(w, splash);
    EXPECT_FALSE(splash.isVisible());
    w.runShowStep();
    EXPECT_TRUE(splash.isVisible());
    // The rows counted are top-level ones, one for each of the groups A and B.
    EXPECT_EQ(treeOf(w)->model()->rowCount(), 2);
    // The fill told the splash how far it got.
    EXPECT_EQ(splash.progressListed(), 5);
    EXPECT_EQ(splash.progressDone(), 5);
    // Once only.
    w.runShowStep();
    // A second fill that added to the first would give 4 rows.
    EXPECT_EQ(treeOf(w)->model()->rowCount(), 2);
}

// The inner scope matters: the three references must point at the windows while these live and be
// null again once their destructors have run.
TEST(MainWindowStartup, ProcessWideReferencesFollowTheWindows) {
    DiscFolder folder;
    {
        TfrmMain w(folder.exePath());
        TfrmSplash s;
        TfrmAbout a;
        EXPECT_EQ(frmMain, &w);
        EXPECT_EQ(frmSplash, &s);
        EXPECT_EQ(frmAbout, &a);
    }
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmSplash, nullptr);
    EXPECT_EQ(frmAbout, nullptr);
}

// ---- Moving by the title bar ----------------------------------------------------------------

struct MouseStep {
    // Stray: a release whose press lay outside the window (another program's), handed to the
    // title bar by the window system where it lets that happen; Qt would drop it at the window.
    enum Action { Press, Release, StrayRelease } action;
    Qt::MouseButton button;
    // For a plain press or release this may lie outside the title bar, even at negative values,
    // because the steps are sent to the window with the bar's offset added.
    QPoint pos;  // title-bar coordinates
};

struct MoveCase {
    const char* name;
    std::vector<MouseStep> steps;
    // Total distance from the starting position after all the steps, not the distance of a single
    // step.
    QPoint expectedShift;
};

// The shift is the release point minus the last press noted on the title bar, and (0, 0) serves as
// that press until there is one. A left drag from (10, 5) to (110, 55) therefore gives (100, 50),
// and a lone release at (7, 3) gives (7, 3).
TEST(MainWindowTitleBar, MovesOnceAtTheReleaseByTheDistanceFromTheLastPress) {
    using S = MouseStep;
    // The buttons differ. A left press on the bar makes its release count wherever the pointer
    // ends, and one begun elsewhere doesn't count. A right release counts only over the bar,
    // wherever the press was. In the last case the right press at (50, 10) is still the last one,
    // so a release at (60, 12) gives (10, 2).
    const MoveCase cases[] = {
        {"left drag",
         {{S::Press, Qt::LeftButton, {10, 5}}, {S::Release, Qt::LeftButton, {110, 55}}},
         {100, 50}},
        {"left released outside the window",
         {{S::Press, Qt::LeftButton, {10, 5}}, {S::Release, Qt::LeftButton, {-200, 500}}},
         {-210, 495}},
        {"right released off the title bar",
         {{S::Press, Qt::RightButton, {10, 5}}, {S::Release, Qt::RightButton, {300, 40}}},
         {0, 0}},
        {"right released on the title bar",
         {{S::Press, Qt::RightButton, {10, 5}}, {S::Release, Qt::RightButton, {20, 9}}},
         {10, 4}},
        {"same point",
         {{S::Press, Qt::LeftButton, {10, 5}}, {S::Release, Qt::LeftButton, {10, 5}}},
         {0, 0}},
        {"release before any press", {{S::StrayRelease, Qt::MiddleButton, {7, 3}}}, {7, 3}},
        // Pressed on the background below the title bar, released over the title bar.
        {"right pressed elsewhere, released on the title bar",
         {{S::Press, Qt::RightButton, {300, 200}}, {S::Release, Qt::RightButton, {20, 9}}},
         {20, 9}},
        {"left pressed elsewhere, released on the title bar",
         {{S::Press, Qt::LeftButton, {300, 200}}, {S::Release, Qt::LeftButton, {20, 9}}},
         {0, 0}},
        {"release uses the last press",
         {{S::Press, Qt::LeftButton, {10, 5}},
          {S::Release, Qt::LeftButton, {10, 5}},
          {S::Press, Qt::RightButton, {50, 10}},
          {S::Release, Qt::RightButton, {300, 40}},
          {S::StrayRelease, Qt::LeftButton, {60, 12}}},
         {10, 2}},
    };
    DiscFolder folder;
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that no press noted in an earlier case can affect the
        // next.
        auto w = showMainWindow(folder);
        const QPoint start = w->pos();
        // Sent to the window, as the window system delivers input: Qt itself decides which
        // widget gets each event (the press's widget keeps the release).
        QWindow* window = w->windowHandle();
        // Turns the table's title-bar coordinates into window coordinates, which events sent to
        // the window need.
        const QPoint titleBar = pictureNamed(*w, "cmdTitleBar")->pos();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const MouseStep& s = c.steps[i];
            if (s.action == S::Press) {
                QTest::mousePress(window, s.button, {}, titleBar + s.pos);
                // Nothing moves while the button is held, even when the pointer does.
                QTest::mouseMove(window, titleBar + s.pos + QPoint(40, 30));
                // Comparing with the start also works for a later press, but only because the
                // releases before it in the table move the window by nothing.
                EXPECT_EQ(w->pos(), start) << "after step " << i;
            } else if (s.action == S::Release) {
                QTest::mouseRelease(window, s.button, {}, titleBar + s.pos);
            } else {
                // Sent straight to the title bar, bypassing the window, where Qt would drop a
                // release that has no press.
                QTest::mouseRelease(pictureNamed(*w, "cmdTitleBar"), s.button, {}, s.pos);
            }
        }
        EXPECT_EQ(w->pos(), start + c.expectedShift);
    }
}

// The move is made in two stages, and this pins their order by recording the window's position at
// each move event.
TEST(MainWindowTitleBar, MovesVerticallyFirstThenHorizontally) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    const QPoint start = w->pos();
    std::vector<QPoint> seen;
    struct MoveWatch : QObject {
        std::vector<QPoint>* seen;
        QWidget* w;
        bool eventFilter(QObject* o, QEvent* e) override {
            // By the time a move event arrives, pos() already holds the new position. Returning
            // false lets the event go on to the window, so watching doesn't change its behaviour.
            if (o == w && e->type() == QEvent::Move) seen->push_back(w->pos());
            return false;
        }
    } watch;
    watch.seen = &seen;
    watch.w = w.get();
    w->installEventFilter(&watch);
    QTest::mousePress(pictureNamed(*w, "cmdTitleBar"), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseRelease(pictureNamed(*w, "cmdTitleBar"), Qt::LeftButton, {}, QPoint(110, 55));
    // Delivers any move events still queued before the recorded positions are read.
    QCoreApplication::processEvents();
    w->removeEventFilter(&watch);
    // Two positions are the least that can show an order. More are accepted, since only the first
    // and the last are compared.
    ASSERT_GE(seen.size(), 2u);
    // A shift of (100, 50) passes through (0, 50): y has already changed while x is still the old
    // one.
    EXPECT_EQ(seen.front(), start + QPoint(0, 50));
    EXPECT_EQ(seen.back(), start + QPoint(100, 50));
}

// ---- Minimize, close, About, splash ---------------------------------------------------------

TEST(MainWindowButtons, MinimizeMinimizesOnlyTheMainWindow) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    // A second top-level window, there to show that minimizing doesn't spread to the rest of the
    // program.
    TfrmSplash splash;
    splash.show();
    QTest::mouseClick(pictureNamed(*w, "cmdMinimize"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdMinimize")));
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(splash.isMinimized());
    EXPECT_TRUE(splash.isVisible());
}

TEST(MainWindowButtons, ACloseClickClosesTheWindowAndSaysSo) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    QSignalSpy closed(w.get(), &TfrmMain::closed);
    // A press that leaves the button before the release is no click.
    QTest::mousePress(pictureNamed(*w, "cmdClose"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdClose")));
    // The point is in the button's own coordinates, so a negative x lies to the left of it.
    QTest::mouseRelease(pictureNamed(*w, "cmdClose"), Qt::LeftButton, {}, QPoint(-30, 40));
    EXPECT_TRUE(w->isVisible());
    // The right button makes no click either.
    QTest::mouseClick(pictureNamed(*w, "cmdClose"), Qt::RightButton, {},
                      middle(pictureNamed(*w, "cmdClose")));
    EXPECT_TRUE(w->isVisible());
    QTest::mouseClick(pictureNamed(*w, "cmdClose"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdClose")));
    EXPECT_FALSE(w->isVisible());
    // A count of exactly one also proves that the two gestures before the real click sent no
    // signal.
    EXPECT_EQ(closed.count(), 1);
}

// Opening the dialog blocks inside the click, so the checks made while it is open are handed to
// whileModal as a second function, which also closes it.
TEST(MainWindowButtons, AboutOpensModallyFromItsHotZoneAndClosesFromItsOwn) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    TfrmAbout about;
    connectAbout(*w, about);
    const QPoint mainPos = w->pos();
    // The second round shows that the same dialog object can be opened again after it was closed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Both flags start false, so the expectations below fail if the second function never
        // runs.
        bool sawModal = false;
        bool stayedAfterOutsideClick = false;
        const bool closedByItsZone = whileModal(
            &about,
            [&] {
                QTest::mouseClick(pictureNamed(*w, "cmdAbout"), Qt::LeftButton, {},
                                  middle(pictureNamed(*w, "cmdAbout")));
            },
            [&] {
                sawModal = about.isVisible() && QApplication::activeModalWidget() == &about;
                // Outside the hot zone: nothing happens.
                QTest::mouseClick(about.Image1, Qt::LeftButton, {}, QPoint(100, 100));
                stayedAfterOutsideClick = about.isVisible();
                QTest::mouseClick(about.imgClose, Qt::LeftButton, {}, middle(about.imgClose));
            });
        EXPECT_TRUE(sawModal);
        EXPECT_TRUE(stayedAfterOutsideClick);
        EXPECT_TRUE(closedByItsZone);
        EXPECT_FALSE(about.isVisible());
        EXPECT_FALSE(about.isShowingModally());
        EXPECT_FALSE(about.Image1->picture().isEmpty());
        EXPECT_EQ(about.Image1->size(), clientSize<TfrmAbout>());
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pos(), mainPos);
}

// Watches every effect a stray click could have: About opening, a request to the shell, the window
// closing or the window moving.
TEST(MainWindowButtons, ClicksOnTheStripOutsideTheHotZonesDoNothing) {
    DiscFolder folder;
    RecordingShell shell;
    auto w = showMainWindow(folder);
    TfrmAbout about;
    connectAbout(*w, about);
    QSignalSpy aboutShown(&about, &TfrmAbout::shownModally);
    const QPoint pos = w->pos();
    for (QPoint p : {QPoint(150, 370), QPoint(400, 360), QPoint(80, 380)}) {
        QWidget* target = w->childAt(p);
        ASSERT_NE(target, nullptr);
        // The points are in window coordinates, but mouseClick wants those of the widget it is
        // given, so each is mapped into the child found there.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(w.get(), p));
    }
    EXPECT_EQ(aboutShown.count(), 0);
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pos(), pos);
}

TEST(SplashWindow, OnlyItsHotZoneHidesIt) {
    TfrmSplash splash;
    EXPECT_EQ(splash.size(), clientSize<TfrmSplash>());
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Dravix CD"));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash.Image1->geometry(), layoutGeometry<TfrmSplash>("Image1"));
    EXPECT_EQ(splash.Image1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(splash.Image2->size(), clientSize<TfrmSplash>());
    splash.show();
    // Two points on the background picture come first. The visibility check after them shows that
    // the final click is the one that hides the window.
    QTest::mouseClick(splash.Image2, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseClick(splash.Image2, Qt::LeftButton, {}, QPoint(470, 360));
    EXPECT_TRUE(splash.isVisible());
    QTest::mouseClick(splash.Image1, Qt::LeftButton, {}, middle(splash.Image1));
    EXPECT_FALSE(splash.isVisible());
}

// A dialog as Qt makes them: the Escape key closes it like its painted button.
TEST(AboutWindow, EscapeClosesIt) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    TfrmAbout about;
    connectAbout(*w, about);
    bool wasModal = false;
    const bool closed = whileModal(
        &about,
        [&] {
            QTest::mouseClick(pictureNamed(*w, "cmdAbout"), Qt::LeftButton, {},
                              middle(pictureNamed(*w, "cmdAbout")));
        },
        [&] {
            // Read while the dialog is open, because the state is gone again once the modal loop
            // has ended.
            wasModal = about.isShowingModally();
            QTest::keyClick(&about, Qt::Key_Escape);
        });
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(about.isVisible());
}

// The program's About window belongs to its main window, so that the task bar lists the
// program once, and comes up above it.
TEST(AboutWindow, TheMenusAboutWindowIsADialogOfItsMainWindow) {
    DiscFolder folder;
    const MenuWindows windows = openMenu(folder.exePath());
    // The native window must be on screen first, as the test clicks in it and later compares its
    // window handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.main.get()));
    EXPECT_EQ(windows.about->parentWidget(), windows.main.get());
    // A widget with a parent would normally be embedded in it, so this confirms that the dialog is
    // still a window of its own.
    EXPECT_TRUE(windows.about->isWindow());
    QWindow* transientParent = nullptr;
    const bool closed = whileModal(
        windows.about.get(),
        [&] {
            QTest::mouseClick(pictureNamed(*windows.main, "cmdAbout"), Qt::LeftButton, {},
                              middle(pictureNamed(*windows.main, "cmdAbout")));
        },
        [&] {
            // Read while the dialog is showing, when its native window surely exists. The
            // transient parent is what tells the window system to keep the dialog above the main
            // window.
            transientParent = windows.about->windowHandle()->transientParent();
            QTest::mouseClick(windows.about->imgClose, Qt::LeftButton, {},
                              middle(windows.about->imgClose));
        });
    EXPECT_TRUE(closed);
    EXPECT_EQ(transientParent, windows.main->windowHandle());
}

// The program's icon is read by its own icon reader; it must be the picture Qt's reader sees in
// the same file, on every window of the menu.
TEST(MenuWindows, EveryWindowCarriesTheProgramsIcon) {
    DiscFolder folder;
    const MenuWindows windows = openMenu(folder.exePath());
    // Both pictures are brought to the same pixel format, because the comparison below should
    // depend on the pixels and not on how each reader stores them.
    const QImage expected =
        QImage(QStringLiteral(":/images/dravixcd.ico")).convertToFormat(QImage::Format_ARGB32);
    // An image that failed to load has size 0 by 0, so this also stops the test before an empty
    // picture is used as the reference.
    ASSERT_EQ(expected.size(), QSize(32, 32));
    for (QWidget* window :
         {static_cast<QWidget*>(windows.main.get()), static_cast<QWidget*>(windows.splash.get()),
          static_cast<QWidget*>(windows.about.get())}) {
        SCOPED_TRACE(window->metaObject()->className());
        // The ratio of 1.0 asks for exactly 32 by 32 pixels even on a high-density screen, where
        // the picture could otherwise come back larger.
        const QImage shown = window->windowIcon()
                                 .pixmap(QSize(32, 32), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, expected);
    }
}

// Needs neither a disc folder nor a main window: size, title and hot zone are in place as soon as
// the dialog is constructed, before it is shown.
TEST(AboutWindow, Layout) {
    TfrmAbout about;
    EXPECT_EQ(about.size(), clientSize<TfrmAbout>());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(about.imgClose->geometry(), layoutGeometry<TfrmAbout>("imgClose"));
    EXPECT_EQ(about.imgClose->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(Qt::black));
}

}  // namespace
}  // namespace dravix::test
