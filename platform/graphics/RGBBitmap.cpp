#include "platform/graphics/RGBBitmap.h"

#include <cstddef>

#include <cairo.h>

#include "platform/graphics/private/CairoBridge.h"

namespace rgb_bitmap {

// Cairo keeps a pixel as one native-endian 32-bit word 0xAARRGGBB
// (RGB24 leaves the top byte unused); its colour bytes are what the RGB
// rows hold.
void unpackRows(const unsigned char* data, int stride, int width, int height, std::uint8_t* rgb)
{
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        std::uint8_t* out = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            const std::uint32_t p = row[x];
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
        }
    }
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
    if (width <= 0 || height <= 0 || !rgb)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        const std::uint8_t* in = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x, in += 3)
            row[x] = 0xFF000000u | (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    }
    cairo_surface_mark_dirty(s);
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(s));
}

} // namespace platform
