#pragma once
// A drawing context over a bitmap whose pixels are read as 4 bytes each,
// X (alpha), R, G, B in memory order, premultiplied, rows of width × 4
// bytes without gaps: the band bitmap of the raster print path. The
// bitmap starts all zero bytes.
// Not thread-safe: made, drawn and read on one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

class XRGBBitmap {
public:
    // Null for an empty size or when the bitmap cannot be made.
    [[nodiscard]] static std::unique_ptr<XRGBBitmap> create(int width, int height);
    ~XRGBBitmap();
    XRGBBitmap(const XRGBBitmap&) = delete;
    XRGBBitmap& operator=(const XRGBBitmap&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::size_t bytesPerRow() const { return static_cast<std::size_t>(m_width) * 4; }
    std::size_t byteCount() const { return bytesPerRow() * static_cast<std::size_t>(m_height); }

    // Units are pixels, origin at the top left, y down. Null once the
    // pixels were read.
    GraphicsContext* context() { return m_context.get(); }
    // Ends drawing (once) and answers the pixels in X, R, G, B byte order.
    [[nodiscard]] std::uint8_t* xrgbBytes();

private:
    XRGBBitmap(int width, int height);

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_words;
    struct Surface;
    std::unique_ptr<Surface> m_surface;
    std::unique_ptr<GraphicsContext> m_context;
    bool m_finished { false };
};

} // namespace platform
