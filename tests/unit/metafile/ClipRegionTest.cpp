#include <gtest/gtest.h>

#include <QPainter>

#include "MetafileBuilder.h"
#include "common/Picture.h"

// A drawing of the kinds a real-world EMF drew blank with: lines and stroked paths with a
// geometric pen, EMR_SETMITERLIMIT, a clip region before each piece (39 of them) and text.
namespace dravix {
namespace {

using test::Bytes;
using test::EmfBuilder;
namespace emfr = test::emfr;

constexpr QRgb kRed = 0xffc80000;
constexpr int kPieces = 39;

// RegionData ([MS-EMF] 2.2.24): a 32-byte header (size, RDH_RECTANGLES, count, bytes of
// rectangles, bounds), then the rectangles.
QByteArray regionData(QRect r, int32_t headerSize = 32, uint32_t count = 1) {
    Bytes b;
    b.u32(uint32_t(headerSize)).u32(1).u32(count).u32(16);
    for (int i = 0; i < 2; ++i) b.i32(r.left()).i32(r.top()).i32(r.right() + 1).i32(r.bottom() + 1);
    return b.bytes();
}

// EMR_EXTSELECTCLIPRGN: the region's size (as the record claims it), the mode, the region.
QByteArray clipRecord(const QByteArray& region, uint32_t claimedSize, uint32_t mode = 5) {
    return Bytes().u32(claimedSize).u32(mode).raw(region).bytes();
}

// EMR_EXTCREATEPEN: a geometric pen (flat ends, mitred joins) of a solid colour.
QByteArray geometricPen(uint32_t index, uint32_t width, QRgb colour) {
    Bytes b;
    b.u32(index).u32(0).u32(0).u32(0).u32(0);  // no brush bitmap
    b.u32(0x00010000 | 0x00000200 | 0x00002000).u32(width).u32(0).u32(test::colorRef(colour));
    return b.u32(0).u32(0).bytes();
}

QByteArray drawing(const std::function<QByteArray(int)>& clipOf) {
    EmfBuilder e(QRect(0, 0, 200, 200));
    e.raw(95 /* EMR_EXTCREATEPEN */, geometricPen(1, 3, kRed)).select(1);
    e.rec(58 /* EMR_SETMITERLIMIT */, {10});
    for (int i = 0; i < kPieces; ++i) {
        e.raw(emfr::EXTSELECTCLIPRGN, clipOf(i));
        const int y = 10 + i * 4;
        e.rec(emfr::BEGINPATH).rec(emfr::MOVETOEX, {10, y}).rec(emfr::LINETO, {120, y});
        e.rec(emfr::ENDPATH).rec(emfr::STROKEPATH, {0, 0, -1, -1});
        e.rec(emfr::MOVETOEX, {130, y}).rec(emfr::LINETO, {190, y});
    }
    e.textOut(20, 180, "Igre");
    return e.bytes();
}

int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test::isNear(image.pixel(x, y), kRed, 60)) ++n;
    return n;
}

// A region that cannot be read is a record that cannot play: the clip stays as it was (as
// Windows, whose ExtCreateRegion refuses such data, leaves it), the rest of the picture is
// drawn, and the author hears which record it was. Taken for an empty region it clipped
// everything after it away, and the picture was a blank box with no word why.
TEST(MetafileClipRegion, ARegionThatCannotBeReadLeavesTheClipAsItWas) {
    const QRect whole(0, 0, 200, 200);
    const QByteArray sound = regionData(whole);
    const struct {
        const char* name;
        std::function<QByteArray(int)> clip;
        const char* says;  // null: no damage
    } cases[] = {
        {"sound regions", [&](int) { return clipRecord(sound, uint32_t(sound.size())); }, nullptr},
        {"a size beyond the record",
         [&](int) { return clipRecord(sound, uint32_t(sound.size() + 16)); },
         "the region data run past the record"},
        {"more rectangles counted than there are",
         [&](int) {
             const QByteArray r = regionData(whole, 32, 2);
             return clipRecord(r, uint32_t(r.size()));
         },
         "its header counts 2 rectangles"},
        {"a header of the wrong size",
         [&](int) {
             const QByteArray r = regionData(whole, 0);
             return clipRecord(r, uint32_t(r.size()));
         },
         "a region header of 0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = loadPictureFromBytes(drawing(c.clip), "emf", "crta.emf");
        ASSERT_TRUE(p.ok()) << qPrintable(p.error().describe());
        const Decoded<QImage> drawn = p->render(QSize(200, 200), true);
        // Every piece: 39 lines of the path and 39 plain ones, 3 pixels wide.
        EXPECT_GT(redPixels(drawn.value), kPieces * 150 * 2);
        if (!c.says) {
            EXPECT_FALSE(drawn.damage) << qPrintable(drawn.damage->message);
            continue;
        }
        ASSERT_TRUE(drawn.damage);
        EXPECT_TRUE(drawn.damage->message.contains(QLatin1String("EMR_EXTSELECTCLIPRGN")))
            << qPrintable(drawn.damage->message);
        EXPECT_TRUE(drawn.damage->message.contains(QLatin1String(c.says)))
            << qPrintable(drawn.damage->message);
    }
}

// The clip regions themselves still clip: each piece's region lets only its own line through.
TEST(MetafileClipRegion, EachPieceIsClippedToItsOwnRegion) {
    const QByteArray emf = drawing([](int i) {
        const QByteArray r = regionData(QRect(0, 8 + i * 4, 60, 4));
        return clipRecord(r, uint32_t(r.size()));
    });
    const QImage shown = test::renderMetafile(emf, QSize(200, 200));
    EXPECT_TRUE(test::isNear(shown.pixel(30, 10), kRed, 60));
    EXPECT_TRUE(test::isWhite(shown, 100, 10));  // past the region's 60 pixels
    EXPECT_TRUE(test::isWhite(shown, 150, 10));
}

}  // namespace
}  // namespace dravix
