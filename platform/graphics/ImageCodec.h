#pragma once
// Decoders and encoders between encoded bytes and pixel stores. Internal to
// the graphics library; code outside reads pictures through Image.
// Thread-safe: functions without shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/graphics/Image.h"

namespace platform {

struct DecodedImage {
    std::vector<std::shared_ptr<Image::Pixels>> frames;
    std::vector<double> delays; // seconds, one per frame of an animation
    // The EXIF orientation tag of a JPEG (1 to 8 when valid), 0 when the
    // picture has none; the pixels are as stored.
    int exifOrientation { 0 };
};

// The EXIF orientation tag in JPEG data, 0 when there is none or it cannot
// be read.
int readExifOrientation(const std::uint8_t* bytes, std::size_t length);

// Recognises PNG, JPEG and GIF by their signatures; empty on anything else
// or on damaged data.
DecodedImage decodeImage(const std::uint8_t* bytes, std::size_t length);
Data encodePNG(const Image::Pixels& pixels);
Data encodeJPEG(const Image::Pixels& pixels, double quality);

} // namespace platform
