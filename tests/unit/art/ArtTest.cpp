// The built-in pictures as the program gets them: through its compiled-in resources, which
// every user of libdravix finds registered without asking.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <functional>

#include "ArtChecks.h"
#include "ui/UnitAbout.h"
#include "ui/UnitMain.h"
#include "ui/UnitSplash.h"

namespace dravix::test::art {
namespace {

// An unreadable resource comes back as an empty array rather than an error. Callers catch that
// themselves: startOfFrameMarker returns 0 for fewer than four bytes, and the icon test asserts a
// minimum size before it reads any field.
QByteArray resourceBytes(const char* name) {
    QFile f(QStringLiteral(":/images/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives a null image, of size 0 x 0, when the resource can't be loaded, so a caller has to check
// for null or for the size before reading pixels.
QImage resourceImage(const char* name) {
    return QImage(QStringLiteral(":/images/") + QLatin1String(name));
}

struct PictureCase {
    const char* name;
    const char* format;
    int width, height;
    // Does two jobs: it is the expected answer of hasAlphaChannel(), and it turns on the
    // transparent corner checks, which would mean nothing for the JPEGs.
    bool alpha;
};

TEST(BuiltinPictures, ArePresentWithTheirFormatAndSize) {
    const PictureCase cases[] = {
        {"background.jpg", "jpeg", 609, 385, false}, {"titlebar.jpg", "jpeg", 557, 18, false},
        {"close.jpg", "jpeg", 18, 18, false},        {"minimize.jpg", "jpeg", 18, 18, false},
        {"node-normal.png", "png", 16, 16, true},    {"node-selected.png", "png", 16, 16, true},
        {"node-spare.png", "png", 16, 16, true},     {"dravixcd.ico", "ico", 32, 32, true},
        {"splash.jpg", "jpeg", 611, 388, false},     {"about.jpg", "jpeg", 610, 389, false},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A QImageReader instead of resourceImage, because the test also needs the detected format
        // name and, on failure, the error text.
        QImageReader reader(QStringLiteral(":/images/") + QLatin1String(c.name));
        EXPECT_EQ(reader.format(), QByteArray(c.format));
        const QImage img = reader.read();
        // A fatal assertion leaves the whole test, so the pictures after a broken one in the table
        // are not checked in that run.
        ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(img.size(), QSize(c.width, c.height));
        EXPECT_EQ(img.hasAlphaChannel(), c.alpha);
        if (c.alpha) {  // transparent corners, an opaque shape in the middle
            EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(img.pixel(img.width() - 1, img.height() - 1)), 0);
        }
    }
}

TEST(BuiltinPictures, SplashAndAboutAreProgressiveTheRestBaseline) {
    const struct {
        const char* name;
        int marker;
    } cases[] = {{"splash.jpg", 0xC2},   {"about.jpg", 0xC2}, {"background.jpg", 0xC0},
                 {"titlebar.jpg", 0xC0}, {"close.jpg", 0xC0}, {"minimize.jpg", 0xC0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing picture yields marker 0, which matches neither expected value, so it fails
        // here without a check of its own.
        EXPECT_EQ(startOfFrameMarker(resourceBytes(c.name)), c.marker);
    }
}

TEST(BuiltinPictures, IconIsOne32x32ImageOf256Colours) {
    const QByteArray ico = resourceBytes("dravixcd.ico");
    // 22 bytes are the 6-byte icon header plus one 16-byte directory entry, and 40 the bitmap
    // header after them. The fixed offsets read up to byte 21 rely on this.
    ASSERT_GE(ico.size(), 22 + 40);
    const auto u8 = [&](int at) { return int(quint8(ico.at(at))); };
    const auto u16 = [&](int at) { return u8(at) | u8(at + 1) << 8; };
    // The file is little-endian: bytes 28 00 00 00 (hex) read as 40. Both halves are widened to 64
    // bits before the shift, so a high half with its top bit set can't overflow an int.
    const auto u32 = [&](int at) { return qint64(u16(at)) | qint64(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(u16(2), 1);  // icon, not cursor
    EXPECT_EQ(u16(4), 1);  // one image
    EXPECT_EQ(u8(6), 32);
    EXPECT_EQ(u8(7), 32);
    EXPECT_EQ(u16(12), 8);  // bits per pixel in the directory entry
    const qint64 size = u32(14), offset = u32(18);
    // The one image has to run exactly to the end of the file, with nothing after it. This is
    // fatal because the offset is the base for every header read below.
    ASSERT_EQ(offset + size, ico.size());
    const int dib = int(offset);
    EXPECT_EQ(u32(dib), 40);      // BITMAPINFOHEADER
    EXPECT_EQ(u32(dib + 4), 32);  // width
    EXPECT_EQ(u32(dib + 8), 64);  // XOR and AND masks together
    EXPECT_EQ(u16(dib + 14), 8);  // bits per pixel
    // The sum that follows comes to 40 + 1024 + 1024 + 128 = 2216 bytes. A mask row is 32 bits,
    // which already fills the 4-byte row alignment, so there is no padding to add.
    EXPECT_EQ(u32(dib + 16), 0);  // uncompressed
    // Header, 256-colour palette, 32 rows of 32 index bytes, 32 mask rows of 4 bytes.
    EXPECT_EQ(size, 40 + 256 * 4 + 32 * 32 + 32 * 4);

    const QImage icon = resourceImage("dravixcd.ico");
    // From here the icon is judged as Qt decodes it, not by its raw bytes. A failed decode has
    // size 0 x 0 and stops here, before the pixel reads.
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 0) << "the disc's hole shows through";
    EXPECT_EQ(qAlpha(icon.pixel(16, 4)), 255) << "the disc itself is opaque";
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
}

TEST(BuiltinPictures, NodeTrianglesHaveTheirColours) {
    const struct {
        const char* name;
        // Each row has its own lambda, and every lambda is a distinct type, so std::function is
        // what lets them share one array.
        std::function<bool(QRgb)> colour;
        const char* what;
    } cases[] = {
        {"node-normal.png",
         [](QRgb c) { return qRed(c) > 100 && distance(c, qRgb(qRed(c), qRed(c), qRed(c))) < 20; },
         "grey"},
        {"node-selected.png",
         [](QRgb c) {
             return qRed(c) > 220 && qGreen(c) > 120 && qGreen(c) < 210 && qBlue(c) < 60;
         },
         "yellow-orange"},
        {"node-spare.png",
         [](QRgb c) {
             return std::abs(qRed(c) - qGreen(c)) < 20 && qRed(c) > 90 && qRed(c) < 170 &&
                    qBlue(c) < 40;
         },
         "olive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = resourceImage(c.name).convertToFormat(QImage::Format_ARGB32);
        // Converting a null image gives a null image, so checking after the conversion still
        // catches a picture that failed to load.
        ASSERT_FALSE(img.isNull());
        const QRgb middle = img.pixel(7, 8);
        EXPECT_EQ(qAlpha(middle), 255);
        EXPECT_TRUE(c.colour(middle)) << c.what << " expected, got #" << std::hex << middle;
        // Pointing right: wide at the left, a point at the right.
        EXPECT_GT(qAlpha(img.pixel(6, 4)), 128);
        // Row 4 is filled at x 6 but clear by x 12, while row 8 is filled as far as x 10: the
        // shape narrows away from its middle row. The alpha limits of 64 and 128 leave room for
        // smoothed edges.
        EXPECT_LT(qAlpha(img.pixel(12, 4)), 64);
        EXPECT_GT(qAlpha(img.pixel(10, 8)), 128);
        EXPECT_LT(qAlpha(img.pixel(2, 8)), 64);
    }
}

TEST(BuiltinPictures, KeysAndTitleStrip) {
    const QImage close = resourceImage("close.jpg");
    const QImage minimize = resourceImage("minimize.jpg");
    const QImage title = resourceImage("titlebar.jpg");
    ASSERT_FALSE(close.isNull() || minimize.isNull() || title.isNull());
    // The tolerance applies to each channel separately, to allow for JPEG loss: white means every
    // channel is at least 215, and grey below means 98 to 158.
    const auto white = [](QRgb c) { return near(c, 255, 255, 255, 40); };
    const auto grey = [](QRgb c) { return near(c, 128, 128, 128, 30); };
    // A cross: white on both diagonals, grey between its arms.
    EXPECT_TRUE(white(close.pixel(9, 9)));
    EXPECT_TRUE(white(close.pixel(6, 6)));
    EXPECT_TRUE(white(close.pixel(12, 6)));
    // The white probes at 6, 6 and 12, 6 lie diagonally from the centre 9, 9. These two lie
    // straight above it and straight left of it, where a cross has no arm.
    EXPECT_TRUE(grey(close.pixel(9, 4)));
    EXPECT_TRUE(grey(close.pixel(4, 9)));
    // A bar across the lower part.
    EXPECT_TRUE(white(minimize.pixel(9, 12)));
    EXPECT_TRUE(white(minimize.pixel(5, 12)));
    EXPECT_TRUE(grey(minimize.pixel(9, 6)));
    EXPECT_TRUE(grey(minimize.pixel(9, 15)));
    // Yellow strip, dark outline, dark letters at the left only.
    const auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 110; };
    EXPECT_TRUE(yellow(title.pixel(400, 9)));
    for (QPoint edge : {QPoint(400, 0), QPoint(400, 17), QPoint(0, 9), QPoint(556, 9)})
        EXPECT_LT(luma(title.pixel(edge)), 90) << edge.x() << "," << edge.y();
    // The loops stay inside the picture's border, since the dark outline would otherwise be
    // counted as letters. Column 149 still counts as left and column 150 as right, so a single
    // dark pixel from 150 on fails the test.
    int darkLeft = 0, darkRight = 0;
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 555; ++x)
            if (luma(title.pixel(x, y)) < 90) ++(x < 150 ? darkLeft : darkRight);
    EXPECT_GT(darkLeft, 60);
    EXPECT_EQ(darkRight, 0);
}

// ---- The main window's background ----

class Background : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests below can use
    // fixed coordinates without checking the picture again.
    void SetUp() override {
        pic_ = resourceImage("background.jpg").convertToFormat(QImage::Format_RGB32);
        // Drawn at the size of the control that shows it: nothing to fit at start.
        ASSERT_EQ(pic_.size(), backgroundControl());
    }
    QImage pic_;
};

// Allows 6 either way per channel: red 25 to 37, green 20 to 32, blue 17 to 29.
bool isGround(QRgb c) {
    return near(c, 31, 26, 23, 6);
}
// Asks for a warm hue as well as brightness: 200, 160, 100 passes, while a light grey of 180, 180,
// 180 fails because green must exceed blue by more than 30. The test overlaps with isYellow: 230,
// 190, 60 satisfies both.
bool isGold(QRgb c) {
    return qRed(c) > 170 && qGreen(c) > 140 && qRed(c) >= qGreen(c) && qGreen(c) > qBlue(c) + 30;
}
bool isYellow(QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 160 && qBlue(c) < 110;
}

// The points sample the inside of both frames and the margins around them, including row 339,
// between the frames' bottom line at 336 and the strip that starts at 342.
TEST_F(Background, GroundIsVeryDarkBrown) {
    for (QPoint p : {QPoint(100, 200), QPoint(400, 180), QPoint(300, 10), QPoint(2, 200),
                     QPoint(606, 100), QPoint(150, 20), QPoint(300, 339)})
        EXPECT_TRUE(isGround(pic_.pixel(p)))
            << p.x() << "," << p.y() << " #" << std::hex << pic_.pixel(p);
}

TEST_F(Background, GoldFramesRunAlongTheirColumnsAndRows) {
    const struct {
        const char* what;
        // Coordinates of the gold lines themselves, both ends included, not of the area they
        // enclose.
        int left, top, right, bottom;
    } frames[] = {{"tree", 5, 68, 217, 336}, {"panel", 220, 27, 603, 336}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        // Gold on the line; one pixel wide, so not gold two pixels to either side.
        for (int y = f.top; y <= f.bottom; y += 9) {
            EXPECT_TRUE(isGold(pic_.pixel(f.left, y))) << "left, row " << y;
            EXPECT_TRUE(isGold(pic_.pixel(f.right, y))) << "right, row " << y;
            // Near a corner the side probes would land on the crossing line: on the tree's row 68,
            // pixel 7, 68 belongs to the top line and is rightly gold.
            if (y < f.top + 2 || y > f.bottom - 2) continue;
            for (int x : {f.left - 2, f.left + 2, f.right - 2, f.right + 2})
                EXPECT_FALSE(isGold(pic_.pixel(x, y))) << x << "," << y;
        }
        for (int x = f.left; x <= f.right; x += 9) {
            EXPECT_TRUE(isGold(pic_.pixel(x, f.top))) << "top, column " << x;
            EXPECT_TRUE(isGold(pic_.pixel(x, f.bottom))) << "bottom, column " << x;
            if (x < f.left + 2 || x > f.right - 2) continue;
            for (int y : {f.top - 2, f.top + 2, f.bottom - 2, f.bottom + 2})
                EXPECT_FALSE(isGold(pic_.pixel(x, y))) << x << "," << y;
        }
        // Steps of 9 miss this corner in both frames: the tree's rows stop at 329 and its columns
        // at 212, short of 336 and 217.
        EXPECT_TRUE(isGold(pic_.pixel(f.right, f.bottom)));
    }
}

// SetUp has ensured that picture and control are the same size, so the scale is 1. The tree's left
// line at column 5 then ends at window x 6, and the tree may not start before that; its right line
// at 217 allows a last column of at most 216. A fatal failure in the helper ends only that call,
// so the panel is still checked.
TEST_F(Background, FramesEncloseTheTreeAndPanelOnceStretched) {
    // Tree and panel as the main window lays them out.
    expectFrameAround(pic_, specNamed(TfrmMain::layout(), "TreeView1").geometry, "tree");
    expectFrameAround(pic_, specNamed(TfrmMain::layout(), "pnlPage").geometry, "panel");
}

// The strip is yellow wherever no hot zone lies over it, so both painted buttons lie wholly
// under their hot zones once the picture is stretched into the control.
TEST_F(Background, StripOutsideTheHotZonesIsPlainYellow) {
    const QRect about = specNamed(TfrmMain::layout(), "cmdAbout").geometry;
    const QRect launch = specNamed(TfrmMain::layout(), "cmdPokreni").geometry;
    const int kControlW = backgroundControl().width(), kControlH = backgroundControl().height();
    const int pictureW = pic_.width(), pictureH = pic_.height();
    const int stripTop = 342;
    // Rounded up so that the first window row checked starts inside the strip and not on the
    // ground above it. At equal sizes this is row 342 itself.
    const int firstRow = int(std::ceil(windowStart(stripTop, pictureH, kControlH)));
    int checked = 0;
    for (int wy = firstRow; wy < kControlH; ++wy) {
        for (int wx = 0; wx < kControlW; ++wx) {
            if (about.contains(wx, wy) || launch.contains(wx, wy)) continue;
            // At equal sizes window pixel w maps to picture pixels w and w + 1, cut off at the
            // picture's edge, because a bilinear sample may read the next one. A window pixel just
            // left of or above a hot zone therefore also reads the zone's first column or row,
            // which has to be yellow too.
            const SourceSpan xs = sourceSpan(wx, pictureW, kControlW);
            const SourceSpan ys = sourceSpan(wy, pictureH, kControlH);
            for (int y = std::max(ys.first, stripTop); y <= ys.last; ++y)
                for (int x = xs.first; x <= xs.last; ++x) {
                    ++checked;
                    // FAIL leaves the test at the first wrong pixel, so a misplaced button gives
                    // one message and not thousands.
                    if (!isYellow(pic_.pixel(x, y)))
                        FAIL() << "window " << wx << "," << wy << " shows picture " << x << "," << y
                               << " #" << std::hex << pic_.pixel(x, y);
                }
        }
    }
    // Guards against a pass with little or nothing compared, as would happen if the hot zones
    // covered the strip. Neighbouring window pixels share picture pixels, so this counts
    // comparisons, not distinct pixels.
    EXPECT_GT(checked, 20000);
}

TEST_F(Background, PaintedButtonsSitInTheStrip) {
    // About: a black box with white letters.
    EXPECT_TRUE(near(pic_.pixel(10, 356), 0, 0, 0, 25));
    EXPECT_TRUE(near(pic_.pixel(61, 370), 0, 0, 0, 25));
    int white = 0;
    for (int y = 354; y <= 372; ++y)
        for (int x = 8; x <= 63; ++x) white += near(pic_.pixel(x, y), 255, 255, 255, 40);
    // The comparison adds 1 for each match. More than 40 of the box's 56 x 19 pixels must be near
    // white, which shows that lettering is there without fixing its shape.
    EXPECT_GT(white, 40);
    // Launch: a grey box with white letters and a yellow triangle at its right.
    EXPECT_TRUE(near(pic_.pixel(509, 355), 112, 110, 108, 25));
    EXPECT_TRUE(near(pic_.pixel(596, 371), 112, 110, 108, 25));
    int yellow = 0;
    white = 0;
    for (int y = 353; y <= 373; ++y)
        for (int x = 507; x <= 598; ++x) {
            // Triangle pixels count only from column 570 on and letter pixels only up to 573, so
            // each colour is looked for in its own part of the button.
            yellow += x > 569 && isYellow(pic_.pixel(x, y));
            white += x < 574 && near(pic_.pixel(x, y), 255, 255, 255, 40);
        }
    EXPECT_GT(yellow, 15);
    EXPECT_GT(white, 40);
}

// ---- Splash and About: a painted button under each hot zone ----

// Each edge of the hot zone: three pixels inside are the button, two outside are not; so the
// button fills the zone and ends where it ends. Corners are left out: the buttons are rounded.
void expectButtonFillsZone(const QImage& pic, const QRect& zone) {
    // QRect's right() and bottom() are the last pixels inside. For a zone with left 100 and width
    // 50, right() is 149, so the side probes read columns 103 and 98, then 146 and 151.
    const QPoint c = zone.center();
    const struct {
        QPoint inside, outside;
    } probes[] = {
        {{zone.left() + 3, c.y()}, {zone.left() - 2, c.y()}},
        {{zone.right() - 3, c.y()}, {zone.right() + 2, c.y()}},
        {{zone.left() + 12, zone.top() + 3}, {zone.left() + 12, zone.top() - 2}},
        {{zone.right() - 12, zone.bottom() - 3}, {zone.right() - 12, zone.bottom() + 2}},
        {{c.x(), zone.top() + 3}, {c.x(), zone.top() - 2}},
        {{c.x() + 20, zone.bottom() - 3}, {c.x() + 20, zone.bottom() + 2}},
    };
    // The button's own colour, taken at the first probe, is the reference, so the same check works
    // for buttons of different colours. The probes must hit the fill and not lettering.
    const QRgb fill = pic.pixel(zone.left() + 3, c.y());
    for (const auto& p : probes) {
        // The zone needs at least two pixels of picture beyond each edge, or there would be
        // nothing to compare the button with.
        ASSERT_TRUE(pic.rect().contains(p.outside));
        const QRgb in = pic.pixel(p.inside), out = pic.pixel(p.outside);
        EXPECT_LT(distance(in, fill), 60) << "inside " << p.inside.x() << "," << p.inside.y();
        // distance() adds up the three channels, so 150 is, for example, 50 on each. The limit of
        // 60 above is 20 on each, which leaves room for JPEG noise and light shading.
        EXPECT_GT(distance(in, out), 150)
            << "inside " << p.inside.x() << "," << p.inside.y() << " #" << std::hex << in
            << ", outside " << std::dec << p.outside.x() << "," << p.outside.y() << " #" << std::hex
            << out;
    }
}

TEST(SplashAndAbout, PaintedButtonFillsTheHotZone) {
    const struct {
        const char* name;
        QSize size;
        QRect zone;
    } cases[] = {{"splash.jpg", QSize(TfrmSplash::kClientWidth, TfrmSplash::kClientHeight),
                  specNamed(TfrmSplash::layout(), "Image1").geometry},
                 {"about.jpg", QSize(TfrmAbout::kClientWidth, TfrmAbout::kClientHeight),
                  specNamed(TfrmAbout::layout(), "imgClose").geometry}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage pic = resourceImage(c.name).convertToFormat(QImage::Format_RGB32);
        // The zones are in the form's layout coordinates and are used directly as picture
        // coordinates. That holds only while the picture has exactly the form's client size, so
        // this must come before the probes.
        ASSERT_EQ(pic.size(), c.size);
        expectButtonFillsZone(pic, c.zone);
    }
}

}  // namespace
}  // namespace dravix::test::art
