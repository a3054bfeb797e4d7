// Denoise of one band: chroma at half resolution over several pyramid
// levels, then luminance, each by the direction-adaptive filters.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNDenoiseFilter.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNDenoise.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace trux {

namespace {

constexpr double kVarianceFloor = 0.016256252;
constexpr double kLumaVarianceCap = 6.5025;   // 2.55^2
constexpr double kChromaVarianceCap = 26.01;  // 5.1^2

// Chroma strength 2.
constexpr double kChromaLevelFactor = 1.6;
constexpr double kLumaPenalty = 0.7;
constexpr double kLumaPrediction = 0.8;
// Luminance strength 1.
constexpr double kLumaLevelFactor = 0.3;
constexpr double kLumaLevelPrediction = 0.81;
constexpr double kLumaTableFactor = 0.09;

// Number of pyramid levels for the smaller side m: 3, 3, 2, 1 or 0.
int32_t levelsFor(int32_t m)
{
    static constexpr int32_t limits[] = {1500, 599, 63, 15, 0};
    int32_t i = 4;
    for (int32_t k = 0; k < 5; ++k)
        if (m > limits[k]) {
            i = k;
            break;
        }
    return std::min(4 - i, 3);
}

double predicted(double measure, double prediction)
{
    if (measure > prediction)
        return prediction;
    if (measure == 0)
        return prediction / 2;
    return measure;
}

int32_t truncated(double v) { return std::isfinite(v) ? static_cast<int32_t>(v) : 0; }

// W(t): 0 below 0, 1 from 60, else 1 - e^(-t/10) interpolated in a table of
// four decimals.
double saturationRamp(double t)
{
    static const std::array<double, 61> table = [] {
        std::array<double, 61> e {};
        for (int k = 0; k <= 60; ++k)
            e[static_cast<size_t>(k)] = std::round((1 - std::exp(-k / 10.0)) * 10000) / 10000;
        return e;
    }();
    if (!(t >= 0))
        return 0;
    if (t >= 60)
        return 1;
    const int k = static_cast<int>(t);
    const double f = t - k;
    return table[static_cast<size_t>(k)] * (1 - f) + table[static_cast<size_t>(k + 1)] * f;
}

BNTable saturationWeights(const BNPlane& plane)
{
    BNTable weight {};
    if (plane.width() == 0 || plane.height() == 0)
        return weight;
    int32_t lowest = 255, highest = 0;
    for (int32_t y = 0; y < plane.height(); ++y)
        for (int32_t x = 0; x < plane.width(); ++x) {
            lowest = std::min<int32_t>(lowest, plane.at(x, y));
            highest = std::max<int32_t>(highest, plane.at(x, y));
        }
    if (highest == lowest)
        return weight;
    double lo = lowest, hi = highest;
    const double f = std::min(10.0, 0.15 * (hi - lo));
    if (lo <= 63)
        lo = f + lo * (1 - f / 64);
    if (hi >= 193)
        hi = 3 * f + hi * (1 - f / 64);
    for (int v = 0; v < 256; ++v)
        weight[static_cast<size_t>(v)] =
            truncated(64 * saturationRamp(10 * (v - lo) / f) * saturationRamp(10 * (hi - v) / f));
    return weight;
}

struct ChannelLayoutOf {
    int red, green, blue, bpp;
    explicit ChannelLayoutOf(const CBNImage& image)
    {
        const BNChannelLayout layout = BNLayoutOf(image.info().colorFormat);
        red = layout.red, green = layout.green, blue = layout.blue, bpp = image.bytesPerPixel();
    }
};

bool levelTooSmall(const BNPlane& plane) { return plane.width() < 8 || plane.height() < 8; }

}  // namespace

