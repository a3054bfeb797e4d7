#pragma once
// The statistics behind denoise: the robust noise estimate over block
// activities, outlier removal across brightness bins, the two fitted noise
// models of a channel and the choice of its reference bin.

#include <array>
#include <cstdint>
#include <vector>

namespace trux {

enum BNNoiseStatus : int32_t {
    kBNNoiseGood = 0,
    kBNNoiseAtypical = 1,
    kBNNoiseTooFewBlocks = 2,
    kBNNoiseNone = 3,
};

struct BNRobustEstimate {
    float sigma = 0;
    int32_t status = kBNNoiseTooFewBlocks;
};

// `sorted` holds the block activities in increasing order; `blockArea` is
// 64 or 256.
BNRobustEstimate BNEstimateNoise(const std::vector<int32_t>& sorted, int32_t blockArea);

// Drops implausibly large noise values of one channel's bins.
void BNRemoveOutliers(std::vector<float>& noise);

// sigma(I) = a + b I + c sqrt(I) and V(I) = a' + b' I + c' I^2 of one channel.
struct BNNoiseModel {
    double a = 1, b = 0, c = 0;
    double va = 1, vb = 0, vc = 0;
    double lower = 0.016256252;
    double upper = 6.5025;
    std::array<float, 256> table {};  // the noise model, capped, per brightness

    // The variance model; a value that is not a number counts as 0.
    double Variance(int32_t brightness) const;
};

// Fits both models to the bins whose noise and mean are non-zero. `cap` is
// 2.55 for luminance and 5.1 for chroma.
BNNoiseModel BNFitNoiseModel(const std::vector<float>& noise, const std::vector<float>& mean, double cap);

// The bin that stands for the channel's typical noise.
int32_t BNReferenceBin(const std::vector<float>& noise, const std::vector<int32_t>& status,
                       const std::vector<float>& share);

}  // namespace trux
