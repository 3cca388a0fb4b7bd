#pragma once

#include <QtGlobal>

namespace dravix {

// Pixel budget: a picture whose header claims more than this is refused before anything is
// allocated. Every picture reader checks against it (BMP files, icon entries and metafile
// bitmaps through the one DIB decoder, and the JPEG boundary). 100 million pixels are 400 MB
// decoded: more than any screen shows, yet every BMP file that loaded before metafile bitmaps
// shared this budget still loads (they were held to 32 million: a metafile bitmap now costs no
// more than the same bitmap as a file).
inline constexpr qint64 kMaxPicturePixels = 100'000'000;

// True when width x height pixels exceed the budget; safe for any 32-bit sizes.
constexpr bool overPixelBudget(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0) return false;
    return width > kMaxPicturePixels || height > kMaxPicturePixels ||
           width * height > kMaxPicturePixels;
}

}  // namespace dravix
