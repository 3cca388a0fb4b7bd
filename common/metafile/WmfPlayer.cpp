/*
 * Plays WMF records by turning their parameters into calls on a GdiPlayer.
 * WmfMetafile::playRecords looks up each record's type in kWmfKinds, wraps its parameters in a
 * WmfRecord and runs the handler, which has to read the fields in exactly their stored order. The
 * reader in that WmfRecord remembers a read past the end, so a handler can read several fields and
 * test once, and playRecords tests again afterwards to note a short record. Objects, palette and
 * the current font live in the player and carry over from one record to the next, so records must
 * be played in file order.
 */
#include "common/Text.h"
#include "common/metafile/Charset.h"
#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {

using namespace wmf;
using namespace gdi;

namespace {

// count points of two 16-bit coordinates; checked against what the record holds before any
// allocation.
bool readPoints(ByteReader& r, qint64 count, QPolygonF& out) {
    // A point takes 4 bytes, so 10 points need 40 bytes left. The count of a single polygon is
    // read as signed, so a negative one can arrive here and is refused too.
    if (count < 0 || count * 4 > r.remaining()) return false;
    out.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i) {
        // These points store x first, unlike the single points read by WmfRecord::yx.
        const int16_t x = r.i16();
        const int16_t y = r.i16();
        out.append(QPointF(x, y));
    }
    return r.ok();
}

LogFont readFont(ByteReader& r) {
    LogFont f;
    f.height = r.i16();
    f.width = r.i16();
    f.escapement = r.i16();
    r.i16();  // orientation
    f.weight = r.i16();
    f.italic = r.u8() != 0;
    f.underline = r.u8() != 0;
    f.strikeOut = r.u8() != 0;
    f.charset = r.u8();
    r.skip(4);  // precision, quality, pitch and family
    QByteArray face;
    // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever comes
    // first.
    while (r.remaining() > 0 && face.size() < 32) {
        const char c = char(r.u8());
        if (c == 0) break;
        face.append(c);
    }
    // The face name is decoded as Windows-1250 whatever the font's charset is; the charset matters
    // later, for the text drawn with the font.
    f.face = fromWindows1250(face);
    return f;
}

// META_CREATEREGION: scans of [left, right) pieces between top and bottom.
QRegion readRegion(ByteReader& r) {
    r.skip(2 + 2 + 4 + 2);  // next in chain, object type, object count, region size
    const int16_t scanCount = r.i16();
    r.i16();  // largest scan
    const int16_t l = r.i16(), t = r.i16(), rt = r.i16(), b = r.i16();
    if (!r.ok()) return {};
    std::vector<QRect> rects;
    // A scan needs at least 6 bytes, for its count, top and bottom, so a scan count larger than
    // the data ends the loop early.
    for (int i = 0; i < scanCount && r.remaining() >= 6; ++i) {
        const uint16_t count = r.u16();
        const int16_t top = r.i16(), bottom = r.i16();
        // The count is of x coordinates, two to a piece: a count of 4 means two pieces in 8 bytes.
        if (count / 2 * 4 > r.remaining()) break;
        for (int k = 0; k < count / 2; ++k) {
            const int16_t left = r.i16(), right = r.i16();
            // Empty and reversed pieces are left out.
            if (right > left && bottom > top)
                rects.emplace_back(left, top, right - left, bottom - top);
        }
        r.u16();  // count again
    }
    // A list that breaks off inside a scan's closing count gives an empty region, not the pieces
    // read so far.
    if (!r.ok()) return {};
    QRegion region;
    // With no scans at all, the bounding rectangle stands for the whole region, provided it is not
    // empty.
    if (rects.empty() && scanCount == 0 && rt > l && b > t) {
        region = QRegion(l, t, rt - l, b - t);
    } else {
        region.setRects(rects.data(), int(rects.size()));
    }
    return region;
}

