/*
 * Assembles small WMF and EMF files in memory and renders them for pixel checks. All values go
 * through a little-endian byte appender; the two builders use it to frame records and collect them
 * in a buffer, and their calls can be chained. Headers and end records are not collected: bytes()
 * computes them from what has been added so far and leaves the builder unchanged. The result goes
 * to the parser and is played onto a white image, which small predicates then judge pixel by
 * pixel.
 */
#pragma once

// Writes small WMF and EMF files record by record, so that each group of records can be
// tested on its own.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace dravix::test {

// Little-endian bytes.
class Bytes {
  public:
    Bytes& u8(uint8_t v) {
        b_.append(char(v));
        return *this;
    }
    // Low byte first whatever the host's order: 0x0102 is stored as 02 01. The wider writers are
    // built from this one, so byte order is decided here alone.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    // Keeps the low 16 bits, so 65535 and -1 both store FF FF and tests can pass unsigned limits
    // through the same call.
    Bytes& i16(int v) { return u16(uint16_t(int16_t(v))); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    Bytes& raw(const QByteArray& b) {
        b_.append(b);
        return *this;
    }
    // Counts from the start of this buffer, not of the record it ends up in, so alignment carries
    // over only if the buffer is later placed at an aligned offset.
    Bytes& pad(int multiple) {
        while (b_.size() % multiple) b_.append('\0');
        return *this;
    }
    const QByteArray& bytes() const { return b_; }
    qsizetype size() const { return b_.size(); }

  private:
    QByteArray b_;
};

// COLORREF: 0x00BBGGRR.
inline uint32_t colorRef(QRgb c) {
    // Alpha is dropped and red goes lowest: qRgb(0, 0, 128) becomes 0x00800000, stored as 00 00 80
    // 00.
    return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16);
}

// A packed DIB: BITMAPINFOHEADER and 24-bit rows, bottom-up unless asked otherwise (a
// negative height). rows[0] is the top row.
inline QByteArray dib24(const std::vector<std::vector<QRgb>>& rows, bool topDown = false) {
    // The width comes from the first row alone, so there must be at least one row, and the others
    // must have its length for the header to describe the data.
    const int h = int(rows.size()), w = int(rows[0].size());
    Bytes b;
    b.u32(40).i32(w).i32(topDown ? -h : h).u16(1).u16(24).u32(0).u32(0).i32(0).i32(0).u32(0).u32(0);
    for (int i = 0; i < h; ++i) {
        const int y = topDown ? i : h - 1 - i;
        Bytes row;
        for (QRgb c : rows[size_t(y)])
            row.u8(uint8_t(qBlue(c))).u8(uint8_t(qGreen(c))).u8(uint8_t(qRed(c)));
        // DIB rows start on four-byte boundaries: two pixels take 6 bytes and get 2 zero bytes
        // more.
        row.pad(4);
        b.raw(row.bytes());
    }
    return b.bytes();
}

