#pragma once
// Perspective rectification of a page quadrilateral onto an upright
// rectangle (sides multiples of 16, 300 dpi), and the rotated-rectangle crop.

#include <cstdint>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// Null for a YCbYCr source or a singular transform.
ImagePtr WarpQuadrilateral(const Image& source, const DocQuadrilateral& quad);

// The same warp row by row, for callers that put the rows somewhere else:
// row r as WarpQuadrilateral's image holds it. Keeps a reference to the
// source, which must outlive it and stay unchanged.
class QuadrilateralWarp {
public:
    QuadrilateralWarp(const Image& source, const DocQuadrilateral& quad);

    // False where WarpQuadrilateral gives no image.
    bool valid() const { return m_valid; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    // width × samples per pixel bytes.
    void row(int r, std::uint8_t* out) const;
    // The same row as width opaque pixel words (platform::opaquePixel; a
    // gray value in all three colours), for an image's own memory.
    void pixelRow(int r, std::uint32_t* out) const;

private:
    const Image& m_source;
    float m_matrix[3][3] {};
    int m_width { 0 };
    int m_height { 0 };
    int m_samplesPerPixel { 0 };
    bool m_valid { false };
};

// The record FastRectifyCrop warps with: the corners (x row, y column) half
// a pixel on, the area of their whole-pixel corners (at most the image's)
// and the final geometry.
DocQuadrilateral RectificationRecord(const Image& image, const QXQuadrilateral& quad);
// Area of the quadrilateral of integer corners (two Heron triangles over
// the diagonal from corner 0 to corner 2).
double QuadrilateralArea(const int corners[4][2]);

} // namespace quadrix
