#pragma once
// Plain records that cross the Brenta engine's interface, its result codes
// and the byte layout of the colour formats it accepts.

#include <cstddef>
#include <cstdint>

namespace trux {

// Results of every engine operation.
enum : int32_t {
    kBNSuccess = 0,
    kBNNothingToDo = 1,
    kBNBadArgument = -1,
    kBNNoMemory = -2,
};

// Option values meaning "automatic" and "off".
constexpr int32_t kBNAuto = 99;
constexpr int32_t kBNOff = -99;

enum BNColorFormat : int32_t {
    kBNFormatUnset = -1,
    kBNFormatBGR = 0,
    kBNFormatRGB = 1,
    kBNFormatARGB = 2,
    kBNFormatBGRA = 3,
};

struct TBNBitMapInfo {
    uint32_t structSize = 32;
    int32_t width = 0;
    int32_t height = 0;  // the absolute value is the row count
    int32_t bitsPerPixel = 0;
    uint32_t imageSize = 0;
    uint32_t bytesPerRow = 0;  // 0: width x bytes per pixel padded to 4
    int32_t colorFormat = kBNFormatUnset;
    int32_t byteOrder = 0;  // carried, never interpreted
};
static_assert(sizeof(TBNBitMapInfo) == 32);

struct TBNInitData {
    uint32_t structSize = 48;
    uint32_t renderResolution = 600;
    uint32_t sourceResolution = 0;
    int32_t printQuality = -1;
    int32_t ace = kBNAuto;
    int32_t lace = kBNAuto;
    int32_t freSharpening = kBNAuto;
    int32_t freSmoothing = kBNAuto;
    int32_t resSynth = kBNAuto;
    int32_t denoise = kBNAuto;
    uint8_t compress = 0;
    uint8_t completeImage = 1;
    uint8_t treatAsGrayscale = 0;
    uint8_t runRedEye = 0;
    int32_t statsVariant = 0;
};
static_assert(sizeof(TBNInitData) == 48);

// Rectangle of interest in source pixels; right and bottom are exclusive.
struct BNRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// What an algorithm needs around its input and how it scales it.
struct BNScaleInfo {
    uint16_t border = 0;
    uint16_t separateOutput = 0;
    uint16_t numerator = 1;
    uint16_t denominator = 1;
};

// Byte offsets of the channels inside one pixel of a colour format.
struct BNChannelLayout {
    int red = -1;
    int green = -1;
    int blue = -1;
    int alpha = -1;
    int bytesPerPixel = 255;
};

BNChannelLayout BNLayoutOf(int32_t colorFormat);
const char* BNColorFormatName(int32_t colorFormat);

// 24-bit BGR/RGB and 32-bit ARGB/BGRA are the only descriptions accepted.
bool BNIsSupportedDescription(const TBNBitMapInfo& info);

inline int32_t BNAbs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t BNClampByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Row stride of `width` pixels at `bitsPerPixel`, padded to 4 bytes.
inline uint32_t BNPaddedRowBytes(int32_t width, int32_t bitsPerPixel)
{
    return static_cast<uint32_t>((static_cast<int64_t>(bitsPerPixel) * BNAbs(width) + 31) / 32 * 4);
}

}  // namespace trux
