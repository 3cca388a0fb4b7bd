/*
 * Builds small WMF and EMF files in memory, renders them onto a 100 x 100 picture and checks
 * single pixels or counts of dark ones. Many tests run a table of cases, often with different
 * records that must give the same picture, and a trace names the case that failed. Shared helpers
 * give black shapes without an outline and check lists of probes. Parameters are written in file
 * order, so those of WMF records mostly run backwards, y before x, while those of EMF records run
 * forwards. WMF slot numbers follow from the order in which objects are created.
 */
#include <gtest/gtest.h>

#include <functional>

#include "MetafileBuilder.h"

using namespace dravix;
using namespace dravix::test;

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// Black brush, no pen: shapes come out as solid black areas.
WmfBuilder blackWmf(QRect box = QRect(0, 0, 100, 100), int inch = 96) {
    WmfBuilder b(box, inch);
    // WMF objects take slots in order of creation, so the brush is slot 0 and the pen slot 1; a
    // test that adds an object to this builder finds it in slot 2. Pen style 5 draws no outline,
    // which keeps the edges of shapes where their fill ends.
    b.brush(0, qRgb(0, 0, 0)).pen(5, 0, 0).select(0).select(1);
    return b;
}
EmfBuilder blackEmf() {
    EmfBuilder b;
    // EMF records name their slot, here 1 for the brush and 2 for the pen. Handle 0 stands for the
    // metafile itself in EMF, so numbering starts at 1.
    b.brush(1, 0, qRgb(0, 0, 0)).pen(2, 5, 0, 0).select(1).select(2);
    return b;
}

struct Probe {
    QPoint at;
    // False asks for white in expectProbes, but only for not dark in the tests that compare isDark
    // directly.
    bool dark;
};

// Renders and checks each probe; the name says which case failed.
void expectProbes(const char* name, const QByteArray& bytes, std::initializer_list<Probe> probes) {
    SCOPED_TRACE(name);
    const QImage image = renderMetafile(bytes);
    // A failed ASSERT leaves only this helper, so the calling test goes on with its next case.
    ASSERT_FALSE(image.isNull());
    for (const Probe& p : probes) {
        if (p.dark)
            EXPECT_TRUE(isDark(image, p.at.x(), p.at.y()))
                << "dark expected at " << p.at.x() << "," << p.at.y();
        else
            EXPECT_TRUE(isWhite(image, p.at.x(), p.at.y()))
                << "white expected at " << p.at.x() << "," << p.at.y();
    }
}

// A filled square exactly on device (20,20)-(60,60).
const std::initializer_list<Probe> kSquare = {
    {{40, 40}, true},  {{22, 22}, true},  {{57, 57}, true},  {{15, 15}, false},
    {{65, 65}, false}, {{40, 12}, false}, {{12, 40}, false}, {{40, 66}, false},
};

}  // namespace

// Window and viewport, origins and extents, in every mapping mode: each case draws a square
// that must land on the device at (20,20)-(60,60).
TEST(MetafileDrawing, MappingModes) {
    using namespace emfr;
    // Window extents divide and viewport extents multiply. Window 200 over viewport 100 halves
    // 40..120 to 20..60. With y up, y = 80 gives (80 - 100) * 100 / -100 = 20. In the isotropic
    // case the scales would be 0.5 and 1, and the smaller is used for both axes. Extents set in
    // MM_TEXT, or refused as zero, leave one unit to a pixel.
    const struct {
        const char* name;
        // The modes with physical units point y upwards, so their boxes have negative y. The
        // expected positions take 4 pixels to a millimetre: 50 tenths of a millimetre are 5 mm or
        // 20 pixels, and 284 twips are 284 / 1440 * 101.6, about 20 pixels. Boxes in inches or
        // twips are rounded to whole units, so their edges can miss 20 and 60 by a fraction of a
        // pixel.
        QByteArray bytes;
    } cases[] = {
        {"EMF MM_TEXT", blackEmf().box(RECTANGLE, 20, 20, 60, 60).bytes()},
        {"EMF anisotropic", blackEmf()
                                .rec(SETMAPMODE, {8})
                                .rec(SETWINDOWEXTEX, {200, 200})
                                .rec(SETVIEWPORTEXTEX, {100, 100})
                                .box(RECTANGLE, 40, 40, 120, 120)
                                .bytes()},
        {"EMF anisotropic with y up", blackEmf()
                                          .rec(SETMAPMODE, {8})
                                          .rec(SETWINDOWORGEX, {0, 100})
                                          .rec(SETWINDOWEXTEX, {100, -100})
                                          .rec(SETVIEWPORTEXTEX, {100, 100})
                                          .box(RECTANGLE, 20, 80, 60, 40)
                                          .bytes()},
        {"EMF isotropic keeps units square", blackEmf()
                                                 .rec(SETMAPMODE, {7})
                                                 .rec(SETWINDOWEXTEX, {200, 100})
                                                 .rec(SETVIEWPORTEXTEX, {100, 100})
                                                 .box(RECTANGLE, 40, 40, 120, 120)
                                                 .bytes()},
        {"EMF MM_LOMETRIC",
         blackEmf().rec(SETMAPMODE, {2}).box(RECTANGLE, 50, -50, 150, -150).bytes()},
        {"EMF MM_HIMETRIC",
         blackEmf().rec(SETMAPMODE, {3}).box(RECTANGLE, 500, -500, 1500, -1500).bytes()},
        {"EMF MM_LOENGLISH",
         blackEmf().rec(SETMAPMODE, {4}).box(RECTANGLE, 20, -20, 59, -59).bytes()},
        {"EMF MM_HIENGLISH",
         blackEmf().rec(SETMAPMODE, {5}).box(RECTANGLE, 197, -197, 590, -590).bytes()},
        {"EMF MM_TWIPS",
         blackEmf().rec(SETMAPMODE, {6}).box(RECTANGLE, 284, -284, 850, -850).bytes()},
        {"EMF viewport origin",
         blackEmf().rec(SETVIEWPORTORGEX, {10, 10}).box(RECTANGLE, 10, 10, 50, 50).bytes()},
        {"EMF window origin", blackEmf()
                                  .rec(SETMAPMODE, {8})
                                  .rec(SETWINDOWORGEX, {100, 100})
                                  .rec(SETWINDOWEXTEX, {100, 100})
                                  .rec(SETVIEWPORTEXTEX, {100, 100})
                                  .box(RECTANGLE, 120, 120, 160, 160)
                                  .bytes()},
        {"EMF zero extents are refused", blackEmf()
                                             .rec(SETMAPMODE, {8})
                                             .rec(SETWINDOWEXTEX, {0, 0})
                                             .rec(SETVIEWPORTEXTEX, {0, 50})
                                             .box(RECTANGLE, 20, 20, 60, 60)
                                             .bytes()},
        {"EMF extents count only in scalable modes", blackEmf()
                                                         .rec(SETWINDOWEXTEX, {1000, 1000})
                                                         .rec(SETMAPMODE, {8})
                                                         .box(RECTANGLE, 20, 20, 60, 60)
                                                         .bytes()},
        {"WMF window is the frame by default",
         blackWmf().box(wmfr::RECTANGLE, 20, 20, 60, 60).bytes()},
        {"WMF window extent", blackWmf()
                                  .rec(wmfr::SETWINDOWORG, {0, 0})
                                  .rec(wmfr::SETWINDOWEXT, {1000, 1000})
                                  .box(wmfr::RECTANGLE, 200, 200, 600, 600)
                                  .bytes()},
        {"WMF window with y up", blackWmf()
                                     .rec(wmfr::SETWINDOWORG, {1000, 0})
                                     .rec(wmfr::SETWINDOWEXT, {-1000, 1000})
                                     .box(wmfr::RECTANGLE, 200, 800, 600, 400)
                                     .bytes()},
        {"WMF viewport", blackWmf()
                             .rec(wmfr::SETVIEWPORTORG, {10, 10})
                             .rec(wmfr::SETVIEWPORTEXT, {50, 50})
                             .box(wmfr::RECTANGLE, 20, 20, 100, 100)
                             .bytes()},
        {"WMF MM_TEXT with a window origin", blackWmf()
                                                 .rec(wmfr::SETMAPMODE, {1})
                                                 .rec(wmfr::SETWINDOWORG, {-10, -10})
                                                 .box(wmfr::RECTANGLE, 10, 10, 50, 50)
                                                 .bytes()},
        {"WMF scaled window extent", blackWmf()
                                         .rec(wmfr::SETWINDOWEXT, {1000, 1000})
                                         .rec(wmfr::SCALEWINDOWEXT, {2, 1, 2, 1})
                                         .box(wmfr::RECTANGLE, 100, 100, 300, 300)
                                         .bytes()},
        {"WMF scale by zero denominators is refused", blackWmf()
                                                          .rec(wmfr::SETWINDOWEXT, {1000, 1000})
                                                          .rec(wmfr::SCALEWINDOWEXT, {0, 1, 0, 1})
                                                          .box(wmfr::RECTANGLE, 200, 200, 600, 600)
                                                          .bytes()},
        {"WMF zero window extent is refused",
         blackWmf().rec(wmfr::SETWINDOWEXT, {0, 0}).box(wmfr::RECTANGLE, 20, 20, 60, 60).bytes()},
        {"WMF placeable in twips",
         blackWmf(QRect(0, 0, 1440, 1440), 1440).box(wmfr::RECTANGLE, 288, 288, 864, 864).bytes()},
    };
    // The WMF cases map the window to the 100-pixel picture. A window of 1000 puts 200 at 20;
    // scaling it by 1/2 to 500 puts 100 at 20. The viewport case gives 10 + 20 * 50 / 100 = 20 and
    // 10 + 100 * 50 / 100 = 60. In twips, 288 * 100 / 1440 = 20.
    for (const auto& c : cases) expectProbes(c.name, c.bytes, kSquare);
}

