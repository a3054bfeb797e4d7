#pragma once
// The noise filter's statistical threshold mode: a noise profile per
// channel estimated from block statistics (mean and standard deviation of
// each block of a resolution level), and the per-level threshold tables it
// gives. The filter's set-up uses fixed tables; this is its alternative.
// Pure functions.

#include <cstdint>
#include <vector>

namespace quadrix {

struct NoiseProfile {
    float c0 { 1 };
    float c1 { 0 };
    float c2 { 0 };
    float minSigma { 255 * 0.0005f };
    float maxSigma { 255 * 0.12f };
    int order { 1 }; // 1 constant, 2 straight line, 3 quadratic
    float at(float v) const { return c0 + c1 * v + c2 * v * v; }
};

enum NoiseEstimateStatus : std::int16_t { kNoiseGood = 0, kNoiseTooFew = 1, kNoiseNearZero = 2, kNoiseImplausible = 3 };

struct NoiseBin {
    float sigma { 0 };
    float mean { 0 };
    std::int16_t status { kNoiseTooFew };
};

// One block of a level: its mean (0 … 255) and its standard deviation in
// fixed point with 2·precision fractional bits.
struct BlockStatistic {
    std::uint16_t mean;
    std::uint16_t deviation;
};

// The robust sigma of 30 sorted deviations q, from `samples` deviations in
// all (all of them are counted for plausibility), precision exponent p and
// value range R.
float RobustSigma(const float q[30], const std::vector<float>& samples, int precision, float range, std::int16_t& status);

// A channel's profile from the finest level's blocks (value range 0 … 255,
// five bins of block means). `chroma` sets the largest allowed sigma.
NoiseProfile EstimateNoiseProfile(const std::vector<BlockStatistic>& blocks, bool chroma, NoiseBin bins[5]);

// A level's table: 4 × the profile scaled to the level's own sigma (the
// multiplier times the robust sigma of its 30 smallest deviations, over the
// profile at the level's mean block value), kept within the profile's
// limits; chroma tables add `offset` (low 8 bits kept).
std::vector<std::uint8_t> StatisticalLevelThresholds(const std::vector<BlockStatistic>& levelBlocks, const NoiseProfile& profile,
    float multiplier, int offset = 0);

} // namespace quadrix
