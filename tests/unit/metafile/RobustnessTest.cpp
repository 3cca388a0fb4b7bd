/*
 * Feeds the metafile reader input that is cut, randomly damaged or false in its counts, and checks
 * that it comes back with an error or a picture. Two small metafiles built here, joined by a few
 * corpus files where those are present, supply the bytes that are cut at each length and
 * overwritten at random places. Hand-built records then lie about sizes, indexes and coordinates
 * while their framing stays sound, so the file has to load and the drawing has to cope. The last
 * tests look at results: a refused bitmap must leave the page white, and the first damage met must
 * be described in the expected words under the file's name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "MetafileBuilder.h"
#include "TestSupport.h"

using namespace dravix;
using namespace dravix::test;

namespace {

// Loads; when that succeeds, draws. Neither may crash, hang or read outside the data (the
// sanitizer build checks the last).
bool loadAndDraw(const QByteArray& bytes, QSize size = QSize(48, 40)) {
    auto mf = metafile::parseMetafile(bytes, QStringLiteral("fuzz"));
    // False means only that parsing failed. Damage met while drawing does not change the answer,
    // so a caller that expects true is asking whether the file loads, not whether it drew in full.
    if (!mf) return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Declared after the image, so it is destroyed first: a painter must be finished before the
    // device it paints on goes away.
    QPainter p(&image);
    (*mf)->play(p, QRectF(image.rect()));
    return true;
}

// Small files that use most record kinds, to be cut and damaged.
QByteArray sampleWmf() {
    const QByteArray dib =
        dib24({{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(9, 9, 9)}});
    WmfBuilder b(QRect(0, 0, 200, 100), 96);
    // Map mode 8 (MM_ANISOTROPIC) lets the window extent set the scale. WMF stores y before x, so
    // {100, 200} is a window 200 wide and 100 high, the same as the frame.
    b.rec(wmfr::SETMAPMODE, {8}).rec(wmfr::SETWINDOWEXT, {100, 200});
    // WMF objects carry no index of their own: each takes the lowest free slot, so the pen is 0,
    // the brush 1 and the font 2, which is what the selects below rely on. Adding an object in
    // front of these would shift them all.
    b.pen(1, 2, qRgb(0, 0, 128)).brush(2, qRgb(0, 128, 0), 5).font(-12, "Arial", 300);
    b.select(0).select(1).select(2).rec(wmfr::SAVEDC);
    b.box(wmfr::RECTANGLE, 5, 5, 60, 40).box(wmfr::ELLIPSE, 50, 10, 120, 90);
    b.poly(wmfr::POLYGON, {{10, 90}, {40, 60}, {70, 90}})
        .poly(wmfr::POLYLINE, {{0, 0}, {200, 100}});
    // The WMF order runs backwards: the two radial ends, y before x, then bottom, right, top,
    // left. The pie thus lies in the box from (110, 10) to (190, 90).
    b.rec(wmfr::PIE, {10, 50, 50, 90, 90, 190, 10, 110})
        .box(wmfr::INTERSECTCLIPRECT, 0, 0, 150, 100);
    b.textOut(20, 20, "Dravix \xC8");
    // After the raster operation (SRCCOPY) and the colour usage come source height and width,
    // source y and x, then the same four for the destination: the 2 x 2 bitmap is stretched to 30
    // x 30 at (150, 60).
    b.raw(wmfr::STRETCHDIB, Bytes()
                                .u32(0x00CC0020)
                                .u16(0)
                                .i16(2)
                                .i16(2)
                                .i16(0)
                                .i16(0)
                                .i16(30)
                                .i16(30)
                                .i16(60)
                                .i16(150)
                                .raw(dib)
                                .bytes());
    // The state was saved after the selects, so restoring it brings the brush in slot 1 back as
    // the selected one, and the delete then hits an object still in use. That must pass without
    // damage, as the last test expects no message for this sample.
    b.rec(wmfr::RESTOREDC, {-1}).rec(wmfr::DELETEOBJECT, {1});
    return b.bytes();
}

// An EMF counterpart to the WMF sample, with what only EMF has: a world transform, a path used as
// a clip, and objects that name their own index. Index 0 belongs to the metafile itself, so the
// objects start at 1.
QByteArray sampleEmf() {
    using namespace emfr;
    EmfBuilder b(QRect(0, 0, 120, 80));
    // A window of 240 x 160 on a viewport of 120 x 80 makes two logical units one device unit, so
    // the coordinates below may run to twice the frame's size.
    b.rec(SETMAPMODE, {8}).rec(SETWINDOWEXTEX, {240, 160}).rec(SETVIEWPORTEXTEX, {120, 80});
    b.pen(1, 0, 3, qRgb(200, 0, 0)).brush(2, 2, qRgb(0, 0, 200), 3).font(3, -20, "Arial", 450);
    b.select(1).select(2).select(3).rec(SAVEDC).xform(SETWORLDTRANSFORM, 1, 0.2f, -0.2f, 1, 5, 5);
    // The second triangle lies wholly inside the first, so the fill rule decides whether it is a
    // hole.
    b.polyPoly(POLYPOLYGON16, {{{10, 10}, {100, 10}, {50, 90}}, {{30, 30}, {60, 30}, {45, 60}}},
               true);
    b.poly(POLYBEZIER, {{0, 150}, {60, 0}, {180, 0}, {230, 150}});
    // The ellipse between the brackets only builds the path. Mode 1 (RGN_AND) intersects the clip
    // with it, so the pie and the text that follow are cut to the ellipse until RESTOREDC.
    b.rec(BEGINPATH).box(ELLIPSE, 120, 20, 220, 140).rec(ENDPATH).rec(SELECTCLIPPATH, {1});
    b.rec(PIE, {20, 20, 200, 140, 200, 80, 20, 80}).textOut(30, 40, "EMF");
    b.rec(RESTOREDC, {-1}).rec(DELETEOBJECT, {2});
    return b.bytes();
}

// Cuts and damages that the readers must survive, on a sample and on what the corpora hold.
std::vector<QByteArray> samples() {
    // The built samples come first and are there on every machine; corpus files that are absent or
    // cannot be opened are skipped without failing the test.
    std::vector<QByteArray> out = {sampleWmf(), sampleEmf()};
    const QString corpora = corporaDir();
    if (!corpora.isEmpty()) {
        for (const char* path :
             {"wmf-libwmf/arrow01.wmf", "pillow/drawing.emf", "wmf-libwmf/formula2.wmf"}) {
            QFile f(QDir(corpora).filePath(QString::fromLatin1(path)));
            if (f.open(QIODevice::ReadOnly)) out.push_back(f.readAll());
        }
    }
    return out;
}

}  // namespace

// Guards the tests below: if a sample did not load whole, its prefixes and damaged copies would be
// refused for that reason alone and prove nothing.
TEST(MetafileRobustness, SamplesAreWhole) {
    EXPECT_TRUE(loadAndDraw(sampleWmf()));
    EXPECT_TRUE(loadAndDraw(sampleEmf()));
}

// Every prefix: a load error or a clean draw of what there is.
TEST(MetafileRobustness, EveryPrefix) {
    for (const QByteArray& whole : samples()) {
        int loaded = 0;
        // Stops one byte short of the whole file and begins with no bytes at all. Each prefix is
        // parsed from the start, so the cost grows with the square of the sample's size; keep
        // samples small.
        for (qsizetype n = 0; n < whole.size(); ++n) loaded += loadAndDraw(whole.left(n));
        // A prefix can only load when it ends exactly between records; it cannot all load.
        EXPECT_LT(loaded, whole.size() / 6);
    }
}

// Only survival is checked, so the result of each draw is dropped: a damaged file may load or not.
TEST(MetafileRobustness, RandomByteFlips) {
    // The seed is fixed and the standard defines this generator's sequence, so a failure comes
    // back on the next run. The generator is shared by all samples, and changing the number of
    // rounds or draws changes the damage done to everything after it.
    std::mt19937 random(20260115);
    for (const QByteArray& whole : samples()) {
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = whole;
            const int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i) {
                // Headers hold most of what matters: hit the first bytes more often.
                const qsizetype at = random() % 2 ? random() % std::min<qsizetype>(bytes.size(), 64)
                                                  : random() % bytes.size();
                // One write in four is 0xFF, which turns counts and sizes huge or negative far
                // more often than even chances would.
                bytes[at] = char(random() % 4 == 0 ? 0xFF : random());
            }
            loadAndDraw(bytes);
        }
    }
}

// Records that are well formed as records but hostile in what they say.
TEST(MetafileRobustness, HostileRecords) {
    using namespace emfr;
    Bytes polygonClaims;
    // The count says 30000 points, 120000 bytes, but only two points follow.
    polygonClaims.i16(30000).i16(1).i16(1).i16(5).i16(5);
    Bytes polyPolygonClaims;
    // 65535 polygons need as many 2-byte point counts; one is there, and no points.
    polyPolygonClaims.u16(65535).u16(3);
    Bytes emfCountsBeyondTotal;
    // The total of 3 matches the three points that follow, so only the two counts lie. Added in 32
    // bits they give 0xFFFFFFFE, which is -2 when read as signed and would slip past a check for
    // "more than the total".
    emfCountsBeyondTotal.i32(0).i32(0).i32(0).i32(0).u32(2).u32(3).u32(0x7FFFFFFF).u32(0x7FFFFFFF);
    emfCountsBeyondTotal.i32(1).i32(1).i32(2).i32(2).i32(3).i32(3);
    Bytes hugeDib;
    hugeDib.u32(0x00CC0020).u16(0).i16(1).i16(1).i16(0).i16(0).i16(100).i16(100).i16(0).i16(0);
    // 100000 x 100000 pixels is 10^10, which does not fit in 32 bits: cut down to them it reads
    // 1410065408. No pixel bytes follow the header.
    hugeDib.u32(40).i32(100000).i32(100000).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(
        0);
    Bytes oddDib;
    oddDib.u32(0x00CC0020).u16(0).i16(1).i16(1).i16(0).i16(0).i16(100).i16(100).i16(0).i16(0);
    // Besides the negative width and the depth of 7, it claims 0x7FFFFFFF colours. At 4 bytes
    // each, that size becomes -4 in signed 32 bits.
    oddDib.u32(40).i32(-5).i32(2).u16(1).u16(7).u32(0).u32(0).u32(0).u32(0).u32(0x7FFFFFFF).u32(0);
    Bytes textBeyond;
    textBeyond.i32(0).i32(0).i32(0).i32(0).u32(1).f32(1).f32(1);
    // 0x7FFFFFFF characters of 2 bytes at offset 0x7FFFFFF0 end at 0x17FFFFFEE, past what 32 bits
    // hold. The last field, the offset of the spacings, is 16 short of 2^32, so adding 16 to it
    // wraps to 0.
    textBeyond.i32(5)
        .i32(5)
        .u32(0x7FFFFFFF)
        .u32(0x7FFFFFF0)
        .u32(0)
        .i32(0)
        .i32(0)
        .i32(9)
        .i32(9)
        .u32(0xFFFFFFF0);
    Bytes scansBeyond;
    // A region object with 32767 scans announced, and the record ends right after the first scan's
    // count of 60000.
    scansBeyond.u16(0).i16(6).i32(0).i16(0).i16(32767).i16(4).i16(0).i16(0).i16(50).i16(100).u16(
        60000);
    Bytes hugeRegion;
    // 2^28 rectangles of 16 bytes are exactly 2^32 bytes, which wraps to 0 and so agrees with the
    // 0 the header gives as the rectangles' size. Only arithmetic wider than 32 bits sees the lie.
    hugeRegion.u32(0x7FFFFFFF)
        .u32(5)
        .u32(32)
        .u32(1)
        .u32(0x10000000)
        .u32(0)
        .i32(0)
        .i32(0)
        .i32(1)
        .i32(1);

    WmfBuilder manyExcludes;
    // 97 and 89 share no factor, so the 3000 unit squares are all different, and each makes the
    // clip more complex; square 100 starts at 3 and 11. The rectangle afterwards has to be drawn
    // through that clip.
    for (int i = 0; i < 3000; ++i)
        manyExcludes.box(wmfr::EXCLUDECLIPRECT, i % 97, i % 89, i % 97 + 1, i % 89 + 1);
    manyExcludes.box(wmfr::RECTANGLE, 0, 0, 100, 100);
    WmfBuilder deepSaves;
    for (int i = 0; i < 5000; ++i) deepSaves.rec(wmfr::SAVEDC);
    // -5000 counts back from the latest save to the first, while a positive number such as 1 names
    // a saved state directly. -32768 has no positive counterpart in 16 bits, so negating it there
    // would overflow.
    deepSaves.rec(wmfr::RESTOREDC, {-5000})
        .rec(wmfr::RESTOREDC, {1})
        .rec(wmfr::RESTOREDC, {-32768});
    EmfBuilder manyObjects;
    // A table grown to fit whatever index is asked for would need billions of slots for the last
    // two.
    for (uint32_t i : {0u, 1u, 65534u, 65535u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        manyObjects.brush(i, 0, 0).select(i);
    // -1 is index 0xFFFFFFFF. The high bit in 0x80000100 marks a stock object, but no stock object
    // has the number 0x100.
    manyObjects.rec(DELETEOBJECT, {-1}).rec(SELECTOBJECT, {int32_t(0x80000100)});

    // Several cases aim at differences as much as values: from -32768 to 32767 is 65535, too wide
    // for 16 bits, and from -2147483647 to 2147483647 is 4294967294, too wide for a signed 32-bit
    // number.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a polygon claiming 30000 points",
         WmfBuilder().raw(wmfr::POLYGON, polygonClaims.bytes()).bytes()},
        {"a polypolygon claiming 65535 polygons",
         WmfBuilder().raw(wmfr::POLYPOLYGON, polyPolygonClaims.bytes()).bytes()},
        {"EMF counts beyond the total",
         EmfBuilder().raw(POLYPOLYGON, emfCountsBeyondTotal.bytes()).bytes()},
        {"object indexes out of range", WmfBuilder()
                                            .select(65535)
                                            .select(7)
                                            .rec(wmfr::DELETEOBJECT, {65535})
                                            .rec(wmfr::SELECTCLIPREGION, {999})
                                            .box(wmfr::RECTANGLE, 0, 0, 50, 50)
                                            .bytes()},
        {"EMF object slots at the limits", manyObjects.bytes()},
        {"zero extents everywhere", WmfBuilder()
                                        .rec(wmfr::SETMAPMODE, {7})
                                        .rec(wmfr::SETWINDOWEXT, {0, 0})
                                        .rec(wmfr::SETVIEWPORTEXT, {0, 0})
                                        .rec(wmfr::SCALEWINDOWEXT, {0, 0, 0, 0})
                                        .box(wmfr::ELLIPSE, 0, 0, 50, 50)
                                        .bytes()},
        {"a zero-sized frame",
         WmfBuilder(QRect(10, 10, 0, 0)).box(wmfr::RECTANGLE, 0, 0, 5, 5).bytes()},
        {"huge coordinates in WMF",
         WmfBuilder()
             .rec(wmfr::SETWINDOWEXT, {1, 1})
             .rec(wmfr::SETVIEWPORTEXT, {32767, 32767})
             .pen(1, 1, 0)
             .select(0)
             .box(wmfr::ELLIPSE, -32768, -32768, 32767, 32767)
             .rec(wmfr::ARC, {32767, -32768, -32768, 32767, 32767, 32767, -32768, -32768})
             .rec(wmfr::MOVETO, {-32768, -32768})
             .rec(wmfr::LINETO, {32767, 32767})
             .textOut(0, 0, "x")
             .bytes()},
        {"huge coordinates in EMF",
         EmfBuilder()
             .xform(SETWORLDTRANSFORM, 1e30f, 0, 0, 1e30f, 0, 0)
             .box(ELLIPSE, -2147483647, -2147483647, 2147483647, 2147483647)
             .xform(SETWORLDTRANSFORM, 1e-30f, 0, 0, 1e-30f, 0, 0)
             .box(RECTANGLE, 0, 0, 2147483647, 1)
             .pen(1, 1, 1000000, 0)
             .select(1)
             .rec(MOVETOEX, {0, 0})
             .rec(LINETO, {2147483647, 5})
             .bytes()},
        {"shapes spanning millions of pixels, with a wide pen",
         EmfBuilder()
             .pen(1, 0, 40, 0)
             .select(1)
             .poly(POLYGON, {{-16777216, 407}, {16776970, 561}, {416, 16777215}, {-5, -16777216}})
             .box(ELLIPSE, -2000000, -2000000, 2000000, 2000000)
             .bytes()},
        {"3000 excluded rectangles", manyExcludes.bytes()},
        {"5000 saved states", deepSaves.bytes()},
        {"a DIB of 10^10 pixels", WmfBuilder().raw(wmfr::STRETCHDIB, hugeDib.bytes()).bytes()},
        {"a DIB of 7 bits and negative width",
         WmfBuilder().raw(wmfr::STRETCHDIB, oddDib.bytes()).bytes()},
        {"text beyond its record", EmfBuilder().raw(EXTTEXTOUTW, textBeyond.bytes()).bytes()},
        {"absurd fonts", WmfBuilder()
                             .font(32767, "Arial", 450)
                             .select(0)
                             .textOut(1, 1, "big")
                             .font(-1)
                             .select(1)
                             .textOut(1, 1, "tiny")
                             .font(0, QByteArray(40, 'A'))
                             .select(2)
                             .textOut(1, 1, "face")
                             .bytes()},
        {"a region claiming 32767 scans", WmfBuilder()
                                              .raw(wmfr::CREATEREGION, scansBeyond.bytes())
                                              .rec(wmfr::SELECTCLIPREGION, {0})
                                              .bytes()},
        {"region data claiming 2^28 rectangles",
         EmfBuilder().raw(EXTSELECTCLIPRGN, hugeRegion.bytes()).box(RECTANGLE, 0, 0, 9, 9).bytes()},
        {"paths used without a bracket", EmfBuilder()
                                             .rec(FILLPATH, {0, 0, 0, 0})
                                             .rec(SELECTCLIPPATH, {1})
                                             .rec(ENDPATH)
                                             .rec(BEGINPATH)
                                             .rec(BEGINPATH)
                                             .rec(CLOSEFIGURE)
                                             .rec(STROKEPATH, {0, 0, 0, 0})
                                             .bytes()},
        {"degenerate shapes", EmfBuilder()
                                  .rec(ARC, {5, 5, 5, 5, 1, 1, 1, 1})
                                  .poly(POLYBEZIER, {{1, 1}, {2, 2}})
                                  .poly(POLYGON, {})
                                  .rec(ROUNDRECT, {0, 0, 10, 10, -2147483647, 0})
                                  .bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading must succeed here, because a false field inside a well-framed record may cost
        // that record but not the file.
        EXPECT_TRUE(loadAndDraw(c.bytes, QSize(100, 100)));
    }
}

// What a hostile record must not do is draw: the refused bitmap leaves the picture white.
TEST(MetafileRobustness, RefusedBitmapDrawsNothing) {
    Bytes hugeDib;
    hugeDib.u32(0x00CC0020).u16(0).i16(1).i16(1).i16(0).i16(0).i16(100).i16(100).i16(0).i16(0);
    hugeDib.u32(40).i32(100000).i32(100000).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(
        0);
    // Zero bytes are black in a 24-bit bitmap, so a reader that drew what is there would leave
    // dark pixels. They are far less than one row, which takes 300000 bytes.
    hugeDib.raw(QByteArray(4000, '\0'));
    const QImage image =
        renderMetafile(WmfBuilder().raw(wmfr::STRETCHDIB, hugeDib.bytes()).bytes());
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(isWhite(image, 50, 50));
    EXPECT_TRUE(isWhite(image, 5, 5));
}

// Damage met while drawing is drawn around, and the first of it is described for the author;
// whole files describe nothing.
TEST(MetafileRobustness, TellsTheAuthorWhatWasWrong) {
    using namespace emfr;
    Bytes polygonClaims;
    // 300 points claimed, one present.
    polygonClaims.i16(300).i16(1).i16(1);
    Bytes badDib;
    badDib.u32(0x00CC0020).u16(0).i16(1).i16(1).i16(0).i16(0).i16(10).i16(10).i16(0).i16(0);
    // Four rows of 12 bytes are called for and none follow the header.
    badDib.u32(40).i32(4).i32(4).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    // The expected text need only be contained in the message. Records are counted from 0: in the
    // first damaged case the pen is record 0 and the select record 1.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* told;  // empty: nothing to tell
    } cases[] = {
        {"a whole WMF", sampleWmf(), ""},
        {"a whole EMF", sampleEmf(), ""},
        {"an object out of range", WmfBuilder().pen(0, 1, 0).select(5000).bytes(),
         "record 1 (type 0x012d, META_SELECTOBJECT): no object 5000 to select"},
        {"a deleted object", EmfBuilder().rec(DELETEOBJECT, {9}).bytes(), "no object 9 to delete"},
        {"a zero extent", WmfBuilder().rec(wmfr::SETWINDOWEXT, {0, 100}).bytes(),
         "zero window extent"},
        {"a scale by zero", EmfBuilder().rec(SCALEVIEWPORTEXTEX, {1, 0, 1, 1}).bytes(),
         "viewport extent scaled by 1/0"},
        {"a short record", WmfBuilder().rec(wmfr::RECTANGLE, {5, 5}).bytes(),
         "shorter than its fields"},
        {"too few points", WmfBuilder().raw(wmfr::POLYGON, polygonClaims.bytes()).bytes(),
         "more points than the record holds"},
        {"a bitmap without its bits", WmfBuilder().raw(wmfr::STRETCHDIB, badDib.bytes()).bytes(),
         "a bitmap that cannot be drawn"},
        {"restoring what was never saved", EmfBuilder().rec(RESTOREDC, {-2}).bytes(),
         "no saved state -2 to restore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The EMF cases carry the .wmf name too, so the kind has to be told from the bytes.
        auto mf = metafile::parseMetafile(c.bytes, QStringLiteral("slika.wmf"));
        // The damage must not stop the load: it is the drawing that has to report it.
        ASSERT_TRUE(mf.ok());
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        // No damage becomes an Error with an empty message, so both branches below can look at the
        // message alone.
        const Error problem = (*mf)->play(p, QRectF(image.rect())).damage.value_or(Error{});
        if (QByteArray(c.told).isEmpty()) {
            EXPECT_TRUE(problem.message.isEmpty()) << qPrintable(problem.message);
        } else {
            EXPECT_TRUE(problem.message.contains(QLatin1String(c.told)))
                << qPrintable(problem.message);
            EXPECT_EQ(problem.file, QStringLiteral("slika.wmf"));
        }
    }
}
