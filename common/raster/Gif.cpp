#include "common/raster/Gif.h"

namespace dravix::raster {

// Walks the blocks (GIF89a, "Data stream"): the colour table, extensions, the image descriptor
// with its table, and the image data's sub-blocks to their terminator.
bool gifFirstFrameWhole(ByteReader r) {
    r.skip(10);
    const uint8_t flags = r.u8();
    r.skip(2);
    if (flags & 0x80) r.skip(3ll << ((flags & 7) + 1));
    const auto subBlocks = [&r] {
        for (uint8_t n = r.u8(); r.ok() && n != 0; n = r.u8()) r.skip(n);
    };
    while (r.ok()) {
        const uint8_t introducer = r.u8();
        if (introducer == 0x21) {  // extension: label, then sub-blocks
            r.u8();
            subBlocks();
        } else if (introducer == 0x2C) {  // image descriptor
            r.skip(8);
            const uint8_t local = r.u8();
            if (local & 0x80) r.skip(3ll << ((local & 7) + 1));
            r.u8();  // LZW minimum code size
            subBlocks();
            return r.ok();
        } else {
            return r.ok() && introducer != 0x3B;  // a trailer before any picture is no cut
        }
    }
    return false;
}

}  // namespace dravix::raster
