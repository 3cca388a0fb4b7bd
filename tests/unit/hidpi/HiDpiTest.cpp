// The windows on a screen with two device pixels to a pixel (this binary sets QT_SCALE_FACTOR=2
// for itself): the built-in pictures come from their double-size drawings, the disc's own
// pictures are drawn as given, and a window larger than the scaled screen stays reachable.
#include <QApplication>
#include <QScreen>

#include "ui/ControlTable.h"
#include "unit/ui/UiFixture.h"

namespace dravix::test {
namespace {

// Set before the application object exists (static initialisation runs before main). Not
// through the test's environment: Wine keeps QT_ variables from Windows programs.
const bool kTwoDevicePixelsToAPixel = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

QImage decoded(const QString& resource) {
    return builtinPicture(resource)
        .render(builtinPicture(resource).size() * 2, true).value
        .convertToFormat(QImage::Format_RGB32);
}

QImage art2x(const char* name) {
    QImage image(QString::fromLatin1(":/images/%1").arg(QString::fromLatin1(name)));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mean difference of two images of one size, per channel (0..255).
double meanDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

TEST(HiDpi, TheScreenHasTwoDevicePixelsToAPixel) {
    ASSERT_TRUE(kTwoDevicePixelsToAPixel);
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

// Where a window's grab shows a control, in device pixels, against the double-size drawing and
// against the ordinary one blown up: the window shows the former.
TEST(HiDpi, BuiltInPicturesAreDrawnFromTheirDoubleSizeDrawings) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\n");
    auto w = showMainWindow(folder);
    ASSERT_EQ(w->devicePixelRatioF(), 2.0);
    const QImage window = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(window.size(), clientSize<TfrmMain>() * 2);
    const struct {
        PictureControl* control;
        const char* normal;
        const char* twice;
    } cases[] = {
        {pictureNamed(*w, "cmdClose"), "close.jpg", "close@2x.jpg"},
        {pictureNamed(*w, "cmdMinimize"), "minimize.jpg", "minimize@2x.jpg"},
        {pictureNamed(*w, "cmdTitleBar"), "titlebar.jpg", "titlebar@2x.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twice);
        const QRect g = c.control->geometry();
        EXPECT_FALSE(c.control->doubleSizePicture().isEmpty());
        const QImage shown = window.copy(QRect(g.topLeft() * 2, g.size() * 2));
        const double sharp = meanDifference(shown, art2x(c.twice));
        const double blown = meanDifference(
            shown, decoded(QStringLiteral(":/images/") + QString::fromLatin1(c.normal)));
        EXPECT_LT(sharp, 4.0);
        EXPECT_LT(sharp * 2, blown);  // clearly the sharper one
    }
    // The background: the gold frame lines are one pixel, so two device pixels, wide, not
    // smeared over three or four.
    const QImage background = pictureNamed(*w, "imgSkin")->renderedImage();
    EXPECT_EQ(background.devicePixelRatio(), 2.0);
    EXPECT_EQ(background.size(), pictureNamed(*w, "imgSkin")->size() * 2);
    // The node images too.
    const QPixmap* node = treeOf(*w)->image(0, 2.0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->devicePixelRatio(), 2.0);
    EXPECT_EQ(node->size(), QSize(32, 32));
    EXPECT_EQ(treeOf(*w)->image(0, 1.0)->size(), QSize(16, 16));
}

// A skin's own picture replaces the built-in one and its double: it is drawn as given.
TEST(HiDpi, ASkinsPictureIsDrawnAsGiven) {
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\n");
    folder.write(QStringLiteral("x.bmp"), DiscFolder::bmp(QSize(18, 18), Qt::red));
    folder.writeSkin("[cmdCLOSE]\n.Pic=\\x.bmp\n");
    auto w = showMainWindow(folder);
    EXPECT_TRUE(pictureNamed(*w, "cmdClose")->doubleSizePicture().isEmpty());
    EXPECT_EQ(pictureNamed(*w, "cmdClose")->renderedImage().devicePixelRatio(), 1.0);
    EXPECT_EQ(pictureNamed(*w, "cmdClose")->renderedImage().size(), QSize(18, 18));
    const QImage window = w->grab().toImage();
    EXPECT_EQ(QColor(window.pixel(pictureNamed(*w, "cmdClose")->geometry().center() * 2)),
              QColor(Qt::red));
}

// The offscreen screen is 800 x 800 device pixels, so 400 x 400 pixels here: narrower than
// every window. Each keeps its right end on the screen, where the close button and the hot
// zones are, and its top (the title bar) too.
TEST(HiDpi, WindowsWiderThanTheScaledScreenKeepTheirCloseButtonsOnIt) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_LT(screen.width(), TfrmMain::kClientWidth);
    DiscFolder folder;
    folder.writeCatalogue("[Grupa]\nA=\n");
    auto w = showMainWindow(folder);
    EXPECT_EQ(w->geometry().right(), screen.right());
    EXPECT_GE(w->pos().y(), screen.top());
    EXPECT_TRUE(screen.contains(pictureNamed(*w, "cmdClose")->geometry().translated(w->pos())));
    EXPECT_TRUE(screen.contains(pictureNamed(*w, "cmdMinimize")->geometry().translated(w->pos())));
    const QRect titleBar = pictureNamed(*w, "cmdTitleBar")->geometry().translated(w->pos());
    EXPECT_TRUE(screen.intersects(titleBar));
    EXPECT_GE(titleBar.top(), screen.top());
    TfrmAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_EQ(about.geometry().right(), screen.right());
    EXPECT_TRUE(screen.contains(about.imgClose->geometry().translated(about.pos())));
}

}  // namespace
}  // namespace dravix::test
