/*
 * Lets Cairo draw straight into a vector of 32-bit words, then hands out that same memory as
 * bytes. create() builds words, surface and context in that order, because each refers to the one
 * before, and they are torn down in reverse. xrgbBytes() ends the drawing and reorders the bytes
 * in place.
 */
#include "platform/graphics/XRGBBitmap.h"

#include <bit>
#include <cairo.h>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

struct XRGBBitmap::Surface {
    cairo_surface_t* surface { nullptr };
    ~Surface()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

XRGBBitmap::XRGBBitmap(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_surface(std::make_unique<Surface>())
{
}

XRGBBitmap::~XRGBBitmap()
{
    m_context.reset(); // the drawing context goes before its surface
}

std::unique_ptr<XRGBBitmap> XRGBBitmap::create(int width, int height)
{
    // Rows must have no gaps, so a width for which Cairo wants a different stride is refused.
    if (width <= 0 || height <= 0 || cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
        return nullptr;
    std::unique_ptr<XRGBBitmap> bitmap(new XRGBBitmap(width, height));
    try {
        bitmap->m_words.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The surface borrows the vector's memory, so m_words must not be resized from here on.
    bitmap->m_surface->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap->m_words.data()),
        CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(bitmap->m_surface->surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_t* cr = cairo_create(bitmap->m_surface->surface);
    bitmap->m_context = std::make_unique<GraphicsContext>(std::make_unique<GraphicsContext::Impl>(cr));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return bitmap;
}

std::uint8_t* XRGBBitmap::xrgbBytes()
{
    if (!m_finished) {
        m_finished = true;
        m_context.reset();
        cairo_surface_flush(m_surface->surface);
        // Cairo keeps each pixel as one native 32-bit word 0xAARRGGBB; the
        // bytes A, R, G, B in memory are that word stored big-endian.
        if constexpr (std::endian::native == std::endian::little) {
            // 0xFF102030 lies in little-endian memory as 30 20 10 FF; swapped it reads FF 10 20
            // 30. A second swap would undo this, hence m_finished.
            for (auto& word : m_words)
                word = __builtin_bswap32(word);
        }
    }
    return reinterpret_cast<std::uint8_t*>(m_words.data());
}

} // namespace platform
