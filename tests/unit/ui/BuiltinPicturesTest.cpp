#include <QFile>

#include "UiFixture.h"
#include "ui/UnitAbout.h"
#include "ui/UnitSplash.h"

namespace dravix::test {
namespace {

TEST(BuiltinPictures, EveryWindowGetsItsPictureAtItsSize) {
    DiscFolder folder;
    TfrmMain w(folder.exePath());
    TfrmSplash splash;
    TfrmAbout about;
    struct Case {
        PictureControl* control;
        QSize natural;
    };
    // The auto-sized controls take their pictures' sizes, which their layouts give.
    const auto laidOut = [](const char* name) { return layoutGeometry<TfrmMain>(name).size(); };
    const Case cases[] = {
        {pictureNamed(w, "imgSkin"), {610, 388}},  // drawn at its control's size (below)
        {pictureNamed(w, "cmdTitleBar"), laidOut("cmdTitleBar")},
        {pictureNamed(w, "cmdClose"), laidOut("cmdClose")},
        {pictureNamed(w, "cmdMinimize"), laidOut("cmdMinimize")},
        {splash.Image2, clientSize<TfrmSplash>()},
        {about.Image1, clientSize<TfrmAbout>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->picture().format(), PictureFormat::Jpeg);
        EXPECT_EQ(c.control->picture().size(), c.natural);
    }
    // The background's pixels are those of its control, so it is shown as decoded.
    PictureControl* background = pictureNamed(w, "imgSkin");
    const QImage pixels = QImage(QStringLiteral(":/images/background.jpg"));
    EXPECT_EQ(pixels.size(), laidOut("imgSkin"));
    EXPECT_TRUE(background->stretch());
    EXPECT_EQ(background->renderedImage().convertToFormat(QImage::Format_RGB32),
              background->picture()
                  .render(pixels.size(), true)
                  .value.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(pictureNamed(w, "cmdPokreni")->picture().isEmpty());
    EXPECT_TRUE(pictureNamed(w, "cmdAbout")->picture().isEmpty());
    EXPECT_TRUE(splash.Image1->picture().isEmpty());
    EXPECT_TRUE(about.imgClose->picture().isEmpty());
}

// The lines are bright on a very dark ground; scaling may spread one over two pixels.
int goldness(QRgb p) {
    return qRed(p) + qGreen(p) + qBlue(p);
}

// Where the brightest pixel lies across a line, within 2 pixels of where it is expected.
double goldenPosition(const QImage& image, bool vertical, double expected, int along) {
    int best = -1, bestValue = -1000;
    for (int d = -2; d <= 2; ++d) {
        const int at = int(std::lround(expected)) + d;
        const QRgb p = vertical ? image.pixel(at, along) : image.pixel(along, at);
        if (goldness(p) > bestValue) {
            bestValue = goldness(p);
            best = at;
        }
    }
    EXPECT_GT(bestValue, 250) << "no gold line near " << expected << " at " << along;
    return best;
}

TEST(BuiltinPictures, BackgroundButtonsLieUnderTheHotZonesAndFramesWhereTheLayoutSays) {
    if (!QFile::exists(QStringLiteral(":/images/background.jpg")))
        GTEST_SKIP() << "the built-in background is not in the resources";
    DiscFolder folder;
    auto w = showMainWindow(folder);
    ASSERT_FALSE(pictureNamed(*w, "imgSkin")->picture().isEmpty());
    const QImage shot = w->grab().toImage();
    // The picture's pixels are stretched into its control (and are as many).
    const QSize control = layoutGeometry<TfrmMain>("imgSkin").size();
    const QSize picture = QImage(QStringLiteral(":/images/background.jpg")).size();
    const double sx = double(control.width()) / picture.width();
    const double sy = double(control.height()) / picture.height();

    // The yellow strip: everything on it that is not strip colour is a painted button, and
    // lies in a hot zone.
    const QRgb strip = shot.pixel(400, 365);
    ASSERT_GT(qRed(strip), 180);
    ASSERT_GT(qGreen(strip), 150);
    ASSERT_LT(qBlue(strip), 110);
    int inAbout = 0, inLaunch = 0;
    for (int y = int(344 * sy); y <= int(383 * sy); ++y) {
        for (int x = 0; x < control.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            const int diff = std::abs(qRed(p) - qRed(strip)) + std::abs(qGreen(p) - qGreen(strip)) +
                             std::abs(qBlue(p) - qBlue(strip));
            if (diff < 160) continue;
            const QPoint at(x, y);
            if (pictureNamed(*w, "cmdAbout")->geometry().contains(at))
                ++inAbout;
            else if (pictureNamed(*w, "cmdPokreni")->geometry().contains(at))
                ++inLaunch;
            else
                ADD_FAILURE() << "painted pixel outside the hot zones at " << x << "," << y;
        }
    }
    EXPECT_GT(inAbout, 300);
    EXPECT_GT(inLaunch, 300);

    // The gold frames: the left one around the tree (columns 5 to 217, rows 68 to 336), the
    // right one around the panel (columns 220 to 603, rows 27 to 336), in picture coordinates.
    struct Line {
        bool vertical;
        double at;     // picture column or row
        int from, to;  // picture rows or columns along it
    };
    const Line lines[] = {
        {true, 5, 80, 320},   {true, 217, 80, 320}, {false, 68, 20, 200},  {false, 336, 20, 200},
        {true, 220, 40, 320}, {true, 603, 40, 320}, {false, 27, 240, 590}, {false, 336, 240, 590},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(testing::Message() << (l.vertical ? "column " : "row ") << l.at);
        const double expected = l.at * (l.vertical ? sx : sy);
        for (int along = l.from; along <= l.to; along += 40) {
            const int a = int(along * (l.vertical ? sy : sx));
            EXPECT_NEAR(goldenPosition(shot, l.vertical, expected, a), expected, 1.5) << "at " << a;
        }
    }
}

// The built-in background stands for a picture of 610 x 388: a skin that auto-sizes it without
// a picture of its own gives it that size, and it is drawn whole at it.
TEST(BuiltinPictures, TheBackgroundAutoSizesToThePictureItStandsFor) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\n");
    folder.writeSkin("[SKIN]\n.Stretch=0\n.AutoSize=1\n");
    auto w = showMainWindow(folder);
    PictureControl* background = pictureNamed(*w, "imgSkin");
    EXPECT_FALSE(background->stretch());
    EXPECT_EQ(background->geometry(), QRect(0, 0, 610, 388));
    const QImage drawn = background->renderedImage();
    ASSERT_EQ(drawn.size(), QSize(610, 388));
    // Whole to its last column and row: the yellow strip at the bottom reaches both.
    for (const QPoint at : {QPoint(300, 387), QPoint(609, 360), QPoint(609, 387)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        const QColor p = drawn.pixelColor(at);
        EXPECT_EQ(p.alpha(), 255);
        EXPECT_GT(p.red(), 180);
        EXPECT_GT(p.green(), 150);
        EXPECT_LT(p.blue(), 110);
    }
}

}  // namespace
}  // namespace dravix::test