// One record as its handler sees it. WMF parameters are 16-bit, most stored last argument
// first.
struct WmfRecord {
    GdiPlayer& dc;
    ByteReader r;  // the parameters after size and function
    uint32_t type;
    // Records that may carry a bitmap carry none when they are as long as the parameter count
    // in the function's high byte says.
    bool noBitmap;

    int16_t s() { return r.i16(); }
    QPointF yx() {
        // Two statements, because the order of the reads matters and the arguments of one call
        // could be evaluated in any order.
        const int16_t y = r.i16();
        const int16_t x = r.i16();
        return QPointF(x, y);
    }
    // bottom, right, top, left
    QRectF rect() {
        // Declarators in one declaration are initialized from left to right, so this follows the
        // stored order.
        const int16_t b = r.i16(), rt = r.i16(), t = r.i16(), l = r.i16();
        return QRectF(QPointF(l, t), QPointF(rt, b));
    }
    // The packed DIB from the current position to the end of the record.
    QImage packedDib(DibOptions options) {
        // The reader is filled in here, so callers leave the jpeg option unset.
        options.jpeg = dc.jpegReader();
        // The decoder gets a view of its own and w.r does not move, so a damaged bitmap is noted
        // as such and not as a record too short for its fields.
        return drawableBitmap(dc, decodePackedDib(r.tail(r.pos()), options));
    }
    void tooFewPoints() { noteTooFewPoints(dc); }
};

// ---- handlers that share a shape: one parameter, then one call ----

template <class Arg, void (GdiPlayer::*call)(Arg)>
void oneWord(WmfRecord& w) {
    // The word is taken as unsigned, which suits modes and object slots; parameters that may be
    // negative have handlers of their own.
    const uint16_t v = w.r.u16();
    if (w.r.ok()) (w.dc.*call)(Arg(v));
}
template <void (GdiPlayer::*call)(QPointF)>
void onePoint(WmfRecord& w) {
    const QPointF p = w.yx();
    if (w.r.ok()) (w.dc.*call)(p);
}
template <void (GdiPlayer::*call)(QRectF)>
void oneRect(WmfRecord& w) {
    const QRectF box = w.rect();
    if (w.r.ok()) (w.dc.*call)(box);
}
template <void (GdiPlayer::*call)(double, double, double, double)>
void scaleExtent(WmfRecord& w) {
    // Stored last argument first but passed on x first, numerator before denominator. The words 2,
    // 1, 4, 3 scale x by 3/4 and y by 1/2.
    const int16_t yDenom = w.s(), yNum = w.s(), xDenom = w.s(), xNum = w.s();
    if (w.r.ok()) (w.dc.*call)(xNum, xDenom, yNum, yDenom);
}

// ---- state ----

void restoreDc(WmfRecord& w) {
    // Signed, because a negative number counts back from the latest saved state: -1 is the one
    // saved last.
    const int16_t which = w.s();
    if (w.r.ok()) w.dc.restoreDc(which);
}

void setTextCharExtra(WmfRecord& w) {
    // Signed, since negative spacing moves the characters closer together.
    const int16_t extra = w.s();
    if (w.r.ok()) w.dc.setTextCharExtra(extra);
}

// ---- lines and shapes ----

void roundRect(WmfRecord& w) {
    // The size of the corner ellipse comes before the box, height first.
    const int16_t h = w.s(), wide = w.s();
    const QRectF box = w.rect();
    if (w.r.ok()) w.dc.roundRect(box, QSizeF(wide, h));
}

// META_ARC, META_PIE, META_CHORD: where the arc ends and starts, then the box.
void arc(WmfRecord& w) {
    // The end point is stored first, while the player takes the start first.
    const QPointF end = w.yx(), start = w.yx();
    const QRectF box = w.rect();
    if (!w.r.ok()) return;
    const auto kind = w.type == META_ARC   ? GdiPlayer::ArcKind::Arc
                      : w.type == META_PIE ? GdiPlayer::ArcKind::Pie
                                           : GdiPlayer::ArcKind::Chord;
    w.dc.arc(kind, box, start, end);
}

