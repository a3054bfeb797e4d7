#pragma once
// The noise filter's camera-model threshold mode: the noise a camera adds
// (shot noise growing with the signal and the gain, read noise with the
// squared gain) carried through its channel gains, colour matrices and tone
// curve to luma and chroma variances per output level, and the per-level
// threshold tables they give. The filter's set-up uses fixed tables; this
// is one of its alternatives (with the statistical mode of
// NoiseThresholds.h). Pure functions.
//
// Arrangement: the tone curve maps linear values 0 … 2047 to output codes
// 0 … 4095 through 128 points in 8 segments of 16; the points of segment 0
// and 1 are 1 linear unit apart, those of segment k > 1 2^(k-1) units
// apart (2048 units in all), starting from 0 at linear 0. Expanded point by
// point and sampled at every fourth point that gives 512 samples, and the
// last one repeats: 513. Variances are kept in 8.8 fixed point in squared
// 8-bit levels; everything between is computed in double.

#include <array>
#include <cstdint>

namespace quadrix {

struct CameraNoiseParameters {
    int analogueGain { 0 }; // 1/256 dB
    int referenceGain { 0 }; // 1/256 dB
    std::array<std::uint16_t, 128> toneCurve {}; // output codes
    // Row-major, 8.8 fixed point: raw → camera RGB, then camera → output RGB.
    std::array<std::int16_t, 9> firstMatrix { 256, 0, 0, 0, 256, 0, 0, 0, 256 };
    std::array<std::int16_t, 9> secondMatrix { 256, 0, 0, 0, 256, 0, 0, 0, 256 };
    std::array<std::int16_t, 3> channelGains { 256, 256, 256 }; // 8.8
};

inline constexpr int kToneCurveSamples = 513;
using ToneCurveSamples = std::array<std::int32_t, kToneCurveSamples>;

// Luma and chroma variances per output level (0 … 255), 8.8 fixed point;
// chroma already halved.
struct NoiseModelVariances {
    std::array<std::uint32_t, 256> luma {};
    std::array<std::uint32_t, 256> cb {};
    std::array<std::uint32_t, 256> cr {};
};

struct NoiseThresholdTables {
    std::array<std::uint8_t, 256> luma {};
    std::array<std::uint8_t, 256> cb {};
    std::array<std::uint8_t, 256> cr {};
};

// The tone curve at linear 0, 4, 8, … 2044, and 2044 once more.
ToneCurveSamples ExpandToneCurve(const std::array<std::uint16_t, 128>& curve);
// Per sample: 16 × (the next sample − the previous one), the ends taking
// themselves as their missing neighbour; a falling curve gives 0. So the
// slope in output codes per linear unit is the entry / 128.
ToneCurveSamples ToneCurveSlopes(const ToneCurveSamples& samples);
// Per output level j: the sample nearest to output code 16 j (binary search
// over the rising curve; the lower one on a tie).
std::array<int, 256> InverseToneCurve(const ToneCurveSamples& samples);
// 10 ^ ((gain − reference) / 256 / 20).
double NoiseGainFactor(int analogueGain, int referenceGain);

// Per output level j, with x = the linear value of the inverse tone curve
// and g the gain factor: raw variance g·x + g² in every channel, through
// the squared channel gains and the squared matrices, times the squared
// slope there, in 8-bit levels (output codes / 16); luma and chroma by the
// squared weights of the kernel's colour conversion, chroma halved.
NoiseModelVariances ModelNoiseVariances(const CameraNoiseParameters& parameters);

// One level's tables: per entry, in 8.8 fixed point, 16 × the square root
// of the weighted variance: luma L = lumaMultiplier × luma variance,
// chroma C + 4 L + 4 √(C L) with C = chromaMultiplier × its variance (the
// chroma test also allows twice the luma deviation). Each table is then
// smoothed over 9 entries (zeros beyond the ends, rounded), rounded back to
// whole levels and capped: luma at 15, chroma at 60.
NoiseThresholdTables ModelLevelThresholds(const NoiseModelVariances& variances, float lumaMultiplier, float chromaMultiplier);

inline constexpr int kModelLumaThresholdCap = 15;
inline constexpr int kModelChromaThresholdCap = 60;

} // namespace quadrix
