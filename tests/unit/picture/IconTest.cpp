/*
 * Checks how an icon file holding several images becomes one picture: which entry is taken, how
 * its mask and alpha combine, and what happens when entries are unreadable. Icons are built in
 * memory by test::iconFile(), in some tests then patched or cut, and loaded with
 * loadPictureFromBytes(). The outcome is read from the picture's size, its rendered pixels or the
 * error.
 */
#include <gtest/gtest.h>

#include "PictureFixtures.h"
#include "common/Picture.h"

namespace dravix {
namespace {

using Entries = std::vector<test::IconImage>;

TEST(IconLoad, PicksTheEntryNearest32By32ThenTheDeepest) {
    const QColor red(Qt::red), green(Qt::green), blue(Qt::blue), grey(128, 128, 128);
    // In the tie, 16 and 48 are both 16 away from 32, so file order decides. A 256 taken literally
    // as its stored 0 would be 32 away and wrongly beat 128, which is 96 away. Depth 0 asks for a
    // PNG entry.
    const struct {
        const char* what;
        Entries entries;
        QSize size;
        QColor colour;
    } cases[] = {
        {"exact size, deepest wins",
         {{{16, 16}, 32, red}, {{48, 48}, 32, green}, {{32, 32}, 24, blue}, {{32, 32}, 32, grey}},
         {32, 32},
         grey},
        {"exact size, deeper first", {{{32, 32}, 32, grey}, {{32, 32}, 24, blue}}, {32, 32}, grey},
        {"nearest", {{{64, 64}, 32, red}, {{24, 24}, 24, green}}, {24, 24}, green},
        {"equally near: the first", {{{16, 16}, 32, red}, {{48, 48}, 32, green}}, {16, 16}, red},
        {"a PNG entry", {{{40, 40}, 32, red}, {{30, 30}, 0, green}}, {30, 30}, green},
        {"256 written as 0", {{{256, 256}, 32, red}, {{128, 128}, 32, blue}}, {128, 128}, blue},
        {"only a large one", {{{256, 256}, 32, red}}, {256, 256}, red},
        {"not square", {{{64, 16}, 32, red}, {{8, 40}, 32, green}}, {8, 40}, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = loadPictureFromBytes(test::iconFile(c.entries), "ico", "x.ico");
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        EXPECT_EQ(p->format(), PictureFormat::Ico);
        EXPECT_EQ(p->size(), c.size);
        EXPECT_TRUE(p->drawsAtOwnSize());
        // Stretching is requested, yet the icon must come back at its own size.
        const QImage shown = p->render(QSize(265, 193), true).value;
        ASSERT_EQ(shown.size(), c.size);
        EXPECT_TRUE(test::near(shown.pixel(1, 1), c.colour));
        EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 255);  // the mask says opaque
    }
}

TEST(IconLoad, TheAndMaskMakesPixelsTransparentUnlessA32BitEntryHasAlpha) {
    const QColor colour(200, 100, 50);
    // The last two values of an entry are its alpha and whether it has a mask, which covers the
    // left half. Alpha that is 0 throughout counts as absent, so the unmasked right half becomes
    // opaque.
    const struct {
        const char* what;
        test::IconImage entry;
        int leftAlpha, rightAlpha;
    } cases[] = {
        {"24-bit with mask", {{16, 16}, 24, colour, 255, true}, 0, 255},
        {"24-bit without mask", {{16, 16}, 24, colour, 255, false}, 255, 255},
        {"32-bit, no alpha at all: the mask counts", {{16, 16}, 32, colour, 0, true}, 0, 255},
        {"32-bit with alpha: the mask is ignored", {{16, 16}, 32, colour, 128, true}, 128, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto p = loadPictureFromBytes(test::iconFile({c.entry}), "ico", "x.ico");
        ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
        const QImage shown = p->render(QSize(16, 16), false).value;
        ASSERT_EQ(shown.size(), QSize(16, 16));
        // One sample on each side of the middle of the 16-pixel width.
        const QColor left = shown.pixelColor(2, 8), right = shown.pixelColor(13, 8);
        EXPECT_NEAR(left.alpha(), c.leftAlpha, 1);
        EXPECT_NEAR(right.alpha(), c.rightAlpha, 1);
        // Only the right pixel's colour is compared, as the left may be fully transparent.
        EXPECT_TRUE(test::near(right.rgb(), colour, 3));
    }
}

// Patches entry index's 32-bit little-endian field at offset (8: data length, 12: data offset).
void patchEntry(QByteArray& icon, int index, int field, quint32 value) {
    // The directory starts after a 6-byte header and has 16 bytes per entry, so the offset field
    // of entry 1 is at 6 + 16 + 12 = 34, lowest byte first.
    for (int i = 0; i < 4; ++i) icon[6 + 16 * index + field + i] = char((value >> (8 * i)) & 0xff);
}

TEST(IconLoad, FallsBackWhenTheBestEntryCannotBeRead) {
    QByteArray icon = test::iconFile({{{32, 32}, 32, Qt::red}, {{16, 16}, 32, Qt::green}});
    patchEntry(icon, 0, 12, 0xffffff00u);  // beyond the file
    const auto p = loadPictureFromBytes(icon, "ico", "x.ico");
    ASSERT_TRUE(p.ok()) << p.error().describe().toStdString();
    EXPECT_EQ(p->size(), QSize(16, 16));

    // With no readable entry the error names the problem of the best one.
    patchEntry(icon, 1, 12, 0xfffffff0u);
    const auto none = loadPictureFromBytes(icon, "ico", "x.ico");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ErrorKind::Truncated);
    EXPECT_TRUE(none.error().message.contains(QLatin1String("none of the 2 icon images")))
        << none.error().message.toStdString();
}

TEST(IconLoad, EntriesClaimingHugeSizesAreRefused) {
    // A PNG entry whose header claims 60000 x 60000.
    QByteArray icon = test::iconFile({{{30, 30}, 0, Qt::red}});
    const qsizetype png = icon.indexOf("\x89PNG");
    ASSERT_GT(png, 0);
    // Width and height as big-endian 32-bit numbers: 0x0000ea60 is 60000.
    const char huge[8] = {0, 0, char(0xea), 0x60, 0, 0, char(0xea), 0x60};
    // The width follows the 8-byte signature and the chunk's 4-byte length and 4-byte type, hence
    // 16.
    icon.replace(png + 16, 8, QByteArray(huge, 8));
    const auto p = loadPictureFromBytes(icon, "ico", "x.ico");
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().kind, ErrorKind::TooLarge);
}

TEST(IconLoad, ACutBitmapEntryFailsCleanly) {
    const QByteArray icon = test::iconFile({{{32, 32}, 32, Qt::red}});
    // 10 ends inside the directory entry, 62 right after the 40-byte bitmap header, and 2062
    // partway through the 32 x 32 x 4 = 4096 bytes of pixels.
    for (qsizetype keep : {10, 22 + 40, 22 + 40 + 2000}) {
        const auto p = loadPictureFromBytes(icon.left(keep), "ico", "x.ico");
        EXPECT_FALSE(p.ok()) << keep;
        EXPECT_FALSE(p.error().message.isEmpty());
    }
}

}  // namespace
}  // namespace dravix