void polyPoints(WmfRecord& w) {
    QPolygonF points;
    // w.r is passed by reference, so the count has been consumed by the time readPoints compares
    // it with the bytes left.
    if (!readPoints(w.r, w.s(), points)) return w.tooFewPoints();
    if (w.type == META_POLYGON)
        w.dc.polygon(points);
    else
        w.dc.polyline(points);
}

void polyPolygon(WmfRecord& w) {
    ByteReader& r = w.r;
    const uint16_t n = r.u16();
    // Checked before the vector is allocated: 3 polygons need 6 bytes for their counts alone.
    if (qint64(n) * 2 > r.remaining()) return w.tooFewPoints();
    std::vector<uint16_t> counts(n);
    for (auto& c : counts) c = r.u16();
    if (!r.ok()) return;
    std::vector<QPolygonF> polygons;
    for (uint16_t c : counts) {
        QPolygonF poly;
        // One polygon without enough points drops the whole record, as nothing is drawn until the
        // list is complete. readPoints refuses such a count before reading, which leaves the
        // reader ok, so playRecords does not add a second note.
        if (!readPoints(r, c, poly)) return w.tooFewPoints();
        polygons.push_back(std::move(poly));
    }
    w.dc.polyPolygon(polygons);
}

void setPixel(WmfRecord& w) {
    // The colour precedes the point and is looked up before the check, but is used only if the
    // whole record could be read.
    const QColor c = w.dc.colorRef(w.r.u32());
    const QPointF pt = w.yx();
    if (w.r.ok()) w.dc.setPixel(pt, c);
}

void patBlt(WmfRecord& w) {
    const uint32_t rop = w.r.u32();
    const int16_t h = w.s(), wide = w.s();
    const QPointF at = w.yx();
    if (w.r.ok()) w.dc.patBlt(QRectF(at, QSizeF(wide, h)), rop);
}

// ---- text ----

void textOut(WmfRecord& w) {
    const int16_t length = w.s();
    auto text = w.r.bytes(std::max<int16_t>(length, 0));
    // Text is padded to a whole word: 5 bytes of text take 6, and the position starts after the
    // padding.
    w.r.skip(length & 1);
    const QPointF at = w.yx();
    if (!w.r.ok()) return;
    const LogFont& font = w.dc.font();
    // The bytes are decoded by the charset of the font current at this moment, so the font has to
    // be selected by an earlier record.
    w.dc.textOut(at, decodeCharsetText(text, font.charset, font.face), 0, nullptr, {});
}

void extTextOut(WmfRecord& w) {
    ByteReader& r = w.r;
    const QPointF at = w.yx();
    const int16_t length = w.s();
    const uint16_t options = r.u16();
    QRectF box;
    // The rectangle is present in the record only when one of these flags is set; reading it
    // without them would swallow the start of the text.
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    if (hasRect) {
        // Stored left first here, the reverse of what WmfRecord::rect reads.
        const int16_t l = w.s(), t = w.s(), rt = w.s(), b = w.s();
        box = QRectF(QPointF(l, t), QPointF(rt, b));
    }
    auto text = r.bytes(std::max<int16_t>(length, 0));
    if (!r.ok()) return;
    r.skip(length & 1);
    std::vector<double> dx;
    // The widths are optional and used only if there is one for each byte: a length of 4 needs 8
    // more bytes. Otherwise dx stays empty.
    if (length > 0 && r.remaining() >= qint64(length) * 2) {
        dx.reserve(size_t(length));
        for (int i = 0; i < length; ++i) dx.push_back(r.i16());
    }
    const LogFont& font = w.dc.font();
    QString s = decodeCharsetText(text, font.charset, font.face);
    if (s.size() != length) dx.clear();  // multi-byte text: widths are per byte
    w.dc.textOut(at, s, options, hasRect ? &box : nullptr, dx);
}

