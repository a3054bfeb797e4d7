#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNDenoiseFilter.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNNoiseModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace trux {
namespace {

TEST(BNRobustEstimate, HandWorkedCases)
{
    // Fewer than 30 activities.
    BNRobustEstimate few = BNEstimateNoise(std::vector<int32_t>(29, 50), 64);
    EXPECT_EQ(few.status, kBNNoiseTooFewBlocks);
    EXPECT_FLOAT_EQ(few.sigma, 0.102f);
    // All zero: no noise.
    BNRobustEstimate none = BNEstimateNoise(std::vector<int32_t>(40, 0), 256);
    EXPECT_EQ(none.status, kBNNoiseNone);
    EXPECT_FLOAT_EQ(none.sigma, 0.102f);
    // All equal (100): start index 3, spread small, mean of s[3..29] / 64 x 1.53.
    BNRobustEstimate equal = BNEstimateNoise(std::vector<int32_t>(30, 100), 64);
    EXPECT_EQ(equal.status, kBNNoiseGood);
    EXPECT_NEAR(equal.sigma, 1.53 * 100 / 64.0, 1e-5);
    // Equal first values start at index 3; a wide spread behind them: the
    // five from there averaged, factor 1.39 (16 x 16).
    std::vector<int32_t> spread(30);
    for (int i = 0; i < 30; ++i)
        spread[static_cast<size_t>(i)] = i < 8 ? 256 : 1000 + i;
    BNRobustEstimate wide = BNEstimateNoise(spread, 256);
    EXPECT_NEAR(wide.sigma, 1.39 * 256 / 256.0, 1e-5);
    // Isolated quiet block: only h is used, factor 1.68 (8 x 8).
    std::vector<int32_t> lone(30, 900);
    lone[0] = 100;
    lone[1] = 500;
    lone[2] = 520;
    lone[3] = 540;
    // (500-100)/(540-100) > 0.5; D = 40: (20)/40 <= 0.7 gives k = 1, h = 500;
    // s29 / h < 2 so the mean of s[1..29] is used with 1.53.
    BNRobustEstimate one = BNEstimateNoise(lone, 64);
    double mean = (500 + 520 + 540 + 26 * 900) / 29.0;
    EXPECT_NEAR(one.sigma, 1.53 * mean / 64, 1e-4);
    lone.assign(30, 2000);
    lone[0] = 100, lone[1] = 101, lone[2] = 102, lone[3] = 103, lone[4] = 104;
    // k = 0, s29/h > 2, s4/h < 2: mean of the first five with 1.57.
    EXPECT_NEAR(BNEstimateNoise(lone, 64).sigma, 1.57 * 102 / 64.0, 1e-4);
    lone[4] = 1000;
    // ... and with s4/h >= 2 only h with 1.68.
    EXPECT_NEAR(BNEstimateNoise(lone, 64).sigma, 1.68 * 100 / 64.0, 1e-4);
    // Fewer than a tenth of the values below 2 sigma x 64: atypical.
    lone.assign(30, 2000);
    lone[0] = 100, lone[1] = 150, lone[2] = lone[3] = lone[4] = 1000;
    BNRobustEstimate atypical = BNEstimateNoise(lone, 64);
    EXPECT_NEAR(atypical.sigma, 1.68 * 100 / 64.0, 1e-4);
    EXPECT_EQ(atypical.status, kBNNoiseAtypical);
}

TEST(BNNoiseModel, OutlierRemoval)
{
    struct Case {
        std::vector<float> in, out;
    };
    for (const Case& c : {Case {{1, 2, 8}, {1, 2, 0}}, Case {{1, 2, 7}, {1, 2, 0}}, Case {{4, 7.5f}, {4, 0}},
                          Case {{4, 7}, {4, 7}}, Case {{0, 6, 0}, {0, 6, 0}}, Case {{3, 5}, {3, 5}}}) {
        std::vector<float> v = c.in;
        BNRemoveOutliers(v);
        EXPECT_EQ(v, c.out);
    }
}

TEST(BNNoiseModel, FitsByNumberOfBins)
{
    // No usable bin: a = 1 but the table is capped at 1.25 x 0.
    BNNoiseModel empty = BNFitNoiseModel({0, 0, 0}, {0, 0, 0}, 2.55);
    EXPECT_EQ(empty.a, 1);
    EXPECT_EQ(empty.va, 1);
    EXPECT_EQ(empty.table[100], 0);
    // One bin: constants.
    BNNoiseModel one = BNFitNoiseModel({0, 2, 0}, {0, 120, 0}, 2.55);
    EXPECT_DOUBLE_EQ(one.a, 2);
    EXPECT_NEAR(one.va, 4, 1e-6);
    EXPECT_FLOAT_EQ(one.table[0], 2);
    // Two bins far apart: a line; close together (fewer than L / 2 bins
    // apart): the mean variance.
    BNNoiseModel two = BNFitNoiseModel({1, 0, 0, 3}, {50, 0, 0, 200}, 2.55);
    EXPECT_NEAR(two.b, 2.0 / 150, 1e-9);
    EXPECT_NEAR(two.vb, (6.5025 - 1) / 150, 1e-6);  // 3^2 capped at 2.55^2
    EXPECT_FLOAT_EQ(two.table[255], static_cast<float>(std::min(1 + 205 * 2.0 / 150, 3.75)));
    BNNoiseModel near = BNFitNoiseModel({1, 3, 0, 0}, {50, 100, 0, 0}, 5.1);
    EXPECT_EQ(near.vb, 0);
    EXPECT_NEAR(near.va, 5, 1e-6);
    // Three or more: exact recovery of a model the points follow.
    std::vector<float> noise, mean;
    for (float x : {40.f, 90.f, 150.f, 210.f}) {
        mean.push_back(x);
        noise.push_back(static_cast<float>(0.5 + 0.004 * x + 0.05 * std::sqrt(x)));
    }
    BNNoiseModel fit = BNFitNoiseModel(noise, mean, 2.55);
    EXPECT_NEAR(fit.a, 0.5, 1e-3);
    EXPECT_NEAR(fit.b, 0.004, 1e-4);
    EXPECT_NEAR(fit.c, 0.05, 1e-3);
    // Points that make the system singular give a defined (zero) model.
    BNNoiseModel singular = BNFitNoiseModel({1, 1, 1}, {100, 100, 100}, 2.55);
    EXPECT_TRUE(std::isfinite(singular.Variance(50)));
    EXPECT_GE(singular.table[50], 0);
}

TEST(BNNoiseModel, ReferenceBin)
{
    // First bin above the mean with a good status and a large share.
    EXPECT_EQ(BNReferenceBin({1, 3, 4}, {0, 0, 0}, {0.3f, 0.3f, 0.4f}), 1);
    // None above the mean qualifies: first good bin with share x L > 0.5.
    EXPECT_EQ(BNReferenceBin({1, 3, 4}, {0, 2, 1}, {0.1f, 0.5f, 0.1f}), 0 + 0);
    EXPECT_EQ(BNReferenceBin({1, 3, 4}, {2, 2, 1}, {0.1f, 0.5f, 0.1f}), 2);
    EXPECT_EQ(BNReferenceBin({0, 0, 0}, {2, 0, 0}, {0, 1, 0}), 0);
    EXPECT_EQ(BNReferenceBin({1, 1}, {2, 2}, {0.5f, 0.5f}), 0);
}

TEST(BNDenoiseFilters, LumaFilterSmoothsAnImpulseByHand)
{
    BNPlane plane(10, 10), out(10, 10), guide(10, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            plane.row(y)[x] = 100;
            guide.row(y)[x] = 150;
        }
    plane.row(5)[5] = 110;
    BNTable threshold;
    threshold.fill(100);
    BNLumaFilterSetup setup;
    setup.threshold = &threshold;
    setup.guide = &guide;
    BNLumaFilter(plane, out, setup);
    // D = -20 everywhere: 400 > 100, but 400 <= 4 x 100, so all four are
    // averaged: 110 + (-80 x 131072 + 2^19) >> 20 = 100.
    EXPECT_EQ(out.at(5, 5), 100);
    // A neighbour sees D = 10 once and 0 three times: +1.
    EXPECT_EQ(out.at(4, 5), 101);
    EXPECT_EQ(out.at(0, 0), 100);
    // At or below the floor nothing changes.
    threshold.fill(4);
    BNLumaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 110);
}

