#pragma once
// A JPEG with an EXIF segment after the start-of-image marker holding one
// entry: the orientation tag (0x0112, SHORT) set to `tag`, written by hand
// from the EXIF layout (big-endian TIFF header), so a test knows exactly
// what a reader sees. Pure function; any thread.

#include <cstdint>
#include <iterator>

#include "platform/foundation/Data.h"

namespace platform::testing {

inline Data withExifOrientation(const Data& jpeg, unsigned tag)
{
    const std::uint8_t segment[] = { 0xff, 0xe1, 0x00, 34, 'E', 'x', 'i', 'f', 0, 0, // APP1, length 34, "Exif"
        'M', 'M', 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, // TIFF header, IFD0 at 8
        0x00, 0x01, // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, std::uint8_t(tag >> 8), std::uint8_t(tag & 0xff), 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00 }; // no next IFD
    Data out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), std::begin(segment), std::end(segment));
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace platform::testing
