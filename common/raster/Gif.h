#pragma once

#include "common/raster/ByteReader.h"

namespace dravix::raster {

// Whether the file holds its first picture whole: Qt's reader draws what it has of a GIF cut
// short, with no word that the rest is missing.
bool gifFirstFrameWhole(ByteReader r);

}  // namespace dravix::raster
