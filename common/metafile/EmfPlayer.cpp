/*
 * Replays the indexed records of an EMF on a GdiPlayer. playRecords looks up a record's type in a
 * table and gives the handler an EmfRecord: a reader over the fields, another over the whole
 * record for data found by offset, and the player. As a rule a handler reads its fields in file
 * order, tests the reader once and only then calls the player, so a record too short for its fixed
 * fields does not act on half-read values. No drawing state is kept here between records; it lives
 * in the player, which makes the order of the records essential.
 */
#include "common/metafile/Charset.h"
#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {

using namespace emf;
using namespace gdi;

namespace {

// The values go through named locals because C++ does not fix the order in which function
// arguments are evaluated, and x comes first in the file.
QPointF pointL(ByteReader& r) {
    const int32_t x = r.i32();
    const int32_t y = r.i32();
    return QPointF(x, y);
}
// Declarators are evaluated from left to right, so the reads keep the file's order. Width or
// height may come out negative; readRegionData normalizes for that reason.
QRectF rectL(ByteReader& r) {
    const int32_t l = r.i32(), t = r.i32(), rt = r.i32(), b = r.i32();
    return QRectF(QPointF(l, t), QPointF(rt, b));
}
// The six floats of an XFORM stand in the same order as the arguments of QTransform's affine
// constructor.
QTransform xform(ByteReader& r) {
    const float m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32();
    const float dx = r.f32(), dy = r.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// count points of 32-bit (PointL) or 16-bit (PointS) coordinates, checked against the record
// before allocating.
bool readPoints(ByteReader& r, qint64 count, bool small, QPolygonF& out) {
    // Dividing the bytes left by the point size bounds the count before memory is reserved: 40
    // bytes hold 10 small points or 5 large ones.
    const qint64 size = small ? 4 : 8;
    if (count < 0 || count > r.remaining() / size) return false;
    out.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i) {
        if (small) {
            const int16_t x = r.i16();
            const int16_t y = r.i16();
            out.append(QPointF(x, y));
        } else {
            out.append(pointL(r));
        }
    }
    return r.ok();
}

// EMR_POLYPOLYGON and friends: polygon count, total point count, the counts, the points.
bool readPolyPoly(ByteReader& r, bool small, std::vector<QPolygonF>& out) {
    const uint32_t polys = r.u32();
    const uint32_t total = r.u32();
    // Each polygon needs a 4-byte count, so the bytes left bound the vector before it is
    // allocated.
    if (!r.ok() || qint64(polys) * 4 > r.remaining()) return false;
    std::vector<uint32_t> counts(polys);
    qint64 sum = 0;
    for (auto& c : counts) sum += (c = r.u32());
    // The sum may stay below the stated total but not pass it; readPoints then holds each count
    // against the bytes really there.
    if (sum > total) return false;
    for (uint32_t c : counts) {
        QPolygonF poly;
        // On failure out may already hold earlier polygons, so the caller must discard it, as
        // polyPoly does by returning.
        if (!readPoints(r, c, small, poly)) return false;
        out.push_back(std::move(poly));
    }
    return true;
}

// RegionData ([MS-EMF] 2.2.24): a header (its size, type, rectangle count, bounds) and the
// rectangles, in the `size` bytes at the reader's position. Data that cannot be read are no
// region at all, never an empty one: an empty clip region would hide all that follows.
Result<QRegion> readRegionData(const ByteReader& record, uint32_t size) {
    const auto unreadable = [](ErrorKind kind, const QString& why) {
        return Error{kind, QString(), 0, QStringLiteral("the region data cannot be read: ") + why};
    };
    // A reader of its own confines the parsing to the stated size, so the rectangle count cannot
    // reach into other parts of the record. The caller's position does not move.
    ByteReader r = record.sub(record.pos(), size);
    if (!r.ok())
        return unreadable(ErrorKind::Truncated,
                          QStringLiteral("the region data run past the record (%1 bytes given, "
                                         "%2 there)")
                              .arg(size)
                              .arg(record.remaining()));
    const uint32_t headerSize = r.u32();
    r.u32();  // type
    const uint32_t count = r.u32();
    // The rectangles begin where headerSize says, so a header longer than 32 bytes is stepped
    // over.
    if (!r.ok() || headerSize < 32 || !r.seek(headerSize))
        return unreadable(ErrorKind::Malformed,
                          QStringLiteral("a region header of %1 bytes in %2 bytes of region "
                                         "data (the header holds 32)")
                              .arg(headerSize)
                              .arg(size));
    if (qint64(count) * 16 > r.remaining())
        return unreadable(ErrorKind::Truncated,
                          QStringLiteral("its header counts %1 rectangles, the data hold %2")
                              .arg(count)
                              .arg(r.remaining() / 16));
    std::vector<QRect> rects;
    rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Kept to a range where QRect's own arithmetic cannot overflow.
        const QRectF q = rectL(r).normalized().intersected(QRectF(-1e9, -1e9, 2e9, 2e9));
        // Rectangles without area are dropped. A readable list with none left gives an empty
        // region, which is a valid result and not an error.
        if (q.width() > 0 && q.height() > 0)
            rects.emplace_back(int(q.x()), int(q.y()), int(q.width()), int(q.height()));
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

// Reads the fixed fields, then the face name, which ends at the first NUL or after 32 units. A
// record that stops inside the name yields the part that is there and does not put the reader in
// error.
LogFont readLogFontW(ByteReader& r) {
    LogFont f;
    f.height = r.i32();
    f.width = r.i32();
    f.escapement = r.i32();
    r.i32();  // orientation
    f.weight = r.i32();
    f.italic = r.u8() != 0;
    f.underline = r.u8() != 0;
    f.strikeOut = r.u8() != 0;
    f.charset = r.u8();
    // Output precision, clip precision, quality and pitch with family, one byte each.
    r.skip(4);
    QString face;
    for (int i = 0; i < 32 && r.remaining() >= 2; ++i) {
        const char16_t c = r.u16();
        if (c == 0) break;
        face.append(QChar(c));
    }
    f.face = face;
    return f;
}

// Where a record keeps a bitmap. The offsets count from the record's start, so they are resolved
// against EmfRecord::whole. Usage precedes them in some records and follows them in others; with
// usageFirst false the default stays until the caller sets it, as DibitsFields does.
struct BitmapRefs {
    uint32_t usage = DIB_RGB_COLORS;
    uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
    void read(ByteReader& r, bool usageFirst) {
        if (usageFirst) usage = r.u32();
        offBmi = r.u32();
        cbBmi = r.u32();
        offBits = r.u32();
        cbBits = r.u32();
    }
    // Blits that need no source, such as a fill with the brush, leave the header size at 0.
    bool present() const { return cbBmi != 0; }
};

// One record as its handler sees it.
struct EmfRecord {
    // An EmfRecord is built afresh for each record, so a reader that ran out does not spoil the
    // next one.
    GdiPlayer& dc;
    ByteReader whole;  // header included: offsets inside the record count from its start
    ByteReader r;      // the fields after type and size
    uint32_t type;

    // A bitmap the record carries at offsets of its own; options.colorUsage and palette come
    // from the record and the player.
    QImage bitmap(const BitmapRefs& b, DibOptions options = {}) {
        // These override whatever the caller put there. Callers pass only flags and out-pointers,
        // which go on to decodeDib unchanged.
        options.colorUsage = int(b.usage);
        options.palette = dc.palette();
        options.jpeg = dc.jpegReader();
        return drawableBitmap(
            dc, decodeDib(whole.sub(b.offBmi, b.cbBmi), whole.sub(b.offBits, b.cbBits), options));
    }
    void tooFewPoints() { noteTooFewPoints(dc); }
};

// EMR_STRETCHDIBITS and EMR_SETDIBITSTODEVICE begin alike.
struct DibitsFields {
    QPointF at, src, srcSize;
    BitmapRefs bits;
    explicit DibitsFields(ByteReader& r) {
        // Leaves the reader just behind the usage field, where the two records part: one goes on
        // with raster operation and target size, the other with first row and row count.
        r.skip(16);  // bounds
        at = pointL(r);
        src = pointL(r);
        srcSize = pointL(r);
        bits.read(r, false);
        bits.usage = r.u32();
    }
};

// ---- handlers that share a shape: one field, then one call ----

template <class Arg, void (GdiPlayer::*call)(Arg)>
void oneValue(EmfRecord& e) {
    // The method is a template argument, so one body serves many table rows. Signed values pass
    // through the cast: 0xFFFFFFFF arrives as -1.
    const uint32_t v = e.r.u32();
    if (e.r.ok()) (e.dc.*call)(Arg(v));
}
template <void (GdiPlayer::*call)(QPointF)>
void onePoint(EmfRecord& e) {
    // Serves extents and offsets as well, which are stored as a pair of signed 32-bit values just
    // like a point.
    const QPointF p = pointL(e.r);
    if (e.r.ok()) (e.dc.*call)(p);
}
template <void (GdiPlayer::*call)(QRectF)>
void oneRect(EmfRecord& e) {
    const QRectF box = rectL(e.r);
    if (e.r.ok()) (e.dc.*call)(box);
}
template <void (GdiPlayer::*call)(double, double, double, double)>
void scaleExtent(EmfRecord& e) {
    const int32_t xNum = e.r.i32(), xDenom = e.r.i32(), yNum = e.r.i32(), yDenom = e.r.i32();
    if (e.r.ok()) (e.dc.*call)(xNum, xDenom, yNum, yDenom);
}

// ---- lines and shapes ----

// EMR_POLYBEZIER ... EMR_POLYLINETO and their 16-bit forms: bounds, count, points.
void polyPoints(EmfRecord& e) {
    const bool small = e.type >= EMR_POLYBEZIER16;
    // The 16-bit types are numbered in the same order as the 32-bit ones, so a shift maps them:
    // EMR_POLYGON16 is 86, and 86 - 85 + 2 = 3 is EMR_POLYGON.
    const uint32_t kind = small ? e.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : e.type;
    e.r.skip(16);  // bounds
    QPolygonF points;
    // The reader is passed by reference and the count is read while the arguments are evaluated,
    // so readPoints starts at the first point.
    if (!readPoints(e.r, e.r.u32(), small, points)) return e.tooFewPoints();
    switch (kind) {
        case EMR_POLYBEZIER:
            return e.dc.polyBezier(points);
        case EMR_POLYGON:
            return e.dc.polygon(points);
        case EMR_POLYLINE:
            return e.dc.polyline(points);
        case EMR_POLYBEZIERTO:
            return e.dc.polyBezierTo(points);
        case EMR_POLYLINETO:
            return e.dc.polylineTo(points);
        default:
            return;
    }
}

void polyPoly(EmfRecord& e) {
    e.r.skip(16);
    std::vector<QPolygonF> polys;
    const bool small = e.type == EMR_POLYPOLYLINE16 || e.type == EMR_POLYPOLYGON16;
    if (!readPolyPoly(e.r, small, polys)) return e.tooFewPoints();
    if (e.type == EMR_POLYPOLYGON || e.type == EMR_POLYPOLYGON16)
        e.dc.polyPolygon(polys);
    else
        e.dc.polyPolyline(polys);
}

void polyDraw(EmfRecord& e) {
    e.r.skip(16);
    QPolygonF points;
    const qint64 count = e.r.u32();
    if (!readPoints(e.r, count, e.type == EMR_POLYDRAW16, points)) return e.tooFewPoints();
    // One type byte for each point follows the points. The count has already passed readPoints, so
    // it is no larger than the record.
    auto types = e.r.bytes(count);
    if (e.r.ok()) e.dc.polyDraw(points, std::vector<uint8_t>(types.begin(), types.end()));
}

void setPixelV(EmfRecord& e) {
    const QPointF pt = pointL(e.r);
    const uint32_t color = e.r.u32();
    if (e.r.ok()) e.dc.setPixel(pt, e.dc.colorRef(color));
}

void angleArc(EmfRecord& e) {
    const QPointF center = pointL(e.r);
    const uint32_t radius = e.r.u32();
    const float start = e.r.f32(), sweep = e.r.f32();
    if (e.r.ok()) e.dc.angleArc(center, radius, start, sweep);
}

void roundRect(EmfRecord& e) {
    const QRectF box = rectL(e.r);
    // As in GDI's RoundRect, the pair is the full width and height of the corner ellipse, not its
    // radii.
    const QPointF corner = pointL(e.r);
    if (e.r.ok()) e.dc.roundRect(box, QSizeF(corner.x(), corner.y()));
}

// EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO: the box, then where the arc starts and ends.
void arc(EmfRecord& e) {
    const QRectF box = rectL(e.r);
    // In GDI these points need not lie on the ellipse: the lines from the box's centre through
    // them mark where the arc starts and ends.
    const QPointF start = pointL(e.r), end = pointL(e.r);
    if (!e.r.ok()) return;
    const auto kind = e.type == EMR_ARC     ? GdiPlayer::ArcKind::Arc
                      : e.type == EMR_CHORD ? GdiPlayer::ArcKind::Chord
                      : e.type == EMR_PIE   ? GdiPlayer::ArcKind::Pie
                                            : GdiPlayer::ArcKind::ArcTo;
    e.dc.arc(kind, box, start, end);
}

void gradientFill(EmfRecord& e) {
    ByteReader& r = e.r;
    r.skip(16);
    const uint32_t nVer = r.u32(), nTri = r.u32(), mode = r.u32();
    // A vertex takes 16 bytes, two 32-bit coordinates and four 16-bit channels. The test must come
    // before the loop, which grows two lists by the count.
    if (!r.ok() || qint64(nVer) * 16 > r.remaining()) return;
    QPolygonF points;
    std::vector<QColor> colors;
    for (uint32_t i = 0; i < nVer; ++i) {
        points.append(pointL(r));
        // Channels are 16 bits wide with the significant part on top: 0xFF00 becomes 255.
        const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
        r.u16();
        colors.emplace_back(red, green, blue);
    }
    // A triangle names three vertices, a rectangle two opposite corners.
    const int per = mode == 2 ? 3 : 2;  // GRADIENT_FILL_TRIANGLE or a rectangle
    if (qint64(nTri) * per * 4 > r.remaining()) return;
    for (uint32_t i = 0; i < nTri; ++i) {
        uint32_t v[3] = {0, 0, 0};
        for (int k = 0; k < per; ++k) v[k] = r.u32();
        // For rectangles v[2] stays 0 and is not tested. An index beyond the vertices skips this
        // shape alone; its indexes are already read, so the next shape still lines up.
        if (v[0] >= nVer || v[1] >= nVer || (per == 3 && v[2] >= nVer)) continue;
        if (per == 2) {
            // Mode 1 is GRADIENT_FILL_RECT_V, where the colour runs from top to bottom; mode 0
            // runs from left to right.
            e.dc.gradientRect(QRectF(points[v[0]], points[v[1]]), colors[v[0]], colors[v[1]],
                              mode == 1);
        } else {
            // A triangle is filled with one flat colour, the mean of its corners: reds of 255, 0
            // and 0 give 85.
            const QColor& a = colors[v[0]];
            const QColor& b = colors[v[1]];
            const QColor& c = colors[v[2]];
            e.dc.gradientTriangle(QPolygonF({points[v[0]], points[v[1]], points[v[2]]}),
                                  QColor((a.red() + b.red() + c.red()) / 3,
                                         (a.green() + b.green() + c.green()) / 3,
                                         (a.blue() + b.blue() + c.blue()) / 3));
        }
    }
}

// ---- state ----

void restoreDc(EmfRecord& e) {
    // The value is signed because GDI counts negative numbers back from the latest saved state, -1
    // being the last one saved.
    const int32_t which = e.r.i32();
    if (e.r.ok()) e.dc.restoreDc(which);
}

void setWorldTransform(EmfRecord& e) {
    const QTransform t = xform(e.r);
    if (e.r.ok()) e.dc.setWorldTransform(t);
}

void modifyWorldTransform(EmfRecord& e) {
    const QTransform t = xform(e.r);
    // The mode follows the matrix in the record. It tells whether the current transform is reset
    // or multiplied, and from which side, so matrix and mode go to the player together.
    const uint32_t mode = e.r.u32();
    if (e.r.ok()) e.dc.modifyWorldTransform(t, int(mode));
}

// ---- objects ----

void createPen(EmfRecord& e) {
    // The file chooses the slot number itself, and later select and delete records refer to the
    // object by it.
    const uint32_t index = e.r.u32();
    LogPen pen;
    pen.style = e.r.u32();
    // Converted to double before abs, since the most negative int32 has no positive counterpart in
    // that type.
    pen.width = std::abs(double(e.r.i32()));
    // LOGPEN stores the width as a point, whose y has no meaning.
    e.r.i32();
    pen.color = e.dc.colorRef(e.r.u32());
    if (e.r.ok()) e.dc.createObjectAt(index, pen);
}

void extCreatePen(EmfRecord& e) {
    ByteReader& r = e.r;
    const uint32_t index = r.u32();
    BitmapRefs bits;
    // The bitmap of a patterned pen is not decoded; reading its offsets just brings the reader to
    // the style field.
    bits.read(r, false);
    LogPen pen;
    pen.style = r.u32();
    const uint32_t width = r.u32();
    const uint32_t brushStyle = r.u32();
    pen.color = e.dc.colorRef(r.u32());
    r.u32();  // hatch
    const uint32_t entries = r.u32();
    if (!r.ok()) return;
    // A cosmetic pen is one pixel wide whatever the record says.
    pen.width = (pen.style & PS_GEOMETRIC) ? std::min<double>(width, 1e7) : 0;
    // A pen with a null brush draws nothing. Only the line style bits are replaced; the others,
    // such as cap and join, are kept.
    if (brushStyle == BS_NULL) pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
    // GDI allows at most 16 dash entries. With a larger count, or one the record cannot hold, the
    // pen is still created, but without dashes of its own.
    if (entries <= 16 && qint64(entries) * 4 <= r.remaining())
        for (uint32_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.u32());
    e.dc.createObjectAt(index, pen);
}

void createBrushIndirect(EmfRecord& e) {
    const uint32_t index = e.r.u32();
    LogBrush brush;
    brush.style = int(e.r.u32());
    brush.color = e.dc.colorRef(e.r.u32());
    brush.hatch = int(e.r.u32());
    // These styles need an image, and without one the brush falls back to its colour.
    if (brush.style == BS_PATTERN || brush.style == BS_DIBPATTERN ||
        brush.style == BS_DIBPATTERNPT)
        brush.style = BS_SOLID;  // no bitmap in this record
    if (e.r.ok()) e.dc.createObjectAt(index, brush);
}

// EMR_CREATEMONOBRUSH and EMR_CREATEDIBPATTERNBRUSHPT: a brush of the bitmap in the record.
void createPatternBrush(EmfRecord& e) {
    const uint32_t index = e.r.u32();
    BitmapRefs bits;
    bits.read(e.r, true);
    if (!e.r.ok()) return;
    // The object is created even if the bitmap cannot be decoded, then as solid black, so that the
    // slot is filled and records that select it still find a brush.
    LogBrush brush{BS_DIBPATTERNPT, Qt::black, 0, e.bitmap(bits)};
    // The flag is kept because GDI paints a monochrome pattern in the text and background colours
    // in force when it is used, not in colours of the bitmap.
    brush.mono = e.type == EMR_CREATEMONOBRUSH;
    if (brush.pattern.isNull()) brush.style = BS_SOLID;
    e.dc.createObjectAt(index, brush);
}

void extCreateFontIndirectW(EmfRecord& e) {
    const uint32_t index = e.r.u32();
    const LogFont font = readLogFontW(e.r);
    if (e.r.ok()) e.dc.createObjectAt(index, font);
}

void createPalette(EmfRecord& e) {
    ByteReader& r = e.r;
    const uint32_t index = r.u32();
    r.u16();  // version
    const uint16_t n = r.u16();
    // An entry is three colour bytes and one of flags, so n * 4 bytes must be there before the
    // loop starts.
    if (!r.ok() || qint64(n) * 4 > r.remaining()) return;
    LogPalette palette;
    for (int i = 0; i < n; ++i) {
        const uint8_t red = r.u8(), green = r.u8(), blue = r.u8();
        r.u8();
        palette.colors.push_back(qRgb(red, green, blue));
    }
    e.dc.createObjectAt(index, palette);
}

// ---- regions and clipping ----

// EMR_FILLRGN and EMR_FRAMERGN: bounds, region size, brush, (frame size), region.
void fillOrFrameRegion(EmfRecord& e) {
    ByteReader& r = e.r;
    r.skip(16);
    const uint32_t size = r.u32();
    const uint32_t brushIndex = r.u32();
    QSizeF frame;
    // The frame size exists in this record only, and it has to be read before the region, because
    // readRegionData starts at the reader's current position.
    if (e.type == EMR_FRAMERGN) {
        const int32_t w = r.i32(), h = r.i32();
        frame = QSizeF(w, h);
    }
    if (!r.ok()) return;
    const auto region = readRegionData(r, size);
    if (!region) return e.dc.note(region.error().kind, region.error().message);
    // The slot may be empty or hold another kind of object, such as a pen; the record then draws
    // nothing.
    const GdiObject* o = e.dc.object(brushIndex);
    if (!o || !std::holds_alternative<LogBrush>(*o)) return;
    const LogBrush& brush = std::get<LogBrush>(*o);
    if (e.type == EMR_FILLRGN)
        e.dc.fillRegion(*region, false, brush);
    else
        e.dc.frameRegion(*region, false, brush, frame);
}

void invertOrPaintRegion(EmfRecord& e) {
    e.r.skip(16);
    // Unlike the fill records there is no brush index here: painting uses the selected brush and
    // inverting needs none.
    const uint32_t size = e.r.u32();
    if (!e.r.ok()) return;
    const auto region = readRegionData(e.r, size);
    if (!region) return e.dc.note(region.error().kind, region.error().message);
    if (e.type == EMR_INVERTRGN)
        e.dc.invertRegion(*region, false);
    else
        e.dc.paintRegion(*region, false);
}

void extSelectClipRgn(EmfRecord& e) {
    const uint32_t size = e.r.u32();
    const uint32_t mode = e.r.u32();
    if (!e.r.ok()) return;
    // Size 0 means no region at all, which with RGN_COPY lifts the clip. That is the opposite of
    // an empty region, which would hide everything, so a null pointer is passed instead.
    if (size == 0) return e.dc.selectClipRegion(nullptr, true, int(mode));
    // As Windows, whose ExtCreateRegion refuses such data, the clip is left as it was.
    const auto region = readRegionData(e.r, size);
    if (!region)
        return e.dc.note(region.error().kind,
                         region.error().message + QStringLiteral("; the clip is left as it was"));
    // GDI takes clip regions in device units but regions to be filled in logical ones. This call
    // passes true where the drawing handlers pass false.
    e.dc.selectClipRegion(&*region, true, int(mode));
}

// ---- bitmaps ----

// Pixels of the key colour become transparent (TransparentBlt).
QImage withoutColour(QImage image, uint32_t colorRef) {
    // The key can only be cut out in a format with an alpha channel, and the loop below relies on
    // 32-bit pixels.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // A COLORREF has red in its lowest byte, a QRgb has blue there: 0x000000FF is pure red and
    // becomes qRgb(255, 0, 0). Alpha is masked out of the comparison below.
    const QRgb key = qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
    return image;
}

// EMR_BITBLT, EMR_STRETCHBLT, EMR_ALPHABLEND and EMR_TRANSPARENTBLT share their layout.
void blit(EmfRecord& e) {
    ByteReader& r = e.r;
    r.skip(16);
    const QPointF at = pointL(r);
    const QPointF size = pointL(r);
    // The meaning depends on the record type, so the value stays raw until the type is looked at
    // below.
    const uint32_t op = r.u32();  // ROP, BLENDFUNCTION or transparent colour
    const QPointF src = pointL(r);
    const QTransform srcXform = xform(r);
    r.u32();  // background colour of the source
    BitmapRefs bits;
    bits.read(r, true);
    // EMR_BITBLT copies without scaling and has no source size fields, so reading them there would
    // run into the data that follow.
    QPointF srcSize = size;
    if (e.type != EMR_BITBLT) srcSize = pointL(r);
    if (!r.ok()) return;
    const QRectF dest(at, QSizeF(size.x(), size.y()));
    const bool blend = e.type == EMR_ALPHABLEND;
    const bool transparent = e.type == EMR_TRANSPARENTBLT;
    // The fields of BLENDFUNCTION are bytes from the lowest up: operation, flags, constant alpha,
    // alpha format. So 0x01800000 asks for source alpha with an opacity of 128 / 255, about 0.5.
    const bool sourceAlpha = blend && ((op >> 24) & 0xFF) == 0x01;  // AC_SRC_ALPHA
    // Source alpha has to be requested before decoding, because decodeDib adds an alpha mask to
    // the header only when asked.
    QImage image = bits.present() ? e.bitmap(bits, {.sourceAlpha = sourceAlpha}) : QImage();
    if (transparent && !image.isNull()) image = withoutColour(std::move(image), op);
    // The source rectangle is in the source device's units.
    const QRectF given(src, QSizeF(srcSize.x(), srcSize.y()));
    // A transform that cannot be inverted, for instance one of all zeros, would flatten the
    // rectangle, so it is ignored.
    QRectF source = srcXform.isInvertible() ? srcXform.mapRect(given) : given;
    // A source without positive width and height stands for the whole image.
    if (!source.isValid() && !image.isNull()) source = QRectF(image.rect());
    // For these two types op holds no raster operation, so a plain copy is used.
    const uint32_t rop = blend || transparent ? uint32_t(SRCCOPY) : op;
    const double opacity = blend ? ((op >> 16) & 0xFF) / 255.0 : 1.0;
    // Raster operations may work without a source, as PATCOPY does, and go on with a null image.
    // Blending and keying need one.
    if (!bits.present() && (blend || transparent)) return;
    e.dc.drawBitmap(dest, image, source, rop, opacity);
}

void maskBlt(EmfRecord& e) {
    ByteReader& r = e.r;
    r.skip(16);
    const QPointF at = pointL(r);
    const QPointF size = pointL(r);
    const uint32_t rop4 = r.u32();
    const QPointF src = pointL(r);
    // Six floats and one colour, which this record does not use here.
    r.skip(24 + 4);  // source transform and background
    BitmapRefs bits, mask;
    bits.read(r, true);
    const QPointF maskAt = pointL(r);
    mask.read(r, true);
    if (!r.ok()) return;
    QImage image = bits.present() ? e.bitmap(bits) : QImage();
    // Where the mask is 1 the foreground operation applies; with the background keeping the
    // destination, that is a transparent copy.
    const QImage m = mask.present() ? e.bitmap(mask) : QImage();
    // The top byte of a ROP4 is the background operation, and 0xAA leaves the destination
    // unchanged. With another background operation the image is drawn without regard to the mask.
    if (!image.isNull() && !m.isNull() && ((rop4 >> 24) & 0xFF) == 0xAA) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Source and mask have separate origins: with src at (10, 0) and maskAt at (0, 0),
                // source pixel (10, 0) looks at mask pixel (0, 0).
                const QPoint mp = QPoint(x, y) + (maskAt - src).toPoint();
                // Pixels that fall outside the mask count as background and become transparent.
                const bool fore = m.valid(mp) && qGray(m.pixel(mp)) > 127;
                if (!fore) line[x] = 0;
            }
        }
    }
    const QRectF dest(at, QSizeF(size.x(), size.y()));
    // The record gives no source size, so it equals that of the destination. Dropping the top byte
    // leaves the foreground operation: 0xAACC0020 becomes 0x00CC0020, which is SRCCOPY.
    e.dc.drawBitmap(dest, image, QRectF(src, dest.size()), rop4 & 0x00FFFFFF);
}

