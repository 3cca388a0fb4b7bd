// The menu for people who use it without a mouse, with a screen reader, on a dense screen or
// with long texts: keys, accessible names and roles, hover and press feedback, window placement
// on a small screen, scrolling and cut texts. Real widgets, real key and mouse events.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>

#include "UiFixture.h"
#include "ui/ControlTable.h"
#include "ui/MenuStart.h"
#include "ui/Texts.h"

namespace dravix::test {
namespace {

// A group and two items: one to launch, one with long texts.
const QByteArray kCatalogue =
    "[Grupa]\n"
    "Group=\n"
    "[Group]\n"
    "Item=\n"
    "Long=\n"
    "[Item]\n"
    "Naslov=Short &title\n"
    "Opis=One line.\n"
    "Ocjena=5\n"
    "CMDPath=\\run.exe\n"
    "CMDParam=\\doc.txt\n"
    "[Long]\n"
    "Naslov=A title far too long for the title label of the details page, cut at its end\n"
    "Opis=" +
    QByteArray("Word after word of a description that goes on. ").repeated(20) +
    "\n"
    "Ocjena=Izvrsno, preporuka urednika, za sve uzraste\n";

// QApplication::focusWidget() is null while no window of the application is active, so callers
// must be ready for that. press() turns the null into a failed assertion.
QWidget* focused() {
    return QApplication::focusWidget();
}

// The key goes straight to w, whether or not w has the keyboard. A failed ASSERT here returns from
// press() alone; the calling test runs on, so it has to check focus itself where the next step
// depends on it.
void press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, key, mods);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own disc folder,
// its own window and an empty request list, and nothing launched or selected in one test can leak
// into another.
class People : public ::testing::Test {
  protected:
    // The catalogue has to be on the disc folder before the window is opened on it. The tree then
    // takes the keyboard, which is the starting point the Tab and click tests below count from.
    void SetUp() override {
        folder.writeCatalogue(kCatalogue);
        w = showMainWindow(folder);
        treeOf(*w)->setFocus(Qt::OtherFocusReason);
    }
    // Walks down from the root by node text: "Group/Item" becomes the steps "Group" and "Item". An
    // unknown path is reported with its name, but the invalid index is still returned, so a caller
    // that acts on it must check it.
    QModelIndex node(const char* path) {
        const QModelIndex n = nodeAt(treeOf(*w), QString::fromLatin1(path).split(QLatin1Char('/')));
        EXPECT_TRUE(n.isValid()) << path;
        return n;
    }
    // Selects by a real click and then gives the keyboard back to the tree, so a key test starts
    // from the same place whatever the click did to the focus. The ASSERT ends this helper, not
    // the test that called it.
    void select(const char* path) {
        const QModelIndex n = node(path);
        ASSERT_TRUE(n.isValid());
        clickNode(*w, n);
        treeOf(*w)->setFocus(Qt::OtherFocusReason);
    }

