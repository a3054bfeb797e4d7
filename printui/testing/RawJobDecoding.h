#pragma once
// Reads the print data a raw listener kept back as the driver kit's
// printer language, decoded row by row as the printer would: the pages of
// one job, the size of their raster and their pixels. Plain functions; any
// thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "printui/testing/RawJobListener.h"

namespace printui_testing {

struct DecodedRawJob {
    // Empty when the stream parsed and every raster row decoded.
    std::string error;
    std::size_t pageCount { 0 };
    // Per page: the number of raster rows and the widest plane row, in bytes.
    std::vector<std::size_t> rowCounts;
    std::vector<std::size_t> rowBytes;
};

[[nodiscard]] DecodedRawJob decodeRawJob(const RawJobListener::Job& job);

struct RGB {
    std::uint8_t red { 0xFF }, green { 0xFF }, blue { 0xFF };
    bool operator==(const RGB&) const = default;
};

// One page as the printer would put it down, in printer pixels from the
// top-left corner of the printable area, left to right and top to
// bottom; white where it was sent nothing.
struct PagePixels {
    std::size_t width { 0 };
    std::size_t height { 0 };
    // Bit planes sent without a declared raster width are known to be
    // only as wide as their bytes: the width is then a multiple of 8.
    std::size_t widthGranularity { 1 };
    std::vector<RGB> pixels;

    RGB at(std::size_t x, std::size_t y) const { return pixels[y * width + x]; }
};

// A rectangle of pixels, edges included.
struct PixelBox {
    long left { 0 }, top { 0 }, right { -1 }, bottom { -1 };
    bool empty() const { return right < left || bottom < top; }
    long width() const { return right - left + 1; }
    long height() const { return bottom - top + 1; }
};

struct PixelJob {
    // Empty when every page decoded.
    std::string error;
    std::vector<PagePixels> pages;
};

// Rows of pixels, or bit planes of black, cyan, magenta and yellow.
[[nodiscard]] PixelJob decodeRawJobPixels(const RawJobListener::Job& job);

// The smallest box holding every pixel of the page the test accepts;
// empty when none does.
template <typename Accept>
PixelBox boundingBox(const PagePixels& page, Accept accept)
{
    PixelBox box { long(page.width), long(page.height), -1, -1 };
    for (std::size_t y = 0; y < page.height; ++y)
        for (std::size_t x = 0; x < page.width; ++x)
            if (accept(page.at(x, y))) {
                box.left = std::min(box.left, long(x));
                box.right = std::max(box.right, long(x));
                box.top = std::min(box.top, long(y));
                box.bottom = std::max(box.bottom, long(y));
            }
    return box;
}

// The share (0 to 1) of the box's pixels the test accepts.
template <typename Accept>
double shareOf(const PagePixels& page, const PixelBox& box, Accept accept)
{
    std::size_t hits = 0, all = 0;
    for (long y = std::max(0L, box.top); y <= std::min(long(page.height) - 1, box.bottom); ++y)
        for (long x = std::max(0L, box.left); x <= std::min(long(page.width) - 1, box.right); ++x) {
            ++all;
            hits += accept(page.at(std::size_t(x), std::size_t(y))) ? 1 : 0;
        }
    return all ? double(hits) / double(all) : 0.0;
}

} // namespace printui_testing