void stretchDibits(EmfRecord& e) {
    const DibitsFields f(e.r);
    const uint32_t rop = e.r.u32();
    const QPointF size = pointL(e.r);
    if (!e.r.ok()) return;
    // Preset because decodeDib does not write it when it fails early or the data are JPEG or PNG.
    bool bottomUp = true;
    const QImage image = f.bits.present() ? e.bitmap(f.bits, {.bottomUp = &bottomUp}) : QImage();
    // The source origin of a bottom-up DIB is its lower-left corner.
    const double top = bottomUp ? image.height() - f.src.y() - f.srcSize.y() : f.src.y();
    e.dc.drawBitmap(QRectF(f.at, QSizeF(size.x(), size.y())), image,
                    QRectF(f.src.x(), top, f.srcSize.x(), f.srcSize.y()), rop);
}

void setDibitsToDevice(EmfRecord& e) {
    const DibitsFields f(e.r);
    const uint32_t startScan = e.r.u32();
    const uint32_t scans = e.r.u32();
    // Both counts are narrowed to int below, and the bound keeps that exact.
    if (!e.r.ok() || !f.bits.present() || startScan > 0xFFFF || scans > 0xFFFF) return;
    bool bottomUp = true;
    int fullHeight = 0;
    // A scanLines of 0 would ask for all rows, so a record that states 0 scans is read as one row.
    const QImage band = e.bitmap(f.bits, {.bottomUp = &bottomUp,
                                          .scanLines = std::max<int>(int(scans), 1),
                                          .fullHeight = &fullHeight});
    // The band holds only the rows sent, so the player also gets the first row's number and the
    // full height to place it within the whole bitmap.
    e.dc.setDibitsToDevice(f.at, QRectF(f.src, QSizeF(f.srcSize.x(), f.srcSize.y())), band,
                           bottomUp, int(startScan), fullHeight);
}

