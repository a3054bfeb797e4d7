/*
 * Derives noise thresholds from measured block statistics instead of a camera model.
 * EstimateNoiseProfile groups blocks into five brightness bins, gets a sigma for each from
 * RobustSigma, drops outliers and fits sigma as a constant, line or parabola of the mean.
 * StatisticalLevelThresholds needs that profile first: it rescales it by the sigma measured in one
 * level's blocks and writes a 256-entry table. Both pass deviations scaled by 4^precision, with
 * precision 4 for the profile and 3 for a level.
 */
#include "libQuadrixKernel/common/NoiseThresholds.h"

#include <algorithm>
#include <cmath>

namespace quadrix {

namespace noise_thresholds_detail {

// Added to differences and ratios in RobustSigma so that equal or zero deviations do not divide by
// zero.
constexpr float kTolerance = 0.0002f;

float scaleOf(int precision) { return precision <= 0 ? 1.0f : std::ldexp(1.0f, 2 * precision); }

// Solves the 3 × 3 system by LU decomposition with partial pivoting and
// row scaling; a zero pivot becomes 1e-12.
void solve3(double a[3][3], double b[3], double x[3])
{
    // Rows are compared relative to their largest entry, because the fit's entries range from a
    // plain count up to sums of fourth powers of the mean.
    double scale[3];
    for (int i = 0; i < 3; ++i) {
        double largest = 0;
        for (int j = 0; j < 3; ++j)
            largest = std::max(largest, std::fabs(a[i][j]));
        scale[i] = largest > 0 ? 1 / largest : 1;
    }
    int order[3] = { 0, 1, 2 };
    for (int k = 0; k < 3; ++k) {
        int pivot = k;
        double best = 0;
        for (int i = k; i < 3; ++i) {
            const double v = std::fabs(a[order[i]][k]) * scale[order[i]];
            if (v > best) {
                best = v;
                pivot = i;
            }
        }
        // Only the index list is permuted; rows stay in place, so every later access goes through
        // order. The matrix is overwritten with its factors, while b is left unchanged.
        std::swap(order[k], order[pivot]);
        double& p = a[order[k]][k];
        if (p == 0)
            p = 1e-12;
        for (int i = k + 1; i < 3; ++i) {
            const double f = a[order[i]][k] / p;
            a[order[i]][k] = f;
            for (int j = k + 1; j < 3; ++j)
                a[order[i]][j] -= f * a[order[k]][j];
        }
    }
    double y[3];
    for (int i = 0; i < 3; ++i) {
        y[i] = b[order[i]];
        for (int j = 0; j < i; ++j)
            y[i] -= a[order[i]][j] * y[j];
    }
    for (int i = 2; i >= 0; --i) {
        x[i] = y[i];
        for (int j = i + 1; j < 3; ++j)
            x[i] -= a[order[i]][j] * x[j];
        x[i] /= a[order[i]][i];
    }
}

} // namespace noise_thresholds_detail

// q must hold 30 deviations in ascending order, since the outlier and spread tests read it by
// rank. The result is in plain levels, although q and samples are scaled.
float RobustSigma(const float q[30], const std::vector<float>& samples, int precision, float range, std::int16_t& status)
{
    using namespace noise_thresholds_detail;
    const float e = kTolerance;
    const float S = scaleOf(precision);
    const int m = static_cast<int>(samples.size());
    if (m < 30) {
        status = kNoiseTooFew;
        return range * 0.0004f;
    }
    int s = 0;
    // Skips low outliers. When the first gap exceeds half the spread of the first four, q[0] is
    // dropped, and the next two gaps decide where to start: 1, 8, 12, 13 gives 7/12, then 4/5 >
    // 0.7 and 1/5, so s = 2. With four equal values the tolerance makes every ratio 1, and s = 3.
    if ((q[1] - q[0] + e) / (q[3] - q[0] + e) > 0.5f) {
        const float L = q[3] - q[1] + e;
        if ((q[2] - q[1] + e) / L <= 0.7f)
            s = 1;
        else if ((q[3] - q[2] + e) / L <= 0.7f)
            s = 2;
        else
            s = 3;
    }
    float base, factor;
    auto mean = [&](int from, int to) {
        float sum = 0;
        for (int k = from; k <= to; ++k)
            sum += q[k];
        return sum / static_cast<float>(to - from + 1);
    };
    // A wide spread means the upper values are not trusted to be pure noise, so only the lowest
    // five, or q[s] alone, are used. The further the base sits towards the low end, the larger the
    // factor that compensates.
    if ((q[29] + e) / (q[s] + e) > 2) {
        if ((q[s + 4] + e) / (q[s] + e) < 2) {
            base = mean(s, s + 4);
            factor = precision == 3 ? 1.57f : 1.39f;
        } else {
            base = q[s];
            factor = precision == 3 ? 1.68f : 1.44f;
        }
    } else {
        base = mean(s, 29);
        factor = precision == 3 ? 1.53f : 1.35f;
    }
    const float sigma = factor * base / S;
    if (sigma < 0.000001f) {
        status = kNoiseNearZero;
        return range * 0.0004f;
    }
    // Back in the samples' scaled units. If fewer than a tenth of the samples lie below two sigma,
    // the status says implausible, but sigma is still returned: of 50 samples, 4 below is
    // implausible and 5 is good.
    const float limit = std::trunc(2 * sigma * S);
    int below = 0;
    for (float v : samples)
        below += v < limit;
    status = 10 * below < m ? kNoiseImplausible : kNoiseGood;
    return sigma;
}

NoiseProfile EstimateNoiseProfile(const std::vector<BlockStatistic>& blocks, bool chroma, NoiseBin bins[5])
{
    constexpr int kBins = 5, kLow = 12;
    constexpr int kWidth = ((255 - 12) - kLow) / kBins; // 46
    std::vector<float> deviations[kBins];
    std::vector<float> means[kBins];
    // The bins cover means 13–58, 59–104, 105–150, 151–196 and 197–242; darker or brighter blocks
    // enter none.
    for (const BlockStatistic& b : blocks)
        for (int i = 0; i < kBins; ++i)
            if (b.mean >= kLow + kWidth * i + 1 && b.mean <= kLow + kWidth * (i + 1)) {
                deviations[i].push_back(b.deviation);
                means[i].push_back(b.mean);
            }
    for (int i = 0; i < kBins; ++i) {
        bins[i] = NoiseBin {};
        if (deviations[i].size() < 30)
            continue;
        float q[30];
        std::copy(deviations[i].begin(), deviations[i].begin() + 30, q);
        std::sort(q, q + 30);
        bins[i].sigma = RobustSigma(q, deviations[i], 4, 255, bins[i].status);
        std::vector<float> sorted = means[i];
        std::sort(sorted.begin(), sorted.end());
        float sum = 0;
        for (int k = 0; k < 30; ++k)
            sum += sorted[static_cast<std::size_t>(k)];
        bins[i].mean = sum / 30;
        // A zero sigma or mean marks the bin as unusable for the fit. An implausible bin keeps its
        // values.
        if (bins[i].status == kNoiseTooFew || bins[i].status == kNoiseNearZero)
            bins[i].sigma = bins[i].mean = 0;
    }
    // Outliers.
    for (int i = 0; i < kBins; ++i)
        if (bins[i].sigma > 255 * 0.04f)
            bins[i].sigma = 0;
    float M = 0;
    for (int i = 0; i < kBins; ++i)
        M = std::max(M, bins[i].sigma);
    if (M > 255 * 0.025f) {
        float N = 0;
        for (int i = 0; i < kBins; ++i)
            if (bins[i].sigma < M)
                N = std::max(N, bins[i].sigma);
        // Drops the largest sigma when it stands apart from the runner-up N: 8 against 4 goes,
        // since 4 > 3.825 and 8 > 7.2. N = 0 means there is nothing to compare with, so the bin
        // stays.
        if ((N != 0 && M > 3 * N) || (N > 255 * 0.015f && M > 1.8f * N))
            for (int i = 0; i < kBins; ++i)
                if (bins[i].sigma == M)
                    bins[i].sigma = 0;
    }
    NoiseProfile profile;
    profile.maxSigma = 255 * (chroma ? 0.4f : 0.12f);
    std::vector<int> usable;
    for (int i = 0; i < kBins; ++i)
        if (bins[i].sigma != 0 && bins[i].mean != 0)
            usable.push_back(i);
    if (usable.empty()) {
        profile.c0 = 1;
        profile.order = 1;
    } else if (usable.size() == 1) {
        profile.c0 = bins[usable[0]].sigma;
        profile.order = 1;
    } else if (usable.size() == 2) {
        const NoiseBin& a = bins[usable[0]];
        const NoiseBin& b = bins[usable[1]];
        // Two bins define a line only when at least three positions apart; closer ones are
        // averaged, since a small difference would set a steep slope. The bins do not overlap, so
        // the divisor is not zero.
        if (usable[1] - usable[0] > kBins / 2.0) {
            profile.c1 = (b.sigma - a.sigma) / (b.mean - a.mean);
            profile.c0 = a.sigma - profile.c1 * a.mean;
            profile.order = 2;
        } else {
            profile.c0 = (a.sigma + b.sigma) / 2;
            profile.order = 1;
        }
    } else {
        // Normal equations of a least-squares parabola, in double because they sum powers up to
        // the fourth. With exactly three bins the parabola passes through all of them.
        double A[3][3] = {}, B[3] = {}, x[3];
        for (int i : usable) {
            const double v = bins[i].mean, s = bins[i].sigma;
            const double p[3] = { 1, v, v * v };
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    A[r][c] += p[r] * p[c];
                B[r] += p[r] * s;
            }
        }
        noise_thresholds_detail::solve3(A, B, x);
        profile.c0 = static_cast<float>(x[0]);
        profile.c1 = static_cast<float>(x[1]);
        profile.c2 = static_cast<float>(x[2]);
        profile.order = 3;
    }
    return profile;
}

