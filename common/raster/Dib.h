#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <optional>
#include <vector>

#include "common/Error.h"
#include "common/PixelBudget.h"
#include "common/raster/ByteReader.h"

namespace dravix::raster {

// The one decoder of device-independent bitmaps: BMP files, the bitmap entries of icons and
// the bitmaps inside metafiles all come through here, in four stages, each a function below:
//
//   header  -> readDibHeader: what the BITMAPINFOHEADER (or core header) says
//   budget  -> checkDibBudget: its pixel count against kMaxPicturePixels (common/PixelBudget.h), before any allocation
//   palette -> the colour table: as stored, or looked up in the metafile's logical palette
//              (DIB_PAL_COLORS), or a grey ramp where the device's own colours are meant
//   pixels  -> checkDibRows (an uncompressed bitmap holds all its rows), rleDamage (where an
//              RLE stream goes wrong), then the decode into an image cleared beforehand
//
// Who draws which variant. Qt's BMP reader draws the pixels of what it reads correctly: core
// (12-byte) headers and 40-, 64-, 108- and 124-byte headers, at 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, RLE8, RLE4 and bit fields; the colour masks of V4 and V5 headers included.
// Everything around that is ours: the checks above (Qt's reader neither clears the rows an RLE
// stream skips nor tells a short stream from a whole one), palette substitution, the
// premultiplied alpha of AlphaBlend and the straight alpha and AND masks of icons, monochrome
// Bitmap16 objects, and JPEG or PNG data inside a metafile's DIB (through our own JPEG decoder
// and Qt's PNG reader). OS/2 2.x Huffman and RLE24 bitmaps and other headers are drawn by no
// one: a BMP file hands them to Qt's reader, which refuses them, and the author hears what the
// header says and why it is not drawn.

// What a DIB's colour table holds ([MS-WMF] 2.1.1.4 ColorUsage): colours, indexes into the
// metafile's logical palette, or nothing (the bits select the device's own colours).
enum ColorUsage { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1, DIB_PAL_INDICES = 2 };

enum DibCompression : uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
    BI_ALPHABITFIELDS = 6,
};

struct DibHeader {
    uint32_t headerSize = 0;
    qint64 width = 0;
    qint64 height = 0;  // negative: top-down
    int planes = 1;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    uint32_t coloursUsed = 0;
    qint64 colors = 0;     // colour table entries the header calls for
    int entrySize = 4;     // RGBQUAD, RGBTRIPLE (core header), a 16-bit palette index, or none
    qint64 maskBytes = 0;  // bit masks after a 40-byte header
    bool alphaMask = false;  // a header of 56 bytes or more names an alpha channel

    qint64 rows() const { return height < 0 ? -height : height; }
    qint64 stride() const { return (width * bitCount + 31) / 32 * 4; }
    qint64 infoBytes() const { return headerSize + maskBytes + colors * entrySize; }
    bool rle() const { return compression == BI_RLE8 || compression == BI_RLE4; }
    // OS/2 2.x headers (16 to 64 bytes) number their compression methods their own way.
    bool os2() const;
    // "40-byte header, 4 x 4 pixels, 24-bit pixels, compression none", for the author.
    QString describe() const;
};

// Stage 1: the header at the start of info. colorUsage (the records' ColorUsage) says what
// the colour table holds.
// Errors say what is wrong and where (the header's own byte offsets).
Result<DibHeader> readDibHeader(ByteReader info, int colorUsage = DIB_RGB_COLORS);
// What makes a header undrawable by anyone: no pixels, an unknown depth or compression.
Result<void> checkDibDrawable(const DibHeader& h);
// Stage 2: the pixel budget.
Result<void> checkDibBudget(const DibHeader& h);
// Stage 4, before decoding: an uncompressed bitmap whose rows are not all in the `available`
// bytes of pixel data is cut short.
Result<void> checkDibRows(const DibHeader& h, qint64 available);
// Walks an RLE8 or RLE4 stream as the decoders do and names the first thing wrong with it.
std::optional<QString> rleDamage(const DibHeader& h, ByteReader stream);

// A BMP file: its file header, then the stages above. Qt's reader draws the pixels; when it
// refuses, the error says what the header claims and why it cannot be drawn. Damage the
// decoder read past (a broken RLE stream) comes with the image of what could be read.
Result<Decoded<QImage>> decodeBmpFile(const QByteArray& bytes);

// Reads the JPEG data of a BI_JPEG bitmap into an image, or says why it cannot.
using JpegReader = Result<QImage> (*)(const QByteArray& data);

struct DibOptions {
    int colorUsage = DIB_RGB_COLORS;  // DIB_PAL_COLORS: table entries index palette
    const std::vector<QRgb>* palette = nullptr;  // for DIB_PAL_COLORS
    bool sourceAlpha = false;  // 32-bit pixels carry premultiplied alpha (AlphaBlend)
    bool* bottomUp = nullptr;  // set to whether the rows are stored bottom-up
    // SetDIBitsToDevice may carry only some rows: the image then holds just these.
    int scanLines = 0;          // 0: all rows
    int* fullHeight = nullptr;  // set to the row count the header gives
    // An icon's bitmap: the header counts the AND mask's rows too (those may be missing: the
    // mask then leaves the pixels opaque), and 32-bit pixels carry straight alpha.
    bool icon = false;
    // The JPEG decoder for BI_JPEG bits: the program's own, the one every JPEG file goes
    // through, so that the Windows programs need not carry Qt's JPEG reader (and libjpeg's
    // encoder with it) for this one use. Null: Qt's reader.
    JpegReader jpeg = nullptr;
};

// A DIB given as its BITMAPINFO (header, masks, colour table) and its pixel bits. A colour
// table shorter than the header's count is drawn with the entries it has, as damage (not in
// an icon, whose BITMAPINFO runs to the end of its file: there it is a file cut short).
Result<Decoded<QImage>> decodeDib(ByteReader info, ByteReader bits,
                                  const DibOptions& options = {});

// The same for a packed DIB, where the bits follow the colour table directly.
Result<Decoded<QImage>> decodePackedDib(ByteReader packed, const DibOptions& options = {});

// A device-dependent Bitmap16 object ([MS-WMF] 2.2.2.1): its 10-byte header and its bits, as
// old blit records and pattern brushes carry it. Only monochrome ones mean something outside
// their device.
Result<QImage> decodeBitmap16(ByteReader header, ByteReader bits);

}  // namespace dravix::raster
