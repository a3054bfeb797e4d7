#pragma once
// The edge map: per pixel a strength (0 none, else 5 … 255) and a gradient
// direction d (angle 2·d degrees from the row axis toward the column axis),
// with the line and quadrilateral search that reads it. One map lives on one
// thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

struct EdgeMap {
    EdgeMap(int w, int h)
        : pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 2, 0)
        , width(w)
        , height(h)
    {
    }
    std::uint8_t& strength(int r, int c) { return pixels[index(r, c)]; }
    std::uint8_t& direction(int r, int c) { return pixels[index(r, c) + 1]; }
    std::uint8_t strength(int r, int c) const { return pixels[index(r, c)]; }
    std::uint8_t direction(int r, int c) const { return pixels[index(r, c) + 1]; }
    std::uint8_t* rowPointer(int r) { return pixels.data() + 2 * static_cast<std::size_t>(r) * static_cast<std::size_t>(width); }

    // Page search (row, column coordinates of this map).
    int DetectLineSegs(int minLength, float maxPDev, int maxDAngle, LineRecord* segments, int maxSegments);
    int DetectLine(int minLength, float maxPDev, int maxDAngle, LineRecord* lines, int maxLines);
    void SimpleTracingLineFilter(int minLength, int maxDAngle);
    int DetectQuadrilateral(DocQuadrilateral quads[3]);

    std::vector<std::uint8_t> pixels;
    int width;
    int height;

private:
    std::size_t index(int r, int c) const { return 2 * (static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)); }
};

// A gray image of the values scaled so that the largest becomes 255;
// resolution 72. Null without values.
std::unique_ptr<GRAYImage> GrayImageFromFloats(const float* values, int width, int height);

// The search over an image: reports up to three records, best first, with
// corners and area in the image's coordinates.
int DetectQuadrilateral(const Image& image, DocQuadrilateral quads[3]);
// Detects and rectifies the best record; null when nothing is found.
ImagePtr DetectRectifyCrop(const Image& image);

} // namespace quadrix
