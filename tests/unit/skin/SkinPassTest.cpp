/*
 * Runs ReArrangeForm on real but never shown widgets and compares their geometry, pictures and
 * flags with what the skin file asks for. The fixture builds the controls from the main window's
 * layout, points a SkinTargets at them and collects reports in a sink; each test then writes a
 * skin file, runs the pass and reads the widgets back. Widgets keep their state between passes
 * within one test, and several tests rely on that by writing a second file. Much of what is tested
 * follows from the fixed order of sections and keys, which does not depend on their order in the
 * file.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <memory>

#include "SkinFixture.h"
#include "platform/NativePath.h"
#include "skin/SkinFile.h"
#include "skin/SkinPass.h"
#include "ui/PictureControl.h"
#include "ui/UnitMain.h"

namespace dravix {

namespace {

// Encodes the two-coloured image as BMP bytes and reads it back with the program's own loader, so
// no file is needed. If loading fails, the test is marked as failed and goes on with an empty
// picture.
Picture makePicture(QSize size, QColor left, QColor right) {
    Result<Picture> r =
        loadPictureFromBytes(test::SkinFolder::bmpBytes(size, left, right), QStringLiteral("bmp"));
    // The streamed part is evaluated only when the expectation fails, so error() is not asked of a
    // good result.
    EXPECT_TRUE(r.ok()) << r.error().describe().toStdString();
    return r ? *r : Picture();
}

// grab() renders the widget by itself, which works although its window is never shown. The
// coordinates are the widget's own, not the window's.
QColor pixel(QWidget* w, int x, int y) {
    return w->grab().toImage().pixelColor(x, y);
}

// Where the main window's layout puts a control.
QRect design(const char* name) {
    // Expected positions are taken from the layout instead of being written as numbers, so that a
    // change of layout does not break the tests that use them.
    return test::specNamed(TfrmMain::layout(), name).geometry;
}

}  // namespace

// The main window's skinnable controls with their design-time geometry and flags, on a parent
// that is never shown, as they stand when the create step runs.
class SkinPass : public ::testing::Test {
  protected:
    // Runs before each test on a new fixture object, so no skin carries over from one test to
    // another. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        window.resize(TfrmMain::kClientWidth, TfrmMain::kClientHeight);
        imgSkin = control("imgSkin");
        // The picture is much smaller than the background control, so green at a point such as
        // (300, 200) can only come from stretching.
        imgSkin->setPicture(
            makePicture({61, 39}, Qt::green, Qt::green));  // the built-in background
        // Left without a picture, as cmdAbout is: both are hot zones, and tests count on the
        // picture being empty at the start.
        cmdPokreni = control("cmdPokreni");
        cmdClose = control("cmdClose");
        // The picture has exactly the control's design size, so auto-size leaves the control at
        // its design geometry, which later tests compare with.
        cmdClose->setPicture(makePicture(design("cmdClose").size(), Qt::gray, Qt::gray));
        cmdTitleBar = control("cmdTitleBar");
        cmdTitleBar->setPicture(makePicture(design("cmdTitleBar").size(), Qt::yellow, Qt::yellow));
        cmdMinimize = control("cmdMinimize");
        cmdMinimize->setPicture(makePicture(design("cmdMinimize").size(), Qt::gray, Qt::gray));
        cmdAbout = control("cmdAbout");
        pnlPage = new QWidget(&window);
        pnlPage->setGeometry(design("pnlPage"));
        tree = new QTreeWidget(&window);
        tree->setGeometry(design("TreeView1"));

        targets.appPath = folder.appPath();
        targets.imgSkin = imgSkin;
        targets.cmdAbout = cmdAbout;
        targets.cmdPokreni = cmdPokreni;
        targets.cmdMinimize = cmdMinimize;
        targets.cmdClose = cmdClose;
        targets.cmdTitleBar = cmdTitleBar;
        targets.TreeView1 = tree;
        targets.pnlPage = pnlPage;
        targets.sink = &sink;
    }

    // A picture control as the layout makes it, without its built-in picture.
    PictureControl* control(const char* name) {
        const ControlSpec& spec = test::specNamed(TfrmMain::layout(), name);
        auto* c = new PictureControl(&window);
        c->setGeometry(spec.geometry);
        c->setStretch(spec.stretch);
        c->setAutoSize(spec.autoSize);
        return c;
    }

    // Every property the pass may touch, for before-and-after comparisons.
    QStringList state() const {
        // One string per control, for example "10,20 30x40 shown", with the picture's size and the
        // two flags added for picture controls. A failing comparison thus shows which control
        // differs and how. Only the size of a picture is recorded, not its pixels.
        QStringList s;
        // The element type is spelled out because the pointers are of three different widget
        // classes and would not deduce to a common one.
        for (const QWidget* w :
             std::initializer_list<const QWidget*>{imgSkin, cmdAbout, cmdPokreni, cmdMinimize,
                                                   cmdClose, cmdTitleBar, tree, pnlPage}) {
            const QRect g = w->geometry();
            QString line = QStringLiteral("%1,%2 %3x%4 %5")
                               .arg(g.x())
                               .arg(g.y())
                               .arg(g.width())
                               .arg(g.height())
                               .arg(w->isHidden() ? "hidden" : "shown");
            // Null for the tree and the page panel, whose strings end after the visibility.
            if (auto* p = qobject_cast<const PictureControl*>(w)) {
                line += QStringLiteral(" pic=%1x%2 auto=%3 stretch=%4")
                            .arg(p->picture().size().width())
                            .arg(p->picture().size().height())
                            .arg(p->autoSize())
                            .arg(p->stretch());
            }
            s << line;
        }
        return s;
    }

    test::SkinFolder folder;
    // Parent of all the controls, so it deletes them when the fixture goes; the raw pointers below
    // must not be deleted.
    QWidget window;
    PictureControl* imgSkin = nullptr;
    PictureControl* cmdPokreni = nullptr;
    PictureControl* cmdClose = nullptr;
    PictureControl* cmdTitleBar = nullptr;
    PictureControl* cmdMinimize = nullptr;
    PictureControl* cmdAbout = nullptr;
    QWidget* pnlPage = nullptr;
    QTreeWidget* tree = nullptr;
    DiagnosticSink sink;
    SkinTargets targets;
};

TEST_F(SkinPass, WithoutASkinFileChangesNothing) {
    const QStringList before = state();
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(sink.items().empty());

    // Sections and keys that say nothing: missing, empty, blank or a pair of quotes.
    folder.writeSkin(
        "[SKIN]\n.Pic=\n.Top=   \n.Left=\"\"\n.Visible=''\n[TREE]\n[Other]\n.Top=junk\n");
    // The value "junk" does no harm, since [Other] is not in the table and the pass does not read
    // it.
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(sink.items().empty());
}

TEST_F(SkinPass, FindsSectionsAndKeysInAnyLetterCase) {
    folder.writeBmp("bg.bmp", {10, 10}, Qt::red, Qt::red);
    // The hexadecimal values are 32 for the tree's width and 16 for the panel's left edge.
    folder.writeSkin("[skin]\n.pic=\\bg.bmp\n[tree]\n.WIDTH=0x20\n[panel]\n.lEfT=$10\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(imgSkin->picture().size(), QSize(10, 10));
    const QRect treeAt = design("TreeView1");
    EXPECT_EQ(tree->geometry(), QRect(treeAt.topLeft(), QSize(32, treeAt.height())));
    // Moving by 16 minus the old x puts the left edge at 16 whatever the layout says, and leaves
    // the rest alone.
    EXPECT_EQ(pnlPage->geometry(), design("pnlPage").translated(16 - design("pnlPage").x(), 0));
}

TEST_F(SkinPass, SetsGeometryOneCoordinateAtATime) {
    // Covers the number forms: blanks and a plus sign before 20, $1E for 30 and 0X28 for 40. Each
    // section but the first leaves out some coordinates, which must keep their design values.
    folder.writeSkin(
        "[cmdABOUT]\n.Top=10\n.Left=  +20\n.Width=$1E\n.Height=0X28\n"
        "[TREE]\n.Height=100\n.Top=-5\n"
        "[PANEL]\n.Top=7\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(cmdAbout->geometry(), QRect(20, 10, 30, 40));
    const QRect treeAt = design("TreeView1");
    EXPECT_EQ(tree->geometry(), QRect(treeAt.x(), -5, treeAt.width(), 100));
    EXPECT_EQ(pnlPage->geometry(), design("pnlPage").translated(0, 7 - design("pnlPage").y()));
    EXPECT_TRUE(sink.items().empty());
}

TEST_F(SkinPass, KeepsExtremeValuesWithinWhatQtCanAdd) {
    // Positions are limited to QWIDGETSIZE_MAX on either side of zero and sizes to between 0 and
    // QWIDGETSIZE_MAX. Without a limit, an x of 2147483647 plus any width would overflow the int
    // in which Qt computes the right edge.
    folder.writeSkin(
        "[TREE]\n.Top=-2147483648\n.Left=2147483647\n.Width=-5\n.Height=$7FFFFFFF\n"
        "[cmdPOKRENI]\n.Left=$80000000\n.Width=-1\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(tree->x(), QWIDGETSIZE_MAX);
    EXPECT_EQ(tree->y(), -QWIDGETSIZE_MAX);
    EXPECT_EQ(tree->width(), 0);
    EXPECT_EQ(tree->height(), QWIDGETSIZE_MAX);
    // $80000000 is read as a 32-bit pattern, that is -2147483648, so it ends at the negative limit
    // and not at the positive one.
    EXPECT_EQ(cmdPokreni->x(), -QWIDGETSIZE_MAX);
    EXPECT_EQ(cmdPokreni->width(), 0);
}

TEST_F(SkinPass, AStretchedPictureFillsTheLaunchHotZone) {
    folder.writeBmp("Skin/go.bmp", {10, 10}, Qt::red, Qt::blue);
    folder.writeSkin("[cmdPOKRENI]\n.Pic=\\Skin\\go.bmp\n");
    ASSERT_TRUE(cmdPokreni->picture().isEmpty());
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(cmdPokreni->geometry(), design("cmdPokreni")) << "no auto-size: size stays";
    // The 10 x 10 picture changes colour at half its width, and stretched so does the control: red
    // at x = 40, blue at x = 60. Both lie outside the picture's own size.
    EXPECT_EQ(pixel(cmdPokreni, 2, 2), QColor(Qt::red));
    EXPECT_EQ(pixel(cmdPokreni, 40, 30), QColor(Qt::red));
    EXPECT_EQ(pixel(cmdPokreni, 60, 2), QColor(Qt::blue));
    EXPECT_EQ(pixel(cmdPokreni, 96, 32), QColor(Qt::blue));

    // Stretch off: drawn at its own 10 x 10 from the top-left corner, nothing beyond.
    folder.writeSkin("[cmdPOKRENI]\n.Stretch=False\n");
    // This file names no picture. The one from the first pass stays, and only the way it is drawn
    // changes.
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_FALSE(cmdPokreni->stretch());
    EXPECT_EQ(pixel(cmdPokreni, 2, 2), QColor(Qt::red));
    EXPECT_EQ(pixel(cmdPokreni, 8, 8), QColor(Qt::blue));
    // The same area was blue while the picture was stretched.
    EXPECT_NE(pixel(cmdPokreni, 60, 20), QColor(Qt::blue));
}

TEST_F(SkinPass, ASkinBackgroundReplacesTheBuiltInOne) {
    ASSERT_EQ(pixel(imgSkin, 300, 200), QColor(Qt::green));
    folder.writeBmp("back.bmp", {20, 10}, Qt::darkRed, Qt::darkBlue);
    folder.writeSkin("[SKIN]\n.Pic=\\back.bmp\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(imgSkin->geometry(), design("imgSkin"));
    // Both points lie beyond the picture's 20 x 10 pixels, so they also show that the stretch flag
    // from the layout still holds.
    EXPECT_EQ(pixel(imgSkin, 100, 200), QColor(Qt::darkRed));
    EXPECT_EQ(pixel(imgSkin, 500, 300), QColor(Qt::darkBlue));
    // Only the background changed.
    EXPECT_TRUE(cmdPokreni->picture().isEmpty());
    EXPECT_EQ(cmdClose->picture().size(), design("cmdClose").size());
}

TEST_F(SkinPass, VisibleHidesAndShows) {
    folder.writeSkin(
        "[cmdTITLEBAR]\n.Visible=0\n[cmdABOUT]\n.Visible=0\n.Visible=1\n"
        "[cmdCLOSE]\n.Visible=false\n[cmdMINIMIZE]\n.Visible=TRUE\n");
    // Covers the spellings of a boolean: 0 and false hide, and TRUE leaves a control shown.
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_TRUE(cmdTitleBar->isHidden());
    EXPECT_TRUE(cmdAbout->isHidden()) << "of two equal keys the first one counts";
    EXPECT_TRUE(cmdClose->isHidden());
    EXPECT_FALSE(cmdMinimize->isHidden());
    EXPECT_FALSE(imgSkin->isHidden());

    // Any number other than zero should count as true, so -1 shows the title bar that the first
    // pass hid.
    folder.writeSkin("[cmdTITLEBAR]\n.Visible=-1\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_FALSE(cmdTitleBar->isHidden());
}

TEST_F(SkinPass, AutoSizeOverridesWidthAndHeight) {
    // The close button's auto-size is on: a width set in its section does not last.
    folder.writeSkin("[cmdCLOSE]\n.Width=40\n.Height=40\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_EQ(cmdClose->geometry(), design("cmdClose"));

    // ... not even when the same section turns auto-size off, since that comes later.
    folder.writeSkin("[cmdCLOSE]\n.AutoSize=0\n.Width=40\n");
    // The order in the file does not help: .Width is applied while auto-size is still on and is
    // lost, and only then does .AutoSize=0 take effect.
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_FALSE(cmdClose->autoSize());
    EXPECT_EQ(cmdClose->size(), design("cmdClose").size());
    // Once it is off, a later pass may size it.
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    // The same file again, but auto-size is now off from the start, so the width of 40 stays. The
    // height is not mentioned and keeps its design value.
    EXPECT_EQ(cmdClose->size(), QSize(40, design("cmdClose").height()));

    // Auto-size on a hot zone without a picture shrinks it to nothing.
    folder.writeSkin("[cmdABOUT]\n.AutoSize=1\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    EXPECT_TRUE(cmdAbout->autoSize());
    EXPECT_EQ(cmdAbout->geometry(), QRect(design("cmdAbout").topLeft(), QSize(0, 0)));
}

TEST_F(SkinPass, ANewPictureResizesAnAutoSizedControlAtOnce) {
    folder.writeBmp("bar.bmp", {300, 20}, Qt::yellow, Qt::black);
    folder.writeBmp("x.bmp", {7, 9}, Qt::white, Qt::white);
    // Geometry keys come after ".Pic" and are overridden while auto-size is on.
    folder.writeSkin(
        "[cmdTITLEBAR]\n.Width=100\n.Pic=\\bar.bmp\n.Left=50\n"
        "[cmdMINIMIZE]\n.AutoSize=0\n.Pic=\\x.bmp\n.Width=30\n");
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    // .Pic comes first and makes the control 300 x 20; .Left then moves it, and the .Width of 100
    // does not last. Auto-size governs the size only, not the position.
    EXPECT_EQ(cmdTitleBar->geometry(), QRect(50, design("cmdTitleBar").y(), 300, 20));
    // The picture sets 7 x 9 while auto-size is still on, so the width of 30 is lost, although
    // .AutoSize=0 is written first in the file.
    EXPECT_EQ(cmdMinimize->geometry(), QRect(design("cmdMinimize").topLeft(), QSize(7, 9)))
        << ".AutoSize comes after .Width";
}

TEST_F(SkinPass, ABrokenValueEndsThePassAtThatKey) {
    folder.writeSkin(
        "[TREE]\n"
        ".Left=20\n"   // 2: before ".Top" in the file, after it in the pass
        ".Top=12px\n"  // 3
        "[PANEL]\n"
        ".Top=100\n"
        "[SKIN]\n"
        ".Left=5\n"
        "[cmdABOUT]\n"
        ".Top=10\n"
        ".Height=20\n"
        ".Visible=0\n"
        "[cmdTITLEBAR]\n"
        ".Visible=0\n");
    // The result is kept because the same error must come out twice: returned to the caller and
    // reported once to the sink.
    const Result<void> pass = ReArrangeForm(targets);
    ASSERT_FALSE(pass.ok()) << "the pass must stop";
    EXPECT_EQ(pass.error().kind, ErrorKind::Malformed);
    EXPECT_EQ(pass.error().file, skinFilePath(folder.appPath()));
    EXPECT_EQ(pass.error().line, 3);
    EXPECT_EQ(pass.error().message, "[TREE] .Top: \"12px\" is not an integer: write 12");
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_EQ(sink.items()[0].line, 3);
    EXPECT_EQ(sink.items()[0].message, "[TREE] .Top: \"12px\" is not an integer: write 12");
    // Sections before TREE applied, TREE and PANEL not.
    EXPECT_EQ(imgSkin->x(), 5);
    const QRect aboutAt = design("cmdAbout");
    // [cmdABOUT] stands after the broken value in the file but before [TREE] in the table, so it
    // is applied in full.
    EXPECT_EQ(cmdAbout->geometry(), QRect(aboutAt.x(), 10, aboutAt.width(), 20));
    EXPECT_TRUE(cmdAbout->isHidden());
    EXPECT_TRUE(cmdTitleBar->isHidden());
    EXPECT_EQ(tree->geometry(), design("TreeView1"));
    EXPECT_EQ(pnlPage->geometry(), design("pnlPage"));
}

TEST_F(SkinPass, ABrokenValueInsideASectionKeepsTheKeysBeforeIt) {
    folder.writeSkin(
        "[cmdPOKRENI]\n.Top=1\n.Left=2\n.Width=3\n.Height=4\n"
        ".AutoSize=maybe\n.Stretch=0\n.Visible=0\n[PANEL]\n.Top=0\n");
    EXPECT_FALSE(ReArrangeForm(targets).ok());
    // There is no rollback: the four geometry keys come before .AutoSize and stay applied, while
    // .Stretch and .Visible come after it and are not reached.
    EXPECT_EQ(cmdPokreni->geometry(), QRect(2, 1, 3, 4));
    EXPECT_FALSE(cmdPokreni->autoSize());
    EXPECT_TRUE(cmdPokreni->stretch());
    EXPECT_FALSE(cmdPokreni->isHidden());
    // The panel's top in the layout, given as a number here. The .Top=0 of [PANEL] would show if
    // the pass had gone on.
    EXPECT_EQ(pnlPage->y(), 32);
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_EQ(sink.items()[0].message,
              "[cmdPOKRENI] .AutoSize: \"maybe\" is not a boolean (True, False or a number)");
}

TEST_F(SkinPass, APictureThatCannotBeLoadedEndsThePass) {
    folder.write("readme.txt", "not a picture");
    folder.write("bad.bmp", "BM but nothing else");
    struct Case {
        const char* value;
        ErrorKind kind;
    } cases[] = {
        {"\\nowhere.bmp", ErrorKind::NotFound},
        {"\\readme.txt", ErrorKind::Unsupported},
        {"\\bad.bmp", ErrorKind::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        folder.writeSkin(QByteArray("[cmdCLOSE]\n.Pic=") + c.value + "\n.Visible=0\n");
        const QStringList before = state();
        // A sink for each case keeps the count at one per round; the fixture's sink would add them
        // up.
        DiagnosticSink cSink;
        targets.sink = &cSink;
        const Result<void> pass = ReArrangeForm(targets);
        EXPECT_FALSE(pass.ok()) << "the pass must stop";
        // The error may be read only from a failed result, and the expectation above does not end
        // the test.
        if (!pass.ok()) {
            const Error& e = pass.error();
            EXPECT_EQ(e.line, 2);
            // The value as written, then where it was looked for.
            EXPECT_TRUE(e.message.startsWith(
                "[cmdCLOSE] .Pic: picture \"" + QString::fromLatin1(c.value) + "\" (looked for " +
                platform::toNative(folder.appPath() + c.value) + ")"))
                << e.message.toStdString();
            // A file that is there but unreadable may be judged truncated or malformed.
            if (c.kind != ErrorKind::Truncated) {
                EXPECT_EQ(e.kind, c.kind);
            }
        }
        EXPECT_EQ(state(), before) << "the old picture stays and nothing after is applied";
        EXPECT_EQ(cSink.items().size(), 1u);
    }
}

TEST_F(SkinPass, IsSilentWithoutASinkAndAgreesWithTheCheck) {
    folder.writeSkin("[SKIN]\n.Top=x\n[PANEL]\n.Left=y\n");
    targets.sink = nullptr;
    // The sink is optional. Without one, the returned error is all the caller gets.
    EXPECT_FALSE(ReArrangeForm(targets).ok());

    // The check goes on where the pass stops; the pass's one error is the check's first.
    targets.sink = &sink;
    EXPECT_FALSE(ReArrangeForm(targets).ok());
    ASSERT_EQ(sink.items().size(), 1u);
    const auto items = checkSkinFile(folder.appPath());
    std::vector<Diagnostic> errors;
    // Drops the warnings, such as the one saying where the menu stops, which the pass does not
    // report.
    for (const auto& d : items)
        if (d.severity == Severity::Error) errors.push_back(d);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, sink.items()[0].message);
    EXPECT_EQ(errors[0].line, sink.items()[0].line);
    EXPECT_EQ(errors[1].line, 4);
}

TEST_F(SkinPass, FindsTheSkinBesideAFolderWithATrailingBackslash) {
    // A program in a drive's root folder: every path holds a doubled backslash.
    folder.writeBmp("Skin/top.bmp", {12, 6}, Qt::cyan, Qt::cyan);
    folder.writeSkin("[cmdTITLEBAR]\n.Pic=\\Skin\\top.bmp\n");
    // With this ending, a path built by adding "\Skin\top.bmp" has two backslashes in a row, and
    // both the skin file and the picture must still be found.
    targets.appPath = folder.appPath() + "\\";
    EXPECT_TRUE(ReArrangeForm(targets).ok());
    // The title bar is auto-sized, so taking the size 12 x 6 proves that the picture was loaded.
    EXPECT_EQ(cmdTitleBar->size(), QSize(12, 6));
}

TEST_F(SkinPass, OnlyAValueOfLengthZeroIsEmpty) {
    // Quotes keep blanks that the reader would otherwise trim: such a value is not empty, and
    // not a number either.
    folder.writeSkin("[PANEL]\n.Top=\"\"\n.Left=\" \"\n");
    // The empty .Top is passed over without remark; the single blank in .Left is then refused and
    // ends the pass.
    EXPECT_FALSE(ReArrangeForm(targets).ok());
    ASSERT_EQ(sink.items().size(), 1u);
    EXPECT_EQ(sink.items()[0].message, "[PANEL] .Left: \" \" is not an integer");
    EXPECT_EQ(pnlPage->pos(), design("pnlPage").topLeft());
}

TEST_F(SkinPass, ConvertsValuesForControlsThatAreMissing) {
    // A target the caller did not give still has its value checked.
    targets.TreeView1 = nullptr;
    // The width is valid and goes nowhere. The height must still fail the pass, so a broken skin
    // is reported the same way whichever controls the caller gives.
    folder.writeSkin("[TREE]\n.Width=5\n.Height=5x\n");
    EXPECT_FALSE(ReArrangeForm(targets).ok());
    // The widget still exists in the window, but the pass has no pointer to it.
    EXPECT_EQ(tree->geometry(), design("TreeView1"));
}

}  // namespace dravix
