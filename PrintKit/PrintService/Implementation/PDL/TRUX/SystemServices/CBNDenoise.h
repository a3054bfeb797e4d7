#pragma once
// The denoise algorithm. Once per photo it measures luminance and chroma
// noise against brightness and decides whether chroma denoise, luminance
// denoise, both or neither run; then it denoises every band in place.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNNoiseModel.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNCore.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNEngineRecord.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageEnhancement.h"

#include <cstdint>
#include <vector>

namespace trux {

class CRgbImage;
class BNPlane;

// One channel's measurements per brightness bin and what is fitted to them.
struct BNDenoiseChannel {
    int32_t bins = 0;
    int32_t blockStep = 1;
    int32_t samplingScale = 1;
    std::vector<float> noise;
    std::vector<float> mean;
    std::vector<float> share;
    std::vector<int32_t> status;
    BNNoiseModel model;
    double referenceSquaredNoise = 0;
    int32_t referenceLow = 0;   // brightness range of the reference bin
    int32_t referenceHigh = 0;
    double referenceMean = 0;  // luminance only
};

class CBNDenoise : public CEnhanceBase {
public:
    static constexpr int32_t kMinimumSide = 32;

    CBNDenoise(CBNCore& core, BNEngineRecord& record);

    void GetScaleInfo(BNScaleInfo& info) override { info = {0, 0, 1, 1}; }
    int32_t PreScanImage(CBNImage&) override { return 0; }
    int32_t DetermineScenario(CBNImage& image) override;
    int32_t Enhance(CBNImage& source, CBNImage& destination) override;

    bool chromaOn() const { return m_chroma; }
    bool luminanceOn() const { return m_luminance; }
    int32_t mode() const { return m_mode; }
    const BNDenoiseChannel& channelY() const { return m_y; }
    const BNDenoiseChannel& channelCb() const { return m_cb; }
    const BNDenoiseChannel& channelCr() const { return m_cr; }

    // The noise estimation alone (the engine runs it at pruning).
    int32_t Estimate(const CRgbImage& image);

private:
    int32_t EnhanceBand(CBNImage& band);
    int32_t ChromaDenoise(CBNImage& band, const BNPlane& guide);
    int32_t LuminanceDenoise(CBNImage& band, const BNPlane& guide);
    void Decide(const std::vector<int32_t>& chromaMeans);
    void ChooseReference(BNDenoiseChannel& channel) const;

    int32_t m_mode = kBNAuto;
    int m_denoiseTimer = CBNCore::kNoTimer;
    int m_prepTimer = CBNCore::kNoTimer;
    bool m_chroma = false;
    bool m_luminance = false;
    int32_t m_binWidth = 0;
    int32_t m_luminanceStrength = 1;
    int32_t m_chromaStrength = 2;
    int32_t m_chromaFloor = 8;
    int32_t m_luminanceFloor = 4;
    BNDenoiseChannel m_y;
    BNDenoiseChannel m_cb;
    BNDenoiseChannel m_cr;
};

}  // namespace trux