TEST(BNDenoiseFilters, ChromaFilterRespectsLuminanceEdgesAndLevels)
{
    BNPlane plane(12, 12), out(12, 12), luma(12, 12), guide(24, 24);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            plane.row(y)[x] = 100;
            luma.row(y)[x] = 150;
        }
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            guide.row(y)[x] = 200;
    plane.row(5)[5] = 110;
    BNTable threshold, weight;
    threshold.fill(100);
    weight.fill(64);
    BNChromaFilterSetup setup;
    setup.threshold = &threshold;
    setup.weight = &weight;
    setup.luma = &luma;
    setup.guide = &guide;
    setup.guideStep = 2;
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 100);  // second try with 8 v at the finest levels
    setup.guideStep = 8;
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 110);  // coarser levels do not retry
    // A luminance spot under the pixel blocks every direction; the median
    // is used only when the level's switch is on.
    setup.guideStep = 2;
    luma.row(5)[5] = 20;
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 110);
    setup.median = true;
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 100);
    // A weight of zero in mid-tones halves the threshold (65..128 phase-out).
    weight.fill(0);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            guide.row(y)[x] = 20;  // dark: the weight is ignored
    setup.median = false;
    luma.row(5)[5] = 150;
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 100);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x)
            guide.row(y)[x] = 200;  // bright: weight 0 leaves a threshold of 0
    BNChromaFilter(plane, out, setup);
    EXPECT_EQ(out.at(5, 5), 110);
}

TEST(BNDenoiseFilters, PyramidAndRebuild)
{
    BNPlane plane(5, 3);
    const uint8_t values[3][5] = {{255, 255, 1, 2, 9}, {255, 254, 3, 4, 9}, {7, 7, 7, 7, 7}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            plane.row(y)[x] = values[y][x];
    BNPlane half = BNHalvePlane(plane);
    ASSERT_EQ(half.width(), 2);
    ASSERT_EQ(half.height(), 1);
    EXPECT_EQ(half.at(0, 0), 255);  // 1019 >= 1018
    EXPECT_EQ(half.at(1, 0), (1 + 2 + 3 + 4 + 2) >> 2);
    BNPlane changed = half;
    changed.row(0)[1] = static_cast<uint8_t>(half.at(1, 0) + 10);
    BNPlane rebuilt(5, 3);
    BNRebuildFilterInput(plane, half, changed, rebuilt);
    EXPECT_EQ(rebuilt.at(2, 1), 13);
    EXPECT_EQ(rebuilt.at(0, 0), 255);
    EXPECT_EQ(rebuilt.at(4, 0), 9);  // odd last column keeps its value
    EXPECT_EQ(rebuilt.at(2, 2), 7);  // odd last row too
    EXPECT_EQ(plane.mirroredRow(-1), plane.row(0));
    EXPECT_EQ(plane.mirroredRow(-2), plane.row(1));
    EXPECT_EQ(plane.mirroredRow(3), plane.row(2));
    EXPECT_EQ(plane.mirroredRow(4), plane.row(1));
}

}  // namespace
}  // namespace trux