int32_t CBNDenoise::EnhanceBand(CBNImage& band)
{
    if (m_mode == kBNOff)
        return kBNSuccess;
    if (std::min(band.width(), band.height()) <= kMinimumSide) {
        m_core.LogLine("Denoise algorithm won't run if either Width or Height is smaller than " +
                       std::to_string(kMinimumSide) + " pixels ");
        return kBNSuccess;
    }
    try {
        const BNPlane guide = BNMakeGuidePlane(band);
        int32_t result = kBNSuccess;
        if (m_chroma)
            result = ChromaDenoise(band, guide);
        if (m_luminance && result == kBNSuccess)
            result = LuminanceDenoise(band, guide);
        return result;
    } catch (const std::bad_alloc&) {
        return kBNNoMemory;
    }
}

int32_t CBNDenoise::ChromaDenoise(CBNImage& band, const BNPlane& guide)
{
    const int32_t width = band.width(), height = band.height();
    const int32_t levels = levelsFor(std::min(width / 2, height / 2));
    if (levels <= 0) {
        m_core.LogLine("Chroma Denoise decides not to run because the obelisk level becomes 0");
        return kBNSuccess;
    }
    const ChannelLayoutOf px(band);

    // Level 0 at half resolution from 2 x 2 means of the band.
    std::vector<BNPlane> lumaLevels, cbLevels, crLevels;
    lumaLevels.emplace_back(width / 2, height / 2);
    cbLevels.emplace_back(width / 2, height / 2);
    crLevels.emplace_back(width / 2, height / 2);
    for (int32_t y = 0; y < height / 2; ++y) {
        const uint8_t* a = band.row(2 * y);
        const uint8_t* b = band.row(2 * y + 1);
        for (int32_t x = 0; x < width / 2; ++x) {
            const size_t o0 = static_cast<size_t>(2 * x) * px.bpp, o1 = o0 + px.bpp;
            auto mean = [&](int channel) { return (a[o0 + channel] + a[o1 + channel] + b[o0 + channel] + b[o1 + channel] + 2) >> 2; };
            const int32_t R = mean(px.red), G = mean(px.green), B = mean(px.blue);
            lumaLevels[0].row(y)[x] = static_cast<uint8_t>(BNClampByte((4899 * R + 9617 * G + 1868 * B) >> 14));
            cbLevels[0].row(y)[x] = static_cast<uint8_t>(BNClampByte((8192 * B - 5428 * G - 2764 * R + 2097152) >> 14));
            crLevels[0].row(y)[x] = static_cast<uint8_t>(BNClampByte((8192 * R - 6860 * G - 1332 * B + 2097152) >> 14));
        }
    }
    for (int32_t j = 1; j <= levels; ++j) {
        lumaLevels.push_back(BNHalvePlane(lumaLevels.back()));
        cbLevels.push_back(BNHalvePlane(cbLevels.back()));
        crLevels.push_back(BNHalvePlane(crLevels.back()));
    }
    for (const BNPlane& plane : lumaLevels)
        if (levelTooSmall(plane))
            return kBNBadArgument;

    const double lumaPrediction0 =
        std::min(kLumaVarianceCap, BNMeasurePlaneNoise(lumaLevels[0], guide, 2, m_cb.referenceLow, m_cb.referenceHigh));
    const double cbPrediction = std::min(kChromaVarianceCap, m_cb.referenceSquaredNoise);
    const double crPrediction = std::min(kChromaVarianceCap, m_cr.referenceSquaredNoise);

    const BNTable cbWeight = saturationWeights(cbLevels[static_cast<size_t>(levels)]);
    const BNTable crWeight = saturationWeights(crLevels[static_cast<size_t>(levels)]);

    std::vector<BNPlane> cbInput(cbLevels.size()), crInput(crLevels.size());
    std::vector<BNPlane> cbOutput(cbLevels.size()), crOutput(crLevels.size());
    cbInput.back() = cbLevels.back();
    crInput.back() = crLevels.back();

    for (int32_t j = levels; j >= 0; --j) {
        const size_t l = static_cast<size_t>(j);
        if (j < levels) {
            cbInput[l] = cbLevels[l];
            crInput[l] = crLevels[l];
            BNRebuildFilterInput(cbLevels[l], cbLevels[l + 1], cbOutput[l + 1], cbInput[l]);
            BNRebuildFilterInput(crLevels[l], crLevels[l + 1], crOutput[l + 1], crInput[l]);
        }
        const int32_t step = 2 << j;
        const double lumaPrediction = lumaPrediction0 * std::pow(kLumaPrediction, j);
        const double nY = predicted(
            j == 0 ? lumaPrediction
                   : BNMeasurePlaneNoise(lumaLevels[l], guide, step, m_cb.referenceLow, m_cb.referenceHigh),
            lumaPrediction);
        const double nCb = predicted(
            BNMeasurePlaneNoise(cbInput[l], guide, step, m_cb.referenceLow, m_cb.referenceHigh), cbPrediction);
        const double nCr = predicted(
            BNMeasurePlaneNoise(crInput[l], guide, step, m_cr.referenceLow, m_cr.referenceHigh), crPrediction);

        auto thresholds = [&](const BNDenoiseChannel& channel, double n) {
            BNTable table {};
            // A channel whose reference bin shows no noise gives no ratio to
            // scale by; its model then adds nothing.
            const double ratio = channel.referenceSquaredNoise > 0 ? n / channel.referenceSquaredNoise : 0;
            const double A2 = kChromaLevelFactor * kChromaLevelFactor;
            for (int32_t I = 0; I < 256; ++I) {
                double v = A2 * (kLumaPenalty * kLumaPenalty * nY + ratio * channel.model.Variance(I));
                if (!std::isfinite(v))
                    v = kVarianceFloor;
                table[static_cast<size_t>(I)] = truncated(16 * std::clamp(v, kVarianceFloor, kChromaVarianceCap));
            }
            return table;
        };
        const BNTable cbThreshold = thresholds(m_cb, nCb);
        const BNTable crThreshold = thresholds(m_cr, nCr);

        BNChromaFilterSetup setup;
        setup.luma = &lumaLevels[l];
        setup.guide = &guide;
        setup.guideStep = step;
        setup.twelveDirections = j == levels;
        setup.median = j <= 3 && m_record.medianSwitches.level[l].load(std::memory_order_relaxed);
        cbOutput[l] = BNPlane(cbInput[l].width(), cbInput[l].height());
        crOutput[l] = BNPlane(crInput[l].width(), crInput[l].height());
        setup.threshold = &cbThreshold;
        setup.weight = &cbWeight;
        BNChromaFilter(cbInput[l], cbOutput[l], setup);
        setup.threshold = &crThreshold;
        setup.weight = &crWeight;
        BNChromaFilter(crInput[l], crOutput[l], setup);
    }

    // Add the change of Cb and Cr back to every 2 x 2 block.
    for (int32_t y = 0; y < height / 2; ++y) {
        for (int32_t x = 0; x < width / 2; ++x) {
            const int32_t dCb = cbOutput[0].at(x, y) - cbLevels[0].at(x, y);
            const int32_t dCr = crOutput[0].at(x, y) - crLevels[0].at(x, y);
            if (dCb == 0 && dCr == 0 && m_luminance)
                continue;
            const int32_t dR = (dCr * 22972) >> 14;
            const int32_t dG = (dCr * -11701 - dCb * 5638) >> 14;
            const int32_t dB = (dCb * 29029) >> 14;
            for (int32_t dy = 0; dy < 2; ++dy) {
                uint8_t* p = band.row(2 * y + dy) + static_cast<size_t>(2 * x) * px.bpp;
                for (int32_t dx = 0; dx < 2; ++dx, p += px.bpp) {
                    const int32_t R = BNClampByte(p[px.red] + dR);
                    const int32_t G = BNClampByte(p[px.green] + dG);
                    int32_t B = BNClampByte(p[px.blue] + dB);
                    if (!m_luminance && R == 0 && G == 0 && B == 0)
                        B = 1;
                    p[px.red] = static_cast<uint8_t>(R);
                    p[px.green] = static_cast<uint8_t>(G);
                    p[px.blue] = static_cast<uint8_t>(B);
                }
            }
        }
    }
    return kBNSuccess;
}

