#pragma once
// Resolution synthesis: the band arrives doubled pixel by pixel; where the
// photo has a clear edge, the four pixels made from each source pixel are
// recomputed with a kernel chosen by the edge's direction.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNCore.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CResSynth.h"

namespace trux {

// Gradient of a 2 x 2 cell of the source: right column minus left column,
// bottom row minus top row.
struct BNGradientCell {
    int32_t gx = 0, gy = 0;
    int32_t strength() const { return (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy); }
};

// Direction class 0..4 of the four cells around a pixel (top-left,
// top-right, bottom-left, bottom-right) with total strength g; -1 when no
// direction stands out. `mirrored` tells whether the kernels apply to the
// neighbourhood mirrored left to right.
int32_t BNResSynthDirectionClass(const BNGradientCell cells[4], int32_t g, bool& mirrored);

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
