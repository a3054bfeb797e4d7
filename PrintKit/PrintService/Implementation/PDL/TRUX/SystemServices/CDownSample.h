#pragma once
// The down-sampler interface. The engine installs the empty down-sampler,
// which never reports a photo as down-sampleable, so the down-sampled paths
// of the core are never taken.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>

namespace trux {

class CRgbImage;

struct BNDownsampledGeometry {
    BNRect region;
    int32_t width = 0;
    int32_t height = 0;
    int32_t borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
};

class CDownSample {
public:
    virtual ~CDownSample() = default;
    virtual int32_t PreScanImage(const CRgbImage& image, const uint8_t* secondRow, uint32_t bytesPerRow) { return 0; }
    virtual int32_t IsDownsampleable() { return m_value; }
    virtual int32_t AppliesTo(const BNRect& rect) { return 0; }
    virtual int32_t GetDownsampledGeometry(const BNRect& rect, BNDownsampledGeometry& geometry) { return 0; }

private:
    int32_t m_value = 0;
};

}  // namespace trux
