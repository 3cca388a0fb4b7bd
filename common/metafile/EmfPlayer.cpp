#include "common/metafile/Charset.h"
#include "common/metafile/Dib.h"
#include "common/metafile/MetafileImpl.h"
#include "common/metafile/Records.h"

namespace dravix::metafile {

using namespace emf;
using namespace gdi;

namespace {

QPointF pointL(ByteReader& r) {
    const int32_t x = r.i32();
    const int32_t y = r.i32();
    return QPointF(x, y);
}
QRectF rectL(ByteReader& r) {
    const int32_t l = r.i32(), t = r.i32(), rt = r.i32(), b = r.i32();
    return QRectF(QPointF(l, t), QPointF(rt, b));
}
QTransform xform(ByteReader& r) {
    const float m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32();
    const float dx = r.f32(), dy = r.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// count points of 32-bit (PointL) or 16-bit (PointS) coordinates, checked against the record
// before allocating.
bool readPoints(ByteReader& r, qint64 count, bool small, QPolygonF& out) {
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
    if (!r.ok() || qint64(polys) * 4 > r.remaining()) return false;
    std::vector<uint32_t> counts(polys);
    qint64 sum = 0;
    for (auto& c : counts) sum += (c = r.u32());
    if (sum > total) return false;
    for (uint32_t c : counts) {
        QPolygonF poly;
        if (!readPoints(r, c, small, poly)) return false;
        out.push_back(std::move(poly));
    }
    return true;
}

// RegionData: a header (its size, type, rectangle count, bounds) and the rectangles.
QRegion readRegionData(ByteReader r) {
    const uint32_t headerSize = r.u32();
    r.u32();  // type
    const uint32_t count = r.u32();
    if (!r.ok() || headerSize < 32 || !r.seek(headerSize)) return {};
    if (qint64(count) * 16 > r.remaining()) return {};
    std::vector<QRect> rects;
    rects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Kept to a range where QRect's own arithmetic cannot overflow.
        const QRectF q = rectL(r).normalized().intersected(QRectF(-1e9, -1e9, 2e9, 2e9));
        if (q.width() > 0 && q.height() > 0)
            rects.emplace_back(int(q.x()), int(q.y()), int(q.width()), int(q.height()));
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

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
    bool present() const { return cbBmi != 0; }
};

}  // namespace

void EmfMetafile::playRecords(GdiPlayer& dc) const {
    int index = 0;
    for (const RecordRef& rec : records_) {
        dc.beginRecord(index++, rec.type);
        const ByteReader whole = recordReader(rec);
        ByteReader r = whole.tail(8);
        const auto drawable = [&](QImage image) {
            if (image.isNull()) dc.note(QStringLiteral("a bitmap that cannot be drawn"));
            return image;
        };
        const auto dib = [&](const BitmapRefs& b, bool sourceAlpha, bool* bottomUp) {
            return drawable(decodeDib(whole.sub(b.offBmi, b.cbBmi), whole.sub(b.offBits, b.cbBits),
                                      {int(b.usage), dc.palette(), sourceAlpha, bottomUp}));
        };
        const auto tooFew = [&] { dc.note(QStringLiteral("more points than the record holds")); };
        // Text records: EmrText with its string and advances at offsets in the record.
        const auto text = [&](ByteReader& t, bool wide, int graphicsMode) {
            const QPointF ref = pointL(t);
            const uint32_t chars = t.u32();
            const uint32_t offString = t.u32();
            const uint32_t options = t.u32();
            QRectF box;
            if (!(options & ETO_NO_RECT)) box = rectL(t);
            const uint32_t offDx = t.u32();
            if (!t.ok()) return;
            ByteReader s = whole.sub(offString, qint64(chars) * (wide ? 2 : 1));
            if (!s.ok()) return;
            QString str;
            if (wide) {
                str.reserve(qsizetype(chars));
                for (uint32_t i = 0; i < chars; ++i) str.append(QChar(char16_t(s.u16())));
                if (isSymbolFace(dc.font().face)) str = mapSymbolText(str);
            } else {
                str = decodeCharsetText(s.bytes(chars), dc.font().charset, dc.font().face);
            }
            std::vector<double> dx;
            const int step = (options & ETO_PDY) ? 2 : 1;
            ByteReader d = whole.sub(offDx, qint64(chars) * 4 * step);
            if (offDx != 0 && d.ok() && qsizetype(chars) == str.size()) {
                dx.reserve(chars);
                for (uint32_t i = 0; i < chars; ++i) {
                    dx.push_back(d.i32());
                    if (step == 2) d.i32();
                }
            }
            dc.textOut(ref, str, options, (options & ETO_NO_RECT) ? nullptr : &box, dx,
                       graphicsMode);
        };

        switch (rec.type) {
            case EMR_EOF:
                return;
            case EMR_POLYBEZIER:
            case EMR_POLYGON:
            case EMR_POLYLINE:
            case EMR_POLYBEZIERTO:
            case EMR_POLYLINETO:
            case EMR_POLYBEZIER16:
            case EMR_POLYGON16:
            case EMR_POLYLINE16:
            case EMR_POLYBEZIERTO16:
            case EMR_POLYLINETO16: {
                const bool small = rec.type >= EMR_POLYBEZIER16;
                const uint32_t kind =
                    small ? rec.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : rec.type;
                r.skip(16);  // bounds
                QPolygonF points;
                if (!readPoints(r, r.u32(), small, points)) {
                    tooFew();
                    break;
                }
                switch (kind) {
                    case EMR_POLYBEZIER:
                        dc.polyBezier(points);
                        break;
                    case EMR_POLYGON:
                        dc.polygon(points);
                        break;
                    case EMR_POLYLINE:
                        dc.polyline(points);
                        break;
                    case EMR_POLYBEZIERTO:
                        dc.polyBezierTo(points);
                        break;
                    case EMR_POLYLINETO:
                        dc.polylineTo(points);
                        break;
                    default:
                        break;
                }
                break;
            }
            case EMR_POLYPOLYLINE:
            case EMR_POLYPOLYGON:
            case EMR_POLYPOLYLINE16:
            case EMR_POLYPOLYGON16: {
                r.skip(16);
                std::vector<QPolygonF> polys;
                const bool small = rec.type == EMR_POLYPOLYLINE16 || rec.type == EMR_POLYPOLYGON16;
                if (!readPolyPoly(r, small, polys)) {
                    tooFew();
                    break;
                }
                if (rec.type == EMR_POLYPOLYGON || rec.type == EMR_POLYPOLYGON16)
                    dc.polyPolygon(polys);
                else
                    dc.polyPolyline(polys);
                break;
            }
            case EMR_POLYDRAW:
            case EMR_POLYDRAW16: {
                r.skip(16);
                QPolygonF points;
                const qint64 count = r.u32();
                if (!readPoints(r, count, rec.type == EMR_POLYDRAW16, points)) {
                    tooFew();
                    break;
                }
                auto types = r.bytes(count);
                if (!r.ok()) break;
                dc.polyDraw(points, std::vector<uint8_t>(types.begin(), types.end()));
                break;
            }
            case EMR_SETWINDOWEXTEX:
            case EMR_SETWINDOWORGEX:
            case EMR_SETVIEWPORTEXTEX:
            case EMR_SETVIEWPORTORGEX:
            case EMR_MOVETOEX:
            case EMR_LINETO:
            case EMR_OFFSETCLIPRGN: {
                const QPointF pt = pointL(r);
                if (!r.ok()) break;
                switch (rec.type) {
                    case EMR_SETWINDOWEXTEX:
                        dc.setWindowExt(pt);
                        break;
                    case EMR_SETWINDOWORGEX:
                        dc.setWindowOrg(pt);
                        break;
                    case EMR_SETVIEWPORTEXTEX:
                        dc.setViewportExt(pt);
                        break;
                    case EMR_SETVIEWPORTORGEX:
                        dc.setViewportOrg(pt);
                        break;
                    case EMR_MOVETOEX:
                        dc.moveTo(pt);
                        break;
                    case EMR_LINETO:
                        dc.lineTo(pt);
                        break;
                    default:
                        dc.offsetClipRgn(pt);
                        break;
                }
                break;
            }
            case EMR_SCALEVIEWPORTEXTEX:
            case EMR_SCALEWINDOWEXTEX: {
                const int32_t xNum = r.i32(), xDenom = r.i32(), yNum = r.i32(), yDenom = r.i32();
                if (!r.ok()) break;
                if (rec.type == EMR_SCALEWINDOWEXTEX)
                    dc.scaleWindowExt(xNum, xDenom, yNum, yDenom);
                else
                    dc.scaleViewportExt(xNum, xDenom, yNum, yDenom);
                break;
            }
            case EMR_SETPIXELV: {
                const QPointF pt = pointL(r);
                const uint32_t color = r.u32();
                if (r.ok()) dc.setPixel(pt, dc.colorRef(color));
                break;
            }
            case EMR_SETMAPMODE:
                dc.setMapMode(int(r.u32()));
                break;
            case EMR_SETBKMODE:
                dc.setBkMode(int(r.u32()));
                break;
            case EMR_SETPOLYFILLMODE:
                dc.setPolyFillMode(int(r.u32()));
                break;
            case EMR_SETROP2:
                dc.setRop2(int(r.u32()));
                break;
            case EMR_SETTEXTALIGN:
                dc.setTextAlign(r.u32());
                break;
            case EMR_SETARCDIRECTION:
                dc.setArcDirection(int(r.u32()));
                break;
            case EMR_SETTEXTCOLOR: {
                const uint32_t c = r.u32();
                if (r.ok()) dc.setTextColor(dc.colorRef(c));
                break;
            }
            case EMR_SETBKCOLOR: {
                const uint32_t c = r.u32();
                if (r.ok()) dc.setBkColor(dc.colorRef(c));
                break;
            }
            case EMR_EXCLUDECLIPRECT:
            case EMR_INTERSECTCLIPRECT: {
                const QRectF box = rectL(r);
                if (!r.ok()) break;
                if (rec.type == EMR_INTERSECTCLIPRECT)
                    dc.intersectClipRect(box);
                else
                    dc.excludeClipRect(box);
                break;
            }
            case EMR_SAVEDC:
                dc.saveDc();
                break;
            case EMR_RESTOREDC: {
                const int32_t which = r.i32();
                if (r.ok()) dc.restoreDc(which);
                break;
            }
            case EMR_SETWORLDTRANSFORM: {
                const QTransform t = xform(r);
                if (r.ok()) dc.setWorldTransform(t);
                break;
            }
            case EMR_MODIFYWORLDTRANSFORM: {
                const QTransform t = xform(r);
                const uint32_t mode = r.u32();
                if (r.ok()) dc.modifyWorldTransform(t, int(mode));
                break;
            }
            case EMR_SELECTOBJECT: {
                const uint32_t index = r.u32();
                if (r.ok()) dc.selectObject(index);
                break;
            }
            case EMR_DELETEOBJECT: {
                const uint32_t index = r.u32();
                if (r.ok()) dc.deleteObject(index);
                break;
            }
            case EMR_SELECTPALETTE: {
                const uint32_t index = r.u32();
                if (r.ok()) dc.selectPalette(index);
                break;
            }
            case EMR_CREATEPEN: {
                const uint32_t index = r.u32();
                LogPen pen;
                pen.style = r.u32();
                pen.width = std::abs(double(r.i32()));
                r.i32();
                pen.color = dc.colorRef(r.u32());
                if (r.ok()) dc.createObjectAt(index, pen);
                break;
            }
            case EMR_EXTCREATEPEN: {
                const uint32_t index = r.u32();
                BitmapRefs bits;
                bits.read(r, false);
                LogPen pen;
                pen.style = r.u32();
                const uint32_t width = r.u32();
                const uint32_t brushStyle = r.u32();
                pen.color = dc.colorRef(r.u32());
                r.u32();  // hatch
                const uint32_t entries = r.u32();
                if (!r.ok()) break;
                // A cosmetic pen is one pixel wide whatever the record says.
                pen.width = (pen.style & PS_GEOMETRIC) ? std::min<double>(width, 1e7) : 0;
                if (brushStyle == BS_NULL) pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
                if (entries <= 16 && qint64(entries) * 4 <= r.remaining())
                    for (uint32_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.u32());
                dc.createObjectAt(index, pen);
                break;
            }
            case EMR_CREATEBRUSHINDIRECT: {
                const uint32_t index = r.u32();
                LogBrush brush;
                brush.style = int(r.u32());
                brush.color = dc.colorRef(r.u32());
                brush.hatch = int(r.u32());
                if (brush.style == BS_PATTERN || brush.style == BS_DIBPATTERN ||
                    brush.style == BS_DIBPATTERNPT)
                    brush.style = BS_SOLID;  // no bitmap in this record
                if (r.ok()) dc.createObjectAt(index, brush);
                break;
            }
            case EMR_CREATEMONOBRUSH:
            case EMR_CREATEDIBPATTERNBRUSHPT: {
                const uint32_t index = r.u32();
                BitmapRefs bits;
                bits.read(r, true);
                if (!r.ok()) break;
                LogBrush brush{BS_DIBPATTERNPT, Qt::black, 0, dib(bits, false, nullptr)};
                brush.mono = rec.type == EMR_CREATEMONOBRUSH;
                if (brush.pattern.isNull()) brush.style = BS_SOLID;
                dc.createObjectAt(index, brush);
                break;
            }
            case EMR_EXTCREATEFONTINDIRECTW: {
                const uint32_t index = r.u32();
                const LogFont font = readLogFontW(r);
                if (r.ok()) dc.createObjectAt(index, font);
                break;
            }
            case EMR_CREATEPALETTE: {
                const uint32_t index = r.u32();
                r.u16();  // version
                const uint16_t n = r.u16();
                if (!r.ok() || qint64(n) * 4 > r.remaining()) break;
                LogPalette palette;
                for (int i = 0; i < n; ++i) {
                    const uint8_t red = r.u8(), green = r.u8(), blue = r.u8();
                    r.u8();
                    palette.colors.push_back(qRgb(red, green, blue));
                }
                dc.createObjectAt(index, palette);
                break;
            }
            case EMR_ANGLEARC: {
                const QPointF center = pointL(r);
                const uint32_t radius = r.u32();
                const float start = r.f32(), sweep = r.f32();
                if (r.ok()) dc.angleArc(center, radius, start, sweep);
                break;
            }
            case EMR_ELLIPSE:
            case EMR_RECTANGLE: {
                const QRectF box = rectL(r);
                if (!r.ok()) break;
                if (rec.type == EMR_ELLIPSE)
                    dc.ellipse(box);
                else
                    dc.rectangle(box);
                break;
            }
            case EMR_ROUNDRECT: {
                const QRectF box = rectL(r);
                const QPointF corner = pointL(r);
                if (r.ok()) dc.roundRect(box, QSizeF(corner.x(), corner.y()));
                break;
            }
            case EMR_ARC:
            case EMR_CHORD:
            case EMR_PIE:
            case EMR_ARCTO: {
                const QRectF box = rectL(r);
                const QPointF start = pointL(r), end = pointL(r);
                if (!r.ok()) break;
                const auto kind = rec.type == EMR_ARC     ? GdiPlayer::ArcKind::Arc
                                  : rec.type == EMR_CHORD ? GdiPlayer::ArcKind::Chord
                                  : rec.type == EMR_PIE   ? GdiPlayer::ArcKind::Pie
                                                          : GdiPlayer::ArcKind::ArcTo;
                dc.arc(kind, box, start, end);
                break;
            }
            case EMR_BEGINPATH:
                dc.beginPath();
                break;
            case EMR_ENDPATH:
                dc.endPath();
                break;
            case EMR_CLOSEFIGURE:
                dc.closeFigure();
                break;
            case EMR_FILLPATH:
                dc.fillPath();
                break;
            case EMR_STROKEANDFILLPATH:
                dc.strokeAndFillPath();
                break;
            case EMR_STROKEPATH:
                dc.strokePath();
                break;
            case EMR_WIDENPATH:
                dc.widenPath();
                break;
            case EMR_ABORTPATH:
                dc.abortPath();
                break;
            case EMR_SELECTCLIPPATH:
                dc.selectClipPath(int(r.u32()));
                break;
            case EMR_FILLRGN:
            case EMR_FRAMERGN: {
                r.skip(16);
                const uint32_t size = r.u32();
                const uint32_t brushIndex = r.u32();
                QSizeF frame;
                if (rec.type == EMR_FRAMERGN) {
                    const int32_t w = r.i32(), h = r.i32();
                    frame = QSizeF(w, h);
                }
                if (!r.ok()) break;
                const QRegion region = readRegionData(r.sub(r.pos(), size));
                const GdiObject* o = dc.object(brushIndex);
                if (!o || !std::holds_alternative<LogBrush>(*o)) break;
                const LogBrush& brush = std::get<LogBrush>(*o);
                if (rec.type == EMR_FILLRGN)
                    dc.fillRegion(region, false, brush);
                else
                    dc.frameRegion(region, false, brush, frame);
                break;
            }
            case EMR_INVERTRGN:
            case EMR_PAINTRGN: {
                r.skip(16);
                const uint32_t size = r.u32();
                const QRegion region = readRegionData(r.sub(r.pos(), size));
                if (rec.type == EMR_INVERTRGN)
                    dc.invertRegion(region, false);
                else
                    dc.paintRegion(region, false);
                break;
            }
            case EMR_EXTSELECTCLIPRGN: {
                const uint32_t size = r.u32();
                const uint32_t mode = r.u32();
                if (!r.ok()) break;
                if (size == 0) {
                    dc.selectClipRegion(nullptr, true, int(mode));
                } else {
                    const QRegion region = readRegionData(r.sub(r.pos(), size));
                    dc.selectClipRegion(&region, true, int(mode));
                }
                break;
            }
            case EMR_BITBLT:
            case EMR_STRETCHBLT:
            case EMR_ALPHABLEND:
            case EMR_TRANSPARENTBLT: {
                r.skip(16);
                const QPointF at = pointL(r);
                const QPointF size = pointL(r);
                const uint32_t op = r.u32();  // ROP, BLENDFUNCTION or transparent colour
                const QPointF src = pointL(r);
                const QTransform srcXform = xform(r);
                r.u32();  // background colour of the source
                BitmapRefs bits;
                bits.read(r, true);
                QPointF srcSize = size;
                if (rec.type != EMR_BITBLT) srcSize = pointL(r);
                if (!r.ok()) break;
                const QRectF dest(at, QSizeF(size.x(), size.y()));
                const bool blend = rec.type == EMR_ALPHABLEND;
                const bool sourceAlpha = blend && ((op >> 24) & 0xFF) == 0x01;  // AC_SRC_ALPHA
                QImage image = bits.present() ? dib(bits, sourceAlpha, nullptr) : QImage();
                if (rec.type == EMR_TRANSPARENTBLT && !image.isNull()) {
                    image = image.convertToFormat(QImage::Format_ARGB32);
                    const QRgb key = qRgb(op & 0xFF, (op >> 8) & 0xFF, (op >> 16) & 0xFF);
                    for (int y = 0; y < image.height(); ++y) {
                        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                        for (int x = 0; x < image.width(); ++x)
                            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
                    }
                }
                // The source rectangle is in the source device's units.
                QRectF source =
                    srcXform.isInvertible()
                        ? srcXform.mapRect(QRectF(src, QSizeF(srcSize.x(), srcSize.y())))
                        : QRectF(src, QSizeF(srcSize.x(), srcSize.y()));
                if (!source.isValid() && !image.isNull()) source = QRectF(image.rect());
                const uint32_t rop =
                    blend || rec.type == EMR_TRANSPARENTBLT ? uint32_t(SRCCOPY) : op;
                const double opacity = blend ? ((op >> 16) & 0xFF) / 255.0 : 1.0;
                if (!bits.present() && (blend || rec.type == EMR_TRANSPARENTBLT)) break;
                dc.drawBitmap(dest, image, source, rop, opacity);
                break;
            }
            case EMR_MASKBLT: {
                r.skip(16);
                const QPointF at = pointL(r);
                const QPointF size = pointL(r);
                const uint32_t rop4 = r.u32();
                const QPointF src = pointL(r);
                r.skip(24 + 4);  // source transform and background
                BitmapRefs bits, mask;
                bits.read(r, true);
                const QPointF maskAt = pointL(r);
                mask.read(r, true);
                if (!r.ok()) break;
                QImage image = bits.present() ? dib(bits, false, nullptr) : QImage();
                // Where the mask is 1 the foreground operation applies; with the background
                // keeping the destination, that is a transparent copy.
                const QImage m = mask.present() ? dib(mask, false, nullptr) : QImage();
                if (!image.isNull() && !m.isNull() && ((rop4 >> 24) & 0xFF) == 0xAA) {
                    image = image.convertToFormat(QImage::Format_ARGB32);
                    for (int y = 0; y < image.height(); ++y) {
                        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                        for (int x = 0; x < image.width(); ++x) {
                            const QPoint mp = QPoint(x, y) + (maskAt - src).toPoint();
                            const bool fore = m.valid(mp) && qGray(m.pixel(mp)) > 127;
                            if (!fore) line[x] = 0;
                        }
                    }
                }
                const QRectF dest(at, QSizeF(size.x(), size.y()));
                dc.drawBitmap(dest, image, QRectF(src, dest.size()), rop4 & 0x00FFFFFF);
                break;
            }
            case EMR_STRETCHDIBITS:
            case EMR_SETDIBITSTODEVICE: {
                r.skip(16);
                const QPointF at = pointL(r);
                const QPointF src = pointL(r);
                const QPointF srcSize = pointL(r);
                BitmapRefs bits;
                bits.read(r, false);
                bits.usage = r.u32();
                uint32_t rop = SRCCOPY;
                QPointF size = srcSize;
                if (rec.type == EMR_SETDIBITSTODEVICE) {
                    const uint32_t startScan = r.u32();
                    const uint32_t scans = r.u32();
                    if (!r.ok() || !bits.present() || startScan > 0xFFFF || scans > 0xFFFF) break;
                    bool bottomUp = true;
                    int fullHeight = 0;
                    const QImage band = drawable(decodeDib(
                        whole.sub(bits.offBmi, bits.cbBmi), whole.sub(bits.offBits, bits.cbBits),
                        {int(bits.usage), dc.palette(), false, &bottomUp,
                         std::max<int>(int(scans), 1), &fullHeight}));
                    dc.setDibitsToDevice(at, QRectF(src.x(), src.y(), srcSize.x(), srcSize.y()),
                                         band, bottomUp, int(startScan), fullHeight);
                    break;
                }
                rop = r.u32();
                size = pointL(r);
                if (!r.ok()) break;
                bool bottomUp = true;
                const QImage image = bits.present() ? dib(bits, false, &bottomUp) : QImage();
                const double top = bottomUp ? image.height() - src.y() - srcSize.y() : src.y();
                dc.drawBitmap(QRectF(at, QSizeF(size.x(), size.y())), image,
                              QRectF(src.x(), top, srcSize.x(), srcSize.y()), rop);
                break;
            }
            case EMR_EXTTEXTOUTA:
            case EMR_EXTTEXTOUTW: {
                r.skip(16);
                const uint32_t mode = r.u32();
                r.skip(8);  // scales
                text(r, rec.type == EMR_EXTTEXTOUTW, int(mode));
                break;
            }
            case EMR_POLYTEXTOUTA:
            case EMR_POLYTEXTOUTW: {
                r.skip(16);
                const uint32_t mode = r.u32();
                r.skip(8);
                const uint32_t strings = r.u32();
                for (uint32_t i = 0; i < strings && r.ok() && r.remaining() >= 40; ++i)
                    text(r, rec.type == EMR_POLYTEXTOUTW, int(mode));
                break;
            }
            case EMR_GRADIENTFILL: {
                r.skip(16);
                const uint32_t nVer = r.u32(), nTri = r.u32(), mode = r.u32();
                if (!r.ok() || qint64(nVer) * 16 > r.remaining()) break;
                QPolygonF points;
                std::vector<QColor> colors;
                for (uint32_t i = 0; i < nVer; ++i) {
                    points.append(pointL(r));
                    const int red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
                    r.u16();
                    colors.emplace_back(red, green, blue);
                }
                const int per = mode == 2 ? 3 : 2;  // GRADIENT_FILL_TRIANGLE or a rectangle
                if (qint64(nTri) * per * 4 > r.remaining()) break;
                for (uint32_t i = 0; i < nTri; ++i) {
                    uint32_t v[3] = {0, 0, 0};
                    for (int k = 0; k < per; ++k) v[k] = r.u32();
                    if (v[0] >= nVer || v[1] >= nVer || (per == 3 && v[2] >= nVer)) continue;
                    if (per == 2) {
                        dc.gradientRect(QRectF(points[v[0]], points[v[1]]), colors[v[0]],
                                        colors[v[1]], mode == 1);
                    } else {
                        const QColor& a = colors[v[0]];
                        const QColor& b = colors[v[1]];
                        const QColor& c = colors[v[2]];
                        dc.gradientTriangle(QPolygonF({points[v[0]], points[v[1]], points[v[2]]}),
                                            QColor((a.red() + b.red() + c.red()) / 3,
                                                   (a.green() + b.green() + c.green()) / 3,
                                                   (a.blue() + b.blue() + c.blue()) / 3));
                    }
                }
                break;
            }
            default:
                break;  // EMR_COMMENT (EMF+ included), colour management, escapes
        }
        if (!r.ok()) dc.note(QStringLiteral("shorter than its fields"));
    }
}

}  // namespace dravix::metafile
