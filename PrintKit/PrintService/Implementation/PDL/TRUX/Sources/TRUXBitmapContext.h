#pragma once
// The band bitmap: 4 bytes a pixel, X, R, G, B in memory (alpha first,
// premultiplied), rows of width × 4 bytes without gaps, cleared to zero
// bytes, in the sRGB colour space of the application's resources. Drawn
// through its graphics context in pixels (origin top left, y down), then
// read; once read it takes no more drawing.
// Lives on the job's rendering thread.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterData.h"
#include "platform/graphics/ColorSpace.h"
#include "platform/graphics/XRGBBitmap.h"

class TRUXBitmapContext : public TRUXRasterData {
public:
    // The platform's code of "alpha first, premultiplied".
    static constexpr int kAlphaPremultipliedFirst = 2;

    // Null when the colour space or the bitmap cannot be made (also for a
    // width or height below one pixel). Sizes are truncated to pixels.
    [[nodiscard]] static std::unique_ptr<TRUXBitmapContext> bitmapContextWithSize(platform::Size size);

    // Null once the pixels were read.
    platform::GraphicsContext* graphicsContext() { return m_bitmap->context(); }

    // The rectangle's rows: lent without copying when it starts at the left
    // edge and spans the whole width, else a copy of width × 4 bytes a row.
    TRUXRasterBytes dataForRect(const platform::Rect& rect) override;
    platform::Size size() const override;
    std::size_t bytesPerRow() const override { return m_bitmap->bytesPerRow(); }
    std::uint8_t* data() override { return m_bitmap->xrgbBytes(); }
    std::size_t dataLength() const { return m_bitmap->byteCount(); }
    int alphaInfo() const { return kAlphaPremultipliedFirst; }
    const std::shared_ptr<const platform::ColorSpace>& colorSpace() const { return m_colorSpace; }
    std::string description() const;

private:
    TRUXBitmapContext(std::unique_ptr<platform::XRGBBitmap> bitmap, std::shared_ptr<const platform::ColorSpace> space);

    std::unique_ptr<platform::XRGBBitmap> m_bitmap;
    std::shared_ptr<const platform::ColorSpace> m_colorSpace;
};
