/*
 * Reads signatures, sizes and depth from a file's leading bytes, and words errors about them.
 * Views come by value, so a caller's position never moves. A view too short gives false, nullopt
 * or 0.
 */
#include "common/raster/Sniff.h"

#include <algorithm>

#include "common/PixelBudget.h"

namespace dravix::raster {
namespace {

// Takes the reader by reference so that successive calls read on: width, then height. Bytes 00 00
// 01 00 give 256.
uint32_t bigEndian32(ByteReader& r) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | r.u8();
    return v;
}

}  // namespace

bool startsWith(ByteReader r, const char* magic, qint64 length) {
    const auto bytes = r.bytes(length);
    // ok() comes first, so a short view is never compared.
    return r.ok() && std::equal(magic, magic + length, reinterpret_cast<const char*>(bytes.data()));
}

std::optional<Dimensions> pngDimensions(ByteReader v) {
    if (!startsWith(v, "\x89PNG\r\n\x1a\n", 8) || !startsWith(v.tail(12), "IHDR", 4))
        return std::nullopt;
    // Signature 8, chunk length 4 and "IHDR" 4 put the width at 16.
    ByteReader r = v.tail(16);
    const uint32_t w = bigEndian32(r), h = bigEndian32(r);
    if (!r.ok()) return std::nullopt;
    return Dimensions{w, h};
}

std::optional<Dimensions> gifDimensions(ByteReader v) {
    if (!startsWith(v, "GIF87a", 6) && !startsWith(v, "GIF89a", 6)) return std::nullopt;
    ByteReader r = v.tail(6);
    const uint16_t w = r.u16(), h = r.u16();
    if (!r.ok()) return std::nullopt;
    return Dimensions{w, h};
}

int pngDepth(ByteReader v) {
    ByteReader r = v.tail(24);
    const int bitDepth = r.u8(), colourType = r.u8();
    if (!r.ok()) return 0;
    // Type 6 at 8 bits gives 32; the undefined types 1 and 5 give 0.
    static const int channels[] = {1, 0, 3, 1, 2, 0, 4};  // by PNG colour type
    return colourType < 7 ? bitDepth * channels[colourType] : 0;
}

QString budgetMessage(const QString& what, qint64 width, qint64 height) {
    return QStringLiteral("%1 gives %2 x %3 pixels, more than the %4 pixels a picture may have")
        .arg(what)
        .arg(width)
        .arg(height)
        .arg(kMaxPicturePixels);
}

// Kind stays as the decoder set it.
Error inFile(Error e, const QString& file, const QString& prefix) {
    e.file = file;
    e.message.prepend(prefix);
    return e;
}

}  // namespace dravix::raster
