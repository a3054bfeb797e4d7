/*
 * Makes a pixel bitmap of checked size and hands out rectangles of it as raw rows. A request is
 * floored to whole pixels and checked against the bitmap, then answered with either a pointer into
 * the bitmap or a packed copy owned by the result. Callers therefore need to keep the bitmap or
 * the result alive while they use the bytes.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXBitmapContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/system/GBResources.h"

TRUXBitmapContext::TRUXBitmapContext(std::unique_ptr<platform::XRGBBitmap> bitmap, std::shared_ptr<const platform::ColorSpace> space)
    : m_bitmap(std::move(bitmap))
    , m_colorSpace(std::move(space))
{
}

std::unique_ptr<TRUXBitmapContext> TRUXBitmapContext::bitmapContextWithSize(platform::Size size)
{
    auto space = GBResources::newDefaultTargetColorSpace();
    // The negated comparisons also reject NaN, and the upper limit keeps the conversions to int in
    // range.
    if (!space || !(size.width >= 1) || !(size.height >= 1) || size.width > 1e6 || size.height > 1e6)
        return nullptr;
    auto bitmap = platform::XRGBBitmap::create(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!bitmap)
        return nullptr;
    return std::unique_ptr<TRUXBitmapContext>(new TRUXBitmapContext(std::move(bitmap), std::move(space)));
}

platform::Size TRUXBitmapContext::size() const
{
    return { double(m_bitmap->width()), double(m_bitmap->height()) };
}

TRUXRasterBytes TRUXBitmapContext::dataForRect(const platform::Rect& rect)
{
    TRUXRasterBytes result;
    std::uint8_t* pixels = data();
    // Origin and size are floored separately: x 10.6 with width 20.9 gives columns 10 to 29.
    const long width = std::lround(std::floor(rect.size.width));
    const long height = std::lround(std::floor(rect.size.height));
    const long top = std::lround(std::floor(rect.origin.y));
    const long left = std::lround(std::floor(rect.origin.x));
    // A rectangle that is empty or reaches outside the bitmap is not clipped; it yields the empty
    // result.
    if (!pixels || width <= 0 || height <= 0 || top < 0 || left < 0 || top + height > m_bitmap->height()
        || left + width > m_bitmap->width())
        return result;
    const std::size_t rowBytes = bytesPerRow();
    // Tests the unfloored origin, so x 0.4 with the full width is copied although its left column
    // is 0.
    if (std::fabs(rect.origin.x) < 0x1p-23 && width == m_bitmap->width()) {
        result.bytes = pixels + std::size_t(top) * rowBytes;
        return result;
    }
    const std::size_t outRow = std::size_t(width) * 4;
    result.copy.resize(outRow * std::size_t(height));
    for (long y = 0; y < height; ++y)
        std::memcpy(result.copy.data() + std::size_t(y) * outRow, pixels + std::size_t(top + y) * rowBytes + std::size_t(left) * 4, outRow);
    // Points into the result's own copy, so it is valid only as long as that storage.
    result.bytes = result.copy.data();
    return result;
}

std::string TRUXBitmapContext::description() const
{
    char text[256];
    std::snprintf(text, sizeof text, "TRUXBitmapContext <%p>\n{\n\tdata length: %zu,\n\twidth: %d,\n\theigth: %d,\n\tbytes per row: %zu\n}",
        static_cast<const void*>(this), m_bitmap->byteCount(), m_bitmap->width(), m_bitmap->height(), m_bitmap->bytesPerRow());
    return text;
}
