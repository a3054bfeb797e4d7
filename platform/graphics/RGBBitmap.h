#pragma once
// Between images and plain 8-bit RGB rows (3 bytes a pixel, rows unpadded,
// top row first), for code that works on pixels of its own (the image
// kernel). Thread-safe: functions without shared state.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/Image.h"

namespace platform {

// Draws the image stretched into width × height pixels and writes their
// colour bytes (premultiplied by alpha, as a bitmap context holds them;
// alpha dropped) into `rgb` (3·width·height bytes). False when the bitmap
// cannot be made.
[[nodiscard]] bool drawImageIntoRGB(const Image& image, int width, int height, std::uint8_t* rgb);

// An opaque image of those pixels; null for an empty size.
std::shared_ptr<Image> imageFromRGB(int width, int height, const std::uint8_t* rgb);

// The same from rows made on demand: `fillRow` writes row y (3·width bytes)
// into the buffer it is given, rows in order from the top. For pixels that
// are computed anyway, this spares a whole RGB copy of the image.
std::shared_ptr<Image> imageFromRGBRows(int width, int height, const std::function<void(int y, std::uint8_t* rgb)>& fillRow);

} // namespace platform