// Record functions and types used by the tests, as the format documents number them.
// clang-format off
namespace wmfr {
// Unscoped, so that a value converts to the uint16_t that rec() and raw() take; the namespace
// keeps names such as POLYGON apart from those in emfr, which have other numbers.
enum : uint16_t {
    SAVEDC = 0x001E, SETBKMODE = 0x0102, SETMAPMODE = 0x0103, SETROP2 = 0x0104,
    SETPOLYFILLMODE = 0x0106, RESTOREDC = 0x0127, SELECTCLIPREGION = 0x012C,
    SELECTOBJECT = 0x012D, SETTEXTALIGN = 0x012E, DELETEOBJECT = 0x01F0, SETBKCOLOR = 0x0201,
    SETTEXTCOLOR = 0x0209, SETWINDOWORG = 0x020B, SETWINDOWEXT = 0x020C,
    SETVIEWPORTORG = 0x020D, SETVIEWPORTEXT = 0x020E, LINETO = 0x0213, MOVETO = 0x0214,
    POLYGON = 0x0324, POLYLINE = 0x0325, EXCLUDECLIPRECT = 0x0415, INTERSECTCLIPRECT = 0x0416,
    ELLIPSE = 0x0418, RECTANGLE = 0x041B, TEXTOUT = 0x0521, POLYPOLYGON = 0x0538,
    ROUNDRECT = 0x061C, PATBLT = 0x061D, ARC = 0x0817, PIE = 0x081A, CHORD = 0x0830,
    EXTTEXTOUT = 0x0A32, SETDIBTODEV = 0x0D33, DIBBITBLT = 0x0940, DIBSTRETCHBLT = 0x0B41,
    STRETCHDIB = 0x0F43, CREATEPENINDIRECT = 0x02FA, CREATEFONTINDIRECT = 0x02FB,
    CREATEBRUSHINDIRECT = 0x02FC, CREATEREGION = 0x06FF, SCALEWINDOWEXT = 0x0410,
};
}  // namespace wmfr
// clang-format on
// clang-format off
namespace emfr {
enum : uint32_t {
    POLYBEZIER = 2, POLYGON = 3, POLYLINE = 4, POLYBEZIERTO = 5, POLYLINETO = 6,
    POLYPOLYLINE = 7, POLYPOLYGON = 8, SETWINDOWEXTEX = 9, SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11, SETVIEWPORTORGEX = 12, SETMAPMODE = 17, SETBKMODE = 18,
    SETPOLYFILLMODE = 19, SETROP2 = 20, SETTEXTALIGN = 22, SETTEXTCOLOR = 24, SETBKCOLOR = 25,
    MOVETOEX = 27, EXCLUDECLIPRECT = 29, INTERSECTCLIPRECT = 30, SAVEDC = 33, RESTOREDC = 34,
    SETWORLDTRANSFORM = 35, MODIFYWORLDTRANSFORM = 36, SELECTOBJECT = 37, CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39, DELETEOBJECT = 40, ELLIPSE = 42, RECTANGLE = 43, ROUNDRECT = 44,
    ARC = 45, CHORD = 46, PIE = 47, LINETO = 54, SETARCDIRECTION = 57, BEGINPATH = 59,
    ENDPATH = 60, CLOSEFIGURE = 61, FILLPATH = 62, STROKEANDFILLPATH = 63, STROKEPATH = 64,
    SELECTCLIPPATH = 67, COMMENT = 70, EXTSELECTCLIPRGN = 75, BITBLT = 76, STRETCHBLT = 77,
    SETDIBITSTODEVICE = 80, STRETCHDIBITS = 81, EXTCREATEFONTINDIRECTW = 82, EXTTEXTOUTA = 83,
    EXTTEXTOUTW = 84, POLYBEZIER16 = 85, POLYGON16 = 86, POLYLINE16 = 87, POLYBEZIERTO16 = 88,
    POLYPOLYGON16 = 91, ALPHABLEND = 114, SCALEVIEWPORTEXTEX = 31,
};
}  // namespace emfr
// clang-format on

struct FontStyleOf {
    // WmfBuilder::font() uses these values in a default argument. Nested inside WmfBuilder, the
    // struct could not serve there, because its member initializers would not be complete until
    // the end of the outer class.
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
};

// A WMF: placeable (bounding box in units of `inch` per inch) or plain.
class WmfBuilder {
  public:
    // box and inch reach the file only through the placeable header; with placeable false they are
    // ignored and a reader has to find the size elsewhere.
    explicit WmfBuilder(QRect box = QRect(0, 0, 100, 100), int inch = 96, bool placeable = true)
        : box_(box), inch_(inch), placeable_(placeable) {}

