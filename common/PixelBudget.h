#pragma once

#include <QtGlobal>

namespace dravix {

// Pixel budget: a picture whose header claims more than this is refused before anything is
// allocated. Every picture reader checks against it, the JPEG boundary beneath the pictures too.
inline constexpr qint64 kMaxPicturePixels = 100'000'000;

// True when width x height pixels exceed the budget; safe for any 32-bit sizes.
constexpr bool overPixelBudget(qint64 width, qint64 height) {
    if (width <= 0 || height <= 0) return false;
    return width > kMaxPicturePixels || height > kMaxPicturePixels ||
           width * height > kMaxPicturePixels;
}

}  // namespace dravix
