#include "platform/graphics/RGBBitmap.h"

#include <cairo.h>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

bool drawImageIntoRGB(const Image& image, int width, int height, std::uint8_t* rgb)
{
    if (width <= 0 || height <= 0 || !rgb)
        return false;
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
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride));
        std::uint8_t* out = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            out[3 * x] = static_cast<std::uint8_t>(p >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(p);
        }
    }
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
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (std::uint32_t(in[3 * x]) << 16) | (std::uint32_t(in[3 * x + 1]) << 8) | in[3 * x + 2];
    }
    cairo_surface_mark_dirty(s);
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(s));
}

} // namespace platform
