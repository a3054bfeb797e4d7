#pragma once
// Smoothing: the separable Gaussian (float, and an 11-bit fixed-point form
// for RGB), the range-limited mean and the running box filter.

#include <cstdint>
#include <memory>
#include <vector>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

// The first half (n + 1) / 2 weights of an odd Gaussian window of size n.
std::vector<float> MakeGaussKernel(int n, float sigma);

// A running n×n box mean over an image (gray, RGB, or the luma plane of a
// YCC 4:2:0 image), mirrored at the borders. Lives on one thread.
class BlockSmooth {
public:
    // The image must not be null (std::invalid_argument "pImage != NULL").
    BlockSmooth(const Image* image, std::uint16_t windowSize, bool mirrored = true);
    // Null for images smaller than the window and for YCbYCr.
    [[nodiscard]] ImagePtr Smooth();

private:
    const Image* m_image;
    std::uint16_t m_window;
    std::uint32_t m_rc;
    int m_before;
    int m_after;
};

} // namespace quadrix
