#include "common/raster/Dib.h"

#include <algorithm>
#include <cstdlib>

#include "common/raster/QtReader.h"
#include "common/raster/Sniff.h"

namespace dravix::raster {
namespace {

Error dibError(ErrorKind kind, const QString& message) {
    return Error{kind, QString(), 0, message};
}

constexpr int kBmpFileHeader = 14;

bool knownDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// An uncompressed bitmap, whose rows are all stored at their full length.
bool storedPlain(const DibHeader& h) {
    const bool masks = (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) &&
                       !h.os2();
    return (h.compression == BI_RGB || masks) && knownDepth(h.bitCount);
}

QString compressionName(const DibHeader& h) {
    static const char* const windows[] = {
        "none", "RLE8", "RLE4", "bit fields", "JPEG", "PNG", "alpha bit fields"};
    static const char* const ibm[] = {"none", "RLE8", "RLE4", "Huffman 1D", "RLE24"};
    if (h.os2() && h.compression < 5) return QString::fromLatin1(ibm[h.compression]);
    if (!h.os2() && h.compression < 7) return QString::fromLatin1(windows[h.compression]);
    return QStringLiteral("unknown (%1)").arg(h.compression);
}

void putU32(QByteArray& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void setU32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void append(QByteArray& b, std::span<const uint8_t> bytes) {
    b.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Qt's BMP reader leaves rows it never reaches (a short file, a cut RLE stream) as they came
// from the allocator; it fills an image of the right size and format handed to it instead, so
// it gets one already cleared.
QImage clearedImage(const DibHeader& h) {
    QImage::Format f = QImage::Format_Mono;
    if (h.bitCount >= 16)
        f = h.compression == BI_BITFIELDS && h.alphaMask ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32;
    else if (h.bitCount >= 4)
        f = QImage::Format_Indexed8;
    const qint64 w = std::abs(h.width);
    if (w <= 0 || h.rows() <= 0 || overPixelBudget(w, h.rows())) return QImage();
    QImage image(int(w), int(h.rows()), f);
    if (!image.isNull()) image.fill(f == QImage::Format_RGB32 ? 0xff000000u : 0u);
    return image;
}

// GDI's alpha is premultiplied: colour channels above alpha would break Qt's premultiplied
// blending.
QImage premultipliedFromRaw(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            line[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
        }
    }
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// Stage 3: the colour table as a BMP file stores it (RGBQUAD, or RGBTRIPLE for a core
// header), from the table in the DIB, the metafile's logical palette, or a grey ramp. Only
// `stored` of the entries the header calls for are there (a metafile record's table may be
// shorter); the rest are black.
QByteArray colourTable(const DibHeader& h, ByteReader& r, qint64 stored,
                       const std::vector<QRgb>* palette) {
    QByteArray out;
    const auto put = [&out](QRgb c, bool quad) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        if (quad) out.append('\0');
    };
    if (h.entrySize == 2) {
        // DIB_PAL_COLORS: the table holds indexes into the selected logical palette.
        for (qint64 i = 0; i < h.colors; ++i) {
            const uint16_t index = i < stored ? r.u16() : uint16_t(0xFFFF);
            QRgb c = qRgb(0, 0, 0);
            if (palette && index < palette->size()) c = (*palette)[index];
            put(c, true);
        }
    } else if (h.entrySize == 0) {
        // Without a table the bits select the device's colours; a grey ramp stands in, so
        // that a monochrome pattern comes out black and white.
        for (qint64 i = 0; i < h.colors; ++i) {
            const int v = h.colors > 1 ? int(i * 255 / (h.colors - 1)) : 0;
            put(qRgb(v, v, v), true);
        }
    } else {
        append(out, r.bytes(stored * h.entrySize));
        for (qint64 i = stored; i < h.colors; ++i) put(qRgb(0, 0, 0), h.entrySize == 4);
    }
    return out;
}

// Stage 4: the BITMAPINFO (header, masks, colour table) and the pixels become a BMP file for
// Qt's reader. The header is changed where the image is to hold fewer rows (a band of
// SetDIBitsToDevice, an icon's colour half) or to carry alpha.
QByteArray bmpFileOf(const DibHeader& h, ByteReader info, qint64 storedColours,
                     std::span<const uint8_t> pixels, qint64 storedRows, qint64 rows, bool alpha,
                     const std::vector<QRgb>* palette) {
    const qint64 headerOut = alpha ? 124 : h.headerSize;
    const int entryOut = h.entrySize == 3 ? 3 : 4;
    const qint64 offBits = kBmpFileHeader + headerOut + h.maskBytes + h.colors * entryOut;
    QByteArray file;
    file.reserve(qsizetype(offBits + qint64(pixels.size())));
    file.append("BM");
    putU32(file, uint32_t(offBits + qint64(pixels.size())));
    putU32(file, 0);
    putU32(file, uint32_t(offBits));

    append(file, info.bytes(h.headerSize));
    if (rows != storedRows) {
        const qint64 height = h.height > 0 ? rows : -rows;
        if (h.headerSize == 12) {
            file[kBmpFileHeader + 6] = char(height & 0xFF);
            file[kBmpFileHeader + 7] = char((height >> 8) & 0xFF);
        } else {
            setU32(file, kBmpFileHeader + 8, uint32_t(int32_t(height)));
        }
    }
    if (alpha) {
        file.resize(kBmpFileHeader + 124, '\0');
        setU32(file, kBmpFileHeader + 0, 124);
        setU32(file, kBmpFileHeader + 16, BI_BITFIELDS);
        setU32(file, kBmpFileHeader + 40, 0x00FF0000);
        setU32(file, kBmpFileHeader + 44, 0x0000FF00);
        setU32(file, kBmpFileHeader + 48, 0x000000FF);
        setU32(file, kBmpFileHeader + 52, 0xFF000000);
    }
    append(file, info.bytes(h.maskBytes));
    file.append(colourTable(h, info, storedColours, palette));
    append(file, pixels);
    return file;
}

}  // namespace

bool DibHeader::os2() const {
    return headerSize >= 16 && headerSize <= 64 && headerSize != 40 && headerSize != 52 &&
           headerSize != 56;
}

QString DibHeader::describe() const {
    return QStringLiteral("%1-byte header, %2 x %3 pixels, %4-bit pixels, compression %5")
        .arg(headerSize)
        .arg(std::abs(width))
        .arg(rows())
        .arg(bitCount)
        .arg(compressionName(*this));
}

// BITMAPCOREHEADER, OS/2 2.x headers (16 to 64 bytes, their fields as far as they reach) and
// BITMAPINFOHEADER with its later, longer versions.
Result<DibHeader> readDibHeader(ByteReader r, int colorUsage) {
    DibHeader h;
    h.headerSize = r.u32();
    if (!r.ok())
        return dibError(ErrorKind::Truncated,
                        QStringLiteral("the bitmap header is cut short at byte %1 of its size "
                                       "field")
                            .arg(r.size()));
    if (h.headerSize == 12) {
        h.width = r.u16();
        h.height = r.u16();
        h.planes = r.u16();
        h.bitCount = r.u16();
        h.entrySize = 3;
        if (h.bitCount <= 8) h.colors = qint64(1) << std::clamp(h.bitCount, 1, 8);
    } else if (h.headerSize >= 16) {
        h.width = r.i32();
        h.height = r.i32();
        h.planes = r.u16();
        h.bitCount = r.u16();
        ByteReader rest = r.sub(r.pos(), std::min<qint64>(h.headerSize, r.size()) - r.pos());
        if (h.headerSize >= 20) h.compression = rest.u32();
        if (h.headerSize >= 36) {
            rest.skip(12);  // image size, resolution
            h.coloursUsed = rest.u32();
        }
        if (h.headerSize >= 56 && rest.seek(52 - 16)) h.alphaMask = rest.u32() != 0;
        if (h.bitCount != 0 && h.bitCount <= 8) {
            const qint64 full = qint64(1) << std::clamp(h.bitCount, 1, 8);
            h.colors = h.coloursUsed == 0 || h.coloursUsed > full ? full : h.coloursUsed;
        } else {
            // An optional table that only tells a palette device; JPEG and PNG data (0 bits a
            // pixel) bring their own colours and have none unless the header counts one.
            h.colors = h.coloursUsed;
        }
        if (h.headerSize == 40 && h.compression == BI_BITFIELDS) h.maskBytes = 12;
        if (h.headerSize == 40 && h.compression == BI_ALPHABITFIELDS) h.maskBytes = 16;
        if (h.bitCount <= 8 && h.bitCount != 0) {
            if (colorUsage == DIB_PAL_COLORS) h.entrySize = 2;
            if (colorUsage == DIB_PAL_INDICES) h.entrySize = 0;
        }
    } else {
        return dibError(ErrorKind::Malformed,
                        QStringLiteral("a bitmap header of %1 bytes: too short for the sizes a "
                                       "header gives (12 bytes, or 16 and more)")
                            .arg(h.headerSize));
    }
    // Headers past the V5 one only add what no reader uses: those bytes may be missing.
    if (!r.ok() || r.size() < std::min<qint64>(h.headerSize, 124))
        return dibError(ErrorKind::Truncated,
                        QStringLiteral("the %1-byte bitmap header is cut short at byte %2")
                            .arg(h.headerSize)
                            .arg(r.size()));
    return h;
}

Result<void> checkDibDrawable(const DibHeader& h) {
    const auto malformed = [](const QString& what) {
        return dibError(ErrorKind::Malformed, QStringLiteral("the bitmap header gives ") + what);
    };
    if (h.headerSize != 12 && (h.headerSize < 40 || h.headerSize > 1024))
        return dibError(ErrorKind::Unsupported,
                        QStringLiteral("a %1-byte bitmap header (known: 12, and 40 to 124 with "
                                       "later extensions)")
                            .arg(h.headerSize));
    if (h.width <= 0) return malformed(QStringLiteral("a width of %1 pixels").arg(h.width));
    if (h.height == 0) return malformed(QStringLiteral("a height of 0 pixels"));
    if (h.colors > 65536)
        return malformed(QStringLiteral("a colour table of %1 entries").arg(h.colors));
    const bool embedded = h.compression == BI_JPEG || h.compression == BI_PNG;
    if (h.bitCount == 0 && !embedded)
        return malformed(QStringLiteral("0 bits a pixel without JPEG or PNG data"));
    if (h.bitCount != 0 && !knownDepth(h.bitCount))
        return malformed(
            QStringLiteral("%1 bits a pixel (1, 4, 8, 16, 24 or 32 are known)").arg(h.bitCount));
    if (h.compression > BI_ALPHABITFIELDS)
        return dibError(ErrorKind::Unsupported,
                        QStringLiteral("the bitmap's compression %1 is not known")
                            .arg(h.compression));
    return {};
}

Result<void> checkDibBudget(const DibHeader& h) {
    const qint64 w = std::abs(h.width);
    if (!overPixelBudget(w, h.rows())) return {};
    return dibError(ErrorKind::TooLarge,
                    budgetMessage(QStringLiteral("the bitmap header"), w, h.rows()));
}

Result<void> checkDibRows(const DibHeader& h, qint64 available) {
    if (!storedPlain(h)) return {};
    const qint64 needed = h.stride() * h.rows();
    if (needed <= available) return {};
    return dibError(ErrorKind::Truncated,
                    QStringLiteral("the bitmap is cut short: its %1 rows of pixels need %2 "
                                   "bytes, %3 are there")
                        .arg(h.rows())
                        .arg(needed)
                        .arg(std::max<qint64>(available, 0)));
}

std::optional<QString> rleDamage(const DibHeader& h, ByteReader v) {
    const bool rle4 = h.compression == BI_RLE4;
    const qint64 w = std::abs(h.width), rows = h.rows();
    qint64 x = 0, y = 0;  // y counts rows from the bottom, as the stream does
    const QString cut = QStringLiteral("the RLE data end before their end-of-bitmap code");
    auto pastRow = [&] {
        return y >= rows ? QStringLiteral("RLE data run on below the last row")
                         : QStringLiteral("an RLE run goes past the end of row %1").arg(rows - y);
    };
    for (;;) {
        if (!v.has(2)) return cut;
        const int count = v.u8(), code = v.u8();
        if (count > 0) {  // a run of one value (RLE4: two alternating)
            if (y >= rows || x + count > w) return pastRow();
            x += count;
            continue;
        }
        switch (code) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return std::nullopt;
            case 2: {  // delta
                if (!v.has(2)) return cut;
                x += v.u8();
                y += v.u8();
                if (x > w || y >= rows) return QStringLiteral("an RLE delta jumps out of the picture");
                break;
            }
            default: {  // literal pixels, padded to an even number of bytes
                const qint64 length = rle4 ? (code + 1) / 2 : code;
                if (!v.has(length)) return cut;
                if (y >= rows || x + code > w) return pastRow();
                x += code;
                v.skip((length + 1) & ~qint64(1));
            }
        }
    }
}

Result<Decoded<QImage>> decodeBmpFile(const QByteArray& bytes) {
    const ByteReader file = ByteReader::of(bytes);
    if (!bytes.startsWith("BM"))
        return dibError(ErrorKind::Malformed,
                        QStringLiteral("not a BMP file: it does not start with \"BM\""));
    ByteReader fileHeader = file.sub(10, 4);
    const uint32_t dataOffset = fileHeader.u32();
    auto header = readDibHeader(file.tail(kBmpFileHeader));
    if (!header) return header.error();
    if (!fileHeader.ok())
        return dibError(ErrorKind::Truncated, QStringLiteral("the BMP file header is cut short"));
    const DibHeader& h = header.value();
    if (auto budget = checkDibBudget(h); !budget) return budget.error();
    const qint64 start = std::max<qint64>(dataOffset, kBmpFileHeader + qint64(h.headerSize));
    if (auto rows = checkDibRows(h, bytes.size() - start); !rows) return rows.error();

    auto image = readWithQt(bytes, "bmp", clearedImage(h));
    if (!image) {
        // Say what the header claims, and what in it no reader draws.
        Error e = image.error();
        e.message = QStringLiteral("the BMP data cannot be read (%1); the header: %2")
                        .arg(e.message, h.describe());
        if (auto drawable = checkDibDrawable(h); !drawable)
            e.message += QStringLiteral("; ") + drawable.error().message;
        return e;
    }
    Decoded<QImage> out{std::move(image.value()), std::nullopt};
    if ((h.compression == BI_RLE8 && h.bitCount == 8) ||
        (h.compression == BI_RLE4 && h.bitCount == 4)) {
        const qint64 palette = 4 * qint64(h.coloursUsed ? h.coloursUsed : 1u << h.bitCount);
        const qint64 at = std::max<qint64>(dataOffset, kBmpFileHeader + h.headerSize + palette);
        if (const auto what = rleDamage(h, file.tail(std::min<qint64>(at, bytes.size()))))
            out.damage = dibError(ErrorKind::Malformed, QStringLiteral("damaged BMP data: ") + *what);
    }
    return out;
}

Result<Decoded<QImage>> decodeDib(ByteReader info, ByteReader bits, const DibOptions& options) {
    if (!info.ok() || !bits.ok())
        return dibError(ErrorKind::Truncated,
                        QStringLiteral("the bitmap's header or bits lie outside the record"));
    auto header = readDibHeader(info, options.colorUsage);
    if (!header) return header.error();
    DibHeader h = header.value();
    const qint64 storedRows = h.rows();
    if (options.icon) h.height /= 2;  // the colour rows; the AND mask's follow them
    if (auto drawable = checkDibDrawable(h); !drawable) return drawable.error();
    if (auto budget = checkDibBudget(h); !budget) return budget.error();
    const qint64 tableBytes = info.size() - h.headerSize - h.maskBytes;
    const auto shortTable = [&] {
        return QStringLiteral("the bitmap's colour table is cut short: header, masks and table "
                              "need %1 bytes, %2 are there")
            .arg(h.infoBytes())
            .arg(info.size());
    };
    // The record that carries a bitmap gives the size of its colour table as much as the
    // header does ([MS-WMF] 2.2.2.9, Colors: determined from the record and the header): a
    // table shorter than the header's count is drawn with the entries it has, the rest black.
    // An icon's entry runs to the end of its file: a short table there is a file cut short.
    qint64 storedColours = h.colors;
    std::optional<Error> damage;
    if (h.infoBytes() > info.size()) {
        if (options.icon || tableBytes < 0) return dibError(ErrorKind::Truncated, shortTable());
        storedColours = h.entrySize ? tableBytes / h.entrySize : 0;
        damage = dibError(ErrorKind::Malformed,
                          QStringLiteral("the bitmap's colour table holds %1 of the %2 entries "
                                         "its header calls for (%3 bytes of header and table, "
                                         "%4 would hold them all): the pixels of the missing "
                                         "entries are drawn black")
                              .arg(storedColours)
                              .arg(h.colors)
                              .arg(info.size())
                              .arg(h.infoBytes()));
    }

    if (h.compression == BI_JPEG || h.compression == BI_PNG) {
        auto data = bits.bytes(bits.size());
        const QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
        auto image = h.compression == BI_JPEG && options.jpeg
                         ? options.jpeg(bytes)
                         : readWithQt(bytes, h.compression == BI_PNG ? "png" : "jpeg");
        if (!image) return image.error();
        return Decoded<QImage>{std::move(image.value()), std::move(damage)};
    }

    qint64 rows = h.rows();
    if (options.fullHeight) *options.fullHeight = int(rows);
    if (options.scanLines > 0 && options.scanLines < rows) rows = options.scanLines;
    if (options.bottomUp) *options.bottomUp = h.height > 0;
    DibHeader shown = h;
    shown.height = h.height > 0 ? rows : -rows;
    qint64 bitBytes = bits.size();
    if (!h.rle()) {
        if (auto whole = checkDibRows(shown, bits.size()); !whole) return whole.error();
        bitBytes = std::min(shown.stride() * rows, bits.size());
    }

    const bool alpha = (options.sourceAlpha || options.icon) && h.bitCount == 32 &&
                       h.headerSize >= 40 && h.headerSize <= 124 && h.compression == BI_RGB;
    ByteReader pixels = bits;
    const QByteArray file = bmpFileOf(h, info, storedColours, pixels.bytes(bitBytes), storedRows,
                                      rows, alpha, options.palette);

    if (alpha) {
        shown.compression = BI_BITFIELDS;
        shown.alphaMask = true;
    }
    auto image = readWithQt(file, "bmp", clearedImage(shown));
    if (!image) {
        Error e = image.error();
        e.message = QStringLiteral("%1 (%2)").arg(e.message, h.describe());
        return e;
    }
    // AlphaBlend's alpha is premultiplied; an icon's is straight, as Qt reads it.
    QImage decoded = options.sourceAlpha && alpha ? premultipliedFromRaw(std::move(image.value()))
                                                  : std::move(image.value());
    return Decoded<QImage>{std::move(decoded), std::move(damage)};
}

Result<Decoded<QImage>> decodePackedDib(ByteReader packed, const DibOptions& options) {
    if (!packed.ok())
        return dibError(ErrorKind::Truncated, QStringLiteral("the bitmap lies outside the record"));
    auto header = readDibHeader(packed, options.colorUsage);
    if (!header) return header.error();
    const qint64 infoBytes = header->infoBytes();
    // A header no one draws says so before its table is measured.
    if (auto drawable = checkDibDrawable(header.value()); !drawable) return drawable.error();
    if (infoBytes > packed.size())
        return dibError(ErrorKind::Truncated,
                        QStringLiteral("the bitmap's colour table is cut short: header, masks "
                                       "and table need %1 bytes, %2 are there")
                            .arg(infoBytes)
                            .arg(packed.size()));
    return decodeDib(packed.sub(0, infoBytes), packed.tail(infoBytes), options);
}

Result<QImage> decodeBitmap16(ByteReader r, ByteReader bits) {
    r.i16();  // type
    const qint64 width = r.i16();
    const qint64 height = r.i16();
    const qint64 widthBytes = r.i16();
    const int planes = r.u8();
    const int bitsPixel = r.u8();
    if (!r.ok())
        return dibError(ErrorKind::Truncated, QStringLiteral("the Bitmap16 header is cut short"));
    if (planes != 1 || bitsPixel != 1)
        return dibError(ErrorKind::Unsupported,
                        QStringLiteral("a device bitmap of %1 planes at %2 bits a pixel: only "
                                       "monochrome ones can be drawn elsewhere")
                            .arg(planes)
                            .arg(bitsPixel));
    if (width <= 0 || height <= 0 || widthBytes < (width + 7) / 8)
        return dibError(ErrorKind::Malformed,
                        QStringLiteral("a Bitmap16 of %1 x %2 pixels in rows of %3 bytes")
                            .arg(width)
                            .arg(height)
                            .arg(widthBytes));
    if (overPixelBudget(width, height))
        return dibError(ErrorKind::TooLarge, QStringLiteral("a Bitmap16 of %1 x %2 pixels").arg(width).arg(height));
    if (widthBytes * height > bits.remaining())
        return dibError(ErrorKind::Truncated,
                        QStringLiteral("the Bitmap16 is cut short: its rows need %1 bytes, %2 "
                                       "are there")
                            .arg(widthBytes * height)
                            .arg(bits.remaining()));
    // Bitmap16 rows are top-down, each padded to widthBytes.
    QImage image(int(width), int(height), QImage::Format_Mono);
    if (image.isNull())
        return dibError(ErrorKind::TooLarge, QStringLiteral("no memory for the Bitmap16"));
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (qint64 y = 0; y < height; ++y) {
        auto row = bits.bytes(widthBytes);
        uchar* line = image.scanLine(int(y));
        for (qint64 x = 0; x < (width + 7) / 8; ++x) line[x] = row[size_t(x)];
    }
    return image;
}

}  // namespace dravix::raster