// ---- text ----

// One EmrText: reference point, string and advances at offsets in the record.
void emrText(EmfRecord& e, ByteReader& t, bool wide, int graphicsMode) {
    const QPointF ref = pointL(t);
    const uint32_t chars = t.u32();
    const uint32_t offString = t.u32();
    const uint32_t options = t.u32();
    QRectF box;
    // The rectangle is in the record only when the flag is absent, so where offDx stands depends
    // on options; reading both ways alike would take a coordinate for an offset.
    if (!(options & ETO_NO_RECT)) box = rectL(t);
    const uint32_t offDx = t.u32();
    if (!t.ok()) return;
    // The count is widened before it is doubled, and the string must lie inside the record before
    // memory is reserved for it.
    ByteReader s = e.whole.sub(offString, qint64(chars) * (wide ? 2 : 1));
    if (!s.ok()) return;
    const LogFont& font = e.dc.font();
    QString str;
    if (wide) {
        str.reserve(qsizetype(chars));
        for (uint32_t i = 0; i < chars; ++i) str.append(QChar(char16_t(s.u16())));
        if (isSymbolFace(font.face)) str = mapSymbolText(str);
    } else {
        str = decodeCharsetText(s.bytes(chars), font.charset, font.face);
    }
    std::vector<double> dx;
    // With ETO_PDY the advances come in pairs of dx and dy, so twice as many values must be there;
    // dy is read and dropped.
    const int step = (options & ETO_PDY) ? 2 : 1;
    ByteReader d = e.whole.sub(offDx, qint64(chars) * 4 * step);
    // There is one advance per stored character, so they fit only if decoding kept the length,
    // which a multi-byte charset may not. Otherwise dx stays empty and the text is still drawn.
    if (offDx != 0 && d.ok() && qsizetype(chars) == str.size()) {
        dx.reserve(chars);
        for (uint32_t i = 0; i < chars; ++i) {
            dx.push_back(d.i32());
            if (step == 2) d.i32();
        }
    }
    e.dc.textOut(ref, str, options, (options & ETO_NO_RECT) ? nullptr : &box, dx, graphicsMode);
}

