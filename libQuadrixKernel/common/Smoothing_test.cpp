// The Gaussian, range-limited and box smoothing, with the smoothing rules'
// examples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libQuadrixKernel/common/Image.h"
#include "libQuadrixKernel/common/Smoothing.h"

namespace smoothing_test {

using namespace quadrix;

// Ratios to the centre weight cancel the normalisation, and the half width 2 times 0.6 gives the
// 1.2. The last check unfolds the stored half to confirm that all five weights add up to 1.
TEST(KernelSmoothing, GaussKernelWeights)
{
    const auto w = MakeGaussKernel(5, 0.6f);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_NEAR(w[0] / w[2], std::exp(-std::pow(2 / 1.2, 2)), 1e-6);
    EXPECT_NEAR(w[1] / w[2], std::exp(-std::pow(1 / 1.2, 2)), 1e-6);
    EXPECT_NEAR(2 * w[0] + 2 * w[1] + w[2], 1.0, 1e-6);
}

// Window 4 covers the widening of even sizes to 5. One level of loss is accepted because both
// filters truncate. For RGB only the first channel of each pixel is checked.
TEST(KernelSmoothing, UniformImagesKeepTheirValueOrOneLess)
{
    for (int window : { 3, 4, 5 }) {
        GRAYImage g(9, 7);
        std::memset(g.data(), 180, 63);
        auto s = g.GaussSmooth(window, 0.6f);
        RGBImage rgb(9, 7);
        std::memset(rgb.data(), 180, 189);
        auto t = rgb.GaussSmooth(window, 0.6f);
        for (int i = 0; i < 63; ++i) {
            EXPECT_GE(s->data()[i], 179);
            EXPECT_LE(s->data()[i], 180);
            EXPECT_GE(t->data()[3 * i], 179);
            EXPECT_LE(t->data()[3 * i], 180);
        }
    }
}

TEST(KernelSmoothing, AdaptiveThetaZeroKeepsAndWideIsABoxMean)
{
    GRAYImage g(6, 5);
    for (int i = 0; i < 30; ++i)
        g.data()[i] = static_cast<std::uint8_t>((i * 37) % 251);
    auto same = g.AdaptiveSmooth(3, 0);
    EXPECT_EQ(std::memcmp(same->data(), g.data(), 30), 0);
    // Theta 255 admits every value, so this is a plain mean: 222, 8, 193, 230, 164 and 201 add up
    // to 1018, and 1018 / 6 truncates to 169.
    auto mean = g.AdaptiveSmooth(3, 255);
    // Pixel (2, 0): rows 1 … 3, columns 0 … 1 (no horizontal reflection).
    int sum = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c <= 1; ++c)
            sum += g.at(r, c);
    EXPECT_EQ(mean->data()[2 * 6], sum / 6);
}

TEST(KernelSmoothing, BlockSmooth)
{
    GRAYImage tiny(2, 2);
    std::memset(tiny.data(), 1, 4);
    EXPECT_EQ(BlockSmooth(&tiny, 3).Smooth(), nullptr);
    GRAYImage white(8, 6);
    std::memset(white.data(), 255, 48);
    // White is the tightest case for the fixed-point reciprocal: without its extra half,
    // truncation would give 254.
    auto s = BlockSmooth(&white, 5).Smooth();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(s->data()[i], 255);
    EXPECT_THROW(BlockSmooth(nullptr, 3), std::invalid_argument);
    // Window 3 at the corner: the mirrored 3×3 mean.
    GRAYImage g(4, 4);
    for (int i = 0; i < 16; ++i)
        g.data()[i] = static_cast<std::uint8_t>(i * 10);
    auto m = BlockSmooth(&g, 3).Smooth();
    // Virtual rows/columns -1 read 0: rows {0,0,1}, columns {0,0,1}.
    const int sum = 0 + 0 + 10 + 0 + 0 + 10 + 40 + 40 + 50;
    // The sum is 150, and the fixed-point mean yields 16 against 16.67, hence the tolerance.
    EXPECT_NEAR(m->data()[0], sum / 9.0, 1.0);
}

} // namespace smoothing_test
