/*
 * Predicts from a camera's gain, matrices and tone curve how much noise each 8-bit output level
 * carries, and turns that into threshold tables. ModelNoiseVariances expands the curve, takes its
 * slopes and inverts it, so the three arrays share one sample index; each level then finds its
 * linear value and slope through the inverse. ModelLevelThresholds takes the resulting variances
 * separately, so new multipliers need no new model run. No state outlives a call.
 */
#include "libQuadrixKernel/common/NoiseModel.h"

#include <algorithm>
#include <cmath>

namespace quadrix {

namespace noise_model_detail {

// Squared weights of the kernel's RGB → YCbCr conversion (15-bit fixed
// point): Y, Cb, Cr rows of (R, G, B).
constexpr double kConversion[3][3] = {
    { 9797, 19234, 3735 },
    { 5527, 10856, 16384 },
    { 16384, 13719, 2664 },
};

// Variance scales with the square of a weight, so a weight's sign drops out and the table can hold
// magnitudes: 16384 is 0.5 and gives 0.25.
double squaredWeight(int row, int column)
{
    const double w = kConversion[row][column] / 32768.0;
    return w * w;
}

// A coefficient squared in 8.8 fixed point, rounded.
std::int64_t square88(std::int64_t value) { return (value * value + 128) >> 8; }

// Linear units between the points of segment k.
int segmentStep(int k) { return k <= 1 ? 1 : 1 << (k - 1); }

std::uint32_t toFixed88(double value)
{
    const double fixed = std::round(value * 256.0);
    // Written as a negation so that NaN gives 0 along with zero and negative values. The line
    // below saturates because converting an out-of-range double to an integer is undefined.
    if (!(fixed > 0))
        return 0;
    return fixed >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(fixed);
}

std::array<std::uint8_t, 256> smoothedTable(const std::array<double, 256>& fixed, int cap)
{
    std::array<std::uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v) {
        double sum = 0;
        for (int u = v - 4; u <= v + 4; ++u)
            if (u >= 0 && u < 256)
                sum += fixed[static_cast<std::size_t>(u)];
        // The divisor stays 9 at the ends, which lowers the outer four entries. With 512
        // everywhere, entry 0 sums five values: 2560 / 9 rounds to 284, which is 1 level, while
        // the interior gives 2.
        const double mean = std::round(sum / 9.0);
        const double levels = std::floor((mean + 128.0) / 256.0);
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(std::clamp(levels, 0.0, double(cap)));
    }
    return table;
}

} // namespace noise_model_detail

ToneCurveSamples ExpandToneCurve(const std::array<std::uint16_t, 128>& curve)
{
    ToneCurveSamples samples {};
    int point = 0; // index in the expanded curve
    int previous = 0;
    for (int k = 0; k < 8; ++k) {
        const int step = noise_model_detail::segmentStep(k);
        for (int j = 0; j < 16; ++j) {
            const int next = curve[static_cast<std::size_t>(k * 16 + j)];
            // Each interval emits its start but not its end, which becomes the next interval's
            // start. In segment 4 (step 8), going from 100 to 180, t = 0 and t = 4 are kept and
            // give 100 and 140. The last curve point therefore only steers the interpolation.
            for (int t = 0; t < step; ++t, ++point)
                if (point % 4 == 0)
                    samples[static_cast<std::size_t>(point / 4)] = previous + (next - previous) * t / step;
            previous = next;
        }
    }
    samples[kToneCurveSamples - 1] = samples[kToneCurveSamples - 2];
    return samples;
}

ToneCurveSamples ToneCurveSlopes(const ToneCurveSamples& samples)
{
    ToneCurveSamples slopes {};
    for (int i = 0; i < kToneCurveSamples; ++i) {
        const int before = samples[static_cast<std::size_t>(std::max(i - 1, 0))];
        const int after = samples[static_cast<std::size_t>(std::min(i + 1, kToneCurveSamples - 1))];
        // The neighbours are two samples, or 8 linear units, apart. At either end only one
        // interval is covered, so a straight curve shows half its slope at index 0, and the
        // repeated last sample gives 0 at index 512.
        slopes[static_cast<std::size_t>(i)] = std::max(0, (after - before) * 16);
    }
    return slopes;
}

std::array<int, 256> InverseToneCurve(const ToneCurveSamples& samples)
{
    std::array<int, 256> inverse {};
    for (int level = 0; level < 256; ++level) {
        const int code = level * 16;
        // The first sample at or above the code, then the nearer of it and
        // the one before.
        int lo = 0, hi = kToneCurveSamples - 1;
        // If no sample reaches the code, the search ends on the last index, and the tie test below
        // leaves it there.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (samples[static_cast<std::size_t>(mid)] < code)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && code - samples[static_cast<std::size_t>(lo - 1)] <= samples[static_cast<std::size_t>(lo)] - code)
            --lo;
        inverse[static_cast<std::size_t>(level)] = lo;
    }
    return inverse;
}

