#include <gtest/gtest.h>

#include <QPainter>

#include "PictureFixtures.h"
#include "common/Picture.h"
#include "common/jpeg/Jpeg.h"

namespace dravix {
namespace {

using test::kQuadrantColours;

// Checks the centre of each quadrant of image against the quadrant colours.
void expectQuadrants(const QImage& image, int tolerance = 12) {
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    for (int q = 0; q < 4; ++q) {
        const QRgb pixel = image.pixel(w / 4 + (q % 2) * w / 2, h / 4 + (q / 2) * h / 2);
        EXPECT_TRUE(test::near(pixel, kQuadrantColours[q], tolerance))
            << "quadrant " << q << " is " << std::hex << pixel;
    }
}

TEST(JpegScale, PicksTheSmallestScaleThatStillCoversTheTarget) {
    const struct {
        QSize natural, target;
        int eighths;
    } cases[] = {
        {{1600, 1200}, {265, 193}, 2},  // 400 x 300
        {{1600, 1200}, {200, 150}, 1},  // exactly 1/8
        {{1600, 1200}, {201, 150}, 2},
        {{1601, 1199}, {201, 150}, 1},  // libjpeg rounds up
        {{800, 600}, {265, 193}, 3},    // 300 x 225
        {{610, 388}, {265, 193}, 4},    // 305 x 194; 3/8 gives 229 x 146
        {{610, 388}, {609, 385}, 8},    // 7/8 is 534 x 340
        {{1600, 1200}, {1600, 1200}, 8},
        {{100, 100}, {300, 300}, 8},   // enlarging: decode in full, then scale up
        {{4000, 100}, {265, 193}, 8},  // too low at any scale
        {{4000, 2000}, {265, 10}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jpeg::scaleEighthsFor(c.natural, c.target), c.eighths)
            << c.natural.width() << "x" << c.natural.height() << " for " << c.target.width() << "x"
            << c.target.height();
}

TEST(JpegScale, LibjpegDecodesToTheComputedSizeAtEveryScale) {
    for (QSize natural : {QSize(203, 101), QSize(64, 64), QSize(17, 9)}) {
        const QByteArray bytes = test::encoded(test::quadrants(natural), "jpg");
        for (int m = 1; m <= 8; ++m) {
            const Decoded<QImage> d = jpeg::decode(bytes, m, "mem");
            EXPECT_FALSE(d.damage) << d.damage->message.toStdString();
            EXPECT_EQ(d.value.size(), jpeg::scaledSize(natural, m))
                << natural.width() << "x" << natural.height() << " at " << m << "/8";
        }
    }
}

TEST(JpegRender, StretchedAndNaturalRendersShowThePicture) {
    const QImage image = test::quadrants(QSize(1600, 1200));
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray bytes = test::encoded(image, "jpg", 90, progressive);
        const auto header = jpeg::readHeader(bytes, "mem");
        ASSERT_TRUE(header.ok());
        EXPECT_EQ(header->progressive, progressive);
        EXPECT_EQ(header->components, 3);

        // The details view's 265 x 193: decoded at 1/4, then scaled to fit exactly.
        const int eighths = jpeg::scaleEighthsFor(header->size, QSize(265, 193));
        EXPECT_EQ(eighths, 2);
        const Decoded<QImage> quarter = jpeg::decode(bytes, eighths, "mem");
        EXPECT_EQ(quarter.value.size(), QSize(400, 300));
        expectQuadrants(quarter.value);

        const auto p = loadPictureFromBytes(bytes, "jpg", "mem");
        ASSERT_TRUE(p.ok());
        const Decoded<QImage> drawn = p->render(QSize(265, 193), true);
        const Error error = drawn.damage.value_or(Error{});
        const QImage shown = drawn.value;
        EXPECT_TRUE(error.message.isEmpty()) << error.message.toStdString();
        EXPECT_EQ(shown.size(), QSize(265, 193));
        expectQuadrants(shown);

        const QImage natural = p->render(QSize(265, 193), false).value;
        EXPECT_EQ(natural.size(), QSize(1600, 1200));
        expectQuadrants(natural);
    }
}

// A picture drawn at a few pixels off the size it stands for: its natural size is the one it
// stands for, drawn at that size it fills it, and stretched into its own pixels' size it is
// those pixels as decoded. A size far off its own is not taken.
TEST(JpegRender, APictureStandsForOneAFewPixelsLarger) {
    const QImage image = test::quadrants(QSize(609, 385));
    const auto loaded = loadPictureFromBytes(test::encoded(image, "jpg", 90, false), "jpg", "mem");
    ASSERT_TRUE(loaded.ok());
    const Picture p = loaded->withNaturalSize(QSize(610, 388));
    EXPECT_EQ(p.size(), QSize(610, 388));
    const QImage natural = p.render(QSize(1, 1), false).value;
    EXPECT_EQ(natural.size(), QSize(610, 388));
    expectQuadrants(natural);
    EXPECT_EQ(p.render(QSize(609, 385), true).value, loaded->render(QSize(609, 385), true).value);
    for (const QSize far : {QSize(1218, 770), QSize(300, 385), QSize()}) {
        SCOPED_TRACE(testing::Message() << far.width() << "x" << far.height());
        EXPECT_EQ(loaded->withNaturalSize(far).size(), QSize(609, 385));
    }
}

// A picture fitted to a box a few pixels off its size (a skin's background: 610 x 388 in
// 609 x 385) is filtered between neighbours rather than averaged over areas; it must come out
// as the averaging would, edge to edge, for opaque and transparent pictures alike.
// How far two images of one size are apart: each pixel's largest difference in a channel, the
// largest of those, their sum, and how many pixels differ at all.
struct Apart {
    int worst = 0;
    long long total = 0;
    int pixels = 0;
};
Apart apart(const QImage& a, const QImage& b) {
    Apart r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            r.worst = std::max(r.worst, d);
            r.total += d;
            r.pixels += d > 0;
        }
    return r;
}

TEST(JpegRender, AFitOfAFewPixelsLooksAsTheAveragedScale) {
    QImage image(610, 388, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(
                x, y, qRgba(x * 255 / 609, y * 255 / 387, (x / 40 + y / 40) % 2 ? 220 : 30, 255));
    for (const char* format : {"jpg", "png"}) {
        SCOPED_TRACE(format);
        QImage source = image;
        if (qstrcmp(format, "png") == 0)  // with a transparent band down the left
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < 60; ++x) source.setPixel(x, y, qRgba(0, 0, 0, 0));
        const auto p = loadPictureFromBytes(test::encoded(source, format, 100), format, "mem");
        ASSERT_TRUE(p.ok());
        for (const QSize box : {QSize(609, 385), QSize(620, 380), QSize(600, 395)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(box.width()).arg(box.height()).toStdString());
            const QImage drawn = p->render(box, true).value;
            const QImage shown = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(shown.size(), box);
            // Drawn in bands on this thread, it is the picture one draw gives (Qt's filter may
            // round a pixel differently where a band starts).
            QImage once(box, drawn.format());
            once.fill(Qt::transparent);
            {
                QPainter painter(&once);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(QPoint(0, 0), box), p->render(p->size(), false).value);
            }
            const Apart bands = apart(drawn, once);
            EXPECT_LE(bands.worst, 2) << bands.pixels << " pixels apart";
            const QImage averaged =
                p->render(p->size(), false).value
                    .scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const Apart fit = apart(shown, averaged);
            EXPECT_LE(double(fit.total) / (box.width() * box.height()), 0.5);
            EXPECT_LE(fit.worst, 8);  // a pixel off would be some 190 along the squares' edges
            // The far corner is the picture's, not a border of nothing.
            EXPECT_EQ(qAlpha(shown.pixel(box.width() - 1, box.height() - 1)), 255);
        }
    }
}