int32_t CBNDenoise::LuminanceDenoise(CBNImage& band, const BNPlane& guide)
{
    const int32_t width = band.width(), height = band.height();
    BNTable base {};
    for (int32_t I = 0; I < 256; ++I)
        base[static_cast<size_t>(I)] = truncated(
            64 * std::clamp(kLumaTableFactor * m_y.model.Variance(I), kVarianceFloor, kLumaVarianceCap));
    const int32_t referenceIndex = std::clamp(truncated(m_y.referenceMean), 0, 255);
    const double d = base[static_cast<size_t>(referenceIndex)] * 0.25;

    const int32_t count = levelsFor(std::min(width, height));
    const int32_t top = count == 3 ? 2 : std::max(count - 1, 0);
    if (top == 0) {
        m_core.LogLine("Lum Denoise decides not to run because the obelisk level becomes 0");
        return kBNSuccess;
    }
    const ChannelLayoutOf px(band);
    std::vector<BNPlane> levels;
    levels.emplace_back(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = band.row(y);
        uint8_t* out = levels[0].row(y);
        for (int32_t x = 0; x < width; ++x, p += px.bpp)
            out[x] = static_cast<uint8_t>(BNClampByte((4899 * p[px.red] + 9617 * p[px.green] + 1868 * p[px.blue]) >> 14));
    }
    for (int32_t j = 1; j <= top; ++j)
        levels.push_back(BNHalvePlane(levels.back()));
    for (const BNPlane& plane : levels)
        if (levelTooSmall(plane))
            return kBNBadArgument;

    if (width < 1800 || height < 1800)
        m_record.medianSwitches.level[0].store(false, std::memory_order_relaxed);

    const bool filterFullResolution = std::max(width, height) < 1200;
    std::vector<BNPlane> input(levels.size()), output(levels.size());
    input.back() = levels.back();
    double prediction = 5 * d * std::pow(kLumaLevelPrediction, top);
    for (int32_t j = top; j >= 0; --j, prediction /= kLumaLevelPrediction) {
        const size_t l = static_cast<size_t>(j);
        if (j < top) {
            input[l] = levels[l];
            BNRebuildFilterInput(levels[l], levels[l + 1], output[l + 1], input[l]);
        }
        if (j == 0 && !filterFullResolution) {
            output[0] = input[0];
            break;
        }
        const int32_t step = 1 << j;
        const double n = predicted(
            BNMeasurePlaneNoise(input[l], guide, step, m_y.referenceLow, m_y.referenceHigh), prediction);
        BNTable threshold {};
        const double scale = 16 * kLumaLevelFactor * kLumaLevelFactor * n / d;
        for (int32_t I = 0; I < 256; ++I)
            threshold[static_cast<size_t>(I)] =
                truncated(std::min(64 * kLumaVarianceCap, scale * base[static_cast<size_t>(I)])) >> 2;
        BNLumaFilterSetup setup;
        setup.threshold = &threshold;
        setup.guide = &guide;
        setup.guideStep = step;
        setup.twelveDirections = j == top && j > 0;
        setup.median = m_record.medianSwitches.level[l].load(std::memory_order_relaxed);
        output[l] = BNPlane(input[l].width(), input[l].height());
        BNLumaFilter(input[l], output[l], setup);
    }

    // The luma change goes to red, green and blue alike.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = band.row(y);
        const uint8_t* after = output[0].row(y);
        const uint8_t* before = levels[0].row(y);
        for (int32_t x = 0; x < width; ++x, p += px.bpp) {
            const int32_t dY = after[x] - before[x];
            const int32_t R = BNClampByte(p[px.red] + dY);
            const int32_t G = BNClampByte(p[px.green] + dY);
            int32_t B = BNClampByte(p[px.blue] + dY);
            if (R == 0 && G == 0 && B == 0)
                B = 1;
            p[px.red] = static_cast<uint8_t>(R);
            p[px.green] = static_cast<uint8_t>(G);
            p[px.blue] = static_cast<uint8_t>(B);
        }
    }
    return kBNSuccess;
}

}  // namespace trux
