/*
 * Estimates noise from sorted block activities and models it as a function of brightness.
 * BNEstimateNoise reduces one set of activities to a sigma and a status. The other functions take
 * vectors with one entry per brightness bin, where index i means the same bin in each.
 * BNRemoveOutliers marks a bin as unusable by setting it to zero, and BNFitNoiseModel and the
 * average in BNReferenceBin both skip zeros, so outliers have to be removed before either runs. No
 * state is kept between calls.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNNoiseModel.h"

#include <algorithm>
#include <cmath>

namespace trux {

namespace {

// Keeps the ratios in BNEstimateNoise defined when activities are equal or zero, yet is negligible
// beside integer gaps of 1 or more.
constexpr double kEpsilon = 0.0002;
// About 0.102, and deliberately distinct from zero, which the fit reads as a bin without data.
constexpr float kNoNoise = 255 * 0.0004f;

// Solves the 3 x 3 system m x = r by Cramer's rule.
bool solve3(const double m[3][3], const double r[3], double x[3])
{
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    // Only an exactly zero or non-finite determinant is refused; x is then left unwritten, so the
    // caller must fill it.
    if (d == 0 || !std::isfinite(d))
        return false;
    for (int col = 0; col < 3; ++col) {
        double t[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t[i][j] = j == col ? r[i] : m[i][j];
        x[col] = det(t) / d;
    }
    return true;
}

// Least squares of y = x0 f0 + x1 f1 + x2 f2 through the normal equations.
void leastSquares(const std::vector<std::array<double, 3>>& f, const std::vector<double>& y, double out[3])
{
    double m[3][3] = {};
    double r[3] = {};
    for (size_t k = 0; k < f.size(); ++k)
        for (int i = 0; i < 3; ++i) {
            r[i] += f[k][i] * y[k];
            for (int j = 0; j < 3; ++j)
                m[i][j] += f[k][i] * f[k][j];
        }
    // With no usable solution all three coefficients become zero, which makes the fitted curve
    // zero everywhere.
    if (!solve3(m, r, out))
        out[0] = out[1] = out[2] = 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(out[i]))
            out[i] = 0;
}

}  // namespace

BNRobustEstimate BNEstimateNoise(const std::vector<int32_t>& s, int32_t blockArea)
{
    BNRobustEstimate result;
    const size_t n = s.size();
    // The code below reads up to s[29]. The status stays at its default, kBNNoiseTooFewBlocks.
    if (n < 30) {
        result.sigma = kNoNoise;
        return result;
    }
    const double e = kEpsilon;
    size_t k = 0;
    // Skips up to three isolated low activities, so that k starts where values lie close together.
    // For 10, 100, 105, 110 the first gap is 90 of 100, above 0.5; the next is 5 of 10, within
    // 0.7, so k = 1. Four equal values make every ratio 1 and give k = 3.
    if ((s[1] - s[0] + e) / (s[3] - s[0] + e) > 0.5) {
        const double d = s[3] - s[1] + e;
        if ((s[2] - s[1] + e) / d <= 0.7)
            k = 1;
        else if ((s[3] - s[2] + e) / d <= 0.7)
            k = 2;
        else
            k = 3;
    }
    const bool large = blockArea == 256;
    const double h = s[k];
    double base = 0;
    double factor = 0;
    // A steep rise by s[29] means that the low end is thin, so only five values, or just s[k], are
    // averaged. The fewer values used, the larger the factor: 1.35, 1.39, then 1.44 for 256-pixel
    // blocks.
    if ((s[29] + e) / (h + e) > 2) {
        if ((s[k + 4] + e) / (h + e) < 2) {
            base = (static_cast<double>(s[k]) + s[k + 1] + s[k + 2] + s[k + 3] + s[k + 4]) / 5 / blockArea;
            factor = large ? 1.39 : 1.57;
        } else {
            base = h / blockArea;
            factor = large ? 1.44 : 1.68;
        }
    } else {
        double sum = 0;
        for (size_t i = k; i <= 29; ++i)
            sum += s[i];
        base = sum / static_cast<double>(30 - k) / blockArea;
        factor = large ? 1.35 : 1.53;
    }
    const double sigma = factor * base;
    if (sigma < 0.000001) {
        result.status = kBNNoiseNone;
        result.sigma = kNoNoise;
        return result;
    }
    // The estimate is good only if at least a tenth of the blocks lie below twice sigma per pixel.
    // With sigma 1.5 and area 64 the limit is 192, so 400 blocks need 40 below it.
    const int64_t limit = static_cast<int64_t>(blockArea * 2 * sigma);
    const size_t below = static_cast<size_t>(std::lower_bound(s.begin(), s.end(), limit) - s.begin());
    result.status = below * 10 < n ? kBNNoiseAtypical : kBNNoiseGood;
    result.sigma = static_cast<float>(sigma);
    return result;
}

void BNRemoveOutliers(std::vector<float>& noise)
{
    float largest = 0;
    for (float& value : noise) {
        if (value > 7.65f)
            value = 0;
        largest = std::max(largest, value);
    }
    // Only the largest remaining value, including its ties, can be dropped here, since `largest`
    // is not updated. A 6 beside a next value of 1.9 goes (above 5.7), as it does beside 3.2
    // (above 5.76), but beside 3.0 it stays. A value with no smaller non-zero neighbour is kept.
    for (float& value : noise) {
        if (value != largest || value <= 5.1f)
            continue;
        float next = 0;  // the largest value smaller than this one
        for (float other : noise)
            if (other < value)
                next = std::max(next, other);
        if (next != 0 && value > 3 * next)
            value = 0;
        else if (next > 3.06f && value > 1.8f * next)
            value = 0;
    }
}

double BNNoiseModel::Variance(int32_t brightness) const
{
    const double v = va + vb * brightness + vc * static_cast<double>(brightness) * brightness;
    return std::isfinite(v) ? v : 0;
}

BNNoiseModel BNFitNoiseModel(const std::vector<float>& noise, const std::vector<float>& mean, double cap)
{
    BNNoiseModel model;
    model.upper = cap * cap;
    std::vector<double> xs, ys, us;
    std::vector<size_t> binOf;
    for (size_t i = 0; i < noise.size() && i < mean.size(); ++i) {
        if (noise[i] == 0 || mean[i] == 0)
            continue;
        xs.push_back(mean[i]);
        ys.push_back(noise[i]);
        us.push_back(std::min(static_cast<double>(noise[i]) * noise[i], cap * cap));
        binOf.push_back(i);
    }
    const size_t n = xs.size();
    const double largest = n ? *std::max_element(ys.begin(), ys.end()) : 0;
    const size_t bins = noise.size();

    if (n >= 3) {
        std::vector<std::array<double, 3>> f;
        double x[3];
        for (double v : xs)
            f.push_back({1, v, std::sqrt(v)});
        leastSquares(f, ys, x);
        model.a = x[0], model.b = x[1], model.c = x[2];
        f.clear();
        for (double v : xs)
            f.push_back({1, v, v * v});
        leastSquares(f, us, x);
        model.va = x[0], model.vb = x[1], model.vc = x[2];
    } else if (n == 2) {
        model.c = 0;
        model.b = xs[1] > xs[0] ? (ys[1] - ys[0]) / (xs[1] - xs[0]) : 0;
        model.a = ys[0] - model.b * xs[0];
        model.vc = 0;
        // Bins that lie close together tell nothing about a slope.
        if (xs[1] == xs[0] || binOf[1] - binOf[0] < bins / 2) {
            // With 8 bins, indices 1 and 4 are 3 apart, under 4, so the variance is their flat
            // mean; 1 and 5 would get a slope.
            model.vb = 0;
            model.va = (us[0] + us[1]) / 2;
        } else {
            model.vb = (us[1] - us[0]) / (xs[1] - xs[0]);
            model.va = us[0] - model.vb * xs[0];
        }
    } else if (n == 1) {
        model.a = ys[0], model.b = model.c = 0;
        model.va = us[0], model.vb = model.vc = 0;
    }

    for (int i = 0; i < 256; ++i) {
        // The cap stops the curve from running away at brightnesses without data. With no usable
        // bins `largest` is 0, so the whole table is zero although a keeps its default of 1.
        double v = std::min(model.a + model.b * i + model.c * std::sqrt(static_cast<double>(i)), 1.25 * largest);
        if (!(v >= 0))  // negative or not a number
            v = 0;
        model.table[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return model;
}

int32_t BNReferenceBin(const std::vector<float>& noise, const std::vector<int32_t>& status,
                       const std::vector<float>& share)
{
    const size_t bins = noise.size();
    double sum = 0;
    int count = 0;
    for (float v : noise)
        if (v != 0) {
            sum += v;
            ++count;
        }
    if (count == 0)
        return 0;
    const double average = sum / count;
    const double L = static_cast<double>(bins);
    // Multiplying by the bin count compares a share with an even spread: with 8 bins, 0.6 means a
    // share above 0.075. Each later pass drops a condition or loosens it, and the lowest matching
    // index wins.
    for (size_t i = 0; i < bins; ++i)
        if (noise[i] > average && status[i] <= 1 && share[i] * L > 0.6)
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < bins; ++i)
        if (status[i] <= 1 && share[i] * L > 0.5)
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < bins; ++i)
        if (status[i] <= 1)
            return static_cast<int32_t>(i);
    return 0;
}

}  // namespace trux