// ---- objects ----

void selectClipRegion(WmfRecord& w) {
    // An empty slot, or one that holds another kind of object, leads to a null region pointer in
    // the call below.
    const GdiObject* o = w.dc.object(w.r.u16());
    const auto* region = o ? std::get_if<GdiRegion>(o) : nullptr;
    w.dc.selectClipRegion(region ? &region->region : nullptr, true, RGN_COPY);
}

// Object records take their slot even when they are short: later records count on it.
void createPenIndirect(WmfRecord& w) {
    LogPen pen;
    pen.style = w.r.u16();
    // The width is a point of which only x is used; the y read next is dropped, but it must be
    // consumed to reach the colour.
    pen.width = std::abs(double(w.r.i16()));
    w.r.i16();
    pen.color = w.dc.colorRef(w.r.u32());
    w.dc.createObject(pen);
}

void createBrushIndirect(WmfRecord& w) {
    LogBrush brush;
    brush.style = w.r.u16();
    // The colour lies between style and hatch, so these three reads cannot be reordered.
    brush.color = w.dc.colorRef(w.r.u32());
    brush.hatch = w.r.u16();
    if (brush.style == BS_PATTERN) brush.style = BS_SOLID;  // no bitmap given here
    w.dc.createObject(brush);
}

void createFontIndirect(WmfRecord& w) {
    w.dc.createObject(readFont(w.r));
}

void createPalette(WmfRecord& w) {
    ByteReader& r = w.r;
    LogPalette palette;
    r.u16();  // version
    const uint16_t n = r.u16();
    // An entry is 4 bytes: red, green, blue and flags, which are dropped. If the record holds
    // fewer entries than it claims, none is read, and an empty palette takes the slot.
    if (qint64(n) * 4 <= r.remaining()) {
        for (int i = 0; i < n; ++i) {
            const uint8_t red = r.u8(), green = r.u8(), blue = r.u8();
            r.u8();
            palette.colors.push_back(qRgb(red, green, blue));
        }
    }
    w.dc.createObject(palette);
}

void createRegion(WmfRecord& w) {
    // A region that cannot be read comes back empty and still takes its slot.
    w.dc.createObject(GdiRegion{readRegion(w.r)});
}

// A Bitmap16 header, 18 reserved bytes, then the bits.
void createPatternBrush(WmfRecord& w) {
    LogBrush brush{BS_PATTERN, Qt::black, 0, {}};
    // The whole header is 14 bytes, of which the decoder gets the first 10; with the 18 reserved
    // bytes the bits start at 32.
    brush.pattern = drawableBitmap(w.dc, decodeBitmap16(w.r.sub(0, 10), w.r.tail(32)));
    brush.mono = true;
    // Without its bitmap the brush turns into a solid black one, so the slot is filled all the
    // same.
    if (brush.pattern.isNull()) brush.style = BS_SOLID;
    w.dc.createObject(brush);
}

void dibCreatePatternBrush(WmfRecord& w) {
    const uint16_t style = w.r.u16();
    const uint16_t usage = w.r.u16();
    LogBrush brush{BS_DIBPATTERNPT, Qt::black, 0, {}};
    // A DIB either way; BS_PATTERN means explicit colours, and a monochrome one takes the
    // text and background colours as a device bitmap would.
    brush.pattern = w.packedDib({style == BS_PATTERN ? 0 : usage, w.dc.palette()});
    // A bitmap of more than one bit per pixel keeps its own colours even under BS_PATTERN.
    brush.mono = style == BS_PATTERN && brush.pattern.depth() == 1;
    if (brush.pattern.isNull()) brush.style = BS_SOLID;
    w.dc.createObject(brush);
}

// ---- regions ----