// A transform takes (x, y) to (x * m11 + y * m21 + dx, x * m12 + y * m22 + dy), with the six
// values passed in the order m11, m12, m21, m22, dx, dy and, for MODIFYWORLDTRANSFORM, the mode
// last.
TEST(MetafileDrawing, WorldTransforms) {
    using namespace emfr;
    // A matrix with NaN in it has to be dropped as a whole, leaving the identity in force, so the
    // square stays at 20..60.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The two multiply cases tell the order apart. Left: 0..20 moves to 10..30, then doubles to
    // 20..60; the other order would give 10..50. Right: 0..20 doubles to 0..40, then moves to
    // 20..60; the other order would give 40..80. The quarter turn makes the new x 100 - y and the
    // new y the old x, so y 40..80 becomes x 20..60. MWT_IDENTITY ignores the zeros that come with
    // it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"SetWorldTransform scales", blackEmf()
                                         .xform(SETWORLDTRANSFORM, 2, 0, 0, 2, 0, 0)
                                         .box(RECTANGLE, 10, 10, 30, 30)
                                         .bytes()},
        {"MWT_SET translates", blackEmf()
                                   .xform(MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 20, 20, 4)
                                   .box(RECTANGLE, 0, 0, 40, 40)
                                   .bytes()},
        {"MWT_LEFTMULTIPLY applies the new transform first",
         blackEmf()
             .xform(MODIFYWORLDTRANSFORM, 2, 0, 0, 2, 0, 0, 4)
             .xform(MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 10, 10, 2)
             .box(RECTANGLE, 0, 0, 20, 20)
             .bytes()},
        {"MWT_RIGHTMULTIPLY applies it last",
         blackEmf()
             .xform(MODIFYWORLDTRANSFORM, 2, 0, 0, 2, 0, 0, 4)
             .xform(MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 20, 20, 3)
             .box(RECTANGLE, 0, 0, 20, 20)
             .bytes()},
        {"MWT_IDENTITY resets", blackEmf()
                                    .xform(SETWORLDTRANSFORM, 5, 0, 0, 5, 0, 0)
                                    .xform(MODIFYWORLDTRANSFORM, 0, 0, 0, 0, 0, 0, 1)
                                    .box(RECTANGLE, 20, 20, 60, 60)
                                    .bytes()},
        {"a quarter turn", blackEmf()
                               .xform(SETWORLDTRANSFORM, 0, 1, -1, 0, 100, 0)
                               .box(RECTANGLE, 20, 40, 60, 80)
                               .bytes()},
        {"RestoreDC restores the transform", blackEmf()
                                                 .rec(SAVEDC)
                                                 .xform(SETWORLDTRANSFORM, 2, 0, 0, 2, 0, 0)
                                                 .rec(RESTOREDC, {-1})
                                                 .box(RECTANGLE, 20, 20, 60, 60)
                                                 .bytes()},
        {"a broken transform is refused", blackEmf()
                                              .xform(SETWORLDTRANSFORM, nan, 0, 0, 1, 0, 0)
                                              .box(RECTANGLE, 20, 20, 60, 60)
                                              .bytes()},
        {"world before window and viewport", blackEmf()
                                                 .rec(SETMAPMODE, {8})
                                                 .rec(SETWINDOWEXTEX, {200, 200})
                                                 .rec(SETVIEWPORTEXTEX, {100, 100})
                                                 .xform(SETWORLDTRANSFORM, 2, 0, 0, 2, 0, 0)
                                                 .box(RECTANGLE, 20, 20, 60, 60)
                                                 .bytes()},
    };
    for (const auto& c : cases) expectProbes(c.name, c.bytes, kSquare);
}

// Lines with a 3-pixel pen along y = 50 from x = 10 to 90.
TEST(MetafileDrawing, LinesAndPolylines) {
    using namespace emfr;
    auto emf = [] {
        EmfBuilder b;
        b.pen(1, 0, 3, 0).select(1);
        return b;
    };
    auto wmf = [] {
        WmfBuilder b;
        b.pen(0, 3, 0).select(0);
        return b;
    };
    // META_MOVETO and META_LINETO take y first, so {50, 10} is the point (10, 50). The LINETO and
    // POLYLINETO records start at the current position, which a move has to set before them. The
    // flag true writes 16-bit points.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"META_LINETO", wmf().rec(wmfr::MOVETO, {50, 10}).rec(wmfr::LINETO, {50, 90}).bytes()},
        {"META_POLYLINE", wmf().poly(wmfr::POLYLINE, {{10, 50}, {50, 50}, {90, 50}}).bytes()},
        {"EMR_LINETO", emf().rec(MOVETOEX, {10, 50}).rec(LINETO, {90, 50}).bytes()},
        {"EMR_POLYLINE", emf().poly(POLYLINE, {{10, 50}, {90, 50}}).bytes()},
        {"EMR_POLYLINE16", emf().poly(POLYLINE16, {{10, 50}, {90, 50}}, true).bytes()},
        {"EMR_POLYLINETO",
         emf().rec(MOVETOEX, {10, 50}).poly(POLYLINETO, {{50, 50}, {90, 50}}).bytes()},
        {"EMR_POLYPOLYLINE",
         emf().polyPoly(POLYPOLYLINE, {{{10, 50}, {50, 50}}, {{50, 50}, {90, 50}}}).bytes()},
    };
    // The pen covers about y = 48.5 to 51.5, so 44 and 56 are clear of it, and 5 and 95 lie beyond
    // the ends of the line even with caps.
    for (const auto& c : cases)
        expectProbes(c.name, c.bytes,
                     {{{50, 50}, true},
                      {{12, 50}, true},
                      {{88, 50}, true},
                      {{50, 44}, false},
                      {{50, 56}, false},
                      {{5, 50}, false},
                      {{95, 50}, false}});
}

TEST(MetafileDrawing, DashedPenLeavesGaps) {
    EmfBuilder b;
    // Background mode 1 is TRANSPARENT, so the gaps between dashes are left unpainted.
    b.pen(1, 1 /* PS_DASH */, 3, 0).select(1).rec(emfr::SETBKMODE, {1});
    b.rec(emfr::MOVETOEX, {0, 50}).rec(emfr::LINETO, {100, 50});
    const QImage image = renderMetafile(b.bytes());
    // Counts one row of 100 pixels along the line. A solid line would pass 90 and a missing one
    // stay at 0, so the bounds tell dashes from both without fixing their length.
    const int dark = darkPixels(image, QRect(0, 50, 100, 1));
    EXPECT_GT(dark, 20);
    EXPECT_LT(dark, 90);
}

