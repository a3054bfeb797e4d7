#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNDenoise.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"

#include <algorithm>
#include <new>

namespace trux {

namespace {

struct BrightnessRow {
    int32_t minimumSide, bins, yStep, yScale, chromaStep, chromaScale;
};
constexpr BrightnessRow kBrightnessTable[] = {
    {2000, 5, 1, 2, 1, 4}, {1200, 5, 1, 2, 1, 2}, {400, 4, 1, 1, 1, 2}, {104, 3, 1, 1, 1, 2}, {33, 2, 1, 1, 1, 2},
};

std::string tooSmallMessage()
{
    return "Denoise algorithm won't run if either Width or Height is smaller than " +
           std::to_string(CBNDenoise::kMinimumSide) + " pixels ";
}

// Block grid of the estimation: side, columns and rows for a sampling scale.
struct BlockGrid {
    int32_t side = 8, shift = 3, columns = 0, rows = 0, scale = 1, step = 1;
};

BlockGrid gridFor(int32_t width, int32_t height, int32_t scale, int32_t step)
{
    BlockGrid g;
    g.scale = scale;
    g.step = std::max(step, 1);
    const int64_t inner = static_cast<int64_t>(width - 4) * (height - 4);
    if (static_cast<int64_t>(scale) * scale * 256000 < inner) {
        g.side = 16;
        g.shift = 4;
    }
    g.columns = ((width - 4) >> g.shift) / scale;
    g.rows = ((height - 4) >> g.shift) / scale;
    return g;
}

int32_t activityOf(const std::vector<int32_t>& values, int32_t sum, int32_t area, int32_t shift)
{
    int64_t deviation = 0;
    for (int32_t v : values)
        deviation += std::abs(sum - area * v);
    return static_cast<int32_t>(deviation >> (2 * shift));
}

// Per-bin noise, quiet-block brightness, share and status of one channel.
void measureBins(BNDenoiseChannel& channel, int32_t binWidth, const std::vector<int32_t>& means,
                 const std::vector<int32_t>& activities, int32_t area)
{
    const size_t total = means.size();
    for (int32_t i = 0; i < channel.bins; ++i) {
        std::vector<int32_t> binActivities;
        std::vector<int32_t> binMeans;
        for (size_t k = 0; k < total; ++k) {
            if (means[k] >= i * binWidth && means[k] <= (i + 1) * binWidth) {
                binActivities.push_back(activities[k]);
                binMeans.push_back(means[k]);
            }
        }
        const size_t count = binActivities.size();
        channel.share[static_cast<size_t>(i)] = total ? static_cast<float>(count) / static_cast<float>(total) : 0;
        if (count < 30) {
            channel.noise[static_cast<size_t>(i)] = 0;
            channel.mean[static_cast<size_t>(i)] = 0;
            channel.status[static_cast<size_t>(i)] = kBNNoiseTooFewBlocks;
            continue;
        }
        std::vector<int32_t> sorted = binActivities;
        std::sort(sorted.begin(), sorted.end());
        const int32_t quiet = sorted[29];
        const BNRobustEstimate estimate = BNEstimateNoise(sorted, area);
        double sum = 0;
        int32_t used = 0;
        for (size_t k = 0; k < count; ++k)
            if (binActivities[k] <= quiet) {
                sum += binMeans[k];
                ++used;
            }
        channel.status[static_cast<size_t>(i)] = estimate.status;
        channel.noise[static_cast<size_t>(i)] = estimate.status > 1 ? 0 : estimate.sigma;
        channel.mean[static_cast<size_t>(i)] = estimate.status > 1 || !used ? 0 : static_cast<float>(sum / used);
    }
}

}  // namespace

CBNDenoise::CBNDenoise(CBNCore& core, BNEngineRecord& record) : CEnhanceBase(core, record)
{
    m_mode = record.options.denoise == kBNOff ? kBNOff : kBNAuto;
    m_denoiseTimer = core.RegisterTimer("Denoise Timer");
    m_prepTimer = core.RegisterTimer("-Denoise Prep Timer");
}

int32_t CBNDenoise::DetermineScenario(CBNImage& image)
{
    m_core.TimerStart(m_prepTimer);
    const int32_t estimated = Estimate(CRgbImage(image));
    m_core.TimerStop(m_prepTimer);
    if (estimated != kBNSuccess)
        return -1;  // stays, with both kinds off: its bands pass unchanged
    if (m_chroma)
        m_core.LogLine("Chroma Denoise is running");
    if (!m_chroma && !m_luminance) {
        m_core.LogLine("Denoise decides not to run based on the noise estimation");
        m_mode = kBNOff;
        return 0;
    }
    if (m_luminance)
        m_core.LogLine("Lum Denoise is running");
    return 1;
}

int32_t CBNDenoise::Estimate(const CRgbImage& image)
{
    try {
        m_chroma = m_luminance = false;
        const int32_t width = image.m_width, height = image.m_height;
        const int32_t shorter = std::min(width, height);
        if (shorter <= kMinimumSide) {
            m_core.LogLine(tooSmallMessage());
            return kBNSuccess;
        }
        const BrightnessRow* row = &kBrightnessTable[4];
        for (const BrightnessRow& candidate : kBrightnessTable)
            if (shorter >= candidate.minimumSide) {
                row = &candidate;
                break;
            }
        for (BNDenoiseChannel* channel : {&m_y, &m_cb, &m_cr}) {
            *channel = BNDenoiseChannel {};
            channel->bins = row->bins;
            channel->noise.assign(static_cast<size_t>(row->bins), 0);
            channel->mean.assign(static_cast<size_t>(row->bins), 0);
            channel->share.assign(static_cast<size_t>(row->bins), 0);
            channel->status.assign(static_cast<size_t>(row->bins), 0);
        }
        m_y.blockStep = row->yStep;
        m_y.samplingScale = row->yScale;
        m_cb.blockStep = m_cr.blockStep = row->chromaStep;
        m_cb.samplingScale = m_cr.samplingScale = row->chromaScale;
        m_binWidth = 255 / row->bins;

        auto pixelAt = [&](const BlockGrid& g, int32_t r, int32_t c, int32_t i, int32_t j) {
            return image.pixel(4 + g.scale * (c * g.side + j), 4 + g.scale * (r * g.side + i));
        };

        // Luminance blocks.
        const BlockGrid yGrid = gridFor(width, height, m_y.samplingScale, m_y.blockStep);
        std::vector<int32_t> yMeans, yActivities, values(static_cast<size_t>(yGrid.side * yGrid.side));
        for (int32_t r = 0; r < yGrid.rows; r += yGrid.step) {
            for (int32_t c = 0; c < yGrid.columns; c += yGrid.step) {
                int32_t sum = 0;
                size_t k = 0;
                for (int32_t i = 0; i < yGrid.side; ++i)
                    for (int32_t j = 0; j < yGrid.side; ++j) {
                        const uint8_t* p = pixelAt(yGrid, r, c, i, j);
                        values[k] = BNFastLuminance(p[image.m_red], p[image.m_green], p[image.m_blue]);
                        sum += values[k++];
                    }
                yMeans.push_back(sum >> (2 * yGrid.shift));
                yActivities.push_back(activityOf(values, sum, yGrid.side * yGrid.side, yGrid.shift));
            }
        }
        measureBins(m_y, m_binWidth, yMeans, yActivities, yGrid.side * yGrid.side);

        // Chroma blocks, binned by their luminance.
        const BlockGrid cGrid = gridFor(width, height, m_cb.samplingScale, m_cb.blockStep);
        const size_t area = static_cast<size_t>(cGrid.side * cGrid.side);
        std::vector<int32_t> cMeans, cbActivities, crActivities;
        std::vector<int32_t> cbValues(area), crValues(area);
        for (int32_t r = 0; r < cGrid.rows; r += cGrid.step) {
            for (int32_t c = 0; c < cGrid.columns; c += cGrid.step) {
                int32_t ySum = 0, cbSum = 0, crSum = 0;
                size_t k = 0;
                for (int32_t i = 0; i < cGrid.side; ++i)
                    for (int32_t j = 0; j < cGrid.side; ++j, ++k) {
                        const uint8_t* p = pixelAt(cGrid, r, c, i, j);
                        const int32_t R = p[image.m_red], G = p[image.m_green], B = p[image.m_blue];
                        ySum += (160 * G + 64 * R + 32 * B) / 256;
                        cbValues[k] = (8192 * B - 5428 * G - 2764 * R + 2097152) >> 14;
                        crValues[k] = (8192 * R - 6860 * G - 1332 * B + 2097152) >> 14;
                        cbSum += cbValues[k];
                        crSum += crValues[k];
                    }
                cMeans.push_back(ySum >> (2 * cGrid.shift));
                cbActivities.push_back(activityOf(cbValues, cbSum, static_cast<int32_t>(area), cGrid.shift));
                crActivities.push_back(activityOf(crValues, crSum, static_cast<int32_t>(area), cGrid.shift));
            }
        }
        measureBins(m_cb, m_binWidth, cMeans, cbActivities, static_cast<int32_t>(area));
        measureBins(m_cr, m_binWidth, cMeans, crActivities, static_cast<int32_t>(area));

        BNRemoveOutliers(m_y.noise);
        BNRemoveOutliers(m_cb.noise);
        BNRemoveOutliers(m_cr.noise);
        m_y.model = BNFitNoiseModel(m_y.noise, m_y.mean, 2.55);
        m_cb.model = BNFitNoiseModel(m_cb.noise, m_cb.mean, 5.1);
        m_cr.model = BNFitNoiseModel(m_cr.noise, m_cr.mean, 5.1);

        Decide(cMeans);
        if (m_chroma || m_luminance) {
            m_luminanceStrength = 1;
            m_chromaStrength = 2;
            m_chromaFloor = 8;
            m_luminanceFloor = 4;
            ChooseReference(m_y);
            ChooseReference(m_cb);
            ChooseReference(m_cr);
        }
        return kBNSuccess;
    } catch (const std::bad_alloc&) {
        m_chroma = m_luminance = false;
        return kBNNoMemory;
    }
}

void CBNDenoise::Decide(const std::vector<int32_t>& chromaMeans)
{
    size_t cb = 0, cr = 0, y = 0;
    for (int32_t mean : chromaMeans) {
        const size_t i = static_cast<size_t>(std::clamp(mean, 0, 255));
        cb += m_cb.model.table[i] > 2;
        cr += m_cr.model.table[i] > 2;
        y += m_y.model.table[i] > 3;
    }
    const size_t blocks = chromaMeans.size();
    m_chroma = 10 * cb > blocks || 10 * cr > blocks;
    m_luminance = 10 * y > blocks;
}

void CBNDenoise::ChooseReference(BNDenoiseChannel& channel) const
{
    const int32_t bin = BNReferenceBin(channel.noise, channel.status, channel.share);
    const float noise = channel.noise[static_cast<size_t>(bin)];
    channel.referenceSquaredNoise = static_cast<double>(noise) * noise;
    channel.referenceLow = bin * m_binWidth + 1;
    channel.referenceHigh = (bin + 1) * m_binWidth;
    channel.referenceMean = channel.mean[static_cast<size_t>(bin)];
}

int32_t CBNDenoise::Enhance(CBNImage& source, CBNImage& destination)
{
    m_core.TimerStart(m_denoiseTimer);
    const int32_t result = EnhanceBand(destination);
    m_core.TimerStop(m_denoiseTimer);
    return result;
}

}  // namespace trux
