#pragma once
// Resizing by a real factor (bilinear enlargement, box-filter reduction in
// fixed point) and the plane builders of the noise filter. Pure functions.

#include <cstdint>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// Null when the target would have a side below 1.
template <class T>
ImagePtr BilinearScale(const T& image, double factor);
template <class T>
ImagePtr BoxFilterDownScale(const T& image, double factor);

// RGB (3 bytes a pixel) into full-resolution luma and half-resolution luma,
// Cb and Cr. The half planes hold (width / 2) × (height / 2) values: of an
// odd last row only the full luma is written, as of an odd last column
// nothing. halfY may be the input itself: nothing is written ahead of what
// has been read.
void BuildRGBPlanes(std::uint8_t* fullY, std::uint8_t* halfY, std::uint8_t* halfCb, std::uint8_t* halfCr,
    const std::uint8_t* rgb, int width, int height);

// 2×2 means of a single-byte plane; an odd last row or column is dropped.
void HalveByMean(const std::uint8_t* plane, std::uint8_t* out, int rowLength, int rowCount);

} // namespace quadrix
