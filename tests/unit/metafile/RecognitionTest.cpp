/*
 * Checks what metafile::parseMetafile concludes from bytes alone, without drawing: the kind of
 * file, its natural size, its record count, and the kind of error for input it refuses. Good files
 * come from the builders; bad ones are good files with single bytes overwritten or the end cut
 * off. The offsets used for this follow from the header sizes the builders write: 22 bytes for the
 * placeable header, 18 for the WMF header and 88 for the EMF header.
 */
#include <gtest/gtest.h>

#include "MetafileBuilder.h"
#include "common/metafile/Metafile.h"

using namespace dravix;
using namespace dravix::test;

namespace {

struct KindCase {
    const char* name;
    QByteArray bytes;
    bool emf;
    QSize natural;  // invalid: not checked
};

// Without a placeable header the size has to come from the window extent, stored height first. The
// rectangle covers only half of each side, so a size taken from the drawing would show up as
// 150x75 instead of 300x150.
QByteArray plainWindow(int w, int h) {
    return WmfBuilder(QRect(), 0, false)
        .rec(wmfr::SETWINDOWORG, {0, 0})
        .rec(wmfr::SETWINDOWEXT, {h, w})
        .box(wmfr::RECTANGLE, 0, 0, w / 2, h / 2)
        .bytes();
}

}  // namespace

// The kind comes from the content; the frame gives the size at 96 pixels per inch.
TEST(MetafileRecognition, TellsKindAndNaturalSize) {
    // Placeable sizes are box / inch * 96: 1440 twips at 1440 per inch give 96. The 14400-wide
    // plain window is expected to count as twips too, 14400 / 1440 * 96 = 960, while 300 counts as
    // pixels. With no window set, the drawn rectangle decides, 60 - 10 by 100 - 20, and the null
    // pen keeps an outline from adding to it. For EMF, 50 mm is 50 / 25.4 * 96 = 188.98, rounded
    // to 189, and an offset of the frame must not change its size.
    const KindCase cases[] = {
        {"placeable at 96 per inch", WmfBuilder(QRect(0, 0, 200, 100), 96).bytes(), false,
         QSize(200, 100)},
        {"placeable in twips", WmfBuilder(QRect(-720, 0, 1440, 2880), 1440).bytes(), false,
         QSize(96, 192)},
        {"plain, frame from the window", plainWindow(300, 150), false, QSize(300, 150)},
        {"plain, window in twips", plainWindow(14400, 7200), false, QSize(960, 480)},
        {"plain, frame from what is drawn",
         WmfBuilder(QRect(), 0, false)
             .pen(5, 0, 0)  // PS_NULL
             .rec(wmfr::SELECTOBJECT, {0})
             .box(wmfr::RECTANGLE, 10, 20, 60, 100)
             .bytes(),
         false, QSize(50, 80)},
        {"EMF frame in 0.01 mm", EmfBuilder(QRect(0, 0, 200, 100)).bytes(), true,
         QSize(189, 94)},  // 50 x 25 mm
        {"EMF with a frame at an offset", EmfBuilder(QRect(40, -20, 100, 100)).bytes(), true,
         QSize(94, 94)},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The name ends in .wmf for the EMF cases as well, so the extension cannot be what decides
        // the kind.
        auto mf = metafile::parseMetafile(c.bytes, QStringLiteral("x.wmf"));
        ASSERT_TRUE(mf.ok()) << qPrintable(mf.error().describe());
        EXPECT_EQ((*mf)->isEmf(), c.emf);
        EXPECT_EQ((*mf)->naturalSize(), c.natural);
    }
}

// The WMF header is not a record but the EMF header is, which is why one fewer record is added to
// the EMF for the same count.
TEST(MetafileRecognition, CountsRecords) {
    auto wmf = metafile::parseMetafile(
        WmfBuilder().rec(wmfr::SAVEDC).rec(wmfr::RESTOREDC, {-1}).bytes(), "a.wmf");
    ASSERT_TRUE(wmf.ok());
    EXPECT_EQ((*wmf)->recordCount(), 3);  // two and META_EOF
    auto emf = metafile::parseMetafile(EmfBuilder().rec(emfr::SAVEDC).bytes(), "a.emf");
    ASSERT_TRUE(emf.ok());
    EXPECT_EQ((*emf)->recordCount(), 3);  // EMR_HEADER, one, EMR_EOF
}