// Two squares overlapping in (40,40)-(60,60), both drawn clockwise: alternate filling leaves
// the overlap empty, winding fills it.
TEST(MetafileDrawing, PolyPolygonsAndFillModes) {
    const std::vector<QPoint> a = {{10, 10}, {60, 10}, {60, 60}, {10, 60}};
    const std::vector<QPoint> b = {{40, 40}, {90, 40}, {90, 90}, {40, 90}};
    for (int mode : {1 /* ALTERNATE */, 2 /* WINDING */}) {
        Bytes wmfPoly;
        // The record holds the number of polygons, then the number of points in each, then the
        // points of both as x, y pairs; points, unlike the parameters of other WMF records, have x
        // first.
        wmfPoly.u16(2).u16(4).u16(4);
        for (const auto& poly : {a, b})
            for (QPoint p : poly) wmfPoly.i16(p.x()).i16(p.y());
        const struct {
            const char* name;
            QByteArray bytes;
        } cases[] = {
            {"META_POLYPOLYGON", blackWmf()
                                     .rec(wmfr::SETPOLYFILLMODE, {mode})
                                     .raw(wmfr::POLYPOLYGON, wmfPoly.bytes())
                                     .bytes()},
            {"EMR_POLYPOLYGON", blackEmf()
                                    .rec(emfr::SETPOLYFILLMODE, {mode})
                                    .polyPoly(emfr::POLYPOLYGON, {a, b})
                                    .bytes()},
            {"EMR_POLYPOLYGON16", blackEmf()
                                      .rec(emfr::SETPOLYFILLMODE, {mode})
                                      .polyPoly(emfr::POLYPOLYGON16, {a, b}, true)
                                      .bytes()},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(mode);
            // A ray from (50, 50) crosses two edges running the same way: an even count, so
            // ALTERNATE leaves it empty, but a winding number of 2, so WINDING fills it. The
            // points (80, 20) and (20, 80) are in the common bounding box but in neither square.
            expectProbes(c.name, c.bytes,
                         {{{25, 25}, true},
                          {{75, 75}, true},
                          {{50, 50}, mode == 2},
                          {{80, 20}, false},
                          {{20, 80}, false}});
        }
    }
}

TEST(MetafileDrawing, Polygons) {
    const std::vector<QPoint> triangle = {{10, 90}, {50, 10}, {90, 90}};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"META_POLYGON", blackWmf().poly(wmfr::POLYGON, triangle).bytes()},
        {"EMR_POLYGON", blackEmf().poly(emfr::POLYGON, triangle).bytes()},
        {"EMR_POLYGON16", blackEmf().poly(emfr::POLYGON16, triangle, true).bytes()},
    };
    // At y = 20 the triangle is 10 pixels wide, from 45 to 55, so (50, 20) is inside. The two
    // white probes are in its bounding box, so filling the box would fail.
    for (const auto& c : cases)
        expectProbes(c.name, c.bytes,
                     {{{50, 70}, true}, {{50, 20}, true}, {{15, 20}, false}, {{85, 20}, false}});
}

// Box (10,10)-(90,90); arcs run counter-clockwise on the device unless told otherwise.
TEST(MetafileDrawing, RectanglesEllipsesArcsChordsPies) {
    using namespace emfr;
    // One point in each quadrant, 15 pixels each way from the centre (50, 50) and so well inside
    // the radius of 40.
    const Probe upperRight{{65, 35}, true}, upperLeft{{35, 35}, true}, lowerLeft{{35, 65}, true},
        lowerRight{{65, 65}, true};
    auto no = [](Probe p) { return Probe{p.at, false}; };
    auto thickPen = [] {
        EmfBuilder b;
        b.pen(1, 0, 4, 0).select(1);
        return b;
    };
    // WMF parameters run backwards: {10, 50, 50, 90, 90, 90, 10, 10} is the end point (50, 10),
    // the start point (90, 50), then bottom, right, top and left. The EMF record gives the box,
    // start and end in reading order. The points only set directions from the centre.
    const struct {
        const char* name;
        QByteArray bytes;
        // Rounded corners of 40 x 40 have a radius of 20: (12, 12) is about 25 pixels from the
        // corner's centre (30, 30) and stays white, while (12, 50) is by the straight side. In the
        // ellipse, (14, 14) is about 51 pixels from the centre, past the radius of 40.
        std::vector<Probe> probes;
    } cases[] = {
        {"META_RECTANGLE",
         blackWmf().box(wmfr::RECTANGLE, 10, 10, 90, 90).bytes(),
         {{{50, 50}, true}, {{12, 12}, true}, {{5, 5}, false}, {{95, 95}, false}}},
        {"EMR_RECTANGLE",
         blackEmf().box(RECTANGLE, 10, 10, 90, 90).bytes(),
         {{{50, 50}, true}, {{12, 12}, true}, {{5, 5}, false}, {{95, 95}, false}}},
        {"META_ROUNDRECT",
         blackWmf().rec(wmfr::ROUNDRECT, {40, 40, 90, 90, 10, 10}).bytes(),
         {{{50, 50}, true}, {{12, 50}, true}, {{12, 12}, false}, {{88, 88}, false}}},
        {"EMR_ROUNDRECT",
         blackEmf().rec(ROUNDRECT, {10, 10, 90, 90, 40, 40}).bytes(),
         {{{50, 50}, true}, {{12, 50}, true}, {{12, 12}, false}, {{88, 88}, false}}},
        {"META_ELLIPSE",
         blackWmf().box(wmfr::ELLIPSE, 10, 10, 90, 90).bytes(),
         {{{50, 50}, true}, {{50, 12}, true}, {{14, 14}, false}, {{86, 86}, false}}},
        {"EMR_ELLIPSE",
         blackEmf().box(ELLIPSE, 10, 10, 90, 90).bytes(),
         {{{50, 50}, true}, {{50, 12}, true}, {{14, 14}, false}, {{86, 86}, false}}},
        {"META_PIE from 3 to 12 o'clock",
         blackWmf().rec(wmfr::PIE, {10, 50, 50, 90, 90, 90, 10, 10}).bytes(),
         {upperRight, no(upperLeft), no(lowerLeft), no(lowerRight)}},
        {"EMR_PIE from 3 to 12 o'clock",
         blackEmf().rec(PIE, {10, 10, 90, 90, 90, 50, 50, 10}).bytes(),
         {upperRight, no(upperLeft), no(lowerLeft), no(lowerRight)}},
        {"EMR_PIE clockwise",
         blackEmf().rec(SETARCDIRECTION, {2}).rec(PIE, {10, 10, 90, 90, 90, 50, 50, 10}).bytes(),
         {no(upperRight), upperLeft, lowerLeft, lowerRight}},
        {"EMR_PIE with y up still turns counter-clockwise on the device",
         blackEmf()
             .rec(SETMAPMODE, {8})
             .rec(SETWINDOWORGEX, {0, 100})
             .rec(SETWINDOWEXTEX, {100, -100})
             .rec(SETVIEWPORTEXTEX, {100, 100})
             .rec(PIE, {10, 10, 90, 90, 90, 50, 50, 90})
             .bytes(),
         {upperRight, no(upperLeft), no(lowerLeft), no(lowerRight)}},
        {"META_CHORD over the top",
         blackWmf().rec(wmfr::CHORD, {50, 10, 50, 90, 90, 90, 10, 10}).bytes(),
         {{{50, 30}, true}, {{50, 70}, false}}},
        {"EMR_CHORD over the top",
         blackEmf().rec(CHORD, {10, 10, 90, 90, 90, 50, 10, 50}).bytes(),
         {{{50, 30}, true}, {{50, 70}, false}}},
        {"EMR_ARC is only an outline",
         thickPen().rec(ARC, {10, 10, 90, 90, 90, 50, 10, 50}).bytes(),
         {{{50, 10}, true}, {{50, 50}, false}, {{50, 90}, false}, {{50, 30}, false}}},
        {"META_ARC is only an outline",
         WmfBuilder()
             .pen(0, 4, 0)
             .select(0)
             .rec(wmfr::ARC, {50, 10, 50, 90, 90, 90, 10, 10})
             .bytes(),
         {{{50, 10}, true}, {{50, 50}, false}, {{50, 90}, false}}},
    };
    // Arc direction 2 is clockwise, so going from 3 to 12 o'clock fills the other three quadrants.
    // With y up, the end point (50, 90) lands at device (50, 10), so the same quarter must be
    // filled as without the flip.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        for (const Probe& p : c.probes) {
            const bool dark = isDark(image, p.at.x(), p.at.y());
            EXPECT_EQ(dark, p.dark) << "at " << p.at.x() << "," << p.at.y();
        }
    }
}

