#include "platform/graphics/RGBBitmap.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <cairo.h>

#include "platform/graphics/HugePages.h"
#include "platform/graphics/private/CairoBridge.h"

namespace rgb_bitmap {

// Cairo keeps a pixel as one native-endian 32-bit word 0xAARRGGBB
// (RGB24 leaves the top byte unused); its colour bytes are what the RGB
// rows hold.
inline void unpackPixel(std::uint32_t p, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(p >> 16);
    out[1] = static_cast<std::uint8_t>(p >> 8);
    out[2] = static_cast<std::uint8_t>(p);
}

// A plain loop over the pixels' colour bytes, which the compiler
// vectorises; built for AVX2 as well on x86-64, picked by the processor
// when loaded.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("avx2", "default")]]
#endif
void unpackRow(const std::uint32_t* __restrict row, int width, std::uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x)
        unpackPixel(row[x], out + 3 * x);
}

// The reverse: RGB bytes to opaque pixels, four at a time where it can.
void packRow(const std::uint8_t* in, int width, std::uint32_t* row)
{
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        auto pixel = [](std::uint32_t rgbInLowBytes) { return 0xFF000000u | __builtin_bswap32(rgbInLowBytes << 8); };
        for (; x + 4 <= width; x += 4, in += 12) {
            std::uint32_t words[3];
            std::memcpy(words, in, sizeof words);
            row[x] = pixel(words[0]);
            row[x + 1] = pixel(words[0] >> 24 | words[1] << 8);
            row[x + 2] = pixel(words[1] >> 16 | words[2] << 16);
            row[x + 3] = pixel(words[2] >> 8);
        }
    }
    for (; x < width; ++x, in += 3)
        row[x] = 0xFF000000u | (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
}

void unpackRows(const unsigned char* data, int stride, int width, int height, std::uint8_t* rgb)
{
    for (int y = 0; y < height; ++y)
        unpackRow(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)), width,
            rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
}

// Whether the surface's own words can be read as they are: at the same
// size, painting it onto a transparent bitmap copies every pixel unchanged
// (premultiplied colour included), so the copy can be skipped.
bool unpacksDirectly(cairo_surface_t* surface, int width, int height)
{
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    return (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) && cairo_image_surface_get_width(surface) == width
        && cairo_image_surface_get_height(surface) == height;
}

// Frees the memory a surface was made over, with the surface.
const cairo_user_data_key_t kAdoptedMemory {};

void freeMemory(void* memory) { std::free(memory); }

// A new opaque image over `memory` (at least 4·width·height bytes, from
// allocatePixelBuffer; freed with the image, or here when no image is
// made) whose rows `packRow(y, words)` fills, every pixel of them; null for
// an empty size or when the surface cannot be made.
template <class PackRow>
std::shared_ptr<platform::Image> opaqueImage(int width, int height, PackRow packRow, platform::PixelMemory memory)
{
    const int stride = width > 0 ? cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) : 0;
    if (width <= 0 || height <= 0 || stride != 4 * width || !memory)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(memory.get(), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(s, &kAdoptedMemory, memory.get(), freeMemory) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::uint8_t* data = memory.release(); // the surface frees it from now on
    for (int y = 0; y < height; ++y)
        packRow(y, reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride)));
    cairo_surface_mark_dirty(s);
    return std::make_shared<platform::Image>(std::make_shared<platform::Image::Pixels>(s));
}

// The same in memory of its own.
template <class PackRow>
std::shared_ptr<platform::Image> opaqueImage(int width, int height, PackRow packRow)
{
    const std::size_t bytes = platform::pixelRowsBytes(width, height);
    return bytes ? opaqueImage(width, height, packRow, platform::allocatePixelMemory(bytes)) : nullptr;
}

} // namespace rgb_bitmap

namespace platform {

bool drawImageIntoRGB(const Image& image, int width, int height, std::uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || !rgb)
        return false;
    if (image.pixels() && image.pixels()->surface && rgb_bitmap::unpacksDirectly(image.pixels()->surface, width, height)) {
        cairo_surface_t* source = image.pixels()->surface;
        cairo_surface_flush(source);
        if (const unsigned char* data = cairo_image_surface_get_data(source)) {
            rgb_bitmap::unpackRows(data, cairo_image_surface_get_stride(source), width, height, rgb);
            return true;
        }
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    if (image.pixels() && image.pixelWidth() > 0 && image.pixelHeight() > 0) {
        cairo_t* cr = cairo_create(s);
        cairo_scale(cr, double(width) / image.pixelWidth(), double(height) / image.pixelHeight());
        cairo_set_source_surface(cr, image.pixels()->surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_flush(s);
    rgb_bitmap::unpackRows(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), width, height, rgb);
    cairo_surface_destroy(s);
    return true;
}

std::shared_ptr<Image> imageFromRGB(int width, int height, const std::uint8_t* rgb)
{
    if (!rgb)
        return nullptr;
    return rgb_bitmap::opaqueImage(width, height, [&](int y, std::uint32_t* row) {
        rgb_bitmap::packRow(rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3, width, row);
    });
}

std::shared_ptr<Image> imageFromRGBRows(int width, int height, const std::function<void(int y, std::uint8_t* rgb)>& fillRow)
{
    if (!fillRow || width <= 0)
        return nullptr;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    return rgb_bitmap::opaqueImage(width, height, [&](int y, std::uint32_t* row) {
        fillRow(y, rgb.data());
        rgb_bitmap::packRow(rgb.data(), width, row);
    });
}

std::shared_ptr<Image> imageFromPixelRows(int width, int height, const std::function<void(int y, std::uint32_t* pixels)>& fillRow)
{
    if (!fillRow)
        return nullptr;
    return rgb_bitmap::opaqueImage(width, height, [&](int y, std::uint32_t* row) { fillRow(y, row); });
}

std::size_t pixelRowsBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    return stride > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) : 0;
}

void PixelMemoryRelease::operator()(std::uint8_t* memory) const noexcept { std::free(memory); }

PixelMemory allocatePixelMemory(std::size_t bytes) { return PixelMemory(static_cast<std::uint8_t*>(allocatePixelBuffer(bytes))); }

std::shared_ptr<Image> imageFromPixelRows(int width, int height, const std::function<void(int y, std::uint32_t* pixels)>& fillRow,
    PixelMemory memory, std::size_t capacity)
{
    const std::size_t bytes = pixelRowsBytes(width, height);
    if (!fillRow || bytes == 0 || capacity < bytes)
        return nullptr;
    return rgb_bitmap::opaqueImage(width, height, [&](int y, std::uint32_t* row) { fillRow(y, row); }, std::move(memory));
}

namespace {

const cairo_user_data_key_t kRowsRelease {};

void callRelease(void* release)
{
    auto* call = static_cast<std::function<void()>*>(release);
    if (*call)
        (*call)();
    delete call;
}

} // namespace

std::shared_ptr<Image> imageOverPixelRows(int width, int height, int stride, const std::uint8_t* rows, std::function<void()> release)
{
    auto* call = new std::function<void()>(std::move(release));
    if (width <= 0 || height <= 0 || !rows || stride % 4 != 0 || stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) {
        callRelease(call);
        return nullptr;
    }
    // Cairo only reads the rows of an image it is given to draw.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        const_cast<std::uint8_t*>(rows), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_set_user_data(s, &kRowsRelease, call, callRelease) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        callRelease(call);
        return nullptr;
    }
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(s));
}

} // namespace platform