TEST(MetafileRecognition, RejectsWhatIsNoMetafile) {
    QByteArray emfBadSignature = EmfBuilder().bytes();
    // The signature follows 8 bytes of type and size, 16 of bounds and 16 of frame.
    emfBadSignature[40] = 'X';
    QByteArray wmfBadHeaderSize = WmfBuilder(QRect(), 0, false).bytes();
    // Low byte of the header length in words, which is 9 in a good file.
    wmfBadHeaderSize[2] = 8;
    QByteArray placeableBadHeader = WmfBuilder().bytes();
    placeableBadHeader[22] = 7;  // META_HEADER type
    QByteArray emfHeaderTooLong = EmfBuilder().bytes();
    // Together these turn the header size from 88 into 0xFFF0 = 65520, far beyond the 108 bytes of
    // the file.
    emfHeaderTooLong[4] = char(0xF0);
    emfHeaderTooLong[5] = char(0xFF);
    // The kinds tell how far recognition got: a wrong WMF header alone is Unsupported, but after a
    // placeable key, which already identifies the format, it is Malformed. Input that ends too
    // early to tell is Truncated.
    const struct {
        const char* name;
        QByteArray bytes;
        ErrorKind kind;
    } cases[] = {
        {"empty", QByteArray(), ErrorKind::Truncated},
        {"text", QByteArray("This is a text file, not a picture at all.\r\n"),
         ErrorKind::Unsupported},
        {"a BMP", QByteArray("BM") + QByteArray(60, '\0'), ErrorKind::Unsupported},
        {"EMF without its signature", emfBadSignature, ErrorKind::Unsupported},
        {"WMF header of 8 words", wmfBadHeaderSize, ErrorKind::Unsupported},
        {"placeable key before a wrong header", placeableBadHeader, ErrorKind::Malformed},
        {"placeable key alone", WmfBuilder().bytes().left(10), ErrorKind::Truncated},
        {"EMF header longer than the file", emfHeaderTooLong, ErrorKind::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mf = metafile::parseMetafile(c.bytes, QStringLiteral("pic.emf"));
        ASSERT_FALSE(mf.ok());
        EXPECT_EQ(mf.error().kind, c.kind);
        EXPECT_EQ(mf.error().file, QStringLiteral("pic.emf"));
    }
}

// Every record must fit its own size and the file; what follows META_EOF does not count.
TEST(MetafileRecognition, ChecksRecordsAgainstTheFile) {
    const QByteArray good = WmfBuilder().box(wmfr::RECTANGLE, 1, 1, 5, 5).bytes();
    const qsizetype firstRecord = 22 + 18;

    QByteArray tooSmall = good;
    // The rectangle record starts with its size, 7 words, low byte first.
    tooSmall[firstRecord] = 2;  // two words: less than a record header
    QByteArray tooLarge = good;
    tooLarge[firstRecord + 3] = 0x7F;  // claims about 2^31 words
    // Leaves 2 of the 6 bytes of META_EOF.
    QByteArray cut = good.left(good.size() - 4);
    QByteArray trailing = good + QByteArray("junk after the end");

    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"intact", good, true},
        {"record smaller than its header", tooSmall, false},
        {"record of 2^31 words", tooLarge, false},
        {"last record cut", cut, false},
        {"bytes after META_EOF", trailing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mf = metafile::parseMetafile(c.bytes, QStringLiteral("x.wmf"));
        EXPECT_EQ(mf.ok(), c.ok);
        if (!mf.ok()) {
            EXPECT_TRUE(mf.error().kind == ErrorKind::Malformed ||
                        mf.error().kind == ErrorKind::Truncated);
        }
    }

    QByteArray emfTooLarge = EmfBuilder().rec(emfr::SAVEDC).bytes();
    // The first record after the header has its size at offset 4; 8 becomes 0x7F0000FF, which is
    // also no multiple of 4.
    emfTooLarge[88 + 4] = char(0xFF);
    emfTooLarge[88 + 7] = char(0x7F);
    EXPECT_FALSE(metafile::parseMetafile(emfTooLarge, "x.emf").ok());
}