// A curve from (10,90) pulled up by (10,10) and (90,10) to (90,90): its top is at y = 30.
TEST(MetafileDrawing, Beziers) {
    using namespace emfr;
    auto pen = [] {
        EmfBuilder b;
        b.pen(1, 0, 4, 0).select(1);
        return b;
    };
    // The middle of the curve is (p0 + 3 * p1 + 3 * p2 + p3) / 8: for y, (90 + 30 + 30 + 90) / 8 =
    // 30, and for x, (10 + 30 + 270 + 90) / 8 = 50. The BEZIERTO records leave out the first point
    // and start from the current position.
    const std::vector<QPoint> curve = {{10, 90}, {10, 10}, {90, 10}, {90, 90}};
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"EMR_POLYBEZIER", pen().poly(POLYBEZIER, curve).bytes()},
        {"EMR_POLYBEZIER16", pen().poly(POLYBEZIER16, curve, true).bytes()},
        {"EMR_POLYBEZIERTO", pen()
                                 .rec(MOVETOEX, {10, 90})
                                 .poly(POLYBEZIERTO, {curve.begin() + 1, curve.end()})
                                 .bytes()},
        {"EMR_POLYBEZIERTO16", pen()
                                   .rec(MOVETOEX, {10, 90})
                                   .poly(POLYBEZIERTO16, {curve.begin() + 1, curve.end()}, true)
                                   .bytes()},
    };
    // The pen, 4 wide, covers about y = 28 to 32 at the top. The probe at (50, 50) shows that the
    // curve is not filled, and (30, 30) lies above the curve, which passes x = 30 near y = 37.
    for (const auto& c : cases)
        expectProbes(c.name, c.bytes,
                     {{{50, 30}, true}, {{50, 22}, false}, {{50, 50}, false}, {{30, 30}, false}});
}

TEST(MetafileDrawing, Paths) {
    using namespace emfr;
    // Takes the builder by value, so outlined can serve two cases without keeping the first one's
    // path. Between BEGINPATH and ENDPATH the lines are gathered, and the record given as use then
    // draws them.
    auto triangle = [](EmfBuilder b, uint32_t use) {
        b.rec(BEGINPATH).rec(MOVETOEX, {10, 90}).rec(LINETO, {50, 10}).rec(LINETO, {90, 90});
        // CLOSEFIGURE adds the edge from (90, 90) back to (10, 90). Without it the stroke would
        // miss (50, 90), which both stroke cases probe. The four numbers are the bounds of the
        // last record.
        b.rec(CLOSEFIGURE).rec(ENDPATH).rec(use, {0, 0, 100, 100});
        return b.bytes();
    };
    EmfBuilder outlined;
    outlined.pen(1, 0, 3, 0).brush(2, 0, 0).select(1).select(2);
    EmfBuilder clipped = blackEmf();
    // The path is a circle of radius 20 around (50, 50), and mode 5 replaces the clip with it. The
    // rectangle then covers the picture, yet only the circle shows: (33, 50) is 17 pixels from the
    // centre, (35, 35) about 21.
    clipped.rec(BEGINPATH).box(ELLIPSE, 30, 30, 70, 70).rec(ENDPATH).rec(SELECTCLIPPATH, {5});
    clipped.box(RECTANGLE, 0, 0, 100, 100);
    EmfBuilder undrawn = blackEmf();
    // The path is ended but no record uses it, so the black brush must leave no mark.
    undrawn.rec(BEGINPATH).box(RECTANGLE, 10, 10, 90, 90).rec(ENDPATH);

    expectProbes("EMR_FILLPATH", triangle(blackEmf(), FILLPATH),
                 {{{50, 70}, true}, {{15, 20}, false}, {{85, 20}, false}});
    expectProbes("EMR_STROKEPATH", triangle(outlined, STROKEPATH),
                 {{{50, 90}, true}, {{50, 70}, false}, {{15, 20}, false}});
    expectProbes("EMR_STROKEANDFILLPATH", triangle(outlined, STROKEANDFILLPATH),
                 {{{50, 90}, true}, {{50, 70}, true}, {{15, 20}, false}});
    expectProbes("EMR_SELECTCLIPPATH", clipped.bytes(),
                 {{{50, 50}, true}, {{33, 50}, true}, {{10, 10}, false}, {{35, 35}, false}});
    expectProbes("shapes inside a bracket only make the path", undrawn.bytes(),
                 {{{50, 50}, false}});
}

namespace {

struct TextCase {
    const char* name;
    QByteArray bytes;
    QRect inked;  // where dark pixels must be
    // Rectangles that must hold no dark pixel; they turn a rough ink box into a test of position.
    std::vector<QRect> clear;
};

QByteArray wmfText(int align, QPoint at, bool ext) {
    WmfBuilder b;
    // The negative height asks for characters 24 high rather than a cell of that height. With
    // background mode 1 no background is painted behind the text.
    b.font(-24).select(0).rec(wmfr::SETBKMODE, {1}).rec(wmfr::SETTEXTALIGN, {align});
    if (!ext) return b.textOut(at.x(), at.y(), "HHH").bytes();
    Bytes p;
    // The record takes y, x, the length and the options, here 0 so that no rectangle follows, then
    // the text padded to an even length: 3 characters and 1 byte.
    p.i16(at.y()).i16(at.x()).i16(3).u16(0).raw("HHH").pad(2);
    return b.raw(wmfr::EXTTEXTOUT, p.bytes()).bytes();
}
QByteArray emfText(int align, QPoint at, bool wide) {
    EmfBuilder b;
    b.font(1, -24).select(1).rec(emfr::SETBKMODE, {1}).rec(emfr::SETTEXTALIGN, {align});
    return b.textOut(at.x(), at.y(), "HHH", 0, QRect(), wide).bytes();
}

}  // namespace

// "HHH" 24 pixels high, aligned by TA_* on a reference point: ink where the alignment puts
// it and nowhere else.
TEST(MetafileDrawing, TextAlignment) {
    const int topLeft = 0, bottomRight = 8 | 2, baselineCenter = 24 | 6;
    std::vector<TextCase> cases;
    // Four records times three alignments make 12 cases; the rectangles are the same for the four
    // records, so the records have to agree.
    for (int form = 0; form < 4; ++form) {
        auto make = [&](int align, QPoint at) {
            return form == 0   ? wmfText(align, at, false)
                   : form == 1 ? wmfText(align, at, true)
                   : form == 2 ? emfText(align, at, true)
                               : emfText(align, at, false);
        };
        static const char* names[] = {"META_TEXTOUT", "META_EXTTEXTOUT", "EMR_EXTTEXTOUTW",
                                      "EMR_EXTTEXTOUTA"};
        // The reference point is the top left corner of the text, so ink starts at (10, 10) or
        // just inside it, and nothing may appear above y = 8, left of x = 8 or below y = 40.
        cases.push_back({names[form],
                         make(topLeft, {10, 10}),
                         QRect(10, 10, 50, 24),
                         {QRect(0, 40, 100, 60), QRect(0, 0, 100, 8), QRect(0, 0, 8, 100)}});
        // The text ends at (90, 90): its cell lies to the left and above, so the last 7 columns
        // and the upper 60 rows stay clear.
        cases.push_back({names[form],
                         make(bottomRight, {90, 90}),
                         QRect(40, 66, 50, 24),
                         {QRect(0, 0, 100, 60), QRect(93, 0, 7, 100)}});
        // The letter H has no part below the baseline, so the ink sits above y = 50 and spreads
        // evenly about x = 50. The clear band from y = 56 would catch text hung from the point as
        // from its top.
        cases.push_back({names[form],
                         make(baselineCenter, {50, 50}),
                         QRect(20, 30, 60, 20),
                         {QRect(0, 56, 100, 44), QRect(0, 0, 100, 25), QRect(0, 0, 12, 100),
                          QRect(88, 0, 12, 100)}});
    }
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(darkPixels(image, c.inked), 40);
        for (const QRect& r : c.clear)
            EXPECT_EQ(darkPixels(image, r), 0)
                << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

TEST(MetafileDrawing, TextEscapementAndColour) {
    // Escapement 90 degrees: the text runs upwards from (40,90), its cell to the right.
    EmfBuilder up;
    // The escapement is in tenths of a degree, so 900 is 90 degrees counter-clockwise.
    up.font(1, -24, "Arial", 900).select(1).rec(emfr::SETBKMODE, {1});
    up.textOut(40, 90, "HHH");
    const QImage vertical = renderMetafile(up.bytes());
    // The turned line of text is about 24 wide, from x = 40 to the right, and rises from y = 90;
    // the strips from x = 70 and before x = 38 must stay empty.
    EXPECT_GT(darkPixels(vertical, QRect(40, 30, 26, 60)), 40);
    EXPECT_EQ(darkPixels(vertical, QRect(70, 0, 30, 100)), 0);
    EXPECT_EQ(darkPixels(vertical, QRect(0, 0, 38, 100)), 0);

    EmfBuilder red;
    red.font(1, -40)
        .select(1)
        .rec(emfr::SETBKMODE, {1})
        .rec(emfr::SETTEXTCOLOR, {int32_t(colorRef(kRed))});
    red.textOut(10, 10, "HH");
    const QImage image = renderMetafile(red.bytes());
    // A pixel counts when it is within 30 of pure red, so the edges of the letters, blended with
    // white, are mostly left out.
    int reds = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x) reds += isNear(image.pixel(x, y), kRed, 30);
    EXPECT_GT(reds, 40);
}

