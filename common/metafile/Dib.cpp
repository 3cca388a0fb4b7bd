/*
 * Turns the bitmaps that metafile records carry into QImages, mostly by rebuilding a BMP file in
 * memory and handing it to Qt's BMP reader. The header is parsed and held to the size limits
 * first; then file header, info header (patched where needed), masks, a colour table of real
 * colours and the bits are appended in the order the format demands. Embedded JPEG and PNG data
 * bypass this and go to QImageReader. A packed DIB is split in two and takes the same path, while
 * the 1-bit device bitmap is copied row by row. Failure is a null image.
 */
#include "common/metafile/Dib.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

namespace dravix::metafile {
namespace {

// The numbers are those stored in the header. readHeader refuses whatever lies above the last one,
// so that one must stay the largest.
enum Compression : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
    BI_ALPHABITFIELDS = 6,
};

// What readHeader takes from either header form, widened to 64 bits so that the products of sizes
// made from it do not overflow.
struct DibHeader {
    uint32_t headerSize = 0;
    qint64 width = 0;
    qint64 height = 0;  // negative: top-down
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    qint64 colors = 0;     // colour table entries
    int entrySize = 4;     // RGBQUAD, RGBTRIPLE (core header) or a 16-bit palette index
    qint64 maskBytes = 0;  // bit masks after a 40-byte header
    // Header, masks and table together: a 40-byte header with a full 8-bit table gives 40 + 0 +
    // 256 * 4 = 1064, the offset at which a packed DIB's bits begin.
    qint64 infoBytes() const { return headerSize + maskBytes + colors * entrySize; }
};

// BITMAPCOREHEADER or BITMAPINFOHEADER (and its later, longer versions).
bool readHeader(ByteReader r, int colorUsage, DibHeader& h) {
    h.headerSize = r.u32();
    if (!r.ok()) return false;
    if (h.headerSize == 12) {
        h.width = r.u16();
        h.height = r.u16();
        r.u16();  // planes
        h.bitCount = r.u16();
        h.entrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 1024) {
        h.width = r.i32();
        h.height = r.i32();
        r.u16();
        h.bitCount = r.u16();
        h.compression = r.u32();
        r.skip(12);  // image size, resolution
        const uint32_t used = r.u32();
        if (h.bitCount <= 8) {
            // Zero stands for a full table, and a count the pixels cannot index is cut to it:
            // 4-bit pixels get 16 entries whether the field says 0 or 500.
            const qint64 full = qint64(1) << std::max(h.bitCount, 1);
            h.colors = used == 0 || used > full ? full : used;
        } else {
            h.colors = used;  // an optional table that only tells a palette device what to use
        }
        // Longer headers hold the masks within their own size, so only the 40-byte form has them
        // as extra bytes.
        if (h.headerSize == 40 && h.compression == BI_BITFIELDS) h.maskBytes = 12;
        if (h.headerSize == 40 && h.compression == BI_ALPHABITFIELDS) h.maskBytes = 16;
    } else {
        return false;
    }
    if (!r.ok()) return false;
    if (h.bitCount <= 8 && h.headerSize != 12 && h.bitCount != 0) {
        if (colorUsage == 1) h.entrySize = 2;  // DIB_PAL_COLORS: palette indexes
        if (colorUsage == 2) h.entrySize = 0;  // DIB_PAL_INDICES: no table at all
    }
    // The core header has no count field, so its table is always full: 2, 16 or 256 entries.
    if (h.headerSize == 12 && h.bitCount <= 8) h.colors = qint64(1) << std::max(h.bitCount, 1);
    if (h.width <= 0 || h.height == 0 || h.colors > 65536) return false;
    switch (h.bitCount) {
        // A depth of 0 leaves the pixel format to the embedded JPEG or PNG.
        case 0:
            if (h.compression != BI_JPEG && h.compression != BI_PNG) return false;
            break;
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    if (h.compression > BI_ALPHABITFIELDS) return false;
    // With both sides at least 1, passing this means neither exceeds the budget, so decodeDib may
    // narrow the height to int.
    return std::abs(h.height) <= kMaxDibPixels && h.width * std::abs(h.height) <= kMaxDibPixels;
}

void putU32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes in place, so the array must already reach at + 4.
void setU32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QImage readWithLimit(const QByteArray& data, const char* format) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The limit counts megabytes: 32,000,000 * 4 / 1,048,576 is 122, and one more makes up for the
    // rounding down.
    reader.setAllocationLimit(int(kMaxDibPixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    // The payload has dimensions of its own, not those readHeader checked, and the rounded limit
    // lets slightly more than the budget through, so the exact count is tested here.
    if (!image.isNull() && qint64(image.width()) * image.height() > kMaxDibPixels) return {};
    return image;
}

// Qt reads the alpha of 32-bit pixels only when a mask says where it is, and GDI's alpha is
// premultiplied: colour channels above alpha would break Qt's premultiplied blending.
QImage premultipliedFromRaw(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            // A pixel with alpha 128 and red 200 gets red 128.
            line[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
        }
    }
    // Only the label changes. Converting instead would multiply the colours by alpha a second
    // time.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace

QImage decodeDib(ByteReader info, ByteReader bits, const DibOptions& options) {
    DibHeader h;
    if (!info.ok() || !bits.ok() || !readHeader(info, options.colorUsage, h)) return {};
    if (h.infoBytes() > info.size()) return {};

    // This path returns before bottomUp and fullHeight are written, so callers must preset them.
    if (h.compression == BI_JPEG || h.compression == BI_PNG) {
        auto data = bits.bytes(bits.size());
        return readWithLimit(
            QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
            h.compression == BI_PNG ? "png" : "jpeg");
    }

    qint64 rows = std::abs(h.height);
    if (options.fullHeight) *options.fullHeight = int(rows);
    if (options.scanLines > 0 && options.scanLines < rows) rows = options.scanLines;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const qint64 stride = ((h.width * h.bitCount + 31) / 32) * 4;
    const qint64 needed = stride * rows;
    const bool compressed = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    if (!compressed && bits.size() < needed) return {};
    // The length of RLE data cannot be computed from the dimensions, so all the bits are passed
    // on; otherwise surplus bytes are cut off.
    const qint64 bitBytes = compressed ? bits.size() : needed;

    if (options.bottomUp) *options.bottomUp = h.height > 0;
    const bool alpha = options.sourceAlpha && h.bitCount == 32 && h.headerSize >= 40 &&
                       h.headerSize <= 124 && h.compression == BI_RGB;
    const qint64 headerOut = alpha ? 124 : h.headerSize;
    // Palette indexes and missing tables are written out as 4-byte colours, so the offset of the
    // bits must count the new size, not the stored one.
    const int entryOut = h.entrySize == 3 ? 3 : 4;
    const qint64 offBits = 14 + headerOut + h.maskBytes + h.colors * entryOut;

    QByteArray file;
    file.reserve(qsizetype(offBits + bitBytes));
    file.append("BM");
    putU32(file, uint32_t(offBits + bitBytes));
    putU32(file, 0);
    putU32(file, uint32_t(offBits));

    ByteReader r = info;
    r.seek(0);
    auto header = r.bytes(h.headerSize);
    file.append(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
    // With only some rows present the copied header must state that number, or the reader would
    // expect more bits. The sign is kept, as it holds the row order.
    if (rows != std::abs(h.height)) {
        const qint64 height = h.height > 0 ? rows : -rows;
        if (h.headerSize == 12) {
            file[14 + 6] = char(height & 0xFF);
            file[14 + 7] = char((height >> 8) & 0xFF);
        } else {
            setU32(file, 14 + 8, uint32_t(int32_t(height)));
        }
    }
    if (alpha) {
        // The header grows to the 124-byte form, whose fields at 40 to 52 are the red, green, blue
        // and alpha masks. This must precede the table, which is appended behind it.
        file.resize(14 + 124, '\0');
        setU32(file, 14 + 0, 124);
        setU32(file, 14 + 16, BI_BITFIELDS);
        setU32(file, 14 + 40, 0x00FF0000);
        setU32(file, 14 + 44, 0x0000FF00);
        setU32(file, 14 + 48, 0x000000FF);
        setU32(file, 14 + 52, 0xFF000000);
    }
    auto masks = r.bytes(h.maskBytes);
    file.append(reinterpret_cast<const char*>(masks.data()), qsizetype(masks.size()));
    if (h.entrySize == 2) {
        // DIB_PAL_COLORS: the table holds indexes into the selected logical palette.
        for (qint64 i = 0; i < h.colors; ++i) {
            const uint16_t index = r.u16();
            QRgb c = qRgb(0, 0, 0);
            // Without a palette, or with an index beyond it, the entry stays black.
            if (options.palette && index < options.palette->size()) c = (*options.palette)[index];
            file.append(char(qBlue(c)));
            file.append(char(qGreen(c)));
            file.append(char(qRed(c)));
            file.append('\0');
        }
    } else if (h.entrySize == 0) {
        // Without a table the bits select the device's colours; a grey ramp stands in, so
        // that a monochrome pattern comes out black and white.
        for (qint64 i = 0; i < h.colors; ++i) {
            // Two entries give 0 and 255; a single entry is black and avoids dividing by zero.
            const char v = char(h.colors > 1 ? i * 255 / (h.colors - 1) : 0);
            file.append(v);
            file.append(v);
            file.append(v);
            file.append('\0');
        }
    } else {
        auto table = r.bytes(h.colors * h.entrySize);
        file.append(reinterpret_cast<const char*>(table.data()), qsizetype(table.size()));
    }
    ByteReader b = bits;
    b.seek(0);
    auto pixels = b.bytes(bitBytes);
    file.append(reinterpret_cast<const char*>(pixels.data()), qsizetype(pixels.size()));
    if (!r.ok() || !b.ok()) return {};

    QImage image;
    if (!image.loadFromData(file, "BMP")) return {};
    return alpha ? premultipliedFromRaw(image) : image;
}

QImage decodePackedDib(ByteReader packed, const DibOptions& options) {
    DibHeader h;
    if (!packed.ok() || !readHeader(packed, options.colorUsage, h)) return {};
    // The header is parsed here only to find where the bits begin; decodeDib parses it again from
    // its own half.
    const qint64 infoBytes = h.infoBytes();
    if (infoBytes > packed.size()) return {};
    return decodeDib(packed.sub(0, infoBytes), packed.tail(infoBytes), options);
}

QImage decodeBitmap16(ByteReader r, ByteReader bits) {
    r.i16();  // type
    const qint64 width = r.i16();
    const qint64 height = r.i16();
    const qint64 widthBytes = r.i16();
    const int planes = r.u8();
    const int bitsPixel = r.u8();
    if (!r.ok() || planes != 1 || bitsPixel != 1 || width <= 0 || height <= 0) return {};
    // widthBytes may exceed what the pixels need: 10 pixels take 2 bytes, and a row of 4 is copied
    // as 2 with the other 2 passed over.
    if (widthBytes < (width + 7) / 8 || width * height > kMaxDibPixels) return {};
    if (widthBytes * height > bits.remaining()) return {};
    // Bitmap16 rows are top-down, each padded to widthBytes.
    QImage image(int(width), int(height), QImage::Format_Mono);
    if (image.isNull()) return {};
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (qint64 y = 0; y < height; ++y) {
        auto row = bits.bytes(widthBytes);
        if (!bits.ok()) return {};
        uchar* line = image.scanLine(int(y));
        for (qint64 x = 0; x < (width + 7) / 8; ++x) line[x] = row[size_t(x)];
    }
    return image;
}

}  // namespace dravix::metafile
