#include <gtest/gtest.h>

#include <QPainter>

#include "MetafileBuilder.h"
#include "TestSupport.h"
#include "common/Picture.h"
#include "common/metafile/Metafile.h"
#include "common/raster/Dib.h"
#include "ui/PictureControl.h"

namespace dravix {
namespace {

using test::Bytes;

// A packed DIB: a BITMAPINFOHEADER with these fields, a grey colour table for depths up to 8
// and the pixel rows, each byte 0x40; `cut` drops that many bytes from the end.
struct Dib {
    // The defaults give a whole bitmap: 40 bytes of header, no colour table and four rows of 12
    // bytes, 88 bytes together. Cases name only the fields they spoil. Designated initialisers
    // need the order of declaration, so keep it when adding fields.
    uint32_t headerSize = 40;
    int32_t width = 4;
    int32_t height = 4;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    int cut = 0;

    QByteArray bytes() const {
        Bytes b;
        b.u32(headerSize).i32(width).i32(height).u16(1).u16(bits).u32(compression);
        b.u32(0).u32(0).u32(0).u32(coloursUsed).u32(0);
        const int colours = bits <= 8 ? (coloursUsed ? int(coloursUsed) : 1 << bits) : 0;
        for (int i = 0; i < colours; ++i) b.u8(uint8_t(i)).u8(uint8_t(i)).u8(uint8_t(i)).u8(0);
        // Rows are padded to 4 bytes: 4 pixels of 24 bits are 96 bits, and (96 + 31) / 32 * 4
        // gives 12 bytes. The 64-bit arithmetic matters for 100000 x 100000, where 300000 bytes a
        // row make 30 billion bytes.
        const qint64 stride = (qint64(std::abs(width)) * bits + 31) / 32 * 4;
        // At most 65536 pixel bytes are written, so a header can claim a huge picture while the
        // test stays small. The absolute height keeps the rows of a top-down bitmap, whose height
        // is negative.
        const qint64 pixelBytes = std::min<qint64>(stride * std::abs(height), 1 << 16);
        b.raw(QByteArray(qsizetype(pixelBytes), '\x40'));
        return b.bytes().left(b.size() - cut);
    }
    Dib& set(void (*change)(Dib&)) {
        change(*this);
        return *this;
    }
};

raster::ByteReader readerOf(const QByteArray& bytes) {
    return raster::ByteReader::of(bytes);
}

// Each hostile bitmap is refused, and the refusal says what was wrong and where: the kind of
// damage and the header field or byte count at fault.
TEST(Dib, HostileBitmapsSayWhyTheyCannotBeDrawn) {
    const struct {
        const char* name;
        QByteArray packed;
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"cut in its size field", Dib().bytes().left(3), ErrorKind::Truncated,
         "cut short at byte 3 of its size field"},
        {"a header of 8 bytes", Dib{.headerSize = 8}.bytes(), ErrorKind::Malformed,
         "a bitmap header of 8 bytes"},
        {"a 40-byte header cut at 20", Dib().bytes().left(20), ErrorKind::Truncated,
         "the 40-byte bitmap header is cut short at byte 20"},
        {"an OS/2 header of 20 bytes", Dib{.headerSize = 20}.bytes(), ErrorKind::Unsupported,
         "a 20-byte bitmap header"},
        {"no width", Dib{.width = 0}.bytes(), ErrorKind::Malformed, "a width of 0 pixels"},
        {"a negative width", Dib{.width = -4}.bytes(), ErrorKind::Malformed,
         "a width of -4 pixels"},
        {"no height", Dib{.height = 0}.bytes(), ErrorKind::Malformed, "a height of 0 pixels"},
        {"3 bits a pixel", Dib{.bits = 3}.bytes(), ErrorKind::Malformed, "3 bits a pixel"},
        {"0 bits a pixel, no JPEG", Dib{.bits = 0}.bytes(), ErrorKind::Malformed,
         "0 bits a pixel without JPEG or PNG"},
        {"an unknown compression", Dib{.compression = 9}.bytes(), ErrorKind::Unsupported,
         "compression 9 is not known"},
        {"100000 x 100000", Dib{.width = 100000, .height = 100000}.bytes(), ErrorKind::TooLarge,
         "100000 x 100000 pixels, more than the 100000000"},
        {"top-down, one row over the budget", Dib{.width = 10000, .height = -10001}.bytes(),
         ErrorKind::TooLarge, "10000 x 10001 pixels"},
        {"a colour table cut short", Dib{.bits = 8}.bytes().left(40 + 4 * 10),
         ErrorKind::Truncated, "need 1064 bytes, 80 are there"},
        {"rows missing", Dib{.cut = 28}.bytes(), ErrorKind::Truncated,
         "its 4 rows of pixels need 48 bytes, 20 are there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = raster::decodePackedDib(readerOf(c.packed));
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().kind, c.kind) << qPrintable(decoded.error().message);
        EXPECT_TRUE(decoded.error().message.contains(QLatin1String(c.says)))
            << qPrintable(decoded.error().message);
    }
    // The same bytes, whole and sound, are drawn.
    const auto sound = raster::decodePackedDib(readerOf(Dib().bytes()));
    ASSERT_TRUE(sound.ok()) << qPrintable(sound.error().message);
    EXPECT_TRUE(sound->whole());
    EXPECT_EQ(sound->value.size(), QSize(4, 4));
    EXPECT_EQ(sound->value.pixel(3, 3), qRgb(0x40, 0x40, 0x40));
}

// A metafile's record passes the bitmap's reason on to the author, named by its record, with
// the kind of damage it is.
TEST(Dib, AMetafileTellsWhichRecordHeldWhichBitmapAndWhy) {
    const auto stretchDib = [](const QByteArray& dib) {
        Bytes r;
        r.u32(0x00CC0020).u16(0).i16(4).i16(4).i16(0).i16(0).i16(10).i16(10).i16(0).i16(0);
        return test::WmfBuilder().raw(test::wmfr::STRETCHDIB, r.raw(dib).bytes()).bytes();
    };
    const struct {
        const char* name;
        QByteArray wmf;
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"3 bits a pixel", stretchDib(Dib{.bits = 3}.bytes()), ErrorKind::Malformed,
         "(type 0x0f43, META_STRETCHDIB): a bitmap that cannot be drawn: the bitmap header "
         "gives 3 bits a pixel"},
        {"too large", stretchDib(Dib{.width = 60000, .height = 60000}.bytes()),
         ErrorKind::TooLarge, "META_STRETCHDIB): a bitmap that cannot be drawn: the bitmap "
                              "header gives 60000 x 60000 pixels"},
        {"rows missing", stretchDib(Dib{.cut = 10}.bytes()), ErrorKind::Truncated,
         "need 48 bytes, 38 are there"},
        {"a rectangle cut short", test::WmfBuilder().rec(test::wmfr::RECTANGLE, {5, 5}).bytes(),
         ErrorKind::Truncated, "(type 0x041b, META_RECTANGLE): 10 bytes, shorter than its fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mf = metafile::parseMetafile(c.wmf, QStringLiteral("slika.wmf"));
        ASSERT_TRUE(mf.ok()) << qPrintable(mf.error().message);
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        const Decoded<void> played = (*mf)->play(p, QRectF(image.rect()));
        ASSERT_TRUE(played.damage);
        const Error& problem = *played.damage;
        EXPECT_EQ(problem.kind, c.kind) << qPrintable(problem.message);
        EXPECT_EQ(problem.file, QStringLiteral("slika.wmf"));
        EXPECT_TRUE(problem.message.contains(QLatin1String(c.says))) << qPrintable(problem.message);
    }
}

// A bitmap of JPEG data inside a metafile is decoded by the program's own JPEG decoder, as a
// JPEG file is: drawn where it is whole, and where it is not JPEG at all, refused in the
// decoder's words, named by its record.
TEST(Dib, JpegDataInsideAMetafileAreDecodedAsAJpegFileIs) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(220, 20, 20));
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.setPixel(x, y, qRgb(20, 20, 220));
    const auto jpegDib = [](const QByteArray& data) {
        Bytes b;
        b.u32(40).i32(16).i32(16).u16(1).u16(0).u32(raster::BI_JPEG);
        b.u32(uint32_t(data.size())).u32(0).u32(0).u32(0).u32(0);
        return b.raw(data).bytes();
    };
    const auto stretchDib = [](const QByteArray& dib) {
        Bytes r;
        r.u32(0x00CC0020).u16(0).i16(16).i16(16).i16(0).i16(0).i16(16).i16(16).i16(0).i16(0);
        return test::WmfBuilder(QRect(0, 0, 16, 16))
            .raw(test::wmfr::STRETCHDIB, r.raw(dib).bytes())
            .bytes();
    };
    const auto play = [](const QByteArray& wmf) {
        auto p = loadPictureFromBytes(wmf, "wmf", QStringLiteral("slika.wmf"));
        EXPECT_TRUE(p.ok());
        return p.ok() ? p->render(QSize(16, 16), true) : Decoded<QImage>();
    };
    {
        const Decoded<QImage> drawn = play(stretchDib(jpegDib(test::encoded(picture, "jpg", 95))));
        EXPECT_FALSE(drawn.damage) << qPrintable(drawn.damage->message);
        const QImage& shown = drawn.value;
        ASSERT_EQ(shown.size(), QSize(16, 16));
        // Bottom-up rows: the picture's first row is the bitmap's last.
        EXPECT_TRUE(test::near(shown.pixel(8, 3), QColor(220, 20, 20), 24))
            << std::hex << shown.pixel(8, 3);
        EXPECT_TRUE(test::near(shown.pixel(8, 12), QColor(20, 20, 220), 24))
            << std::hex << shown.pixel(8, 12);
    }
    {
        const Decoded<QImage> drawn =
            play(stretchDib(jpegDib(QByteArray("PK\x03\x04 not a JPEG at all, but a zip"))));
        ASSERT_TRUE(drawn.damage);
        const Error& problem = *drawn.damage;
        EXPECT_EQ(problem.file, QStringLiteral("slika.wmf"));
        EXPECT_TRUE(problem.message.contains(QLatin1String("META_STRETCHDIB")))
            << qPrintable(problem.message);
        EXPECT_FALSE(problem.message.contains(QLatin1String("Qt's")))
            << qPrintable(problem.message);
    }
}

