#include "common/Text.h"
#include "common/metafile/Charset.h"
#include "common/metafile/Dib.h"
#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {

using namespace wmf;
using namespace gdi;

namespace {

// WMF parameters are 16-bit; most records store them last argument first.
struct Params {
    ByteReader r;
    int16_t s() { return r.i16(); }
    QPointF yx() {
        const int16_t y = r.i16();
        const int16_t x = r.i16();
        return QPointF(x, y);
    }
    // bottom, right, top, left
    QRectF rect() {
        const int16_t b = r.i16(), rt = r.i16(), t = r.i16(), l = r.i16();
        return QRectF(QPointF(l, t), QPointF(rt, b));
    }
};

// count points of two 16-bit coordinates; checked against what the record holds before any
// allocation.
bool readPoints(ByteReader& r, qint64 count, QPolygonF& out) {
    if (count < 0 || count * 4 > r.remaining()) return false;
    out.reserve(qsizetype(count));
    for (qint64 i = 0; i < count; ++i) {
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
    while (r.remaining() > 0 && face.size() < 32) {
        const char c = char(r.u8());
        if (c == 0) break;
        face.append(c);
    }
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
    for (int i = 0; i < scanCount && r.remaining() >= 6; ++i) {
        const uint16_t count = r.u16();
        const int16_t top = r.i16(), bottom = r.i16();
        if (count / 2 * 4 > r.remaining()) break;
        for (int k = 0; k < count / 2; ++k) {
            const int16_t left = r.i16(), right = r.i16();
            if (right > left && bottom > top)
                rects.emplace_back(left, top, right - left, bottom - top);
        }
        r.u16();  // count again
    }
    if (!r.ok()) return {};
    QRegion region;
    if (rects.empty() && scanCount == 0 && rt > l && b > t) {
        region = QRegion(l, t, rt - l, b - t);
    } else {
        region.setRects(rects.data(), int(rects.size()));
    }
    return region;
}

}  // namespace

void WmfMetafile::playRecords(GdiPlayer& dc) const {
    int index = 0;
    for (const RecordRef& rec : records_) {
        dc.beginRecord(index++, rec.type);
        const ByteReader whole = recordReader(rec);
        Params p{whole.tail(6)};
        ByteReader& r = p.r;
        // Records without a bitmap are as long as the parameter count in the function's high
        // byte says.
        const bool noBitmap = rec.size / 2 == (rec.type >> 8) + 3;
        const auto object = [&](uint16_t slot) { return dc.object(slot); };
        const auto drawable = [&](QImage image) {
            if (image.isNull()) dc.note(QStringLiteral("a bitmap that cannot be drawn"));
            return image;
        };
        const auto tooFew = [&] { dc.note(QStringLiteral("more points than the record holds")); };
        switch (rec.type) {
            case META_EOF:
                return;
            case META_SAVEDC:
                dc.saveDc();
                break;
            case META_RESTOREDC:
                dc.restoreDc(p.s());
                break;
            case META_SETBKMODE:
                dc.setBkMode(r.u16());
                break;
            case META_SETMAPMODE:
                dc.setMapMode(r.u16());
                break;
            case META_SETROP2:
                dc.setRop2(r.u16());
                break;
            case META_SETPOLYFILLMODE:
                dc.setPolyFillMode(r.u16());
                break;
            case META_SETTEXTCHAREXTRA:
                dc.setTextCharExtra(p.s());
                break;
            case META_SETTEXTALIGN:
                dc.setTextAlign(r.u16());
                break;
            case META_SETBKCOLOR:
                dc.setBkColor(dc.colorRef(r.u32()));
                break;
            case META_SETTEXTCOLOR:
                dc.setTextColor(dc.colorRef(r.u32()));
                break;
            case META_SETWINDOWORG:
                dc.setWindowOrg(p.yx());
                break;
            case META_SETWINDOWEXT:
                dc.setWindowExt(p.yx());
                break;
            case META_SETVIEWPORTORG:
                dc.setViewportOrg(p.yx());
                break;
            case META_SETVIEWPORTEXT:
                dc.setViewportExt(p.yx());
                break;
            case META_OFFSETWINDOWORG:
                dc.offsetWindowOrg(p.yx());
                break;
            case META_OFFSETVIEWPORTORG:
                dc.offsetViewportOrg(p.yx());
                break;
            case META_SCALEWINDOWEXT:
            case META_SCALEVIEWPORTEXT: {
                const int16_t yDenom = p.s(), yNum = p.s(), xDenom = p.s(), xNum = p.s();
                if (!r.ok()) break;
                if (rec.type == META_SCALEWINDOWEXT)
                    dc.scaleWindowExt(xNum, xDenom, yNum, yDenom);
                else
                    dc.scaleViewportExt(xNum, xDenom, yNum, yDenom);
                break;
            }
            case META_MOVETO: {
                const QPointF pt = p.yx();
                if (r.ok()) dc.moveTo(pt);
                break;
            }
            case META_LINETO: {
                const QPointF pt = p.yx();
                if (r.ok()) dc.lineTo(pt);
                break;
            }
            case META_INTERSECTCLIPRECT:
            case META_EXCLUDECLIPRECT: {
                const QRectF box = p.rect();
                if (!r.ok()) break;
                if (rec.type == META_INTERSECTCLIPRECT)
                    dc.intersectClipRect(box);
                else
                    dc.excludeClipRect(box);
                break;
            }
            case META_OFFSETCLIPRGN: {
                const QPointF d = p.yx();
                if (r.ok()) dc.offsetClipRgn(d);
                break;
            }
            case META_RECTANGLE:
            case META_ELLIPSE: {
                const QRectF box = p.rect();
                if (!r.ok()) break;
                if (rec.type == META_RECTANGLE)
                    dc.rectangle(box);
                else
                    dc.ellipse(box);
                break;
            }
            case META_ROUNDRECT: {
                const int16_t h = p.s(), w = p.s();
                const QRectF box = p.rect();
                if (r.ok()) dc.roundRect(box, QSizeF(w, h));
                break;
            }
            case META_ARC:
            case META_PIE:
            case META_CHORD: {
                const QPointF end = p.yx(), start = p.yx();
                const QRectF box = p.rect();
                if (!r.ok()) break;
                const auto kind = rec.type == META_ARC   ? GdiPlayer::ArcKind::Arc
                                  : rec.type == META_PIE ? GdiPlayer::ArcKind::Pie
                                                         : GdiPlayer::ArcKind::Chord;
                dc.arc(kind, box, start, end);
                break;
            }
            case META_POLYGON:
            case META_POLYLINE: {
                QPolygonF points;
                if (!readPoints(r, p.s(), points)) {
                    tooFew();
                    break;
                }
                if (rec.type == META_POLYGON)
                    dc.polygon(points);
                else
                    dc.polyline(points);
                break;
            }
            case META_POLYPOLYGON: {
                const uint16_t n = r.u16();
                if (qint64(n) * 2 > r.remaining()) {
                    tooFew();
                    break;
                }
                std::vector<uint16_t> counts(n);
                for (auto& c : counts) c = r.u16();
                std::vector<QPolygonF> polygons;
                bool ok = r.ok();
                for (uint16_t c : counts) {
                    QPolygonF poly;
                    if (!(ok = readPoints(r, c, poly))) {
                        tooFew();
                        break;
                    }
                    polygons.push_back(std::move(poly));
                }
                if (ok) dc.polyPolygon(polygons);
                break;
            }
            case META_SETPIXEL: {
                const QColor c = dc.colorRef(r.u32());
                const QPointF pt = p.yx();
                if (r.ok()) dc.setPixel(pt, c);
                break;
            }
            case META_PATBLT: {
                const uint32_t rop = r.u32();
                const int16_t h = p.s(), w = p.s();
                const QPointF at = p.yx();
                if (r.ok()) dc.patBlt(QRectF(at, QSizeF(w, h)), rop);
                break;
            }
            case META_TEXTOUT: {
                const int16_t length = p.s();
                auto text = r.bytes(std::max<int16_t>(length, 0));
                r.skip(length & 1);
                const QPointF at = p.yx();
                if (!r.ok()) break;
                dc.textOut(at, decodeCharsetText(text, dc.font().charset, dc.font().face), 0,
                           nullptr, {});
                break;
            }
            case META_EXTTEXTOUT: {
                const QPointF at = p.yx();
                const int16_t length = p.s();
                const uint16_t options = r.u16();
                QRectF box;
                const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
                if (hasRect) {
                    const int16_t l = p.s(), t = p.s(), rt = p.s(), b = p.s();
                    box = QRectF(QPointF(l, t), QPointF(rt, b));
                }
                auto text = r.bytes(std::max<int16_t>(length, 0));
                if (!r.ok()) break;
                r.skip(length & 1);
                std::vector<double> dx;
                if (length > 0 && r.remaining() >= qint64(length) * 2) {
                    dx.reserve(size_t(length));
                    for (int i = 0; i < length; ++i) dx.push_back(r.i16());
                }
                QString s = decodeCharsetText(text, dc.font().charset, dc.font().face);
                if (s.size() != length) dx.clear();  // multi-byte text: widths are per byte
                dc.textOut(at, s, options, hasRect ? &box : nullptr, dx);
                break;
            }
            case META_SELECTOBJECT:
                dc.selectObject(r.u16());
                break;
            case META_SELECTPALETTE:
                dc.selectPalette(r.u16());
                break;
            case META_DELETEOBJECT:
                dc.deleteObject(r.u16());
                break;
            case META_SELECTCLIPREGION: {
                const GdiObject* o = object(r.u16());
                const auto* region = o ? std::get_if<GdiRegion>(o) : nullptr;
                dc.selectClipRegion(region ? &region->region : nullptr, true, RGN_COPY);
                break;
            }
            case META_CREATEPENINDIRECT: {
                LogPen pen;
                pen.style = r.u16();
                pen.width = r.i16();
                r.i16();
                pen.color = dc.colorRef(r.u32());
                pen.width = std::abs(pen.width);
                dc.createObject(pen);  // a short record still takes its slot
                break;
            }
            case META_CREATEBRUSHINDIRECT: {
                LogBrush brush;
                brush.style = r.u16();
                brush.color = dc.colorRef(r.u32());
                brush.hatch = r.u16();
                if (brush.style == BS_PATTERN) brush.style = BS_SOLID;  // no bitmap given here
                dc.createObject(brush);
                break;
            }
            case META_CREATEFONTINDIRECT:
                dc.createObject(readFont(r));
                break;
            case META_CREATEPALETTE: {
                LogPalette palette;
                r.u16();  // version
                const uint16_t n = r.u16();
                if (qint64(n) * 4 <= r.remaining()) {
                    for (int i = 0; i < n; ++i) {
                        const uint8_t red = r.u8(), green = r.u8(), blue = r.u8();
                        r.u8();
                        palette.colors.push_back(qRgb(red, green, blue));
                    }
                }
                dc.createObject(palette);
                break;
            }
            case META_CREATEREGION:
                dc.createObject(GdiRegion{readRegion(r)});
                break;
            case META_CREATEPATTERNBRUSH: {
                // Bitmap16 header, 18 reserved bytes, then the bits.
                LogBrush brush{BS_PATTERN, Qt::black, 0, {}};
                brush.pattern = drawable(decodeBitmap16(r.sub(0, 10), r.tail(32)));
                brush.mono = true;
                if (brush.pattern.isNull()) brush.style = BS_SOLID;
                dc.createObject(brush);
                break;
            }
            case META_DIBCREATEPATTERNBRUSH: {
                const uint16_t style = r.u16();
                const uint16_t usage = r.u16();
                LogBrush brush{BS_DIBPATTERNPT, Qt::black, 0, {}};
                // A DIB either way; BS_PATTERN means explicit colours, and a monochrome one
                // takes the text and background colours as a device bitmap would.
                brush.pattern = drawable(decodePackedDib(
                    r.tail(r.pos()), {style == BS_PATTERN ? 0 : usage, dc.palette()}));
                brush.mono = style == BS_PATTERN && brush.pattern.depth() == 1;
                if (brush.pattern.isNull()) brush.style = BS_SOLID;
                dc.createObject(brush);
                break;
            }
            case META_FILLREGION:
            case META_FRAMEREGION: {
                const GdiObject* region = object(r.u16());
                const GdiObject* brush = object(r.u16());
                const int16_t h = p.s(), w = p.s();
                if (!region || !brush || !std::holds_alternative<GdiRegion>(*region) ||
                    !std::holds_alternative<LogBrush>(*brush))
                    break;
                const QRegion& rgn = std::get<GdiRegion>(*region).region;
                if (rec.type == META_FILLREGION)
                    dc.fillRegion(rgn, false, std::get<LogBrush>(*brush));
                else if (r.ok())
                    dc.frameRegion(rgn, false, std::get<LogBrush>(*brush), QSizeF(w, h));
                break;
            }
            case META_INVERTREGION:
            case META_PAINTREGION: {
                const GdiObject* region = object(r.u16());
                if (!region || !std::holds_alternative<GdiRegion>(*region)) break;
                if (rec.type == META_INVERTREGION)
                    dc.invertRegion(std::get<GdiRegion>(*region).region, false);
                else
                    dc.paintRegion(std::get<GdiRegion>(*region).region, false);
                break;
            }
            case META_STRETCHDIB: {
                const uint32_t rop = r.u32();
                const uint16_t usage = r.u16();
                const int16_t sh = p.s(), sw = p.s(), sy = p.s(), sx = p.s();
                const int16_t dh = p.s(), dw = p.s();
                const QPointF at = p.yx();
                if (!r.ok()) break;
                bool bottomUp = true;
                const QImage image = drawable(
                    decodePackedDib(r.tail(r.pos()), {usage, dc.palette(), false, &bottomUp}));
                // The source origin of a bottom-up DIB is its lower-left corner.
                const double top = bottomUp ? image.height() - sy - sh : sy;
                dc.drawBitmap(QRectF(at, QSizeF(dw, dh)), image, QRectF(sx, top, sw, sh), rop);
                break;
            }
            case META_DIBSTRETCHBLT:
            case META_STRETCHBLT: {
                const uint32_t rop = r.u32();
                const int16_t sh = p.s(), sw = p.s(), sy = p.s(), sx = p.s();
                if (noBitmap) r.skip(2);
                const int16_t dh = p.s(), dw = p.s();
                const QPointF at = p.yx();
                if (!r.ok()) break;
                QImage image;
                if (!noBitmap) {
                    const ByteReader data = r.tail(r.pos());
                    image = drawable(rec.type == META_DIBSTRETCHBLT
                                         ? decodePackedDib(data, {DIB_RGB_COLORS, nullptr})
                                         : decodeBitmap16(data.sub(0, 10), data.tail(10)));
                }
                dc.drawBitmap(QRectF(at, QSizeF(dw, dh)), image, QRectF(sx, sy, sw, sh), rop);
                break;
            }
            case META_DIBBITBLT:
            case META_BITBLT: {
                const uint32_t rop = r.u32();
                const QPointF src = p.yx();
                if (noBitmap) r.skip(2);
                const int16_t h = p.s(), w = p.s();
                const QPointF at = p.yx();
                if (!r.ok()) break;
                QImage image;
                if (!noBitmap) {
                    const ByteReader data = r.tail(r.pos());
                    image = drawable(rec.type == META_DIBBITBLT
                                         ? decodePackedDib(data, {DIB_RGB_COLORS, nullptr})
                                         : decodeBitmap16(data.sub(0, 10), data.tail(10)));
                }
                dc.drawBitmap(QRectF(at, QSizeF(w, h)), image, QRectF(src, QSizeF(w, h)), rop);
                break;
            }
            case META_SETDIBTODEV: {
                const uint16_t usage = r.u16();
                const uint16_t scans = r.u16();
                const uint16_t startScan = r.u16();
                const QPointF src = p.yx();
                const int16_t h = p.s(), w = p.s();
                const QPointF at = p.yx();
                if (!r.ok()) break;
                bool bottomUp = true;
                int fullHeight = 0;
                const QImage band = drawable(decodePackedDib(
                    r.tail(r.pos()),
                    {usage, dc.palette(), false, &bottomUp, std::max<int>(scans, 1), &fullHeight}));
                dc.setDibitsToDevice(at, QRectF(src, QSizeF(w, h)), band, bottomUp, startScan,
                                     fullHeight);
                break;
            }
            default:
                break;  // palettes' animation, escapes, flood fills: nothing to draw
        }
        if (!r.ok()) dc.note(QStringLiteral("shorter than its fields"));
    }
}

}  // namespace dravix::metafile
