// The camera noise model: tone-curve expansion, the propagated variances
// against the model's rules worked out here in closed form, and the
// per-level tables with their smoothing and caps.

#include <cmath>

#include <gtest/gtest.h>

#include "libQuadrixKernel/common/NoiseModel.h"

namespace noise_model_test {

using quadrix::CameraNoiseParameters;

// A straight tone curve: output code = 2 × linear value (4096 at the
// end, one past the 12-bit codes, to stay straight), so the expanded
// curve is 2 n at point n and the samples are 8 i.
std::array<std::uint16_t, 128> straightCurve()
{
    std::array<std::uint16_t, 128> curve {};
    int position = 0;
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j) {
            position += k <= 1 ? 1 : 1 << (k - 1);
            curve[static_cast<std::size_t>(k * 16 + j)] = static_cast<std::uint16_t>(2 * position);
        }
    return curve;
}

TEST(KernelNoiseModel, StraightCurveExpandsSlopesAndInverts)
{
    const auto samples = quadrix::ExpandToneCurve(straightCurve());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(samples[static_cast<std::size_t>(i)], 8 * i) << i;
    EXPECT_EQ(samples[512], samples[511]); // the last sample repeats

    const auto slopes = quadrix::ToneCurveSlopes(samples);
    EXPECT_EQ(slopes[0], 8 * 16); // one neighbour only
    EXPECT_EQ(slopes[1], 16 * 16);
    EXPECT_EQ(slopes[300], 16 * 16);
    EXPECT_EQ(slopes[512], 0);

    const auto inverse = quadrix::InverseToneCurve(samples);
    for (int level = 0; level < 256; ++level)
        ASSERT_EQ(inverse[static_cast<std::size_t>(level)], 2 * level) << level; // 8 i = 16 level
}

TEST(KernelNoiseModel, FallingStretchHasNoSlope)
{
    auto curve = straightCurve();
    curve[40] = 0; // a dip
    const auto slopes = quadrix::ToneCurveSlopes(quadrix::ExpandToneCurve(curve));
    for (int slope : slopes)
        EXPECT_GE(slope, 0);
}

TEST(KernelNoiseModel, GainFactor)
{
    EXPECT_DOUBLE_EQ(quadrix::NoiseGainFactor(0, 0), 1.0);
    EXPECT_NEAR(quadrix::NoiseGainFactor(20 * 256, 0), 10.0, 1e-12);
    EXPECT_NEAR(quadrix::NoiseGainFactor(256, 7 * 256), std::pow(10.0, -0.3), 1e-12);
}

// The model by hand for the straight curve, unit matrices and gains: at
// level j the linear value is 8 j, the slope 2 codes per unit (1 at the
// first sample, which has one neighbour), so the output RGB variance is
// (g·8j + g²) × slope² / 256 levels² in each channel.
TEST(KernelNoiseModel, VariancesFollowTheModel)
{
    struct Case {
        int gain;
        double factor;
        double channelGain; // on every channel
    };
    const Case cases[] = { { 0, 1, 1 }, { 20 * 256, 10, 1 }, { 0, 1, 2 } };
    // Sums of the squared conversion weights: Y, Cb, Cr.
    const double y = (9797.0 * 9797 + 19234.0 * 19234 + 3735.0 * 3735) / (32768.0 * 32768);
    const double cb = (5527.0 * 5527 + 10856.0 * 10856 + 16384.0 * 16384) / (32768.0 * 32768);
    const double cr = (16384.0 * 16384 + 13719.0 * 13719 + 2664.0 * 2664) / (32768.0 * 32768);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        CameraNoiseParameters parameters;
        parameters.toneCurve = straightCurve();
        parameters.analogueGain = c.gain;
        const auto g88 = static_cast<std::int16_t>(256 * c.channelGain);
        parameters.channelGains = { g88, g88, g88 };
        const auto variances = quadrix::ModelNoiseVariances(parameters);
        for (int level : { 0, 1, 100, 255 }) {
            SCOPED_TRACE(level);
            const double g = c.factor;
            const double slope = level == 0 ? 1 : 2;
            const double rgb = (g * 8 * level + g * g) * slope * slope / 256 * c.channelGain * c.channelGain;
            EXPECT_NEAR(variances.luma[static_cast<std::size_t>(level)], y * rgb * 256, 0.5 + 1e-9 * rgb);
            EXPECT_NEAR(variances.cb[static_cast<std::size_t>(level)], cb * rgb * 128, 0.5 + 1e-9 * rgb);
            EXPECT_NEAR(variances.cr[static_cast<std::size_t>(level)], cr * rgb * 128, 0.5 + 1e-9 * rgb);
        }
    }
}

TEST(KernelNoiseModel, TablesSmoothAndRoundBack)
{
    // Luma variance 1 level², multiplier 4: 16 √1024 = 512 (2.0 levels).
    // Chroma variance 4 levels², multiplier 1: 16 (√1024 + 2 √1024) = 1536.
    quadrix::NoiseModelVariances variances;
    variances.luma.fill(256);
    variances.cb.fill(1024);
    variances.cr.fill(1024);
    const auto tables = quadrix::ModelLevelThresholds(variances, 4, 1);
    // Interior: whole window. Entry 0: 5/9 of it, 1: 6/9, 2: 7/9, 3: 8/9,
    // rounded, then (x + 128) >> 8.
    const int luma[] = { (284 + 128) >> 8, (341 + 128) >> 8, (398 + 128) >> 8, (455 + 128) >> 8, 2 };
    const int chroma[] = { (853 + 128) >> 8, (1024 + 128) >> 8, (1195 + 128) >> 8, (1365 + 128) >> 8, 6 };
    for (int v = 0; v < 5; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(tables.luma[static_cast<std::size_t>(v)], luma[v]);
        EXPECT_EQ(tables.luma[static_cast<std::size_t>(255 - v)], luma[v]);
        EXPECT_EQ(tables.cb[static_cast<std::size_t>(v)], chroma[v]);
        EXPECT_EQ(tables.cr[static_cast<std::size_t>(255 - v)], chroma[v]);
    }
    EXPECT_EQ(tables.luma[128], 2);
    EXPECT_EQ(tables.cb[128], 6);
}

TEST(KernelNoiseModel, TablesNeverExceedTheirCaps)
{
    CameraNoiseParameters parameters;
    parameters.toneCurve = straightCurve();
    for (int gain : { 0, 12 * 256, 40 * 256 }) {
        SCOPED_TRACE(gain);
        parameters.analogueGain = gain;
        const auto variances = quadrix::ModelNoiseVariances(parameters);
        for (float multiplier : { 1.0f, 16.0f, 1000.0f }) {
            const auto tables = quadrix::ModelLevelThresholds(variances, multiplier, multiplier);
            for (std::size_t v = 0; v < 256; ++v) {
                ASSERT_LE(tables.luma[v], 15);
                ASSERT_LE(tables.cb[v], 60);
                ASSERT_LE(tables.cr[v], 60);
            }
        }
    }
    // Loud enough, the middle of the tables sits at the caps.
    parameters.analogueGain = 40 * 256;
    const auto loud = quadrix::ModelLevelThresholds(quadrix::ModelNoiseVariances(parameters), 1000, 1000);
    EXPECT_EQ(loud.luma[128], 15);
    EXPECT_EQ(loud.cb[128], 60);
    EXPECT_EQ(loud.cr[128], 60);
}

} // namespace noise_model_test