std::vector<std::uint8_t> StatisticalLevelThresholds(const std::vector<BlockStatistic>& levelBlocks, const NoiseProfile& profile,
    float multiplier, int offset)
{
    std::vector<std::uint8_t> table(256, 0);
    std::vector<float> deviations;
    double meanSum = 0;
    for (const BlockStatistic& b : levelBlocks)
        if (b.mean >= 255 / 20 && b.mean <= 255 - 255 / 20) {
            deviations.push_back(b.deviation);
            meanSum += b.mean;
        }
    float g = multiplier;
    // Below 30 usable blocks the profile is scaled by the multiplier alone. Otherwise a level
    // sigma of 3 against a profile value of 2 scales it by 1.5; a reference of zero or less is
    // ignored, avoiding a division by zero or a flipped sign.
    if (deviations.size() >= 30) {
        std::vector<float> sorted = deviations;
        std::sort(sorted.begin(), sorted.end());
        std::int16_t status = kNoiseGood;
        const float sigma = RobustSigma(sorted.data(), deviations, 3, 255, status);
        const float reference = profile.at(static_cast<float>(meanSum / static_cast<double>(deviations.size())));
        if (reference > 0)
            g = multiplier * sigma / reference;
    }
    for (int v = 0; v < 256; ++v) {
        const float s = std::clamp(g * profile.at(static_cast<float>(v)), profile.minSigma, profile.maxSigma);
        // Entries are in quarter levels, truncated: 2.6 gives 10. Sigmas from 63.75 up reach 255,
        // which the chroma limit of 102 allows. The offset comes after the clamp, and the sum is
        // taken modulo 256.
        const int entry = static_cast<int>(4 * s);
        table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((std::clamp(entry, 0, 255) + offset) & 0xFF);
    }
    return table;
}

} // namespace quadrix