TEST(JpegRender, GreyAndCmykPicturesComeOutAsRgb) {
    QImage grey(QSize(48, 32), QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    const QByteArray greyBytes = test::encoded(grey, "jpg");
    const auto greyHeader = jpeg::readHeader(greyBytes, "grey");
    ASSERT_TRUE(greyHeader.ok());
    EXPECT_EQ(greyHeader->model, jpeg::ColourModel::Grey);
    const Decoded<QImage> g = jpeg::decode(greyBytes, 8, "grey");
    ASSERT_FALSE(g.damage);
    EXPECT_EQ(g.value.format(), QImage::Format_RGB32);
    EXPECT_TRUE(test::near(g.value.pixel(20, 20), QColor(90, 90, 90), 4));

    for (bool ycck : {false, true}) {
        SCOPED_TRACE(ycck ? "YCCK" : "CMYK");
        const QByteArray bytes = test::cmykJpeg(QSize(64, 48), ycck);
        const auto header = jpeg::readHeader(bytes, "cmyk");
        ASSERT_TRUE(header.ok()) << header.error().message.toStdString();
        EXPECT_EQ(header->model, ycck ? jpeg::ColourModel::Ycck : jpeg::ColourModel::Cmyk);
        EXPECT_TRUE(header->adobe);
        const auto p = loadPictureFromBytes(bytes, "jpg", "cmyk");
        ASSERT_TRUE(p.ok());
        expectQuadrants(p->render(QSize(32, 24), true).value, 16);
        expectQuadrants(p->render(QSize(), false).value, 16);
    }
}

// Bytes of a baseline JPEG whose entropy-coded data are hit in the middle of the picture.
QByteArray damagedInTheMiddle(const QByteArray& good) {
    const qsizetype sos = test::jpegMarker(good, 0xda);
    const qsizetype dataStart = sos + 2 + ((quint8(good[sos + 2]) << 8) | quint8(good[sos + 3]));
    QByteArray bad = good;
    const qsizetype middle = dataStart + (bad.size() - dataStart) * 6 / 10;
    for (qsizetype i = middle; i < middle + 40; ++i) bad[i] = char(0xa5 ^ (i * 7));
    bad.insert(middle + 40, "\xff\xd3", 2);  // a stray restart marker
    return bad;
}

TEST(JpegRender, DamagedDataGiveWhatWasDecodedAndAnError) {
    const QByteArray good = test::encoded(test::quadrants(QSize(256, 256)), "jpg", 90);
    const QByteArray bad = damagedInTheMiddle(good);
    ASSERT_GT(test::jpegMarker(good, 0xda), 0);

    // The header is intact: the picture loads; the damage shows only when drawn.
    const auto p = loadPictureFromBytes(bad, "jpg", "bad.jpg");
    ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
    for (int attempt = 0; attempt < 2; ++attempt) {  // and again: it stays damaged
        const Decoded<QImage> drawn = p->render(QSize(256, 256), false);
        const Error error = drawn.damage.value_or(Error{});
        const QImage shown = drawn.value;
        ASSERT_EQ(shown.size(), QSize(256, 256));
        EXPECT_EQ(error.kind, ErrorKind::Malformed);
        EXPECT_EQ(error.file, "bad.jpg");
        EXPECT_TRUE(error.message.contains(QLatin1String("libjpeg: ")))
            << error.message.toStdString();
        // The top half came before the damage.
        EXPECT_TRUE(test::near(shown.pixel(64, 64), kQuadrantColours[0]));
        EXPECT_TRUE(test::near(shown.pixel(192, 64), kQuadrantColours[1]));
    }
}

TEST(JpegRender, TruncatedJpegsStillDraw) {
    const QImage image = test::quadrants(QSize(400, 300));
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QByteArray whole = test::encoded(image, "jpg", 90, progressive);
        const QByteArray cut = whole.left(whole.size() * 6 / 10);
        const auto p = loadPictureFromBytes(cut, "jpeg", "cut.jpg");
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        const Decoded<QImage> drawn = p->render(QSize(265, 193), true);
        const Error error = drawn.damage.value_or(Error{});
        const QImage shown = drawn.value;
        ASSERT_EQ(shown.size(), QSize(265, 193));
        EXPECT_EQ(error.kind, ErrorKind::Truncated);
        EXPECT_TRUE(error.message.contains(QLatin1String("Premature end")))
            << error.message.toStdString();
        // Baseline rows arrive top first; a progressive file's first scans cover all of it.
        EXPECT_TRUE(test::near(shown.pixel(60, 40), kQuadrantColours[0], 30));
        if (progressive) expectQuadrants(shown, 40);
    }
}

