/*
 * Builds small image, metafile and catalogue inputs whose headers may claim more than their bytes
 * hold. BMP, WMF and EMF fields go through LittleEndian, while PNG chunks use big-endian helpers
 * with a CRC. The metafile builders assemble the body first, because their headers record its size
 * and largest record. CatalogueWriter instead streams to disk, and its line counter, shared by
 * line() and repeat(), gives the number of the last line written.
 */
#include "HostileFiles.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "TestSupport.h"

namespace dravix::test::hostile {

LittleEndian& LittleEndian::u8(quint32 v) {
    data_.append(char(v & 0xff));
    return *this;
}
// Relies on u8() to mask, so higher bits are dropped: 0x12345 is stored as 45 23.
LittleEndian& LittleEndian::u16(quint32 v) {
    return u8(v).u8(v >> 8);
}
LittleEndian& LittleEndian::u32(quint32 v) {
    return u16(v & 0xffff).u16(v >> 16);
}
LittleEndian& LittleEndian::bytes(const QByteArray& b) {
    data_.append(b);
    return *this;
}

QByteArray bmp(qint32 width, qint32 height, int bitsPerPixel, quint32 compression,
               quint32 coloursUsed, const QByteArray& palette, const QByteArray& pixels,
               qint64 pixelOffset) {
    // 14 bytes of file header and 40 of info header come before the palette, so an 8-byte palette
    // puts the pixels at 62. An explicit offset is stored unchecked and moves no data.
    const quint32 offset =
        pixelOffset < 0 ? quint32(14 + 40 + palette.size()) : quint32(pixelOffset);
    LittleEndian b;
    // The file size is that of the bytes really present, even when the width, height or pixel
    // offset claim something else.
    b.bytes("BM").u32(quint32(14 + 40 + palette.size() + pixels.size())).u16(0).u16(0).u32(offset);
    b.u32(40).i32(width).i32(height).u16(1).u16(quint32(bitsPerPixel)).u32(compression);
    b.u32(quint32(pixels.size())).u32(2835).u32(2835).u32(coloursUsed).u32(0);
    return b.bytes(palette).bytes(pixels).data();
}

namespace {

quint32 crc32(const QByteArray& bytes) {
    quint32 c = 0xffffffffu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        // The subtraction turns the low bit into a mask of all ones or all zeros, so the
        // polynomial is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray bigEndian32(quint32 v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = char((v >> (24 - 8 * i)) & 0xff);
    return out;
}

// The length counts the data alone, but the CRC also covers the four type bytes.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(crc32(type + data));
}

}  // namespace

QByteArray png(quint32 width, quint32 height) {
    const QByteArray header =
        bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // A few rows' worth of data: the header alone must be enough to refuse the file.
    const QByteArray data = qCompress(QByteArray(256, '\0')).mid(4);  // zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", data) +
           pngChunk("IEND", QByteArray());
}

QByteArray jpeg(QSize size, bool progressive) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::darkGreen);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(image.rect(), g);
    p.end();
    return encoded(image, "jpeg", 80, progressive);
}

// Walks the marker segments up to the frame header. An empty result means that none was found
// before the scan, or that a segment did not start with 0xff.
QByteArray withJpegSize(QByteArray jpeg, int width, int height) {
    qsizetype i = 2;  // after SOI
    while (i + 4 <= jpeg.size()) {
        if (quint8(jpeg[i]) != 0xff) return QByteArray();
        const quint8 marker = quint8(jpeg[i + 1]);
        const qsizetype length = (quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]);
        if (marker >= 0xc0 && marker <= 0xc2) {
            // Two marker bytes, two length bytes and one precision byte come first; height is
            // stored before width.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xff);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xff);
            return jpeg;
        }
        // Entropy-coded data follows the scan header, so segment lengths can no longer be
        // followed.
        if (marker == 0xda) break;
        // The length includes its own two bytes but not the marker: a length of 16 advances 18
        // bytes.
        i += 2 + length;
    }
    return QByteArray();
}

