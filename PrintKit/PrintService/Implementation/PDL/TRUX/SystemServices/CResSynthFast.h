#pragma once
// Resolution synthesis: the band arrives doubled pixel by pixel; where the
// photo has a clear edge, the four pixels made from each source pixel are
// recomputed with a kernel chosen by the edge's direction.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNCore.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CResSynth.h"

namespace trux {

class CResSynthFast : public CResSynth {
public:
    CResSynthFast(CBNCore& core, BNEngineRecord& record);

    void GetScaleInfo(BNScaleInfo& info) override { info = {1, 1, 2, 1}; }
    int32_t PreScanImage(CBNImage&) override { return 0; }
    int32_t DetermineScenario(CBNImage& image) override;
    // `source` has a one-pixel border; `destination` is twice its interior,
    // primed with the doubled pixels.
    int32_t Enhance(CBNImage& source, CBNImage& destination) override;

    // Highest photo resolution still enlarged for an output resolution.
    static uint32_t ThresholdFor(uint32_t renderResolution) { return renderResolution == 300 ? 133 : 150; }

private:
    int m_timer = CBNCore::kNoTimer;
};

}  // namespace trux
