/*
 * Builds small GIF, ICO, BMP, PNG, JPEG and WMF files in memory, field by field or through an
 * encoder, so that tests can feed valid, odd and oversized input without sample files. The little-
 * and big-endian append helpers write the fields, and each builder returns a finished byte array
 * and keeps no state between calls. The builders that claim a size put a plausible header before a
 * few bytes of data; the JPEG one encodes a real picture, finds its frame header with the marker
 * search and patches the size there.
 */
#include "PictureFixtures.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace dravix::test {

// Row by row from the top left, so quadrant q lies in column q % 2 and row q / 2. The extern
// declaration in the header gives this const array external linkage.
const QColor kQuadrantColours[4] = {QColor(220, 20, 20), QColor(20, 200, 40), QColor(30, 40, 210),
                                    QColor(250, 250, 250)};

QImage quadrants(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // An odd size gives the extra pixel to the right and bottom: a width of 5 splits into 2 and 3.
    // The four fills together cover the whole image, which starts uninitialised.
    const int hw = size.width() / 2, hh = size.height() / 2;
    QPainter p(&image);
    p.fillRect(0, 0, hw, hh, kQuadrantColours[0]);
    p.fillRect(hw, 0, size.width() - hw, hh, kQuadrantColours[1]);
    p.fillRect(0, hh, hw, size.height() - hh, kQuadrantColours[2]);
    p.fillRect(hw, hh, size.width() - hw, size.height() - hh, kQuadrantColours[3]);
    return image;
}

namespace {

// Bits above the low 16 are dropped, so a negative qint16 passed through quint16 keeps its bit
// pattern.
void le16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}
void le32(QByteArray& out, quint32 v) {
    le16(out, v & 0xffff);
    le16(out, v >> 16);
}
void be32(QByteArray& out, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
}

// The CRC that PNG puts after each chunk, taken one bit at a time. The term 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A bitmap entry of an icon: header with doubled height, bottom-up rows, then the mask.
QByteArray iconBitmap(const IconImage& e) {
    const int w = e.size.width(), h = e.size.height();
    const int bytesPerPixel = e.depth / 8;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const int rowBytes = (w * bytesPerPixel + 3) / 4 * 4;
    // The mask has one bit a pixel and rows padded to 32 bits, so 40 pixels take 8 bytes.
    const int maskRowBytes = (w + 31) / 32 * 4;
    QByteArray out;
    le32(out, 40);
    le32(out, quint32(w));
    le32(out, quint32(h * 2));
    le16(out, 1);
    le16(out, quint32(e.depth));
    le32(out, 0);
    le32(out, quint32(rowBytes * h + maskRowBytes * h));
    for (int i = 0; i < 4; ++i) le32(out, 0);
    for (int y = 0; y < h; ++y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            row.append(char(e.colour.blue()));
            row.append(char(e.colour.green()));
            row.append(char(e.colour.red()));
            if (bytesPerPixel == 4) row.append(char(e.alpha));
        }
        row.append(QByteArray(rowBytes - row.size(), '\0'));
        out.append(row);
    }
    for (int y = 0; y < h; ++y) {  // 1 = transparent
        QByteArray row(maskRowBytes, '\0');
        // The leftmost pixel is the high bit of its byte. Without maskLeftHalf the loop never runs
        // and the row stays all zero, which is opaque.
        for (int x = 0; e.maskLeftHalf && x < w / 2; ++x)
            row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

}  // namespace

