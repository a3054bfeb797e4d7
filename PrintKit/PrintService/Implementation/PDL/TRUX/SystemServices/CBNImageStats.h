#pragma once
// Per-photo statistics of an engine: the photo's size and sampling step,
// per-Init marks with the cached resolution-synthesis decision, and two
// histogram passes.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <array>
#include <cstdint>

namespace trux {

class CBNImage;
class CRgbImage;

class CBNImageStats {
public:
    static constexpr int kBins = 520;
    using Histogram = std::array<uint32_t, kBins>;

    CBNImageStats() { Reinitialise(nullptr); }
    virtual ~CBNImageStats() = default;

    // Clears everything and takes the photo's size (-1 without a description).
    void Reinitialise(const TBNBitMapInfo* info);
    // Start of a scenario pass: only the collected mark is cleared.
    void ClearPerImageMarks() { m_collected = false; }

    virtual int32_t CollectStats(const CBNImage& image);

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t samplingStep() const { return m_step; }
    uint32_t sampleCount() const { return m_samples; }
    bool grayscale() const { return m_grayscale; }
    void setGrayscale(bool on) { m_grayscale = on; }
    void setDisabled(bool on) { m_disabled = on; }
    void setDownsampleable(bool on) { m_downsampleable = on; }

    bool hasResolutionDecision() const { return m_decisionMade; }
    int32_t resolutionDecision() const { return m_decision; }
    void setResolutionDecision(int32_t decision)
    {
        m_decisionMade = true;
        m_decision = decision;
    }

    const Histogram& red() const { return m_red; }
    const Histogram& green() const { return m_green; }
    const Histogram& blue() const { return m_blue; }
    const Histogram& luminance() const { return m_luminance; }
    const Histogram& spread() const { return m_spread; }

protected:
    Histogram m_red {}, m_green {}, m_blue {}, m_luminance {}, m_spread {};
    uint32_t m_samples = 0;
    int32_t m_width = -1;
    int32_t m_height = -1;
    int32_t m_step = 1;
    bool m_grayscale = false;
    bool m_collected = false;
    bool m_disabled = false;
    bool m_downsampleable = false;
    bool m_decisionMade = false;
    int32_t m_decision = 0;
};

// The variant that also offers a full pass of fast-luminance histograms.
class CBNImageStatsW9 : public CBNImageStats {
public:
    virtual int32_t CollectFastStats(const CRgbImage& view);
};

}  // namespace trux