// An EMR_STRETCHDIBITS bitmap whose colour table is shorter than its header's count (8 bits a
// pixel, no count of colours used, 100 entries where 256 would fit: 440 bytes of header and
// table, not 1,064) is drawn with the entries it has: the record gives the table's size as
// much as the header does. The records after it play, the picture is not taken for a file cut
// short (which the menu leaves out), and the author hears what was left out.
TEST(Dib, AShortColourTableInAMetafileIsDrawnWithTheEntriesItHas) {
    constexpr int kEntries = 100;
    Bytes info;
    info.u32(40).i32(4).i32(2).u16(1).u16(8).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    for (int i = 0; i < kEntries; ++i) {
        const QRgb c = i == 5 ? qRgb(220, 0, 0) : i == 50 ? qRgb(0, 200, 0) : qRgb(90, 90, 90);
        info.u8(uint8_t(qBlue(c))).u8(uint8_t(qGreen(c))).u8(uint8_t(qRed(c))).u8(0);
    }
    ASSERT_EQ(info.size(), 440);
    Bytes bits;  // two rows of four pixels: entries 5, 50, 150 (past the table) and 5
    for (int row = 0; row < 2; ++row) bits.u8(5).u8(50).u8(150).u8(5);
    Bytes record;
    record.i32(0).i32(0).i32(-1).i32(-1);                     // bounds
    record.i32(0).i32(0).i32(0).i32(0).i32(4).i32(2);         // dest x, y; source x, y, w, h
    record.u32(80).u32(440).u32(520).u32(uint32_t(bits.size()));  // offsets and sizes
    record.u32(raster::DIB_RGB_COLORS).u32(0x00CC0020).i32(100).i32(50);  // SRCCOPY
    record.raw(info.bytes()).raw(bits.bytes());
    const QByteArray emf = test::EmfBuilder()
                               .raw(test::emfr::STRETCHDIBITS, record.bytes())
                               .brush(1, 0, qRgb(0, 0, 230))
                               .select(1)
                               .box(test::emfr::RECTANGLE, 10, 60, 90, 90)
                               .bytes();

    const auto loaded = loadPictureFromBytes(emf, "emf", QStringLiteral("slika.emf"));
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().describe());
    const Decoded<QImage> drawn = loaded->render(QSize(100, 100), true);
    const QImage& shown = drawn.value;
    ASSERT_EQ(shown.size(), QSize(100, 100));
    EXPECT_TRUE(test::near(shown.pixel(12, 25), QColor(220, 0, 0), 24)) << std::hex << shown.pixel(12, 25);
    EXPECT_TRUE(test::near(shown.pixel(37, 25), QColor(0, 200, 0), 24)) << std::hex << shown.pixel(37, 25);
    EXPECT_TRUE(test::near(shown.pixel(62, 25), QColor(0, 0, 0), 24)) << std::hex << shown.pixel(62, 25);
    EXPECT_TRUE(test::near(shown.pixel(50, 75), QColor(0, 0, 230), 24)) << std::hex << shown.pixel(50, 75);
    ASSERT_TRUE(drawn.damage);
    EXPECT_NE(drawn.damage->kind, ErrorKind::Truncated);
    EXPECT_EQ(drawn.damage->file, QStringLiteral("slika.emf"));
    EXPECT_TRUE(drawn.damage->message.contains(
        QLatin1String("EMR_STRETCHDIBITS): a bitmap drawn in part: the bitmap's colour table "
                      "holds 100 of the 256 entries its header calls for")))
        << qPrintable(drawn.damage->message);

    // The menu's picture control shows it.
    PictureControl control;
    control.resize(100, 100);
    control.setStretch(true);
    control.setPicture(*loaded);
    EXPECT_FALSE(control.renderedImage().isNull());
    ASSERT_TRUE(control.drawError().has_value());
    EXPECT_NE(control.drawError()->kind, ErrorKind::Truncated);
}