// Pixels are stored as LZW codes that never compress, which keeps the encoder trivial. With no
// colours only the header, a black table and the trailer are written, so a huge size costs
// nothing.
QByteArray gifFrames(QSize size, const std::vector<QColor>& frameColours) {
    QByteArray out("GIF89a");
    le16(out, quint32(size.width()));
    le16(out, quint32(size.height()));
    out.append(char(0xf1));  // global colour table of 4 entries
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 4; ++i) {
        const QColor c = i < int(frameColours.size()) ? frameColours[size_t(i)] : QColor(Qt::black);
        out.append(char(c.red()));
        out.append(char(c.green()));
        out.append(char(c.blue()));
    }
    // Colour indices stop at 3 because code 4 is the clear code; colours after the fourth get no
    // frame.
    for (size_t frame = 0; frame < frameColours.size() && frame < 4; ++frame) {
        out.append(',');
        le16(out, 0);
        le16(out, 0);
        le16(out, quint32(size.width()));
        le16(out, quint32(size.height()));
        out.append('\0');
        out.append(char(2));  // minimum code size: 3-bit codes, clear = 4, end = 5
        // A clear code before every pixel keeps the code table (and the code size) unchanged.
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        // Codes are packed from the low bit up. For frame 1, codes 4, 1, 4 fill nine bits: byte
        // 0x0c goes out and one set bit waits for the next code.
        auto put = [&](quint32 code) {
            bits |= code << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < size.width() * size.height(); ++i) {
            put(4);
            put(quint32(frame));
        }
        put(5);
        // The end code may leave a partly filled byte, whose unused high bits are zero.
        if (count > 0) data.append(char(bits & 0xff));
        // A data block's length is a single byte, so the stream is cut into blocks of at most 255;
        // the zero byte after the loop ends them.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append('\0');
    }
    out.append(';');
    return out;
}

// The entries are built first, because the directory in front of them needs each one's length and
// offset.
QByteArray iconFile(const std::vector<IconImage>& images) {
    std::vector<QByteArray> data;
    for (const IconImage& e : images) {
        // A PNG entry takes its transparency from colour alone; alpha and maskLeftHalf apply to
        // bitmap entries only.
        if (e.depth == 0) {
            QImage image(e.size, QImage::Format_ARGB32);
            image.fill(e.colour);
            data.push_back(encoded(image, "png"));
        } else {
            data.push_back(iconBitmap(e));
        }
    }
    QByteArray out;
    le16(out, 0);
    le16(out, 1);
    le16(out, quint32(images.size()));
    // Data starts after the 6-byte header and 16 bytes per directory entry, at 38 for two images.
    // The offsets hold only while the data is appended in directory order.
    quint32 offset = quint32(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& e = images[i];
        // The field is one byte, and 0 stands for 256.
        out.append(char(e.size.width() >= 256 ? 0 : e.size.width()));
        out.append(char(e.size.height() >= 256 ? 0 : e.size.height()));
        out.append('\0');
        out.append('\0');
        le16(out, 1);
        le16(out, quint32(e.depth ? e.depth : 32));
        le32(out, quint32(data[i].size()));
        le32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray& d : data) out.append(d);
    return out;
}

// Headers of 14 and 40 bytes put the pixels at offset 54. A negative height is stored as its two's
// complement bits and means rows from the top down.
QByteArray bmpClaiming(qint32 width, qint32 height) {
    QByteArray out("BM");
    le32(out, 54 + 16);
    le32(out, 0);
    le32(out, 54);
    le32(out, 40);
    le32(out, quint32(width));
    le32(out, quint32(height));
    le16(out, 1);
    le16(out, 24);
    le32(out, 0);
    for (int i = 0; i < 5; ++i) le32(out, 0);
    out.append(QByteArray(16, '\x7f'));
    return out;
}

QByteArray pngClaiming(quint32 width, quint32 height) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr.append(char(8));  // 8 bits
    ihdr.append(char(2));  // RGB
    ihdr.append(QByteArray(3, '\0'));
    // The length counts the 13 data bytes but not the chunk type, while the checksum covers both.
    be32(out, 13);
    out.append(ihdr);
    be32(out, crc32(ihdr));
    QByteArray idat("IDAT");
    idat.append(QByteArray(8, '\0'));
    be32(out, 8);
    out.append(idat);
    be32(out, crc32(idat));
    return out;
}

// The offset returned is that of the segment's 0xff byte. The code is compared before the stop at
// 0xda, so the scan header itself can be found too.
qsizetype jpegMarker(const QByteArray& jpeg, quint8 code) {
    // Walks the segments from SOI up to and including the first scan's header.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff) {
        const quint8 here = quint8(jpeg[at + 1]);
        if (here == code) return at;
        if (here == 0xda) break;
        // The stored length includes its own two bytes but not the marker: a segment at 2 with
        // length 16 leads to the next one at 20.
        at += 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
    }
    return -1;
}

