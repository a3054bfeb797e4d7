#pragma once
// Perspective rectification of a page quadrilateral onto an upright
// rectangle (sides multiples of 16, 300 dpi), and the rotated-rectangle crop.

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// Null for a YCbYCr source or a singular transform.
ImagePtr WarpQuadrilateral(const Image& source, const DocQuadrilateral& quad);
// Area of the quadrilateral of integer corners (two Heron triangles over
// the diagonal from corner 0 to corner 2).
double QuadrilateralArea(const int corners[4][2]);

} // namespace quadrix