void fillOrFrameRegion(WmfRecord& w) {
    // The region's slot is stored before the brush's. Nothing is drawn if either is empty or holds
    // another kind of object.
    const GdiObject* region = w.dc.object(w.r.u16());
    const GdiObject* brush = w.dc.object(w.r.u16());
    const int16_t h = w.s(), wide = w.s();
    if (!region || !brush || !std::holds_alternative<GdiRegion>(*region) ||
        !std::holds_alternative<LogBrush>(*brush))
        return;
    const QRegion& rgn = std::get<GdiRegion>(*region).region;
    if (w.type == META_FILLREGION)
        w.dc.fillRegion(rgn, false, std::get<LogBrush>(*brush));
    else if (w.r.ok())
        w.dc.frameRegion(rgn, false, std::get<LogBrush>(*brush), QSizeF(wide, h));
}

void invertOrPaintRegion(WmfRecord& w) {
    const GdiObject* region = w.dc.object(w.r.u16());
    // The type is tested first because std::get on the wrong kind would throw.
    if (!region || !std::holds_alternative<GdiRegion>(*region)) return;
    if (w.type == META_INVERTREGION)
        w.dc.invertRegion(std::get<GdiRegion>(*region).region, false);
    else
        w.dc.paintRegion(std::get<GdiRegion>(*region).region, false);
}

// ---- bitmaps ----

void stretchDib(WmfRecord& w) {
    const uint32_t rop = w.r.u32();
    const uint16_t usage = w.r.u16();
    const int16_t sh = w.s(), sw = w.s(), sy = w.s(), sx = w.s();
    const int16_t dh = w.s(), dw = w.s();
    const QPointF at = w.yx();
    if (!w.r.ok()) return;
    // The decoder reports the row order through this pointer, so the source rectangle can only be
    // worked out after the decode.
    bool bottomUp = true;
    const QImage image = w.packedDib({usage, w.dc.palette(), false, &bottomUp});
    // The source origin of a bottom-up DIB is its lower-left corner.
    const double top = bottomUp ? image.height() - sy - sh : sy;
    w.dc.drawBitmap(QRectF(at, QSizeF(dw, dh)), image, QRectF(sx, top, sw, sh), rop);
}

// The bitmap of an old blit record: a DIB (META_DIB...) or a device-dependent Bitmap16.
QImage blitBitmap(WmfRecord& w, bool dib) {
    // A blit may use only the brush and the target, so a missing bitmap is normal here and is not
    // noted as damage.
    if (w.noBitmap) return QImage();
    // The bitmap follows the fixed fields, so the caller must have read all of them before this
    // position means anything.
    const ByteReader data = w.r.tail(w.r.pos());
    return dib ? drawableBitmap(w.dc, decodePackedDib(data, {.jpeg = w.dc.jpegReader()}))
               : drawableBitmap(w.dc, decodeBitmap16(data.sub(0, 10), data.tail(10)));
}

void stretchBlt(WmfRecord& w) {
    const uint32_t rop = w.r.u32();
    const int16_t sh = w.s(), sw = w.s(), sy = w.s(), sx = w.s();
    // The form without a bitmap has an unused word at this place; if it were not skipped, the
    // sizes and the position would be read one word off.
    if (w.noBitmap) w.r.skip(2);
    const int16_t dh = w.s(), dw = w.s();
    const QPointF at = w.yx();
    if (!w.r.ok()) return;
    // Decoded only after the fields are known to be complete, since the bitmap starts where they
    // end.
    const QImage image = blitBitmap(w, w.type == META_DIBSTRETCHBLT);
    w.dc.drawBitmap(QRectF(at, QSizeF(dw, dh)), image, QRectF(sx, sy, sw, sh), rop);
}