QByteArray wmf(const std::vector<WmfRecord>& records, QSize frame) {
    LittleEndian body;
    // The closing record is three words long, so the maximum is right even with no other records.
    quint32 maxRecord = 3;
    for (const WmfRecord& r : records) {
        // Sizes are in 16-bit words: two for the size, one for the function, so four parameter
        // bytes give 5. A size set by the record also feeds the header's maximum.
        const quint32 size =
            r.sizeWords >= 0 ? quint32(r.sizeWords) : quint32(3 + r.parameters.size() / 2);
        maxRecord = std::max(maxRecord, size);
        body.u32(size).u16(r.function).bytes(r.parameters);
    }
    body.u32(3).u16(0);  // META_EOF
    LittleEndian placeable;
    placeable.u32(0x9AC6CDD7u)
        .u16(0)
        .i16(0)
        .i16(0)
        .i16(frame.width())
        .i16(frame.height())
        .u16(96)
        .u32(0);
    // XOR of the ten words written so far; it must be computed before the checksum itself is
    // appended.
    quint16 checksum = 0;
    for (qsizetype i = 0; i < placeable.size(); i += 2)
        checksum ^= quint16(quint8(placeable.data()[i]) | (quint8(placeable.data()[i + 1]) << 8));
    placeable.u16(checksum);
    LittleEndian header;
    // The file size, also in words, leaves out the placeable header.
    header.u16(1).u16(9).u16(0x0300).u32(quint32(9 + body.size() / 2)).u16(8).u32(maxRecord).u16(0);
    return placeable.data() + header.data() + body.data();
}

QByteArray emf(const std::vector<EmfRecord>& records, QSize frame) {
    LittleEndian body;
    for (const EmfRecord& r : records) {
        // Counted in bytes, unlike WMF: type and size take 8, so a 4-byte payload gives 12.
        const quint32 size =
            r.sizeBytes >= 0 ? quint32(r.sizeBytes) : quint32(8 + r.payload.size());
        body.u32(r.type).u32(size).bytes(r.payload);
    }
    body.u32(14).u32(20).u32(0).u32(16).u32(20);  // EMR_EOF
    // Converts pixels at 96 per inch to hundredths of a millimetre, rounding down: 200 becomes
    // 5291.
    const qint32 frameW = frame.width() * 2540 / 96, frameH = frame.height() * 2540 / 96;
    LittleEndian header;
    header.u32(1).u32(88);
    header.i32(0).i32(0).i32(frame.width() - 1).i32(frame.height() - 1);  // bounds, pixels
    header.i32(0).i32(0).i32(frameW).i32(frameH);                         // frame, 0.01 mm
    header.u32(0x464D4520u).u32(0x10000u).u32(quint32(88 + body.size()));
    // The two extra records are this header and the end record.
    header.u32(quint32(records.size() + 2)).u16(8).u16(0).u32(0).u32(0).u32(0);
    header.i32(1024).i32(768).i32(271).i32(203);
    return header.data() + body.data();
}

CatalogueWriter::CatalogueWriter(const QString& nativePath, Encoding encoding)
    : file_(nativePath), encoding_(encoding) {
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

CatalogueWriter::~CatalogueWriter() {
    file_.close();
}

int CatalogueWriter::line(const QByteArray& text) {
    const QByteArray bytes = text + "\r\n";
    if (encoding_ == Encoding::Utf16WithoutMark) {
        // The zero fill supplies each high byte, so "A" becomes 41 00. This widening is right only
        // for Latin-1 text.
        QByteArray wide(bytes.size() * 2, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) wide[2 * i] = bytes[i];
        file_.write(wide);
    } else {
        file_.write(bytes);
    }
    return ++lines_;
}

int CatalogueWriter::repeat(const QByteArray& text, int count) {
    const QByteArray one = text + "\r\n";
    // Blocks hold about 1 MiB: a 100-byte line gives 10485 copies. The minimum of one keeps the
    // loop advancing when a single line exceeds that.
    const int perBlock = std::max(1, int((1 << 20) / one.size()));
    const QByteArray block = one.repeated(perBlock);
    for (int done = 0; done < count;) {
        const int n = std::min(perBlock, count - done);
        file_.write(n == perBlock ? block : one.repeated(n));
        done += n;
    }
    lines_ += count;
    return lines_;
}

void CatalogueWriter::goodGroup() {
    goodGroupKey();
    goodGroupSections();
}

// Must be written while the root section is still open, since the next bracketed line ends it.
void CatalogueWriter::goodGroupKey() {
    line(QByteArray(kGoodGroup) + "=");
}

void CatalogueWriter::goodGroupSections() {
    line(QByteArray("[") + kGoodGroup + "]");
    line("Prvi=");
    line("Drugi=");
    line("[Prvi]");
    // Titles come from the same list the tests compare against, so written and expected text
    // agree.
    line("Naslov=" + kGoodTitles[0].toLatin1());
    line("[Drugi]");
    line("Naslov=" + kGoodTitles[1].toLatin1());
}

// Advances the caller's state, so successive calls continue one repeatable sequence. Rejected
// bytes still use up a step. A state of 0 stays 0 and yields only NUL bytes.
QByteArray garbageLine(quint32* state, int length) {
    QByteArray out;
    out.reserve(length);
    while (out.size() < length) {
        quint32 x = *state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        *state = x;
        const char c = char(x & 0xff);
        if (c != '\r' && c != '\n' && c != '[') out.append(c);
    }
    return out;
}

}  // namespace dravix::test::hostile
