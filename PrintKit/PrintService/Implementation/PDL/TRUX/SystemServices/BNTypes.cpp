/*
 * Describes the accepted pixel formats: where each channel sits in a pixel, what the format is
 * called, and which bitmap descriptions are valid.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

namespace trux {

BNChannelLayout BNLayoutOf(int32_t colorFormat)
{
    switch (colorFormat) {
    case kBNFormatBGR: return {2, 1, 0, -1, 3};
    case kBNFormatRGB: return {0, 1, 2, -1, 3};
    case kBNFormatARGB: return {1, 2, 3, 0, 4};
    case kBNFormatBGRA: return {2, 1, 0, 3, 4};
    // An unknown format yields offsets of -1 and 255 bytes per pixel, so callers must check the
    // format before indexing with them.
    default: return {};
    }
}

const char* BNColorFormatName(int32_t colorFormat)
{
    switch (colorFormat) {
    case kBNFormatBGR: return "BGR";
    case kBNFormatRGB: return "RGB";
    case kBNFormatARGB: return "ARGB";
    case kBNFormatBGRA: return "BGRA";
    default: return "InvalidColorFormat";
    }
}

bool BNIsSupportedDescription(const TBNBitMapInfo& info)
{
    // Height is not tested because its sign is allowed; depth and format must agree, so 24 bits
    // with BGRA is refused.
    if (info.width < 0)
        return false;
    if (info.bitsPerPixel == 24)
        return info.colorFormat == kBNFormatBGR || info.colorFormat == kBNFormatRGB;
    if (info.bitsPerPixel == 32)
        return info.colorFormat == kBNFormatARGB || info.colorFormat == kBNFormatBGRA;
    return false;
}

}  // namespace trux