// A record cut short inside a whole metafile is damage the rest plays around, never a file cut
// short: the picture control draws the rest.
TEST(Dib, ARecordTooShortForItsFieldsLeavesTheRestOfTheMetafileDrawn) {
    const QByteArray emf = test::EmfBuilder()
                               .brush(1, 0, qRgb(0, 0, 230))
                               .select(1)
                               .rec(test::emfr::RECTANGLE, {10, 10})
                               .box(test::emfr::RECTANGLE, 10, 60, 90, 90)
                               .bytes();
    const auto loaded = loadPictureFromBytes(emf, "emf", QStringLiteral("slika.emf"));
    ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.error().describe());
    PictureControl control;
    control.resize(100, 100);
    control.setStretch(true);
    control.setPicture(*loaded);
    const QImage shown = control.renderedImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(test::near(shown.pixel(50, 75), QColor(0, 0, 230), 24)) << std::hex << shown.pixel(50, 75);
    ASSERT_TRUE(control.drawError().has_value());
    EXPECT_EQ(control.drawError()->kind, ErrorKind::Malformed);
    EXPECT_TRUE(control.drawError()->message.contains(QLatin1String("shorter than its fields")))
        << qPrintable(control.drawError()->message);
}

// A BMP file goes through the same stages after its file header; where Qt's reader refuses
// the pixels, the author still hears what in the header no reader draws.
TEST(Dib, BmpFilesShareTheStagesAndTheirReasons) {
    const auto bmp = [](const QByteArray& packed, uint32_t offBits = 0) {
        Bytes f;
        // The file header is 14 bytes: BM, file size, a reserved field and the offset of the
        // pixels. By default the offset is 14 + 40 = 54, where the pixels of a 24-bit bitmap
        // begin.
        f.raw("BM").u32(uint32_t(14 + packed.size())).u32(0).u32(offBits ? offBits : 14 + 40);
        return f.raw(packed).bytes();
    };
    // A case looks for one fragment, so the 3-bit file appears twice: for the name of the reader
    // and for the header's fault. 20000 x 20000 is 400 million pixels, and cutting 30 bytes leaves
    // 48 - 30 = 18.
    const struct {
        const char* name;
        QByteArray file;
        ErrorKind kind;
        const char* says;
    } cases[] = {
        {"no BM", QByteArray("PK") + Dib().bytes(), ErrorKind::Malformed, "does not start with"},
        {"header cut", bmp(Dib().bytes().left(10)), ErrorKind::Truncated, "is cut short at byte 10"},
        {"3 bits a pixel", bmp(Dib{.bits = 3}.bytes()), ErrorKind::Malformed,
         "Qt's BMP reader"},
        {"3 bits a pixel, why", bmp(Dib{.bits = 3}.bytes()), ErrorKind::Malformed,
         "3 bits a pixel (1, 4, 8, 16, 24 or 32 are known)"},
        {"over the budget", bmp(Dib{.width = 20000, .height = 20000}.bytes()),
         ErrorKind::TooLarge, "20000 x 20000 pixels"},
        {"rows missing", bmp(Dib{.cut = 30}.bytes()), ErrorKind::Truncated,
         "need 48 bytes, 18 are there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loadPictureFromBytes(c.file, QStringLiteral("bmp"), "a.bmp");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().kind, c.kind) << qPrintable(loaded.error().message);
        EXPECT_EQ(loaded.error().file, QStringLiteral("a.bmp"));
        EXPECT_TRUE(loaded.error().message.contains(QLatin1String(c.says)))
            << qPrintable(loaded.error().message);
    }
    const auto sound = loadPictureFromBytes(bmp(Dib().bytes()), QStringLiteral("bmp"), "a.bmp");
    ASSERT_TRUE(sound.ok()) << qPrintable(sound.error().describe());
    EXPECT_EQ(sound->size(), QSize(4, 4));
}

}  // namespace
}  // namespace dravix