// Height, weight, underline and strike-out of the font; advances given per character; text
// that moves the current position.
TEST(MetafileDrawing, FontAttributesAndAdvances) {
    // The six spaces have no ink of their own; the style is the only thing that differs between
    // the calls.
    auto spaces = [](WmfBuilder::FontStyle style) {
        WmfBuilder b;
        b.font(-40, "Arial", 0, 0, style).select(0).rec(wmfr::SETBKMODE, {1});
        return renderMetafile(b.textOut(10, 10, "      ").bytes());
    };
    // Spaces draw nothing but their decorations: underline below the baseline (about y = 46),
    // strike-out above it.
    const QImage plain = spaces({}), under = spaces({400, false, true, false}),
                 struck = spaces({400, false, false, true});
    EXPECT_EQ(darkPixels(plain, QRect(0, 0, 100, 100)), 0);
    EXPECT_GT(darkPixels(under, QRect(10, 47, 60, 8)), 30);
    // The underline must stay clear of the rows above y = 45 and the strike-out clear of those
    // from y = 46 down, so neither can pass for the other.
    EXPECT_EQ(darkPixels(under, QRect(0, 0, 100, 45)), 0);
    EXPECT_GT(darkPixels(struck, QRect(10, 28, 60, 15)), 30);
    EXPECT_EQ(darkPixels(struck, QRect(0, 46, 100, 54)), 0);

    auto hhh = [](int weight) {
        WmfBuilder b;
        b.font(-30, "Arial", 0, 0, {weight}).select(0).rec(wmfr::SETBKMODE, {1});
        return darkPixels(renderMetafile(b.textOut(5, 10, "HHH").bytes()), QRect(0, 0, 100, 100));
    };
    // Bold has to give more than a quarter more ink than normal; a plain greater-than could pass
    // on small differences of rendering.
    EXPECT_GT(hhh(700), hhh(400) * 5 / 4);

    // META_EXTTEXTOUT with advances of 30 units spreads "HHH" over 90 pixels.
    auto extText = [](bool advances) {
        WmfBuilder b;
        b.font(-20).select(0).rec(wmfr::SETBKMODE, {1});
        Bytes p;
        p.i16(10).i16(5).i16(3).u16(0).raw("HHH").pad(2);
        // The advances come after the padded text, one for each character. The options stay 0, so
        // only the length of the record tells whether they are there.
        if (advances) p.i16(30).i16(30).i16(30);
        return renderMetafile(b.raw(wmfr::EXTTEXTOUT, p.bytes()).bytes());
    };
    // With advances the third letter starts at 5 + 2 * 30 = 65. With the font's own widths, the
    // three letters at height 20 have to end before that.
    EXPECT_GT(darkPixels(extText(true), QRect(65, 0, 35, 100)), 20);
    EXPECT_EQ(darkPixels(extText(false), QRect(65, 0, 35, 100)), 0);

    // TA_UPDATECP: the second text starts where the first ended.
    auto cp = [](int texts) {
        WmfBuilder b;
        // Alignment 1 is TA_UPDATECP: text starts at the current position and moves it to its end.
        // MOVETO sets it first, y before x, so the start is (5, 10).
        b.font(-20).select(0).rec(wmfr::SETBKMODE, {1}).rec(wmfr::SETTEXTALIGN, {1});
        b.rec(wmfr::MOVETO, {10, 5});
        for (int i = 0; i < texts; ++i) b.textOut(0, 80, "HHH");
        return renderMetafile(b.bytes());
    };
    EXPECT_EQ(darkPixels(cp(1), QRect(50, 0, 50, 100)), 0);
    // Two texts in a row pass x = 50, where one alone does not, so the second cannot have been
    // drawn over the first.
    EXPECT_GT(darkPixels(cp(2), QRect(50, 0, 50, 40)), 20);
    EXPECT_EQ(darkPixels(cp(2), QRect(0, 50, 100, 50)), 0);  // the reference point is unused
}

// OPAQUE fills behind text and between hatch lines with the background colour; TRANSPARENT
// does not. ETO_OPAQUE fills its rectangle in either mode.
TEST(MetafileDrawing, BackgroundMode) {
    auto countRed = [](const QImage& im, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += isNear(im.pixel(x, y), kRed, 30);
        return n;
    };
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 2 ? "OPAQUE" : "TRANSPARENT");
        EmfBuilder text;
        text.font(1, -24)
            .select(1)
            .rec(emfr::SETBKMODE, {mode})
            .rec(emfr::SETBKCOLOR, {int32_t(colorRef(kRed))});
        text.textOut(10, 10, "HH");
        const QImage t = renderMetafile(text.bytes());
        // Both sides are compared as booleans: in mode 2 more than 50 red pixels are needed, and
        // in mode 1 more than 50 are forbidden.
        EXPECT_EQ(countRed(t, QRect(10, 10, 30, 24)) > 50, mode == 2);

        EmfBuilder hatch;
        hatch.brush(1, 2 /* BS_HATCHED */, 0, 4 /* HS_CROSS */).pen(2, 5, 0, 0).select(1).select(2);
        hatch.rec(emfr::SETBKMODE, {mode}).rec(emfr::SETBKCOLOR, {int32_t(colorRef(kRed))});
        hatch.box(emfr::RECTANGLE, 0, 0, 100, 100);
        const QImage h = renderMetafile(hatch.bytes());
        // The area has 60 x 60 = 3600 pixels. In OPAQUE mode the space between the lines turns
        // red, well over 1000 pixels; in TRANSPARENT mode it stays white.
        EXPECT_EQ(countRed(h, QRect(20, 20, 60, 60)) > 1000, mode == 2);
        EXPECT_GT(darkPixels(h, QRect(20, 20, 60, 60)), 200);  // the hatch lines themselves
        EXPECT_LT(darkPixels(h, QRect(20, 20, 60, 60)), 2000);

        EmfBuilder opaqueRect;
        opaqueRect.rec(emfr::SETBKMODE, {mode}).rec(emfr::SETBKCOLOR, {int32_t(colorRef(kRed))});
        // The string is empty, so the rectangle is the only thing drawn: the upper half is red in
        // both modes and the lower half stays white.
        opaqueRect.textOut(0, 0, "", 2 /* ETO_OPAQUE */, QRect(0, 0, 100, 50));
        const QImage o = renderMetafile(opaqueRect.bytes());
        EXPECT_TRUE(isNear(o.pixel(50, 25), kRed));
        EXPECT_TRUE(isWhite(o, 50, 75));
    }
}