    DiscFolder folder;
    RecordingShell shell;
    // Declared last because members are destroyed in reverse order: the window goes first, while
    // the shell that records its launches and the folder it was opened on still exist.
    std::unique_ptr<TfrmMain> w;
};

// ---- Keyboard --------------------------------------------------------------------------------

TEST_F(People, EnterOnAnItemLaunchesAsTheLaunchZoneDoesAndOnAGroupOpensOrClosesIt) {
    // Qt reports the main Enter key and the one on the keypad as two different keys, the second
    // with the keypad modifier set. A handler that knew just one of them would pass one round and
    // fail the other.
    const struct {
        const char* name;
        Qt::KeyboardModifiers mods;
        Qt::Key key;
    } cases[] = {{"Return", {}, Qt::Key_Return},
                 {"keypad Enter", Qt::KeypadModifier, Qt::Key_Enter}};
    // What the launch hot zone does for the item.
    select("Group/Item");
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    // Exactly one request is needed here, since front() of an empty list would be undefined. It is
    // kept as the model for the key presses and the list is emptied, so that later counts hold
    // launches by key alone.
    ASSERT_EQ(shell.requests.size(), 1u);
    const platform::ShellRequest byMouse = shell.requests.front();
    shell.requests.clear();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex group = node("Group");
        treeOf(*w)->setCurrentIndex(group);
        // The group is closed first so that both rounds start alike: the first round ends with it
        // expanded, and without this the first press of the second round would close it instead of
        // opening it.
        treeOf(*w)->collapse(group);
        press(treeOf(*w), c.key, c.mods);
        EXPECT_TRUE(treeOf(*w)->isExpanded(group));
        EXPECT_TRUE(shell.requests.empty());
        press(treeOf(*w), c.key, c.mods);
        EXPECT_FALSE(treeOf(*w)->isExpanded(group));
        EXPECT_TRUE(shell.requests.empty());

        // The second press above left the group closed. It is opened again so that its item is a
        // visible row when it becomes the current one.
        treeOf(*w)->expand(group);
        treeOf(*w)->setCurrentIndex(node("Group/Item"));
        press(treeOf(*w), c.key, c.mods);
        ASSERT_EQ(shell.requests.size(), 1u);
        // Compares the whole request with the one the mouse made, so a key that launched the right
        // command with the wrong document would still fail.
        EXPECT_EQ(shell.requests.front(), byMouse);
        shell.requests.clear();
    }
}