    // A record of 16-bit parameters, in the order they are stored.
    WmfBuilder& rec(uint16_t function, std::initializer_list<int> words = {}) {
        Bytes b;
        for (int w : words) b.i16(w);
        return raw(function, b.bytes());
    }
    WmfBuilder& raw(uint16_t function, const QByteArray& params) {
        Bytes b;
        QByteArray p = params;
        if (p.size() % 2) p.append('\0');
        // The size is in 16-bit words and covers its own two words and the function, hence the 3:
        // a rectangle with four parameters is 7 words. That is also why an odd byte count was
        // padded first.
        b.u32(uint32_t(3 + p.size() / 2)).u16(function).raw(p);
        records_.append(b.bytes());
        return *this;
    }
    // Common records.
    WmfBuilder& pen(int style, int width, QRgb color) {
        return raw(wmfr::CREATEPENINDIRECT,
                   Bytes().u16(uint16_t(style)).i16(width).i16(0).u32(colorRef(color)).bytes());
    }
    WmfBuilder& brush(int style, QRgb color, int hatch = 0) {
        return raw(wmfr::CREATEBRUSHINDIRECT,
                   Bytes().u16(uint16_t(style)).u32(colorRef(color)).u16(uint16_t(hatch)).bytes());
    }
    using FontStyle = FontStyleOf;
    WmfBuilder& font(int height, const QByteArray& face = "Arial", int escapement = 0,
                     int charset = 0, FontStyle style = FontStyle()) {
        Bytes b;
        // The angle is in tenths of a degree, so 300 means 30 degrees. It is written twice, once
        // for the line of text and once for the glyphs.
        b.i16(height).i16(0).i16(escapement).i16(escapement).i16(style.weight);
        b.u8(style.italic).u8(style.underline).u8(style.strikeOut).u8(uint8_t(charset));
        b.u8(0).u8(0).u8(0).u8(0);
        // The name has no fixed length and ends at its zero byte. "Arial" takes 6 bytes and needs
        // no padding; a name of even length gets one more zero.
        b.raw(face).u8(0).pad(2);
        return raw(wmfr::CREATEFONTINDIRECT, b.bytes());
    }
    // WMF creation records carry no index: an object takes the lowest free slot, so in a fresh
    // file the first one created is 0 and the next is 1.
    WmfBuilder& select(int index) { return rec(wmfr::SELECTOBJECT, {index}); }
    WmfBuilder& color(uint16_t function, QRgb c) {
        return raw(function, Bytes().u32(colorRef(c)).bytes());
    }
    // bottom, right, top, left: as the records keep them.
    WmfBuilder& box(uint16_t function, int l, int t, int r, int b) {
        return rec(function, {b, r, t, l});
    }
    WmfBuilder& textOut(int x, int y, const QByteArray& text) {
        Bytes b;
        // The length leaves out the padding byte: "big" stores 3 but takes 4 bytes. The position
        // follows the text, y before x.
        b.i16(int(text.size())).raw(text).pad(2).i16(y).i16(x);
        return raw(wmfr::TEXTOUT, b.bytes());
    }
    WmfBuilder& poly(uint16_t function, const std::vector<QPoint>& pts) {
        Bytes b;
        b.i16(int(pts.size()));
        for (QPoint p : pts) b.i16(p.x()).i16(p.y());
        return raw(function, b.bytes());
    }

    QByteArray bytes() const {
        Bytes out;
        if (placeable_) {
            Bytes h;
            h.u32(0x9AC6CDD7).u16(0).i16(box_.left()).i16(box_.top());
            // QRect::right() is one less than left + width; the default box has to store 100, not
            // 99.
            h.i16(box_.left() + box_.width()).i16(box_.top() + box_.height()).u16(uint16_t(inch_));
            h.u32(0);
            // The checksum is the XOR of the ten words before it, so it can be taken only once all
            // the other fields of this header are written.
            uint16_t sum = 0;
            for (int i = 0; i < 20; i += 2)
                sum ^= uint16_t(uint8_t(h.bytes()[i]) | (uint8_t(h.bytes()[i + 1]) << 8));
            out.raw(h.bytes()).u16(sum);
        }
        QByteArray body = records_;
        body.append(Bytes().u32(3).u16(0).bytes());  // META_EOF
        // The size is in words and covers this header and the records with META_EOF, but not the
        // 22-byte placeable header. Without records it is (18 + 6) / 2 = 12.
        out.u16(1).u16(9).u16(0x0300).u32(uint32_t((18 + body.size()) / 2));
        out.u16(16).u32(0).u16(0);  // object table size, largest record, unused
        out.raw(body);
        return out.bytes();
    }

  private:
    QRect box_;
    int inch_;
    bool placeable_;
    QByteArray records_;
};