// A progressive file may hold any number of scans, each a pass over the whole picture; past
// a sane number the decoder stops and says so.
TEST(JpegRender, AFloodOfScansIsCutShort) {
    const QByteArray good = test::encoded(test::quadrants(QSize(32, 32)), "jpg", 90, true);
    const qsizetype sos = test::jpegMarker(good, 0xda);
    ASSERT_GT(sos, 0);
    qsizetype end = sos + 2;  // the first scan runs to the next marker that is not a restart
    while (end + 1 < good.size() &&
           !(quint8(good[end]) == 0xff && quint8(good[end + 1]) != 0 &&
             (quint8(good[end + 1]) < 0xd0 || quint8(good[end + 1]) > 0xd7)))
        ++end;
    const QByteArray scan = good.mid(sos, end - sos);
    QByteArray flood = good.left(end);
    for (int i = 0; i < 600; ++i) flood += scan;
    flood += good.mid(end);

    const auto p = loadPictureFromBytes(flood, "jpg", "flood.jpg");
    ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
    const Decoded<QImage> drawn = p->render(QSize(32, 32), true);
    const Error error = drawn.damage.value_or(Error{});
    const QImage shown = drawn.value;
    EXPECT_EQ(error.kind, ErrorKind::Malformed);
    EXPECT_TRUE(error.message.contains(QLatin1String("more than 500 scans")))
        << error.message.toStdString();
    // It stopped before delivering a row: what never came is opaque black, to the last row.
    ASSERT_EQ(shown.size(), QSize(32, 32));
    for (QPoint at : {QPoint(0, 0), QPoint(31, 0), QPoint(16, 16), QPoint(0, 31), QPoint(31, 31)})
        EXPECT_EQ(shown.pixel(at), 0xff000000u) << at.x() << "," << at.y();
}

TEST(JpegLoad, RefusesWhatLibjpegCannotDecode) {
    const QByteArray good = test::encoded(test::quadrants(QSize(16, 16)), "jpg");
    const qsizetype sof = test::jpegMarker(good, 0xc0);
    ASSERT_GT(sof, 0);
    QByteArray twelveBit = good;
    twelveBit[sof + 4] = 12;
    QByteArray lossless = good;
    lossless[sof + 1] = char(0xc3);
    QByteArray noSize = good;
    noSize[sof + 5] = noSize[sof + 6] = 0;  // height 0
    const struct {
        const char* what;
        QByteArray bytes;
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"12-bit", twelveBit, ErrorKind::Unsupported, "precision 12"},
        {"lossless", lossless, ErrorKind::Unsupported, "SOF type 0xc3"},
        {"no height", noSize, ErrorKind::Malformed, "libjpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto loaded = loadPictureFromBytes(c.bytes, "jpg", "x.jpg");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind);
        EXPECT_TRUE(loaded.error().message.contains(QLatin1String(c.says)))
            << loaded.error().message.toStdString();
    }
}

}  // namespace
}  // namespace dravix