void extTextOut(EmfRecord& e) {
    e.r.skip(16);
    const uint32_t mode = e.r.u32();
    e.r.skip(8);  // scales
    emrText(e, e.r, e.type == EMR_EXTTEXTOUTW, int(mode));
}

void polyTextOut(EmfRecord& e) {
    e.r.skip(16);
    const uint32_t mode = e.r.u32();
    e.r.skip(8);
    const uint32_t strings = e.r.u32();
    // An entry with its rectangle takes 8 + 4 + 4 + 4 + 16 + 4 = 40 bytes. Testing for that ends
    // the loop when the stated count is larger than the record can hold.
    for (uint32_t i = 0; i < strings && e.r.ok() && e.r.remaining() >= 40; ++i)
        emrText(e, e.r, e.type == EMR_POLYTEXTOUTW, int(mode));
}

// Stores the constant's own name beside its value, for the notes about a record. It is variadic
// because handlers given as templates may contain commas.
#define KIND(type, ...) {type, #type, __VA_ARGS__}
using G = GdiPlayer;

// Every kind played; others (EMR_COMMENT with EMF+ inside, colour management, escapes) are
// passed over.
const RecordKind<EmfRecord> kEmfKinds[] = {
    KIND(EMR_EOF, nullptr),
    KIND(EMR_POLYBEZIER, polyPoints),
    KIND(EMR_POLYGON, polyPoints),
    KIND(EMR_POLYLINE, polyPoints),
    KIND(EMR_POLYBEZIERTO, polyPoints),
    KIND(EMR_POLYLINETO, polyPoints),
    KIND(EMR_POLYBEZIER16, polyPoints),
    KIND(EMR_POLYGON16, polyPoints),
    KIND(EMR_POLYLINE16, polyPoints),
    KIND(EMR_POLYBEZIERTO16, polyPoints),
    KIND(EMR_POLYLINETO16, polyPoints),
    KIND(EMR_POLYPOLYLINE, polyPoly),
    KIND(EMR_POLYPOLYGON, polyPoly),
    KIND(EMR_POLYPOLYLINE16, polyPoly),
    KIND(EMR_POLYPOLYGON16, polyPoly),
    KIND(EMR_POLYDRAW, polyDraw),
    KIND(EMR_POLYDRAW16, polyDraw),
    KIND(EMR_SETWINDOWEXTEX, onePoint<&G::setWindowExt>),
    KIND(EMR_SETWINDOWORGEX, onePoint<&G::setWindowOrg>),
    KIND(EMR_SETVIEWPORTEXTEX, onePoint<&G::setViewportExt>),
    KIND(EMR_SETVIEWPORTORGEX, onePoint<&G::setViewportOrg>),
    KIND(EMR_MOVETOEX, onePoint<&G::moveTo>),
    KIND(EMR_LINETO, onePoint<&G::lineTo>),
    KIND(EMR_OFFSETCLIPRGN, onePoint<&G::offsetClipRgn>),
    KIND(EMR_SCALEVIEWPORTEXTEX, scaleExtent<&G::scaleViewportExt>),
    KIND(EMR_SCALEWINDOWEXTEX, scaleExtent<&G::scaleWindowExt>),
    KIND(EMR_SETPIXELV, setPixelV),
    KIND(EMR_SETMAPMODE, (oneValue<int, &G::setMapMode>)),
    KIND(EMR_SETBKMODE, (oneValue<int, &G::setBkMode>)),
    KIND(EMR_SETPOLYFILLMODE, (oneValue<int, &G::setPolyFillMode>)),
    KIND(EMR_SETROP2, (oneValue<int, &G::setRop2>)),
    KIND(EMR_SETTEXTALIGN, (oneValue<uint32_t, &G::setTextAlign>)),
    KIND(EMR_SETARCDIRECTION, (oneValue<int, &G::setArcDirection>)),
    KIND(EMR_SETTEXTCOLOR, oneColor<EmfRecord, &G::setTextColor>),
    KIND(EMR_SETBKCOLOR, oneColor<EmfRecord, &G::setBkColor>),
    KIND(EMR_EXCLUDECLIPRECT, oneRect<&G::excludeClipRect>),
    KIND(EMR_INTERSECTCLIPRECT, oneRect<&G::intersectClipRect>),
    KIND(EMR_SAVEDC, noFields<EmfRecord, &G::saveDc>),
    KIND(EMR_RESTOREDC, restoreDc),
    KIND(EMR_SETWORLDTRANSFORM, setWorldTransform),
    KIND(EMR_MODIFYWORLDTRANSFORM, modifyWorldTransform),
    KIND(EMR_SELECTOBJECT, (oneValue<uint32_t, &G::selectObject>)),
    KIND(EMR_DELETEOBJECT, (oneValue<uint32_t, &G::deleteObject>)),
    KIND(EMR_SELECTPALETTE, (oneValue<uint32_t, &G::selectPalette>)),
    KIND(EMR_CREATEPEN, createPen),
    KIND(EMR_EXTCREATEPEN, extCreatePen),
    KIND(EMR_CREATEBRUSHINDIRECT, createBrushIndirect),
    KIND(EMR_CREATEMONOBRUSH, createPatternBrush),
    KIND(EMR_CREATEDIBPATTERNBRUSHPT, createPatternBrush),
    KIND(EMR_EXTCREATEFONTINDIRECTW, extCreateFontIndirectW),
    KIND(EMR_CREATEPALETTE, createPalette),
    KIND(EMR_ANGLEARC, angleArc),
    KIND(EMR_ELLIPSE, oneRect<&G::ellipse>),
    KIND(EMR_RECTANGLE, oneRect<&G::rectangle>),
    KIND(EMR_ROUNDRECT, roundRect),
    KIND(EMR_ARC, arc),
    KIND(EMR_CHORD, arc),
    KIND(EMR_PIE, arc),
    KIND(EMR_ARCTO, arc),
    KIND(EMR_BEGINPATH, noFields<EmfRecord, &G::beginPath>),
    KIND(EMR_ENDPATH, noFields<EmfRecord, &G::endPath>),
    KIND(EMR_CLOSEFIGURE, noFields<EmfRecord, &G::closeFigure>),
    KIND(EMR_FILLPATH, noFields<EmfRecord, &G::fillPath>),
    KIND(EMR_STROKEANDFILLPATH, noFields<EmfRecord, &G::strokeAndFillPath>),
    KIND(EMR_STROKEPATH, noFields<EmfRecord, &G::strokePath>),
    KIND(EMR_WIDENPATH, noFields<EmfRecord, &G::widenPath>),
    KIND(EMR_ABORTPATH, noFields<EmfRecord, &G::abortPath>),
    KIND(EMR_SELECTCLIPPATH, (oneValue<int, &G::selectClipPath>)),
    KIND(EMR_FILLRGN, fillOrFrameRegion),
    KIND(EMR_FRAMERGN, fillOrFrameRegion),
    KIND(EMR_INVERTRGN, invertOrPaintRegion),
    KIND(EMR_PAINTRGN, invertOrPaintRegion),
    KIND(EMR_EXTSELECTCLIPRGN, extSelectClipRgn),
    KIND(EMR_BITBLT, blit),
    KIND(EMR_STRETCHBLT, blit),
    KIND(EMR_ALPHABLEND, blit),
    KIND(EMR_TRANSPARENTBLT, blit),
    KIND(EMR_MASKBLT, maskBlt),
    KIND(EMR_STRETCHDIBITS, stretchDibits),
    KIND(EMR_SETDIBITSTODEVICE, setDibitsToDevice),
    KIND(EMR_EXTTEXTOUTA, extTextOut),
    KIND(EMR_EXTTEXTOUTW, extTextOut),
    KIND(EMR_POLYTEXTOUTA, polyTextOut),
    KIND(EMR_POLYTEXTOUTW, polyTextOut),
    KIND(EMR_GRADIENTFILL, gradientFill),
};
#undef KIND

}  // namespace

