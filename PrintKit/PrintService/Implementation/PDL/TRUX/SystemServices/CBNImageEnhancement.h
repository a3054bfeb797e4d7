#pragma once
// The interface every enhancement algorithm of the engine implements.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>

namespace trux {

class CBNCore;
class CBNImage;
struct BNEngineRecord;

class CBNImageEnhancement {
public:
    virtual ~CBNImageEnhancement() = default;
    virtual void GetScaleInfo(BNScaleInfo& info) = 0;
    // 0 lets the next algorithm scan the photo.
    virtual int32_t PreScanImage(CBNImage& image) = 0;
    // Non-zero keeps the algorithm for this photo.
    virtual int32_t DetermineScenario(CBNImage& image) = 0;
    // The destination already holds the source (the same image, or primed).
    virtual int32_t Enhance(CBNImage& source, CBNImage& destination) = 0;
};

// What every algorithm sees of its engine: log, timers and the record.
class CEnhanceBase : public CBNImageEnhancement {
protected:
    CEnhanceBase(CBNCore& core, BNEngineRecord& record) : m_core(core), m_record(record) {}

    CBNCore& m_core;
    BNEngineRecord& m_record;
};

}  // namespace trux