// Only the size changes, so the scan data is still that of 16 x 16 pixels. Without a baseline
// frame header the result is empty.
QByteArray jpegClaiming(quint16 width, quint16 height) {
    QByteArray jpeg = encoded(quadrants(QSize(16, 16)), "jpg");
    const qsizetype sof = jpegMarker(jpeg, 0xc0);
    if (sof < 0) return QByteArray();
    // SOF0: marker, length (2), precision (1), height (2), width (2), big-endian.
    jpeg[sof + 5] = char(height >> 8);
    // A height of 60000 is 0xea60, stored as 0xea and then 0x60.
    jpeg[sof + 6] = char(height & 0xff);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xff);
    return jpeg;
}

QByteArray cmykJpeg(QSize size, bool ycck) {
    const QImage rgb = quadrants(size);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);  // a fixture: libjpeg's own handler may end the test
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // The defaults are derived from in_color_space and choose the file's colour space themselves,
    // so the explicit choice has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);  // writes the Adobe marker
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(size.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            // Stored inverted (255 = no ink), so that colour = value x black value / 255.
            const int k = std::max({c.red(), c.green(), c.blue()});
            // Scales each channel against the brightest, rounding to nearest before the black
            // value restores it: for red 220, 20, 20 the black value is 220, 220 becomes 255 and
            // 20 becomes 23, which gives back about 20. Pure black would divide by zero, hence the
            // test.
            auto ink = [&](int v) { return k == 0 ? 0 : (255 * v + k / 2) / k; };
            row[size_t(x) * 4 + 0] = (unsigned char)ink(c.red());
            row[size_t(x) * 4 + 1] = (unsigned char)ink(c.green());
            row[size_t(x) * 4 + 2] = (unsigned char)ink(c.blue());
            row[size_t(x) * 4 + 3] = (unsigned char)k;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its length are final only after jpeg_finish_compress. libjpeg allocated it
    // with malloc and leaves it to the caller, so it is copied and then freed.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

QByteArray placeableWmf(QColor colour) {
    QByteArray records;
    auto record = [&](quint16 function, std::initializer_list<qint16> params) {
        // The size field takes two words and the function one, hence the 3 on top of the
        // parameters.
        le32(records, quint32(3 + params.size()));  // size in 16-bit words
        le16(records, function);
        for (qint16 p : params) le16(records, quint16(p));
    };
    record(0x020b, {0, 0});       // META_SETWINDOWORG y, x
    record(0x020c, {500, 1000});  // META_SETWINDOWEXT y, x
    const qint16 rg = qint16(colour.red() | (colour.green() << 8));
    record(0x02fc, {0, rg, qint16(colour.blue()), 0});  // META_CREATEBRUSHINDIRECT
    record(0x012d, {0});                                // META_SELECTOBJECT
    record(0x041b, {500, 1000, 0, 0});                  // META_RECTANGLE b, r, t, l
    record(0x0000, {});                                 // META_EOF

    QByteArray out;
    le32(out, 0x9ac6cdd7u);
    le16(out, 0);
    for (int v : {0, 0, 1000, 500}) le16(out, quint32(v));  // frame
    le16(out, 1000);                                        // units an inch
    le32(out, 0);
    quint16 sum = 0;
    // The checksum is the XOR of the ten header words before it, so it must be taken once those 20
    // bytes are complete.
    for (int i = 0; i < 10; ++i) sum ^= quint16(quint8(out[2 * i]) | (quint8(out[2 * i + 1]) << 8));
    le16(out, sum);
    le16(out, 1);       // in memory
    le16(out, 9);       // header words
    le16(out, 0x0300);  // version
    // Counts words of the 18-byte standard header and the records, without the placeable header:
    // 62 bytes of records give 40.
    le32(out, quint32((18 + records.size()) / 2));
    le16(out, 1);  // objects
    le32(out, 7);  // largest record
    le16(out, 0);
    return out + records;
}

}  // namespace dravix::test
