#pragma once

#include <QImage>
#include <QRgb>
#include <vector>

#include "common/metafile/ByteReader.h"

namespace dravix::metafile {

// A bitmap inside a metafile may claim at most this many pixels; larger ones are not drawn.
constexpr qint64 kMaxDibPixels = 32'000'000;

struct DibOptions {
    int colorUsage = 0;                          // DIB_RGB_COLORS or DIB_PAL_COLORS
    const std::vector<QRgb>* palette = nullptr;  // for DIB_PAL_COLORS
    bool sourceAlpha = false;  // 32-bit pixels carry premultiplied alpha (AlphaBlend)
    bool* bottomUp = nullptr;  // set to whether the rows are stored bottom-up
    // SetDIBitsToDevice may carry only some rows: the image then holds just these.
    int scanLines = 0;          // 0: all rows
    int* fullHeight = nullptr;  // set to the row count the header gives
};

// Decodes a device-independent bitmap given as its BITMAPINFO (header, masks, colour table)
// and its pixel bits, through the BMP reader: a file header is put in front after the header's
// dimensions passed the pixel budget. A null image when the bitmap is damaged or too large.
QImage decodeDib(ByteReader info, ByteReader bits, const DibOptions& options = {});

// The same for a packed DIB, where the bits follow the colour table directly.
QImage decodePackedDib(ByteReader packed, const DibOptions& options = {});

// A device-dependent Bitmap16 object ([MS-WMF] 2.2.2.1): its 10-byte header and its bits, as
// old blit records and pattern brushes carry it. Only monochrome ones mean something outside
// their device.
QImage decodeBitmap16(ByteReader header, ByteReader bits);

}  // namespace dravix::metafile