// Plays the stored records in order on the given player, both for drawing and for the measuring
// pass in parseEmf. The lookup table is built at the first call and shared by later ones; the
// records themselves are not changed.
void EmfMetafile::playRecords(GdiPlayer& dc) const {
    static const RecordTable<EmfRecord> kinds(kEmfKinds);
    int index = 0;
    for (const RecordRef& rec : records_) {
        const RecordKind<EmfRecord>* kind = kinds.find(rec.type);
        // Announced before the kind is tested, so that passed-over records count too and the index
        // keeps matching the position in the file.
        dc.beginRecord(index++, rec.type, kind ? kind->name : nullptr);
        if (rec.type == EMR_EOF) return;
        if (!kind || !kind->play) continue;
        const ByteReader whole = recordReader(rec);
        // parseEmf admits no record below 8 bytes, so the tail behind type and size always exists,
        // though it may be empty.
        EmfRecord e{dc, whole, whole.tail(8), rec.type};
        kind->play(e);
        // This concerns the fields read through e.r. Strings, bitmaps and regions have readers of
        // their own, whose failure does not show here.
        if (!e.r.ok())
            dc.note(ErrorKind::Truncated,
                    QStringLiteral("%1 bytes, shorter than its fields").arg(rec.size));
    }
}

}  // namespace dravix::metafile
