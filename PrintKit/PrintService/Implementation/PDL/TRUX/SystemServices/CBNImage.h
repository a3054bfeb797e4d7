#pragma once
// One image of the engine: the caller's photo wrapped in place, a band cut
// out of it with a border of context, or an intermediate stage buffer.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>
#include <memory>

namespace trux {

class CBNImage {
public:
    // Wraps the caller's pixels without copying; releases nothing.
    static std::unique_ptr<CBNImage> Wrap(const TBNBitMapInfo& info, uint8_t* data);
    // A buffer of its own, `border` pixels of context on every side.
    // Without memory the data pointer is empty.
    static std::unique_ptr<CBNImage> Fresh(const TBNBitMapInfo& info, int32_t border);
    // The rectangle [x0, x1) x [y0, y1) of `source` with `border` pixels of
    // context: real neighbours where the source has them, replicated edge
    // pixels elsewhere. The rectangle must lie inside the source.
    static std::unique_ptr<CBNImage> Region(const CBNImage& source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            int32_t border);

    virtual ~CBNImage();
    CBNImage(const CBNImage&) = delete;
    CBNImage& operator=(const CBNImage&) = delete;

    const TBNBitMapInfo& info() const { return m_info; }
    uint8_t* data() const { return m_data; }
    int32_t width() const { return m_info.width; }
    int32_t height() const { return BNAbs(m_info.height); }
    int32_t bytesPerPixel() const { return m_info.bitsPerPixel / 8; }
    uint32_t bytesPerRow() const { return m_info.bytesPerRow; }
    bool ownsData() const { return m_ownsData; }

    int32_t borderTop() const { return m_borderTop; }
    int32_t borderLeft() const { return m_borderLeft; }
    int32_t borderBottom() const { return m_borderBottom; }
    int32_t borderRight() const { return m_borderRight; }
    int32_t interiorWidth() const { return width() - m_borderLeft - m_borderRight; }
    int32_t interiorHeight() const { return height() - m_borderTop - m_borderBottom; }

    // Row r of the buffer (borders included), through the orientation.
    uint8_t* row(int32_t r) const
    {
        const int32_t stored = m_orientation == 1 ? r : height() - 1 - r;
        return m_data + static_cast<size_t>(stored) * m_info.bytesPerRow;
    }
    uint8_t* pixel(int32_t x, int32_t y) const { return row(y) + static_cast<size_t>(x) * bytesPerPixel(); }

private:
    CBNImage() = default;

    TBNBitMapInfo m_info;
    int32_t m_orientation = 1;
    uint8_t* m_data = nullptr;
    std::unique_ptr<uint8_t[]> m_auxiliary;
    int32_t m_borderTop = 0;
    int32_t m_borderLeft = 0;
    int32_t m_borderBottom = 0;
    int32_t m_borderRight = 0;
    bool m_ownsData = false;
};

// Copies a block between images: 1:1, exact doubling, or nearest neighbour
// for any other ratio. -1 for an unsupported depth or an empty rectangle.
struct BNRegionCopy {
    const CBNImage* source = nullptr;
    int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    const CBNImage* destination = nullptr;
    int32_t dx0 = 0, dy0 = 0, dx1 = 0, dy1 = 0;
};
int32_t BNCopyRegion(const BNRegionCopy& copy);

// Fills t rows at the top, l columns at the left, b rows at the bottom and
// r columns at the right from the pixels next to them.
void BNReplicateEdges(const CBNImage& image, int32_t t, int32_t l, int32_t b, int32_t r);

// Fills `destination` (same scale or twice `source`'s interior) from
// `source` before an algorithm runs, borders included.
int32_t BNPrimeCopy(const CBNImage& source, const CBNImage& destination);

// Copies `rect` of the whole image into the interior of `output`, clipping
// a rectangle that reaches past the image's right or bottom edge.
int32_t BNPassThroughCopy(const CBNImage& whole, const BNRect& rect, const CBNImage& output);

}  // namespace trux