double NoiseGainFactor(int analogueGain, int referenceGain)
{
    return std::pow(10.0, (analogueGain - referenceGain) / 256.0 / 20.0);
}

NoiseModelVariances ModelNoiseVariances(const CameraNoiseParameters& parameters)
{
    using namespace noise_model_detail;
    const ToneCurveSamples samples = ExpandToneCurve(parameters.toneCurve);
    const ToneCurveSamples slopes = ToneCurveSlopes(samples);
    const std::array<int, 256> inverse = InverseToneCurve(samples);
    const double gain = NoiseGainFactor(parameters.analogueGain, parameters.referenceGain);

    // Squared matrices and gains combined: raw channel variance → output
    // RGB variance (8.8 squares, then real numbers).
    double combined[3][3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int m = 0; m < 3; ++m)
                sum += double(square88(parameters.secondMatrix[static_cast<std::size_t>(r * 3 + m)]))
                    * double(square88(parameters.firstMatrix[static_cast<std::size_t>(m * 3 + c)]));
            // Each product of two 8.8 squares has 16 fraction bits, hence 65536; the gain square
            // has 8 more, hence 256. Matrix entries are squared before they are multiplied, so
            // negative coefficients add noise instead of cancelling it.
            combined[r][c] = sum / 65536.0 * double(square88(parameters.channelGains[static_cast<std::size_t>(c)])) / 256.0;
        }

    NoiseModelVariances variances;
    for (int level = 0; level < 256; ++level) {
        const int sample = inverse[static_cast<std::size_t>(level)];
        const double linear = 4.0 * sample;
        const double raw = gain * linear + gain * gain;
        // For a curve of 2 codes per unit, level 100 is code 1600, sample 200 and linear 800. At
        // gain 1 that gives raw 801, slope 2 and an RGB variance of 801 × 4 / 256 ≈ 12.52, stored
        // as luma 1432.
        const double slope = slopes[static_cast<std::size_t>(sample)] / 128.0;
        // Output codes are 16 per 8-bit level.
        const double toLevels = slope * slope / 256.0;
        double rgb[3];
        for (int r = 0; r < 3; ++r)
            rgb[r] = (combined[r][0] + combined[r][1] + combined[r][2]) * raw * toLevels;
        double ycc[3];
        for (int row = 0; row < 3; ++row)
            ycc[row] = squaredWeight(row, 0) * rgb[0] + squaredWeight(row, 1) * rgb[1] + squaredWeight(row, 2) * rgb[2];
        variances.luma[static_cast<std::size_t>(level)] = toFixed88(ycc[0]);
        variances.cb[static_cast<std::size_t>(level)] = toFixed88(ycc[1] * 128.0 / 256.0);
        variances.cr[static_cast<std::size_t>(level)] = toFixed88(ycc[2] * 128.0 / 256.0);
    }
    return variances;
}

NoiseThresholdTables ModelLevelThresholds(const NoiseModelVariances& variances, float lumaMultiplier, float chromaMultiplier)
{
    using namespace noise_model_detail;
    std::array<double, 256> luma {}, cb {}, cr {};
    for (std::size_t v = 0; v < 256; ++v) {
        // Clamping at zero keeps the square roots below real when a multiplier is negative.
        const double l = std::max(0.0, double(lumaMultiplier) * variances.luma[v]);
        const double cbVariance = std::max(0.0, double(chromaMultiplier) * variances.cb[v]);
        const double crVariance = std::max(0.0, double(chromaMultiplier) * variances.cr[v]);
        luma[v] = 16.0 * std::sqrt(l);
        // The sum is the square of √C + 2√L, so the chroma threshold is its own deviation plus
        // twice the luma deviation. The root of an 8.8 value is 16 times too large, and the factor
        // 16 makes it 256, which is 8.8 again.
        cb[v] = 16.0 * std::sqrt(cbVariance + 4 * l + 4 * std::sqrt(cbVariance * l));
        cr[v] = 16.0 * std::sqrt(crVariance + 4 * l + 4 * std::sqrt(crVariance * l));
    }
    NoiseThresholdTables tables;
    tables.luma = smoothedTable(luma, kModelLumaThresholdCap);
    tables.cb = smoothedTable(cb, kModelChromaThresholdCap);
    tables.cr = smoothedTable(cr, kModelChromaThresholdCap);
    return tables;
}

} // namespace quadrix