// An EMF whose reference device has 4 pixels per millimetre and whose frame is `frame`
// device pixels, so a 100x100 frame drawn into a 100x100 image maps one to one.
class EmfBuilder {
  public:
    explicit EmfBuilder(QRect frame = QRect(0, 0, 100, 100)) : frame_(frame) {}

    EmfBuilder& rec(uint32_t type, std::initializer_list<int32_t> values = {}) {
        Bytes b;
        for (int32_t v : values) b.i32(v);
        return raw(type, b.bytes());
    }
    EmfBuilder& raw(uint32_t type, const QByteArray& payload) {
        Bytes b;
        QByteArray p = payload;
        while (p.size() % 4) p.append('\0');
        // Unlike in WMF, the size is in bytes. It includes the 8 bytes of type and size and must
        // be a multiple of 4.
        b.u32(type).u32(uint32_t(8 + p.size())).raw(p);
        records_.append(b.bytes());
        ++count_;
        return *this;
    }
    // The caller chooses the slot, unlike in WMF. Slot 0 stands for the metafile itself, so
    // ordinary objects start at 1.
    EmfBuilder& pen(uint32_t index, int style, int width, QRgb color) {
        return rec(emfr::CREATEPEN, {int32_t(index), style, width, 0, int32_t(colorRef(color))});
    }
    EmfBuilder& brush(uint32_t index, int style, QRgb color, int hatch = 0) {
        return rec(emfr::CREATEBRUSHINDIRECT,
                   {int32_t(index), style, int32_t(colorRef(color)), hatch});
    }
    EmfBuilder& font(uint32_t index, int height, const QString& face = "Arial", int escapement = 0,
                     int weight = 400, int charset = 0) {
        Bytes b;
        b.u32(index).i32(height).i32(0).i32(escapement).i32(escapement).i32(weight);
        b.u8(0).u8(0).u8(0).u8(uint8_t(charset)).u8(0).u8(0).u8(0).u8(0);
        // The name is a fixed field of 32 UTF-16 units: shorter names are filled with zeros and
        // longer ones cut, so the record's length never depends on the face.
        for (int i = 0; i < 32; ++i) b.u16(i < face.size() ? face[i].unicode() : 0);
        return raw(emfr::EXTCREATEFONTINDIRECTW, b.bytes());
    }
    EmfBuilder& select(uint32_t index) { return rec(emfr::SELECTOBJECT, {int32_t(index)}); }
    EmfBuilder& box(uint32_t type, int l, int t, int r, int b) { return rec(type, {l, t, r, b}); }
    // Bounds, count, points: 32-bit or 16-bit.
    EmfBuilder& poly(uint32_t type, const std::vector<QPoint>& pts, bool small = false) {
        Bytes b;
        // 0, 0, -1, -1 is an empty bounding rectangle. small is not derived from type: it has to
        // be true for the 16-bit record types and false for the others, or the points are read at
        // the wrong width.
        b.i32(0).i32(0).i32(-1).i32(-1).u32(uint32_t(pts.size()));
        for (QPoint p : pts) small ? b.i16(p.x()).i16(p.y()) : b.i32(p.x()).i32(p.y());
        return raw(type, b.bytes());
    }
    EmfBuilder& polyPoly(uint32_t type, const std::vector<std::vector<QPoint>>& polys,
                         bool small = false) {
        Bytes b;
        uint32_t total = 0;
        for (const auto& p : polys) total += uint32_t(p.size());
        // The two totals come first, then the size of each polygon, then all points. Polygons of 4
        // and 3 points give 2, 7, 4, 3 and seven points.
        b.i32(0).i32(0).i32(-1).i32(-1).u32(uint32_t(polys.size())).u32(total);
        for (const auto& p : polys) b.u32(uint32_t(p.size()));
        for (const auto& p : polys)
            for (QPoint q : p) small ? b.i16(q.x()).i16(q.y()) : b.i32(q.x()).i32(q.y());
        return raw(type, b.bytes());
    }
    EmfBuilder& xform(uint32_t type, float m11, float m12, float m21, float m22, float dx, float dy,
                      int mode = -1) {
        Bytes b;
        b.f32(m11).f32(m12).f32(m21).f32(m22).f32(dx).f32(dy);
        // SETWORLDTRANSFORM holds the six floats alone, while MODIFYWORLDTRANSFORM has a mode
        // after them; a negative mode leaves that field out.
        if (mode >= 0) b.u32(uint32_t(mode));
        return raw(type, b.bytes());
    }
    // EMR_EXTTEXTOUTW (or A with 8-bit text) at (x, y), with an optional rectangle.
    EmfBuilder& textOut(int x, int y, const QString& text, uint32_t options = 0,
                        QRect rect = QRect(), bool wide = true) {
        Bytes b;
        b.i32(0).i32(0).i32(-1).i32(-1).u32(1).f32(1).f32(1);
        // Counted from the start of the record: type and size, 28 bytes of bounds, mode and
        // scales, then 40 from x to the advance offset, 76 in all. A field added before the text
        // must be added here too.
        const uint32_t offString = 8 + 28 + 40;
        b.i32(x).i32(y).u32(uint32_t(text.size())).u32(offString).u32(options);
        // A default QRect has right() == -1; left + width stores four zeros for it instead.
        b.i32(rect.left())
            .i32(rect.top())
            .i32(rect.left() + rect.width())
            .i32(rect.top() + rect.height());
        b.u32(0);  // no advances
        for (QChar c : text) wide ? b.u16(c.unicode()) : b.u8(uint8_t(c.toLatin1()));
        return raw(wide ? emfr::EXTTEXTOUTW : emfr::EXTTEXTOUTA, b.bytes());
    }