// Tab and Shift+Tab go round tree, launch, About, minimize, close, each with its focus mark
// over the painted button; a control a skin hides or shrinks to nothing is left out.
TEST(Keyboard, TabGoesRoundTheTreeAndThePaintedButtons) {
    // The stops are listed in the order reached from the tree, which therefore comes last, as the
    // end of the round. The description label is missing from the lists because a text that fits
    // takes no focus; the long description test below shows it as a stop.
    const struct {
        const char* name;
        QByteArray skin;
        std::vector<const char*> stops;
    } cases[] = {
        {"built-in look", "", {"cmdPokreni", "cmdAbout", "cmdMinimize", "cmdClose", "TreeView1"}},
        {"About hidden",
         "[cmdABOUT]\n.Visible=0\n",
         {"cmdPokreni", "cmdMinimize", "cmdClose", "TreeView1"}},
        {"About shrunk to nothing",
         "[cmdABOUT]\n.AutoSize=1\n",
         {"cmdPokreni", "cmdMinimize", "cmdClose", "TreeView1"}},
        {"launch and minimize hidden",
         "[cmdPOKRENI]\n.Visible=0\n[cmdMINIMIZE]\n.Visible=0\n",
         {"cmdAbout", "cmdClose", "TreeView1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscFolder folder;
        folder.writeCatalogue("[Grupa]\nA=\n");
        if (!c.skin.isEmpty()) folder.writeSkin(c.skin);
        auto w = showMainWindow(folder);
        treeOf(*w)->setFocus(Qt::OtherFocusReason);
        std::vector<QString> forward;
        // One press for each expected stop, so a correct round ends on the tree again. The
        // backward loop relies on that as its starting point.
        for (size_t i = 0; i < c.stops.size(); ++i) {
            press(focused(), Qt::Key_Tab);
            ASSERT_NE(focused(), nullptr);
            forward.push_back(focused()->objectName());
            // The tree is a stop too but is no PictureControl, so the cast leaves it out of the
            // check for the painted mark.
            if (auto* button = qobject_cast<PictureControl*>(focused())) {
                EXPECT_TRUE(button->showsFocusMark());
                // The mark in the window's own colours, at the hot zone's edge and inside it.
                const QImage shot = w->grab(button->geometry()).toImage();
                // Grabbed from the window, the shot has its origin at the button's corner: column
                // 0 is the outer dark line and column 1 the gold one. Half the height keeps the
                // sample away from the horizontal edges.
                EXPECT_EQ(QColor(shot.pixel(0, button->height() / 2)), PictureControl::kFocusDark);
                EXPECT_EQ(QColor(shot.pixel(1, button->height() / 2)), PictureControl::kFocusGold);
            }
        }
        std::vector<QString> want;
        for (const char* s : c.stops) want.push_back(QString::fromLatin1(s));
        EXPECT_EQ(forward, want);
        // Back the other way.
        std::vector<QString> backward;
        for (size_t i = 0; i < c.stops.size(); ++i) {
            press(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
            // A lost focus is noted as an empty name, so it shows up as a difference in the
            // comparison below and does not crash the loop.
            backward.push_back(focused() ? focused()->objectName() : QString());
        }
        // The forward list reversed without its last stop, which is where the walk back starts,
        // and then that stop at the end. For Pokreni, About, Minimize, Close, Tree this gives
        // Close, Minimize, About, Pokreni, Tree.
        std::vector<QString> wantBack(want.rbegin() + 1, want.rend());
        wantBack.push_back(want.back());
        EXPECT_EQ(backward, wantBack);
    }
}

// A mouse user sees no focus mark: a click on a painted button does not give it the keyboard.
TEST_F(People, AClickGivesAButtonNoFocusMark) {
    // Taken before the click to the launch button, so the comparison at the end shows that the
    // click left no mark on a neighbouring button either.
    const QImage before = w->grab(pictureNamed(*w, "cmdMinimize")->geometry()).toImage();
    QTest::mouseClick(pictureNamed(*w, "cmdPokreni"), Qt::LeftButton, {},
                      middle(pictureNamed(*w, "cmdPokreni")));
    EXPECT_EQ(focused(), treeOf(*w));
    EXPECT_FALSE(pictureNamed(*w, "cmdPokreni")->showsFocusMark());
    const QImage zone = w->grab(pictureNamed(*w, "cmdPokreni")->geometry()).toImage();
    // Column 1 at half height is where the Tab test finds the gold line of the mark, so this is
    // the pixel that would give it away.
    EXPECT_NE(QColor(zone.pixel(1, zone.height() / 2)), PictureControl::kFocusGold);
    EXPECT_EQ(w->grab(pictureNamed(*w, "cmdMinimize")->geometry()).toImage(), before);
}

TEST_F(People, SpaceAndEnterPressTheFocusedButton) {
    // The launch button needs an item with a command behind it; otherwise a press that works would
    // record no request.
    select("Group/Item");
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{"Space", Qt::Key_Space, {}},
                {"Return", Qt::Key_Return, {}},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        shell.requests.clear();
        // Focus is set again in each round, so that a round does not depend on where the key
        // before it left the keyboard.
        pictureNamed(*w, "cmdPokreni")->setFocus(Qt::TabFocusReason);
        press(pictureNamed(*w, "cmdPokreni"), k.key, k.mods);
        EXPECT_EQ(shell.requests.size(), 1u);
    }
    // The other buttons do what a click on them does.
    pictureNamed(*w, "cmdMinimize")->setFocus(Qt::TabFocusReason);
    press(pictureNamed(*w, "cmdMinimize"), Qt::Key_Space);
    EXPECT_TRUE(w->isMinimized());
    // The window was minimized by the step above and is brought back before the close button is
    // tried on it.
    w->showNormal();
    QSignalSpy closed(w.get(), &TfrmMain::closed);
    pictureNamed(*w, "cmdClose")->setFocus(Qt::TabFocusReason);
    press(pictureNamed(*w, "cmdClose"), Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
}

// The About button opens the window from the keyboard, and Escape, Enter and Space close it.
TEST(Keyboard, AboutOpensAndClosesFromTheKeyboard) {
    DiscFolder folder;
    auto w = showMainWindow(folder);
    // Declared after the main window and so destroyed before it, which keeps the window it was
    // given alive for its whole life.
    TfrmAbout about(w.get());
    connectAbout(*w, about);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Starts as false and is set while About is open. By the time it can be checked the window
        // is closed again, and if the second step did not run at all the check fails.
        bool wasModal = false;
        // The first step opens About by the focused button and the second acts on it while it is
        // up. They are kept apart because a modal window holds up the code that opened it until it
        // closes.
        const bool closed = whileModal(
            &about,
            [&] {
                pictureNamed(*w, "cmdAbout")->setFocus(Qt::TabFocusReason);
                QTest::keyClick(pictureNamed(*w, "cmdAbout"), Qt::Key_Return);
            },
            [&] {
                wasModal = about.isShowingModally();
                QTest::keyClick(&about, key);
            });
        EXPECT_TRUE(wasModal);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(about.isVisible());
        // Back where it was, with its mark, once the main window is active again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == pictureNamed(*w, "cmdAbout"); }));
        EXPECT_TRUE(pictureNamed(*w, "cmdAbout")->showsFocusMark());
    }
}

// Through the window, as the window system hands keys over: the shortcuts work wherever the
// keyboard is in the window, with or without a window manager.
TEST(Keyboard, AltF4AndCtrlQCloseTheMenu) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{"Alt+F4", Qt::Key_F4, Qt::AltModifier},
                 {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Closing ends the window's use, so each shortcut gets a new folder and window and a count
        // that starts from zero.
        DiscFolder folder;
        folder.writeCatalogue("[Grupa]\nA=\n");
        auto w = showMainWindow(folder);
        QSignalSpy closed(w.get(), &TfrmMain::closed);
        QTest::keyClick(w->windowHandle(), c.key, c.mods);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(w->isVisible());
    }
}

// ---- Screen readers --------------------------------------------------------------------------

TEST_F(People, EveryControlHasACroatianNameAndRole) {
    // The label rows in the table expect this item's texts. Its title is written "Short &title" in
    // the catalogue, and the expected name is "Short title", without the mark.
    select("Group/Item");
    const struct {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {treeOf(*w), QAccessible::Tree, "Sadržaj"},
        {pictureNamed(*w, "cmdPokreni"), QAccessible::Button, "Pokreni"},
        {pictureNamed(*w, "cmdAbout"), QAccessible::Button, "O programu"},
        {pictureNamed(*w, "cmdMinimize"), QAccessible::Button, "Smanji"},
        {pictureNamed(*w, "cmdClose"), QAccessible::Button, "Zatvori"},
        {pictureNamed(*w, "cmdTitleBar"), QAccessible::Graphic, "Naslovna traka"},
        {pictureNamed(*w, "imgPicture"), QAccessible::Graphic, "Slika"},
        {pictureNamed(*w, "imgSkin"), QAccessible::Graphic, "Pozadina"},
        // Labels are read by what they show, without the mnemonic marks.
        {labelNamed(*w, "lblNaslov"), QAccessible::StaticText, "Short title"},
        {labelNamed(*w, "lblOcjena"), QAccessible::StaticText, "5"},
        {labelNamed(*w, "lblOpis"), QAccessible::StaticText, "One line."},
        {labelNamed(*w, "lblTitleOcjena"), QAccessible::StaticText, "Ocjena :"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        // The interface belongs to Qt's accessibility cache, so the test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
    // The fields say what they are, and an empty one is named by that.
    QAccessibleInterface* title =
        QAccessible::queryAccessibleInterface(labelNamed(*w, "lblNaslov"));
    EXPECT_EQ(title->text(QAccessible::Description), QStringLiteral("Naslov"));
    // The group has no title of its own, so the label becomes empty and its name falls back to the
    // field's name. The interface obtained before the change is asked again, as it stands for the
    // label and not for one text.
    select("Group");
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Naslov"));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("DravixCD"));
    // The spare zone shows nothing and does nothing: a reader passes it by.
    EXPECT_TRUE(
        QAccessible::queryAccessibleInterface(pictureNamed(*w, "cmdRezerva"))->state().invisible);
    // The counterpart to the spare zone: without it, a fault that reported every picture as
    // invisible would pass the check above.
    EXPECT_FALSE(
        QAccessible::queryAccessibleInterface(pictureNamed(*w, "imgPicture"))->state().invisible);
}

TEST_F(People, AScreenReadersPressLaunchesAndOpensAsAClickDoes) {
    select("Group/Item");
    QAccessibleInterface* launch =
        QAccessible::queryAccessibleInterface(pictureNamed(*w, "cmdPokreni"));
    ASSERT_NE(launch, nullptr);
    QAccessibleActionInterface* action = launch->actionInterface();
    ASSERT_NE(action, nullptr);
    // Checked before the press, because doAction() returns nothing and an action the button does
    // not offer would just show up as a missing request.
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(launch->state().focusable);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shell.requests.size(), 1u);
    // A picture is no button: it offers no press.
    QAccessibleActionInterface* picture =
        QAccessible::queryAccessibleInterface(pictureNamed(*w, "imgPicture"))->actionInterface();
    // Both ways of offering no press are accepted: no action interface at all, or one without that
    // action. The null test comes first, so a missing interface is not dereferenced.
    EXPECT_TRUE(!picture ||
                !picture->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// Neither window is shown: names and roles can be asked of widgets that have only been
// constructed.
TEST(ScreenReaders, TheSplashAndAboutButtonsAreNamed) {
    TfrmSplash splash;
    TfrmAbout about;
    const struct {
        QWidget* control;
        const char* name;
    } cases[] = {{splash.Image1, "Nastavi"}, {about.imgClose, "Zatvori"}};
    for (const auto& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
}

// ---- Hover and press -------------------------------------------------------------------------

int brightness(const QImage& image) {
    // Mean grey value from 0 to 255, rounded down: one black and one white pixel give 255 / 2 =
    // 127. The sum is 64 bits wide so that a large image cannot overflow it.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    // The divisor is at least 1, so an empty image gives 0 and not a division by zero.
    return int(sum / std::max<qint64>(1, qint64(image.width()) * image.height()));
}

TEST_F(People, PaintedButtonsLightUpUnderThePointerAndDarkenWhilePressed) {
    for (PictureControl* button : {pictureNamed(*w, "cmdPokreni"), pictureNamed(*w, "cmdAbout"),
                                   pictureNamed(*w, "cmdMinimize"), pictureNamed(*w, "cmdClose")}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        const QImage plain = w->grab(button->geometry()).toImage();
        const QPointF inside = QPointF(middle(button));
        // Enter and leave are sent by hand with matching local, window and global positions, so
        // the result does not depend on where the real pointer stands.
        QEnterEvent enter(inside, button->mapTo(w.get(), inside), button->mapToGlobal(inside));
        QApplication::sendEvent(button, &enter);
        ASSERT_TRUE(button->isHovered());
        const QImage hovered = w->grab(button->geometry()).toImage();
        EXPECT_GT(brightness(hovered), brightness(plain));
        // Subtle: the painted button stays as it was drawn, only a little lighter.
        EXPECT_LT(brightness(hovered) - brightness(plain), 40);
        QTest::mousePress(button, Qt::LeftButton, {}, middle(button));
        // Compared with the plain look and not the hovered one: the button is still hovered here,
        // so the press has to outweigh the light of the hover.
        EXPECT_LT(brightness(w->grab(button->geometry()).toImage()), brightness(plain));
        // Released outside: no click, and the light is back.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-5, -5));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        // Pixel for pixel the first shot again, so neither hover nor press may leave a trace once
        // the pointer is gone.
        EXPECT_EQ(w->grab(button->geometry()).toImage(), plain);
    }
    // After four presses released outside, nothing was launched, minimized or closed, which are
    // the effects a completed click on these buttons would have had.
    EXPECT_TRUE(shell.requests.empty());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->isVisible());
}

// ---- Placement on a small screen -------------------------------------------------------------

TEST(Placement, AWindowTooLargeForTheScreenKeepsItsTitleBarAndCloseButtonOnIt) {
    const QSize window = clientSize<TfrmMain>();
    const QRect close = layoutGeometry<TfrmMain>("cmdClose");
    // Screens are in logical pixels, so 1920 x 1080 at 200 % is 960 x 540. With a window 611 wide,
    // the first case leaves 1024 - 611 = 413, half of it rounded down to 206. Where the window is
    // wider than the screen, its right edge is lined up instead: 512 - 611 = -99, and on the
    // second screen 800 + 400 - 611 = 589.
    const struct {
        const char* name;
        QRect screen;
        QPoint want;
    } cases[] = {
        {"1024 x 768 at 100 %", {0, 0, 1024, 768}, {206, 190}},
        {"1920 x 1080 at 200 %", {0, 0, 960, 540}, {174, 76}},
        {"1024 x 768 at 200 %", {0, 0, 512, 384}, {512 - 611, 0}},
        {"800 x 600 at 200 %, second screen", {800, 0, 400, 300}, {800 + 400 - 611, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = centredPlace(c.screen, window);
        EXPECT_EQ(at, c.want);
        // The layout gives the button's place inside the window; moving it by the window's
        // position gives its place on the screen.
        const QRect closeOnScreen = close.translated(at);
        EXPECT_TRUE(c.screen.contains(closeOnScreen)) << closeOnScreen.x();
        EXPECT_GE(at.y(), c.screen.top());  // the title bar's row
    }
}

// ---- Long texts ------------------------------------------------------------------------------

TEST_F(People, ALongDescriptionScrollsWithTheWheelAndTheKeys) {
    TextLabel* opis = labelNamed(*w, "lblOpis");
    select("Group/Item");
    // A text that fits has no bar and is no Tab stop, so the keyboard does not halt at a label
    // with nothing to scroll.
    EXPECT_FALSE(opis->overflows());
    EXPECT_TRUE(opis->scrollBarRect().isEmpty());
    EXPECT_EQ(opis->focusPolicy(), Qt::NoFocus);

    select("Group/Long");
    // An ASSERT, since the bar's rectangle would be empty without overflow and the pixel checks
    // below would sample nothing meaningful.
    ASSERT_TRUE(opis->overflows());
    const QRect bar = opis->scrollBarRect();
    EXPECT_EQ(bar.width(), TextLabel::kScrollBarWidth);
    // QRect::right() is the last column inside the rectangle, x + width - 1, hence the - 1 for a
    // bar flush with the label's right edge.
    EXPECT_EQ(bar.right(), opis->width() - 1);
    // The bar in the window's colours, its thumb at the top.
    const QImage shot = opis->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(bar.center().x(), 1)), TextLabel::kScrollThumb);
    EXPECT_EQ(QColor(shot.pixel(bar.center().x(), bar.bottom() - 1)), TextLabel::kScrollTrack);

    // The wheel, one notch down and back up.
    const QPointF at(opis->width() / 2.0, opis->height() / 2.0);
    // Qt counts wheel turns in eighths of a degree, and a usual notch of 15 degrees is 120. A
    // negative value turns towards the user, which moves the text down.
    QWheelEvent down(at, opis->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                     false);
    QApplication::sendEvent(opis, &down);
    const int afterNotch = opis->scrollOffset();
    EXPECT_GT(afterNotch, 0);
    EXPECT_NE(opis->grab().toImage(), shot);
    QWheelEvent up(at, opis->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase,
                   false);
    QApplication::sendEvent(opis, &up);
    EXPECT_EQ(opis->scrollOffset(), 0);

    // Tab reaches it after the tree, then the keys scroll it.
    treeOf(*w)->setFocus(Qt::OtherFocusReason);
    press(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), opis);
    press(opis, Qt::Key_Down);
    EXPECT_GT(opis->scrollOffset(), 0);
    press(opis, Qt::Key_End);
    EXPECT_EQ(opis->scrollOffset(), opis->maxScrollOffset());
    const QImage end = opis->grab().toImage();
    // The same pixel that showed the track at the top of the text now shows the thumb, so the bar
    // follows the offset.
    EXPECT_EQ(QColor(end.pixel(bar.center().x(), bar.bottom() - 1)), TextLabel::kScrollThumb);
    // Back to zero before Page Down; otherwise the offset would be above zero already and the
    // check after that key would prove nothing.
    press(opis, Qt::Key_Home);
    EXPECT_EQ(opis->scrollOffset(), 0);
    press(opis, Qt::Key_PageDown);
    EXPECT_GT(opis->scrollOffset(), 0);
    // Tab has to leave the label although it takes other keys for scrolling, or the keyboard would
    // be stuck in it.
    press(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), pictureNamed(*w, "cmdPokreni"));

    // Another entry starts at the top of its text.
    press(opis, Qt::Key_End);
    // Goes by way of another entry, so that the long text is really set anew. The End key just
    // before left the offset at its maximum, which is what would remain if it were not reset.
    select("Group/Item");
    select("Group/Long");
    EXPECT_EQ(opis->scrollOffset(), 0);
}

TEST_F(People, TitleAndRatingTooWideAreCutWithAnEllipsisAndTippedWhole) {
    select("Group/Item");
    for (TextLabel* label : {labelNamed(*w, "lblNaslov"), labelNamed(*w, "lblOcjena")}) {
        EXPECT_FALSE(label->isElided());
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
    select("Group/Long");
    const struct {
        TextLabel* label;
        const char* whole;
    } cases[] = {
        {labelNamed(*w, "lblNaslov"),
         "A title far too long for the title label of the details page, cut at its end"},
        {labelNamed(*w, "lblOcjena"), "Izvrsno, preporuka urednika, za sve uzraste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        EXPECT_TRUE(c.label->isElided());
        EXPECT_EQ(c.label->toolTip(), QString::fromUtf8(c.whole));
        // The text starts at the left edge (the rating too, right-aligned as it is), and the
        // last columns hold the ellipsis' dots, not a letter cut in half.
        const QImage shot = c.label->grab().toImage();
        // Counts the pixels lighter than mid-grey in the first 12 columns; each comparison adds 0
        // or 1. This takes light text on a darker ground for granted.
        int leftInk = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < 12; ++x) leftInk += qGray(shot.pixel(x, y)) > 128;
        EXPECT_GT(leftInk, 0);
    }
    // The rating's first letters are the ones shown.
    TextLabel probe;
    // Font and size come from the real rating label and both test labels get the same two colours,
    // so any difference between the pictures can come only from where and how the text is drawn.
    probe.setFont(labelNamed(*w, "lblOcjena")->font());
    probe.resize(labelNamed(*w, "lblOcjena")->size());
    probe.setTextColor(Qt::white);
    probe.setBackgroundColor(Qt::black);
    probe.setText(QStringLiteral("Izv…"));
    // Just the first 20 columns are compared, because the two texts part further on, where one has
    // its ellipsis and the other goes on with more letters.
    const QImage start = probe.grab().toImage().copy(0, 0, 20, probe.height());
    TextLabel shown;
    shown.setFont(labelNamed(*w, "lblOcjena")->font());
    shown.resize(labelNamed(*w, "lblOcjena")->size());
    shown.setTextColor(Qt::white);
    shown.setBackgroundColor(Qt::black);
    // Right-aligned as the rating is. Drawn that way, a text too wide would lose its beginning, so
    // equal pictures show that a cut text is laid out from the left.
    shown.setAlignment(Qt::AlignRight | Qt::AlignTop);
    shown.setElide(true);
    shown.setText(QStringLiteral("Izvrsno, preporuka urednika, za sve uzraste"));
    EXPECT_EQ(shown.grab().toImage().copy(0, 0, 20, shown.height()), start);
}

}  // namespace
}  // namespace dravix::test
