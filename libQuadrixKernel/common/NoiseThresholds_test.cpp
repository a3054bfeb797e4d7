// The statistical noise profile: bin sizes, outliers and the fitted shape.

#include <gtest/gtest.h>

#include "libQuadrixKernel/common/NoiseThresholds.h"

namespace noise_thresholds_test {

using namespace quadrix;

// `count` blocks of one mean with deviations around `sigma` (fixed point
// with 8 fractional bits, the profile's precision).
void addBlocks(std::vector<BlockStatistic>& blocks, int count, int mean, float sigma)
{
    for (int k = 0; k < count; ++k)
        blocks.push_back({ static_cast<std::uint16_t>(mean), static_cast<std::uint16_t>(sigma * 256 * (0.9 + 0.2 * (k % 7) / 6.0)) });
}

TEST(KernelNoiseThresholds, ThirtyBlocksMakeAnEstimate)
{
    NoiseBin bins[5];
    std::vector<BlockStatistic> blocks;
    addBlocks(blocks, 29, 100, 3);
    EstimateNoiseProfile(blocks, false, bins);
    EXPECT_EQ(bins[1].status, kNoiseTooFew);
    EXPECT_EQ(bins[1].sigma, 0);
    addBlocks(blocks, 1, 100, 3);
    const NoiseProfile p = EstimateNoiseProfile(blocks, false, bins);
    EXPECT_EQ(bins[1].status, kNoiseGood);
    // Deviations within a factor 2 of each other: 1.35 × their mean.
    EXPECT_NEAR(bins[1].sigma, 1.35 * 3, 0.2);
    EXPECT_EQ(p.order, 1);
    EXPECT_FLOAT_EQ(p.c0, bins[1].sigma);
}

TEST(KernelNoiseThresholds, TwoBinsConstantOrLine)
{
    NoiseBin bins[5];
    std::vector<BlockStatistic> near;
    addBlocks(near, 40, 40, 2);
    addBlocks(near, 40, 80, 4);
    EXPECT_EQ(EstimateNoiseProfile(near, false, bins).order, 1);
    std::vector<BlockStatistic> far;
    addBlocks(far, 40, 40, 2);
    addBlocks(far, 40, 220, 4);
    const NoiseProfile line = EstimateNoiseProfile(far, false, bins);
    EXPECT_EQ(line.order, 2);
    EXPECT_GT(line.c1, 0);
}

TEST(KernelNoiseThresholds, OutlierBinIsDropped)
{
    NoiseBin bins[5];
    std::vector<BlockStatistic> blocks;
    addBlocks(blocks, 40, 40, 2);
    addBlocks(blocks, 40, 170, 2.2f);
    addBlocks(blocks, 40, 220, 7); // more than three times the next
    const NoiseProfile p = EstimateNoiseProfile(blocks, false, bins);
    EXPECT_EQ(bins[4].sigma, 0);
    EXPECT_GT(bins[3].sigma, 0);
    EXPECT_EQ(p.order, 2); // bins 0 and 3: far enough apart for a line
}

TEST(KernelNoiseThresholds, QuadraticFitAndTables)
{
    NoiseBin bins[5];
    std::vector<BlockStatistic> blocks;
    addBlocks(blocks, 40, 40, 2);
    addBlocks(blocks, 40, 100, 3);
    addBlocks(blocks, 40, 150, 3.5f);
    addBlocks(blocks, 40, 220, 3.2f);
    const NoiseProfile p = EstimateNoiseProfile(blocks, false, bins);
    EXPECT_EQ(p.order, 3);
    EXPECT_LT(p.c2, 0);
    const auto table = StatisticalLevelThresholds(blocks, p, 1.0f);
    ASSERT_EQ(table.size(), 256u);
    for (int v : { 0, 128, 255 })
        EXPECT_LE(table[static_cast<std::size_t>(v)], static_cast<int>(4 * p.maxSigma));
}

} // namespace noise_thresholds_test