void bitBlt(WmfRecord& w) {
    const uint32_t rop = w.r.u32();
    const QPointF src = w.yx();
    // The same unused word as in stretchBlt. With it the parameters take 2 + 2 + 1 + 2 + 2 = 9
    // words, the count given by the function's high byte.
    if (w.noBitmap) w.r.skip(2);
    const int16_t h = w.s(), wide = w.s();
    const QPointF at = w.yx();
    if (!w.r.ok()) return;
    const QImage image = blitBitmap(w, w.type == META_DIBBITBLT);
    // Nothing is scaled, so the one stored size serves both source and target.
    w.dc.drawBitmap(QRectF(at, QSizeF(wide, h)), image, QRectF(src, QSizeF(wide, h)), rop);
}

void setDibToDev(WmfRecord& w) {
    const uint16_t usage = w.r.u16();
    // The record may carry only a band of the full bitmap: this many scans, beginning at
    // startScan.
    const uint16_t scans = w.r.u16();
    const uint16_t startScan = w.r.u16();
    const QPointF src = w.yx();
    const int16_t h = w.s(), wide = w.s();
    const QPointF at = w.yx();
    if (!w.r.ok()) return;
    // The decoder fills in bottomUp and fullHeight, so both are meaningful only after packedDib
    // has returned.
    bool bottomUp = true;
    int fullHeight = 0;
    const QImage band = w.packedDib(
        {usage, w.dc.palette(), false, &bottomUp, std::max<int>(scans, 1), &fullHeight});
    // The band's own height does not tell where it belongs in the full bitmap, so the full height
    // and first scan go along with it.
    w.dc.setDibitsToDevice(at, QRectF(src, QSizeF(wide, h)), band, bottomUp, startScan,
                           fullHeight);
}

// The type is also turned into a string, so the name used in messages cannot drift from the
// constant. The variable arguments let a handler with a comma in its template arguments pass
// without extra parentheses.
#define KIND(type, ...) {type, #type, __VA_ARGS__}
using G = GdiPlayer;