    QByteArray bytes() const {
        const QByteArray eof = Bytes().u32(14).u32(20).u32(0).u32(16).u32(20).bytes();
        Bytes h;
        const int pmm = 4;  // device pixels per millimetre
        h.u32(1).u32(88);
        // Bounds are inclusive pixels, so right() fits here. The frame after them is in 0.01 mm
        // and spans the full width: 100 pixels give bounds up to 99 and a frame of 100 * 100 / 4 =
        // 2500, or 25 mm.
        h.i32(frame_.left()).i32(frame_.top()).i32(frame_.right()).i32(frame_.bottom());
        h.i32(frame_.left() * 100 / pmm).i32(frame_.top() * 100 / pmm);
        h.i32((frame_.left() + frame_.width()) * 100 / pmm)
            .i32((frame_.top() + frame_.height()) * 100 / pmm);
        h.u32(0x464D4520).u32(0x10000);
        // The totals include the 88-byte header and the end record, hence count_ + 2.
        h.u32(uint32_t(88 + records_.size() + eof.size())).u32(uint32_t(count_ + 2));
        h.u16(64).u16(0).u32(0).u32(0).u32(0);
        // 1000 pixels across 250 mm make the 4 pixels per millimetre on which the frame above
        // relies.
        h.i32(1000).i32(1000).i32(1000 / pmm).i32(1000 / pmm);
        return h.bytes() + records_ + eof;
    }

  private:
    QRect frame_;
    QByteArray records_;
    int count_ = 0;
};

}  // namespace dravix::test

// Rendering and pixel checks.
#include <QPainter>

#include "common/metafile/Metafile.h"

namespace dravix::test {

// Plays bytes into a white image of the given size (the whole image is the target).
inline QImage renderMetafile(const QByteArray& bytes, QSize size = QSize(100, 100)) {
    auto mf = metafile::parseMetafile(bytes, QStringLiteral("test"));
    // A null image marks a failed parse, so callers check isNull() before judging pixels.
    if (!mf) return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    (*mf)->play(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Dark in every channel: black ink, not a saturated colour.
inline bool isDark(const QImage& im, int x, int y) {
    const QRgb c = im.pixel(x, y);
    return std::max({qRed(c), qGreen(c), qBlue(c)}) < 110;
}
// Not the opposite of isDark(): a mid grey of 128 in every channel is neither.
inline bool isWhite(const QImage& im, int x, int y) {
    const QRgb c = im.pixel(x, y);
    return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}
inline bool isNear(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
inline int darkPixels(const QImage& im, QRect area) {
    int n = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside becomes empty, its bottom()
    // less than its top(), and counts 0.
    area = area.intersected(im.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += isDark(im, x, y);
    return n;
}

}  // namespace dravix::test
