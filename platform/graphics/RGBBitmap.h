#pragma once
// Between images and plain 8-bit RGB rows (3 bytes a pixel, rows unpadded,
// top row first), for code that works on pixels of its own (the image
// kernel). Thread-safe: functions without shared state.

#include <cstddef>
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

// An opaque pixel as an image keeps it: one 32-bit word, 0xFFRRGGBB in the
// machine's byte order.
constexpr std::uint32_t opaquePixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// Rows made on demand straight in the image's own layout: `fillRow` writes
// row y (width opaque pixels) where the image keeps it, rows in order from
// the top; no conversion pass follows. Null for an empty size.
std::shared_ptr<Image> imageFromPixelRows(int width, int height, const std::function<void(int y, std::uint32_t* pixels)>& fillRow);

// The bytes an image of pixel rows of that size keeps (0 for an empty one).
[[nodiscard]] std::size_t pixelRowsBytes(int width, int height);

// Memory an image can take over (platform::allocatePixelBuffer's).
struct PixelMemoryRelease {
    void operator()(std::uint8_t* memory) const noexcept;
};
using PixelMemory = std::unique_ptr<std::uint8_t[], PixelMemoryRelease>;
// Null when none can be had.
[[nodiscard]] PixelMemory allocatePixelMemory(std::size_t bytes);

// The same in memory the caller hands over (`capacity` bytes): the image
// keeps it and frees it with itself. Memory written before costs no page
// faults on its first write again. Null, and the memory freed, for an
// empty size or a capacity below pixelRowsBytes.
std::shared_ptr<Image> imageFromPixelRows(int width, int height, const std::function<void(int y, std::uint32_t* pixels)>& fillRow,
    PixelMemory memory, std::size_t capacity);

// An opaque image over pixel rows kept elsewhere (`stride` bytes apart, a
// multiple of 4 of at least 4·width; every pixel 0xFFRRGGBB as above), so
// nothing is copied: the rows must stay unchanged until `release`, which
// is called once when the image lets them go (at once when no image can be
// made, and null is returned then).
std::shared_ptr<Image> imageOverPixelRows(int width, int height, int stride, const std::uint8_t* rows, std::function<void()> release);

} // namespace platform