TEST(MetafileDrawing, Clipping) {
    using namespace emfr;
    // META_CREATEREGION: one scan covering x 0..50 of y 0..100.
    Bytes region;
    region.u16(0).i16(6).i32(0).i16(0).i16(1).i16(4).i16(0).i16(0).i16(50).i16(100);
    // One scan: the count of x values, top, bottom, the pair 0 and 50, and the count again at the
    // end.
    region.u16(2).i16(0).i16(100).i16(0).i16(50).u16(2);
    // RegionData for EMR_EXTSELECTCLIPRGN: the right half.
    Bytes rgn;
    // A 32-byte header, with the type, one rectangle, 16 bytes of rectangles and the bounds, and
    // after it the rectangle itself, so the bounds and the rectangle are the same four numbers.
    rgn.u32(32).u32(1).u32(1).u32(16).i32(50).i32(0).i32(100).i32(100).i32(50).i32(0).i32(100).i32(
        100);
    const QByteArray rgnData = rgn.bytes();

    const Probe leftIn{{25, 50}, true}, rightOut{{75, 50}, false};
    // The region takes slot 2, after the brush and pen of blackWmf. Mode 5 replaces the clip, and
    // with a data size of 0 it removes the clip. In the turned case the transform takes y 50..100
    // to x 0..50; it is reset before the rectangle is drawn, so the clip must have been fixed on
    // the device when it was set.
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<Probe> probes;
    } cases[] = {
        {"META_INTERSECTCLIPRECT",
         blackWmf()
             .box(wmfr::INTERSECTCLIPRECT, 0, 0, 50, 100)
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {leftIn, rightOut}},
        {"EMR_INTERSECTCLIPRECT",
         blackEmf().box(INTERSECTCLIPRECT, 0, 0, 50, 100).box(RECTANGLE, 0, 0, 100, 100).bytes(),
         {leftIn, rightOut}},
        {"META_EXCLUDECLIPRECT",
         blackWmf()
             .box(wmfr::EXCLUDECLIPRECT, 40, 40, 60, 60)
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {{{50, 50}, false}, {{20, 20}, true}, {{70, 70}, true}}},
        {"EMR_EXCLUDECLIPRECT",
         blackEmf().box(EXCLUDECLIPRECT, 40, 40, 60, 60).box(RECTANGLE, 0, 0, 100, 100).bytes(),
         {{{50, 50}, false}, {{20, 20}, true}, {{70, 70}, true}}},
        {"clip rectangles are mapped",
         blackWmf()
             .rec(wmfr::SETWINDOWEXT, {200, 200})
             .box(wmfr::INTERSECTCLIPRECT, 0, 0, 100, 200)
             .box(wmfr::RECTANGLE, 0, 0, 200, 200)
             .bytes(),
         {leftIn, rightOut}},
        {"clip rectangles follow the world transform",
         blackEmf()
             .xform(SETWORLDTRANSFORM, 0, 1, -1, 0, 100, 0)
             .box(INTERSECTCLIPRECT, 0, 50, 100, 100)
             .xform(MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 0, 0, 1)
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {leftIn, rightOut, {{25, 10}, true}, {{25, 90}, true}}},
        {"RestoreDC restores the clip",
         blackEmf()
             .rec(SAVEDC)
             .box(INTERSECTCLIPRECT, 0, 0, 50, 100)
             .rec(RESTOREDC, {-1})
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {leftIn, {{75, 50}, true}}},
        {"META_SELECTCLIPREGION",
         blackWmf()
             .raw(wmfr::CREATEREGION, region.bytes())
             .rec(wmfr::SELECTCLIPREGION, {2})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {leftIn, rightOut}},
        {"EMR_EXTSELECTCLIPRGN",
         blackEmf()
             .raw(EXTSELECTCLIPRGN,
                  Bytes().u32(uint32_t(rgnData.size())).u32(5).raw(rgnData).bytes())
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {{{25, 50}, false}, {{75, 50}, true}}},
        {"EMR_EXTSELECTCLIPRGN without data resets",
         blackEmf()
             .box(INTERSECTCLIPRECT, 0, 0, 50, 100)
             .rec(EXTSELECTCLIPRGN, {0, 5})
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         {leftIn, {{75, 50}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        for (const Probe& p : c.probes)
            EXPECT_EQ(isDark(image, p.at.x(), p.at.y()), p.dark) << p.at.x();
    }
}

// A 2x2 DIB (red, green over blue, yellow) blitted onto the whole picture by each record.
TEST(MetafileDrawing, DibBlits) {
    using namespace emfr;
    // Rows are given from the top but stored bottom-up. Two pixels of 3 bytes are padded to 8, so
    // there are 40 bytes of header and 16 of pixels.
    const QByteArray dib = dib24({{kRed, kGreen}, {kBlue, kYellow}});
    const uint32_t srccopy = 0x00CC0020;
    // Records that do not stretch draw the bitmap 2x2: a window of 2 units makes it fill.
    auto wmf2 = [] {
        WmfBuilder b;
        // The window of 2 units covers 100 pixels, so one unit, and with it one bitmap pixel, is
        // 50 pixels wide.
        b.rec(wmfr::SETWINDOWEXT, {2, 2});
        return b;
    };
    auto emf50 = [] {
        EmfBuilder b;
        b.xform(SETWORLDTRANSFORM, 50, 0, 0, 50, 0, 0);
        return b;
    };
    const QByteArray info = dib.left(40), bits = dib.mid(40);
    // Fixed fields, then BITMAPINFO and bits at the offsets the fields give.
    Bytes stretchDibits;
    // First the bounds, empty here as right and bottom are -1, then destination x and y, source x
    // and y and the source size.
    stretchDibits.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(2).i32(2);
    // Offsets count from the start of the record, with its 8 bytes of type and size. 18 fields of
    // 4 bytes and those 8 bytes make 80, where the header is; the pixels come 40 bytes later at
    // 120.
    stretchDibits.u32(80)
        .u32(40)
        .u32(120)
        .u32(uint32_t(bits.size()))
        .u32(0)
        .u32(srccopy)
        .i32(100)
        .i32(100);
    stretchDibits.raw(info).raw(bits);
    Bytes setDibits;
    setDibits.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(2).i32(2);
    // Here 17 fields come before the header, so it starts at 17 * 4 + 8 = 76 and the pixels at
    // 116. The last two fields are the first scan line and the number of scan lines.
    setDibits.u32(76).u32(40).u32(116).u32(uint32_t(bits.size())).u32(0).u32(0).u32(2);
    setDibits.raw(info).raw(bits);
    // EMR_BITBLT and EMR_STRETCHBLT share their layout up to the source size, which only the
    // second has. 23 fields of 4 bytes and the 8 bytes of type and size give 100; the two extra
    // fields give 108.
    auto bitBlt = [&](bool stretch, uint32_t type) {
        Bytes b;
        b.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(2).i32(2).u32(srccopy).i32(0).i32(0);
        b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
        const uint32_t offBmi = stretch ? 108 : 100;
        b.u32(offBmi).u32(40).u32(offBmi + 40).u32(uint32_t(bits.size()));
        if (stretch) b.i32(2).i32(2);
        b.raw(info).raw(bits);
        return emf50().raw(type, b.bytes()).bytes();
    };
    Bytes alpha;
    // Laid out as EMR_STRETCHBLT, with the blend function in place of the raster operation. Its
    // constant alpha is 255 and no alpha per pixel is asked for, so the colours come through
    // unmixed.
    alpha.i32(0)
        .i32(0)
        .i32(-1)
        .i32(-1)
        .i32(0)
        .i32(0)
        .i32(100)
        .i32(100)
        .u32(0x00FF0000)
        .i32(0)
        .i32(0);
    alpha.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
    alpha.u32(108).u32(40).u32(148).u32(uint32_t(bits.size())).i32(2).i32(2).raw(info).raw(bits);

    // WMF blits give height before width and y before x. META_STRETCHDIB has a colour usage field
    // after the raster operation, which META_DIBSTRETCHBLT lacks, so the fields that follow are 2
    // bytes apart in the two layouts.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"META_STRETCHDIB", WmfBuilder()
                                .raw(wmfr::STRETCHDIB, Bytes()
                                                           .u32(srccopy)
                                                           .u16(0)
                                                           .i16(2)
                                                           .i16(2)
                                                           .i16(0)
                                                           .i16(0)
                                                           .i16(100)
                                                           .i16(100)
                                                           .i16(0)
                                                           .i16(0)
                                                           .raw(dib)
                                                           .bytes())
                                .bytes()},
        {"META_DIBSTRETCHBLT", WmfBuilder()
                                   .raw(wmfr::DIBSTRETCHBLT, Bytes()
                                                                 .u32(srccopy)
                                                                 .i16(2)
                                                                 .i16(2)
                                                                 .i16(0)
                                                                 .i16(0)
                                                                 .i16(100)
                                                                 .i16(100)
                                                                 .i16(0)
                                                                 .i16(0)
                                                                 .raw(dib)
                                                                 .bytes())
                                   .bytes()},
        {"META_DIBBITBLT",
         wmf2()
             .raw(wmfr::DIBBITBLT,
                  Bytes().u32(srccopy).i16(0).i16(0).i16(2).i16(2).i16(0).i16(0).raw(dib).bytes())
             .bytes()},
        {"META_SETDIBTODEV", wmf2()
                                 .raw(wmfr::SETDIBTODEV, Bytes()
                                                             .u16(0)
                                                             .u16(2)
                                                             .u16(0)
                                                             .u16(0)
                                                             .u16(0)
                                                             .u16(2)
                                                             .u16(2)
                                                             .i16(0)
                                                             .i16(0)
                                                             .raw(dib)
                                                             .bytes())
                                 .bytes()},
        {"EMR_STRETCHDIBITS", EmfBuilder().raw(STRETCHDIBITS, stretchDibits.bytes()).bytes()},
        {"EMR_SETDIBITSTODEVICE", emf50().raw(SETDIBITSTODEVICE, setDibits.bytes()).bytes()},
        {"EMR_BITBLT", bitBlt(false, BITBLT)},
        {"EMR_STRETCHBLT", bitBlt(true, STRETCHBLT)},
        {"EMR_ALPHABLEND", EmfBuilder().raw(ALPHABLEND, alpha.bytes()).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        // The probes are the centres of the four quarters, 25 pixels from the edges where
        // smoothing could mix two colours. A flipped or mirrored bitmap would show a colour in the
        // wrong quarter.
        EXPECT_TRUE(isNear(image.pixel(25, 25), kRed)) << std::hex << image.pixel(25, 25);
        EXPECT_TRUE(isNear(image.pixel(75, 25), kGreen)) << std::hex << image.pixel(75, 25);
        EXPECT_TRUE(isNear(image.pixel(25, 75), kBlue)) << std::hex << image.pixel(25, 75);
        EXPECT_TRUE(isNear(image.pixel(75, 75), kYellow)) << std::hex << image.pixel(75, 75);
    }
}

// Source rectangles: a DIB counts rows from its lower-left corner when stored bottom-up and
// from its top when top-down; a blit from a device context counts from the top.
TEST(MetafileDrawing, DibSourceRectangles) {
    const std::vector<std::vector<QRgb>> rows = {{kRed, kGreen}, {kBlue, kYellow}};
    const uint32_t srccopy = 0x00CC0020;
    // The source is one row, 2 pixels wide, taken at ySrc and stretched over the whole picture, so
    // the colours tell which row was read.
    auto stretchDib = [&](const QByteArray& dib, int ySrc) {
        return WmfBuilder()
            .raw(wmfr::STRETCHDIB, Bytes()
                                       .u32(srccopy)
                                       .u16(0)
                                       .i16(1)
                                       .i16(2)
                                       .i16(ySrc)
                                       .i16(0)
                                       .i16(100)
                                       .i16(100)
                                       .i16(0)
                                       .i16(0)
                                       .raw(dib)
                                       .bytes())
            .bytes();
    };
    const QByteArray bottomUp = dib24(rows), topDown = dib24(rows, true);
    const QByteArray info = bottomUp.left(40), bits = bottomUp.mid(40);
    Bytes stretchDibits;
    // Source y is 0 and source height 1, which in a bottom-up bitmap is the blue and yellow row.
    stretchDibits.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(2).i32(1);
    stretchDibits.u32(80).u32(40).u32(120).u32(uint32_t(bits.size())).u32(0).u32(srccopy);
    stretchDibits.i32(100).i32(100).raw(info).raw(bits);
    const struct {
        const char* name;
        QByteArray bytes;
        QRgb left, right;  // the one source row, stretched over the picture
    } cases[] = {
        {"bottom-up DIB, row 1 from the bottom", stretchDib(bottomUp, 1), kRed, kGreen},
        {"bottom-up DIB, row 0 from the bottom", stretchDib(bottomUp, 0), kBlue, kYellow},
        {"top-down DIB, row 0 from the top", stretchDib(topDown, 0), kRed, kGreen},
        {"EMR_STRETCHDIBITS, row 0 from the bottom",
         EmfBuilder().raw(emfr::STRETCHDIBITS, stretchDibits.bytes()).bytes(), kBlue, kYellow},
        {"META_DIBSTRETCHBLT counts from the top",
         WmfBuilder()
             .raw(wmfr::DIBSTRETCHBLT, Bytes()
                                           .u32(srccopy)
                                           .i16(1)
                                           .i16(2)
                                           .i16(1)
                                           .i16(0)
                                           .i16(100)
                                           .i16(100)
                                           .i16(0)
                                           .i16(0)
                                           .raw(bottomUp)
                                           .bytes())
             .bytes(),
         kBlue, kYellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        // Checked near the top and near the bottom, so a second row slipping into the picture
        // would be noticed.
        for (int y : {10, 90}) {
            EXPECT_TRUE(isNear(image.pixel(25, y), c.left)) << std::hex << image.pixel(25, y);
            EXPECT_TRUE(isNear(image.pixel(75, y), c.right)) << std::hex << image.pixel(75, y);
        }
    }

    // A source twice as wide as the bitmap: the bitmap fills only its half of the destination.
    const QImage half = renderMetafile(WmfBuilder()
                                           .raw(wmfr::DIBSTRETCHBLT, Bytes()
                                                                         .u32(srccopy)
                                                                         .i16(1)
                                                                         .i16(4)
                                                                         .i16(1)
                                                                         .i16(0)
                                                                         .i16(100)
                                                                         .i16(100)
                                                                         .i16(0)
                                                                         .i16(0)
                                                                         .raw(bottomUp)
                                                                         .bytes())
                                           .bytes());
    // Four source pixels over 100 make 25 pixels each: blue covers 0..25, yellow 25..50, and the
    // right half has no source and keeps the paper.
    EXPECT_TRUE(isNear(half.pixel(12, 50), kBlue)) << std::hex << half.pixel(12, 50);
    EXPECT_TRUE(isNear(half.pixel(37, 50), kYellow)) << std::hex << half.pixel(37, 50);
    EXPECT_TRUE(isWhite(half, 75, 50));
}

// SetDIBitsToDevice may carry a band of the bitmap's rows: only those are drawn, where they
// belong.
TEST(MetafileDrawing, DibScanBands) {
    const QByteArray dib = dib24({{kRed, kGreen}, {kBlue, kYellow}});
    // Rows are stored bottom-up and are 8 bytes long with padding, so the first 8 bytes after the
    // header are the bottom row and the next 8 the top one.
    const QByteArray info = dib.left(40), bottomRow = dib.mid(40, 8), topRow = dib.mid(48, 8);
    // The header still tells of 2 rows, but one scan line is sent; startScan says which, counted
    // from the bottom. The drawing size stays 2 x 2, so the band must find its place in the full
    // bitmap.
    auto wmfBand = [&](int startScan, const QByteArray& row) {
        return WmfBuilder()
            .rec(wmfr::SETWINDOWEXT, {2, 2})
            .raw(wmfr::SETDIBTODEV, Bytes()
                                        .u16(0)
                                        .u16(1)
                                        .u16(uint16_t(startScan))
                                        .u16(0)
                                        .u16(0)
                                        .u16(2)
                                        .u16(2)
                                        .i16(0)
                                        .i16(0)
                                        .raw(info)
                                        .raw(row)
                                        .bytes())
            .bytes();
    };
    auto emfBand = [&](int startScan, const QByteArray& row) {
        Bytes b;
        b.i32(0).i32(0).i32(-1).i32(-1).i32(0).i32(0).i32(0).i32(0).i32(2).i32(2);
        b.u32(76).u32(40).u32(116).u32(8).u32(0).u32(uint32_t(startScan)).u32(1).raw(info).raw(row);
        return EmfBuilder()
            .xform(emfr::SETWORLDTRANSFORM, 50, 0, 0, 50, 0, 0)
            .raw(emfr::SETDIBITSTODEVICE, b.bytes())
            .bytes();
    };
    const QRgb white = qRgb(255, 255, 255);
    const struct {
        const char* name;
        QByteArray bytes;
        // The band's corner has its colour and the opposite corner stays white, so a band drawn in
        // the wrong half fails both checks.
        QRgb topLeft, bottomRight;
    } cases[] = {
        {"META_SETDIBTODEV, bottom row", wmfBand(0, bottomRow), white, kYellow},
        {"META_SETDIBTODEV, top row", wmfBand(1, topRow), kRed, white},
        {"EMR_SETDIBITSTODEVICE, bottom row", emfBand(0, bottomRow), white, kYellow},
        {"EMR_SETDIBITSTODEVICE, top row", emfBand(1, topRow), kRed, white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(isNear(image.pixel(25, 25), c.topLeft)) << std::hex << image.pixel(25, 25);
        EXPECT_TRUE(isNear(image.pixel(75, 75), c.bottomRight)) << std::hex << image.pixel(75, 75);
    }
}

// Objects take the lowest free slot (WMF) or the slot named (EMF); selection survives deletion;
// SaveDC/RestoreDC bring back what was selected; stock objects need no slot.
TEST(MetafileDrawing, ObjectsAndSavedStates) {
    using namespace emfr;
    auto wmf = [] {
        WmfBuilder b;
        b.pen(5, 0, 0).select(0);  // slot 0: no pen
        return b;
    };
    // The WMF pen has slot 0, so brushes start at 1. In the first case red is 1 and blue 2; after
    // 1 is deleted, green takes it, so selecting 1 must give green. A positive RESTOREDC names a
    // level: 1 goes back past the second save to the state with red. A negative one counts back
    // from the latest.
    const struct {
        const char* name;
        QByteArray bytes;
        // The colour expected at the centre. Stock handles have the top bit set: 0x80000004 is the
        // black brush and 0x80000005 the null brush, which leaves the paper white.
        QRgb fill;
    } cases[] = {
        {"a deleted slot is reused",
         wmf()
             .brush(0, kRed)
             .brush(0, kBlue)
             .rec(wmfr::DELETEOBJECT, {1})
             .brush(0, kGreen)
             .select(1)
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kGreen},
        {"an index out of range is ignored",
         wmf()
             .brush(0, kRed)
             .select(1)
             .select(500)
             .select(65535)
             .rec(wmfr::DELETEOBJECT, {40000})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kRed},
        {"a deleted brush stays selected",
         wmf()
             .brush(0, kBlue)
             .select(1)
             .rec(wmfr::DELETEOBJECT, {1})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kBlue},
        {"META_RESTOREDC by level",
         wmf()
             .brush(0, kRed)
             .brush(0, kBlue)
             .select(1)
             .rec(wmfr::SAVEDC)
             .select(2)
             .rec(wmfr::SAVEDC)
             .rec(wmfr::RESTOREDC, {1})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kRed},
        {"META_RESTOREDC relative",
         wmf()
             .brush(0, kRed)
             .brush(0, kBlue)
             .select(1)
             .rec(wmfr::SAVEDC)
             .select(2)
             .rec(wmfr::RESTOREDC, {-1})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kRed},
        {"RestoreDC beyond what was saved is ignored",
         wmf()
             .brush(0, kBlue)
             .select(1)
             .rec(wmfr::RESTOREDC, {-3})
             .rec(wmfr::RESTOREDC, {7})
             .box(wmfr::RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kBlue},
        {"EMF slots are named",
         EmfBuilder()
             .pen(1, 5, 0, 0)
             .select(1)
             .brush(7, 0, kGreen)
             .brush(3, 0, kRed)
             .select(7)
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         kGreen},
        {"EMF stock black brush",
         EmfBuilder()
             .brush(1, 0, kRed)
             .select(1)
             .select(0x80000004)
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         qRgb(0, 0, 0)},
        {"EMF stock null brush",
         EmfBuilder()
             .brush(1, 0, kRed)
             .select(1)
             .select(0x80000005)
             .box(RECTANGLE, 0, 0, 100, 100)
             .bytes(),
         qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(isNear(image.pixel(50, 50), c.fill)) << std::hex << image.pixel(50, 50);
    }
}

// ROP2 and PatBlt raster operations over a red square.
TEST(MetafileDrawing, RasterOperations) {
    // Red inverted: XOR with white turns (255, 0, 0) into (0, 255, 255), and inverting the
    // destination gives the same.
    const QRgb cyan = qRgb(0, 255, 255);
    auto onRed = [] {
        WmfBuilder b;
        // The pen takes slot 0 and the red brush slot 1, so a brush added by a case is slot 2.
        b.pen(5, 0, 0).select(0).brush(0, kRed).select(1).box(wmfr::RECTANGLE, 0, 0, 100, 100);
        return b;
    };
    // Of the ROP2 codes, 1 is black, 7 XOR and 11 no operation. PATBLT takes its raster operation,
    // height, width, y and x, so 60, 60, 20, 20 covers 20..80, the same square as the rectangles.
    const struct {
        const char* name;
        QByteArray bytes;
        QRgb center;
    } cases[] = {
        {"R2_NOP draws nothing",
         onRed()
             .rec(wmfr::SETROP2, {11})
             .brush(0, kBlue)
             .select(2)
             .box(wmfr::RECTANGLE, 20, 20, 80, 80)
             .bytes(),
         kRed},
        {"R2_XORPEN",
         onRed()
             .rec(wmfr::SETROP2, {7})
             .brush(0, qRgb(255, 255, 255))
             .select(2)
             .box(wmfr::RECTANGLE, 20, 20, 80, 80)
             .bytes(),
         cyan},
        {"R2_BLACK",
         onRed()
             .rec(wmfr::SETROP2, {1})
             .brush(0, kBlue)
             .select(2)
             .box(wmfr::RECTANGLE, 20, 20, 80, 80)
             .bytes(),
         qRgb(0, 0, 0)},
        {"PatBlt DSTINVERT",
         onRed()
             .raw(wmfr::PATBLT, Bytes().u32(0x00550009).i16(60).i16(60).i16(20).i16(20).bytes())
             .bytes(),
         cyan},
        {"PatBlt PATCOPY",
         onRed()
             .brush(0, kBlue)
             .select(2)
             .raw(wmfr::PATBLT, Bytes().u32(0x00F00021).i16(60).i16(60).i16(20).i16(20).bytes())
             .bytes(),
         kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = renderMetafile(c.bytes);
        EXPECT_TRUE(isNear(image.pixel(50, 50), c.center)) << std::hex << image.pixel(50, 50);
        EXPECT_TRUE(isNear(image.pixel(10, 10), kRed)) << std::hex << image.pixel(10, 10);
    }
}

// Hatch lines run the way HS_* names them: the dark neighbour of a dark pixel lies along
// the line.
TEST(MetafileDrawing, HatchDirections) {
    const struct {
        const char* name;
        int hatch;
        QPoint along;
    } cases[] = {
        {"HS_HORIZONTAL", 0, {1, 0}},
        {"HS_VERTICAL", 1, {0, 1}},
        {"HS_FDIAGONAL", 2, {1, 1}},
        {"HS_BDIAGONAL", 3, {1, -1}},
    };
    const QPoint directions[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder b;
        // Transparent background and no outline, so the hatch lines are the only dark pixels.
        b.brush(1, 2, 0, c.hatch).pen(2, 5, 0, 0).select(1).select(2).rec(emfr::SETBKMODE, {1});
        const QImage image = renderMetafile(b.box(emfr::RECTANGLE, 0, 0, 100, 100).bytes());
        for (QPoint d : directions) {
            int pairs = 0;
            // The scan stops 10 pixels from the edges, so a neighbour one step away is inside the
            // picture.
            for (int y = 10; y < 90; ++y)
                for (int x = 10; x < 90; ++x)
                    pairs += isDark(image, x, y) && isDark(image, x + d.x(), y + d.y());
            // Along a thin line nearly every dark pixel has a dark neighbour, while across it few
            // do. Testing the three other directions as well tells the diagonals apart, which a
            // count of dark pixels alone could not.
            if (d == c.along)
                EXPECT_GT(pairs, 300) << d.x() << "," << d.y();
            else
                EXPECT_LT(pairs, 100) << d.x() << "," << d.y();
        }
    }
}

// ROP2 is for lines and fills: text is drawn whatever it says.
TEST(MetafileDrawing, TextIgnoresRop2) {
    WmfBuilder b;
    // ROP2 11 is R2_NOP, which would draw nothing for a shape; the text must show all the same.
    b.font(-40).select(0).rec(wmfr::SETBKMODE, {1}).rec(wmfr::SETROP2, {11});
    const QImage image = renderMetafile(b.textOut(10, 10, "HH").bytes());
    EXPECT_GT(darkPixels(image, QRect(0, 0, 100, 100)), 100);
}

// An EMF carrying EMF+ records in comments is drawn from its GDI records.
TEST(MetafileDrawing, EmfPlusCommentsAreSkipped) {
    Bytes comment;
    // 0x2B464D45, stored with its low byte first, spells EMF+, the mark by which such a comment is
    // known.
    comment.u32(28).u32(0x2B464D45).u16(0x4001).u16(1).u32(28).u32(16).u32(0xDBC01002).u32(0);
    comment.raw(QByteArray(8, '\xFF'));
    // The comment comes before the rectangle, so a reader that stopped or lost its place at the
    // comment would miss the square.
    const QByteArray bytes =
        blackEmf().raw(emfr::COMMENT, comment.bytes()).box(emfr::RECTANGLE, 20, 20, 60, 60).bytes();
    expectProbes("EMF+", bytes, kSquare);
}

// Stretched or at natural size: the frame fills the target, and nothing is drawn outside it.
TEST(MetafileDrawing, TargetRectangle) {
    // The rectangle is larger than the 100 x 100 frame on each side, so black outside the target
    // would show that the frame does not clip.
    const QByteArray bytes = blackWmf().box(wmfr::RECTANGLE, -50, -50, 150, 150).bytes();
    auto mf = metafile::parseMetafile(bytes, "x.wmf");
    ASSERT_TRUE(mf.ok());
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so painting has ended before the pixels are read.
        QPainter p(&image);
        (*mf)->play(p, QRectF(25, 30, 50, 40));
    }
    // The target runs from (25, 30) to (75, 70). The dark probes are the centre and a point one
    // pixel inside the corner; the white ones lie just outside, one for each side.
    EXPECT_TRUE(isDark(image, 50, 50));
    EXPECT_TRUE(isDark(image, 26, 31));
    EXPECT_TRUE(isWhite(image, 23, 50));
    EXPECT_TRUE(isWhite(image, 50, 28));
    EXPECT_TRUE(isWhite(image, 77, 50));
    EXPECT_TRUE(isWhite(image, 50, 72));
}