// Every kind played; others (palette animation, escapes, flood fills) draw nothing here.
const RecordKind<WmfRecord> kWmfKinds[] = {
    KIND(META_EOF, nullptr),
    KIND(META_SAVEDC, noFields<WmfRecord, &G::saveDc>),
    KIND(META_RESTOREDC, restoreDc),
    KIND(META_SETBKMODE, (oneWord<int, &G::setBkMode>)),
    KIND(META_SETMAPMODE, (oneWord<int, &G::setMapMode>)),
    KIND(META_SETROP2, (oneWord<int, &G::setRop2>)),
    KIND(META_SETPOLYFILLMODE, (oneWord<int, &G::setPolyFillMode>)),
    KIND(META_SETTEXTCHAREXTRA, setTextCharExtra),
    KIND(META_SETTEXTALIGN, (oneWord<uint32_t, &G::setTextAlign>)),
    KIND(META_SETBKCOLOR, oneColor<WmfRecord, &G::setBkColor>),
    KIND(META_SETTEXTCOLOR, oneColor<WmfRecord, &G::setTextColor>),
    KIND(META_SETWINDOWORG, onePoint<&G::setWindowOrg>),
    KIND(META_SETWINDOWEXT, onePoint<&G::setWindowExt>),
    KIND(META_SETVIEWPORTORG, onePoint<&G::setViewportOrg>),
    KIND(META_SETVIEWPORTEXT, onePoint<&G::setViewportExt>),
    KIND(META_OFFSETWINDOWORG, onePoint<&G::offsetWindowOrg>),
    KIND(META_OFFSETVIEWPORTORG, onePoint<&G::offsetViewportOrg>),
    KIND(META_SCALEWINDOWEXT, scaleExtent<&G::scaleWindowExt>),
    KIND(META_SCALEVIEWPORTEXT, scaleExtent<&G::scaleViewportExt>),
    KIND(META_MOVETO, onePoint<&G::moveTo>),
    KIND(META_LINETO, onePoint<&G::lineTo>),
    KIND(META_INTERSECTCLIPRECT, oneRect<&G::intersectClipRect>),
    KIND(META_EXCLUDECLIPRECT, oneRect<&G::excludeClipRect>),
    KIND(META_OFFSETCLIPRGN, onePoint<&G::offsetClipRgn>),
    KIND(META_RECTANGLE, oneRect<&G::rectangle>),
    KIND(META_ELLIPSE, oneRect<&G::ellipse>),
    KIND(META_ROUNDRECT, roundRect),
    KIND(META_ARC, arc),
    KIND(META_PIE, arc),
    KIND(META_CHORD, arc),
    KIND(META_POLYGON, polyPoints),
    KIND(META_POLYLINE, polyPoints),
    KIND(META_POLYPOLYGON, polyPolygon),
    KIND(META_SETPIXEL, setPixel),
    KIND(META_PATBLT, patBlt),
    KIND(META_TEXTOUT, textOut),
    KIND(META_EXTTEXTOUT, extTextOut),
    KIND(META_SELECTOBJECT, (oneWord<uint32_t, &G::selectObject>)),
    KIND(META_SELECTPALETTE, (oneWord<uint32_t, &G::selectPalette>)),
    KIND(META_DELETEOBJECT, (oneWord<uint32_t, &G::deleteObject>)),
    KIND(META_SELECTCLIPREGION, selectClipRegion),
    KIND(META_CREATEPENINDIRECT, createPenIndirect),
    KIND(META_CREATEBRUSHINDIRECT, createBrushIndirect),
    KIND(META_CREATEFONTINDIRECT, createFontIndirect),
    KIND(META_CREATEPALETTE, createPalette),
    KIND(META_CREATEREGION, createRegion),
    KIND(META_CREATEPATTERNBRUSH, createPatternBrush),
    KIND(META_DIBCREATEPATTERNBRUSH, dibCreatePatternBrush),
    KIND(META_FILLREGION, fillOrFrameRegion),
    KIND(META_FRAMEREGION, fillOrFrameRegion),
    KIND(META_INVERTREGION, invertOrPaintRegion),
    KIND(META_PAINTREGION, invertOrPaintRegion),
    KIND(META_STRETCHDIB, stretchDib),
    KIND(META_DIBSTRETCHBLT, stretchBlt),
    KIND(META_STRETCHBLT, stretchBlt),
    KIND(META_DIBBITBLT, bitBlt),
    KIND(META_BITBLT, bitBlt),
    KIND(META_SETDIBTODEV, setDibToDev),
};
#undef KIND

}  // namespace

void WmfMetafile::playRecords(GdiPlayer& dc) const {
    // Built on the first call and shared by later ones. It keeps pointers into kWmfKinds, and its
    // constructor aborts if two kinds share a low byte, so a clash in a new entry shows up the
    // first time a WMF is played.
    static const RecordTable<WmfRecord> kinds(kWmfKinds);
    int index = 0;
    for (const RecordRef& rec : records_) {
        const RecordKind<WmfRecord>* kind = kinds.find(rec.type);
        // Done before any record is skipped, so unknown kinds are counted as well and the index is
        // the record's place in the table.
        dc.beginRecord(index++, rec.type, kind ? kind->name : nullptr);
        // META_EOF has a table entry for the sake of its name; playing ends here, not in a
        // handler.
        if (rec.type == META_EOF) return;
        if (!kind || !kind->play) continue;
        // The six bytes of size and function are cut off. In words they are 3, so a function of
        // 0x0922, which claims 9 parameters, has no bitmap when its record is 12 words long.
        WmfRecord w{dc, recordReader(rec).tail(6), rec.type, rec.size / 2 == (rec.type >> 8) + 3};
        kind->play(w);
        // Tested after the handler, which may have returned early because of the same failure.
        // Playing goes on with the next record, whose reader is a new one.
        if (!w.r.ok())
            dc.note(ErrorKind::Truncated,
                    QStringLiteral("%1 bytes, shorter than its fields").arg(rec.size));
    }
}

}  // namespace dravix::metafile
