/*
 * Resolves a colour format into channel offsets so that pixels can be read straight from a
 * borrowed buffer, and derives luminance planes from such views. The planes are packed without row
 * padding, unlike the image rows. Both plane classes copy the view but not the pixels, so the
 * image buffer must outlive any further reading through them.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"

#include <new>

namespace trux {

CRgbImage::CRgbImage(uint8_t* data, int32_t width, int32_t height, uint32_t bytesPerRow, int32_t colorFormat)
    : m_data(data), m_currentRow(data), m_nextRow(data), m_width(width), m_height(BNAbs(height)),
      m_colorFormat(colorFormat)
{
    const BNChannelLayout layout = BNLayoutOf(colorFormat);
    m_alpha = layout.alpha;
    m_red = layout.red;
    m_green = layout.green;
    m_blue = layout.blue;
    m_pixelStep = layout.bytesPerPixel;
    // A zero stride means the rows follow the padded length for this width and pixel size.
    m_bytesPerRow = bytesPerRow ? bytesPerRow : BNPaddedRowBytes(width, layout.bytesPerPixel * 8);
}

CRgbImage::CRgbImage(const CBNImage& image)
    : CRgbImage(image.data(), image.width(), image.height(), image.bytesPerRow(), image.info().colorFormat)
{
}

CRgbLumImage::CRgbLumImage(const CRgbImage& view, float* plane) : CRgbImage(view), m_plane(plane)
{
    for (int r = -2; r <= 2; ++r) {
        for (int c = -2; c <= 2; ++c) {
            // The cast keeps offsets to earlier rows negative; unsigned arithmetic would wrap.
            // With 32-byte rows, 3-byte pixels and width 10, r = -1, c = 2 gives -26 bytes and -8
            // plane entries.
            m_byteOffsets[r + 2][c + 2] = r * static_cast<int32_t>(m_bytesPerRow) + c * m_pixelStep;
            m_planeOffsets[r + 2][c + 2] = r * m_width + c;
        }
    }
    // A plane passed in is neither filled nor freed here.
    if (m_plane)
        return;
    const size_t count = static_cast<size_t>(m_width) * m_height;
    // At least one element is requested, so a null plane means failed allocation, not an empty
    // image.
    m_plane = new (std::nothrow) float[count ? count : 1];
    if (!m_plane)
        return;
    m_ownsPlane = true;
    // During construction this call runs this class's version, even when a derived class overrides
    // it.
    ComputeLuminance();
}

CRgbLumImage::~CRgbLumImage()
{
    if (m_ownsPlane)
        delete[] m_plane;
}

void CRgbLumImage::ComputeLuminance()
{
    if (!m_plane)
        return;
    float* out = m_plane;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = pixel(x, y);
            *out++ = 0.114f * p[m_blue] + (0.299f * p[m_red] + 0.587f * p[m_green]);
        }
    }
}

CRgbFastLumImage::CRgbFastLumImage(const CRgbImage& view) : CRgbImage(view)
{
    const size_t count = static_cast<size_t>(m_width) * m_height;
    m_plane.reset(new (std::nothrow) int32_t[count ? count : 1]);
    // plane() then returns null, so callers must test it.
    if (!m_plane)
        return;
    int32_t* out = m_plane.get();
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            const uint8_t* p = pixel(x, y);
            *out++ = BNFastLuminance(p[m_red], p[m_green], p[m_blue]);
        }
}

}  // namespace trux
