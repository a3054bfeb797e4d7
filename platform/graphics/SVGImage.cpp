// Vector artwork: SVG drawn through librsvg onto a Cairo surface at the
// scale asked for, so a picture is as sharp at 3x as at 1x.

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

#include <librsvg/rsvg.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/private/CairoBridge.h"

namespace platform {

namespace svg_image_detail {

std::atomic<double> g_artworkScale { 2 };

// Larger pictures are refused: artwork is icons and backgrounds, and a
// damaged file must not ask for gigabytes.
constexpr double kLargestSide = 8192;

} // namespace svg_image_detail

void Image::setArtworkScale(double scale)
{
    svg_image_detail::g_artworkScale = scale > 0 ? scale : 1;
}

double Image::artworkScale()
{
    return svg_image_detail::g_artworkScale;
}

std::shared_ptr<Image> Image::fromSVGData(const Data& data, double scale)
{
    if (data.empty() || !(scale > 0))
        return nullptr;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data.data()), data.size(), &error);
    if (!handle) {
        if (error)
            g_error_free(error);
        return nullptr;
    }
    double width = 0;
    double height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        // Without width and height in absolute units the view box gives the size.
        gboolean hasWidth = false;
        gboolean hasHeight = false;
        gboolean hasViewBox = false;
        RsvgLength ignoredWidth {};
        RsvgLength ignoredHeight {};
        RsvgRectangle viewBox {};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &ignoredWidth, &hasHeight, &ignoredHeight, &hasViewBox, &viewBox);
        width = hasViewBox ? viewBox.width : 0;
        height = hasViewBox ? viewBox.height : 0;
    }
    const int pixelWidth = int(std::ceil(width * scale - 1e-6));
    const int pixelHeight = int(std::ceil(height * scale - 1e-6));
    if (pixelWidth <= 0 || pixelHeight <= 0 || pixelWidth > svg_image_detail::kLargestSide
        || pixelHeight > svg_image_detail::kLargestSide) {
        g_object_unref(handle);
        return nullptr;
    }
    auto image = blank(pixelWidth, pixelHeight, scale);
    if (!image) {
        g_object_unref(handle);
        return nullptr;
    }
    cairo_surface_t* surface = image->pixels()->surface;
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport { 0, 0, double(pixelWidth), double(pixelHeight) };
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    g_object_unref(handle);
    if (error)
        g_error_free(error);
    return drawn ? image : nullptr;
}

std::shared_ptr<Image> Image::fromSVGFile(const std::string& path, double scale)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromSVGData(data, scale);
}

} // namespace platform
