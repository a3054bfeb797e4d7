#pragma once
// Cleaning a rectified page up for reading: adaptive (divide by the page's
// own background) or global (one tone curve) processing, then noise
// filtering and sharpening.

#include <vector>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// The page reduced to fit within n × n: an exact copy when it already does.
ImagePtr ReduceToFit(const Image& image, int n);
// The noise threshold of a gradient buffer.
float EstimateNoiseThreshold(const float* gradients, int width, int height);

} // namespace quadrix
