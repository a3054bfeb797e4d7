#pragma once
// The interface every enhancement algorithm of the engine implements, the
// shared state the algorithms see, and the engine's algorithm list.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageStats.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/TVQList.h"

#include <array>
#include <atomic>
#include <memory>

namespace trux {

class CBNCore;
class CBNImage;
class CDownSample;
class CBNAlgList;

// Algorithm type numbers; only denoise and resolution synthesis exist.
enum BNAlgorithmType : int32_t {
    kBNAlgFlexFRE = 0,
    kBNAlgLACE = 1,
    kBNAlgDenoise = 2,
    kBNAlgACE = 3,
    kBNAlgPhotoPop = 4,
    kBNAlgResSynth = 5,
};
const char* BNAlgorithmName(int32_t type);

// Scale levels of the denoise filters that may fall back to a 3 x 3 median.
// Kept per engine, so that engines on different threads never share them.
struct BNMedianSwitches {
    std::array<std::atomic<bool>, 4> level { true, false, false, false };
};

// What the engine holds per photo: options, description, algorithms and
// statistics.
struct BNEngineRecord {
    BNEngineRecord();
    ~BNEngineRecord();

    std::unique_ptr<CBNAlgList> algorithms;
    CDownSample* chosenDownSampler = nullptr;
    bool pruned = false;
    TBNInitData options;
    TBNBitMapInfo description;
    std::unique_ptr<CBNImageStats> stats;
    BNMedianSwitches medianSwitches;
};

class CBNImageEnhancement {
public:
    virtual ~CBNImageEnhancement() = default;
    virtual void GetScaleInfo(BNScaleInfo& info) = 0;
    virtual int32_t PreScanImage(CBNImage& image) = 0;
    virtual int32_t DetermineScenario(CBNImage& image) = 0;
    virtual int32_t Enhance(CBNImage& source, CBNImage& destination) = 0;
};

class CEnhanceBase : public CBNImageEnhancement {
protected:
    CEnhanceBase(CBNCore& core, BNEngineRecord& record) : m_core(core), m_record(record) {}

    CBNCore& m_core;
    BNEngineRecord& m_record;
};

class CBNAlgElem : public TVQListElem {
public:
    explicit CBNAlgElem(std::unique_ptr<CBNImageEnhancement> algorithm) : m_algorithm(std::move(algorithm)) {}
    CBNImageEnhancement& algorithm() const { return *m_algorithm; }

private:
    std::unique_ptr<CBNImageEnhancement> m_algorithm;
};

class CBNAlgList : public TVQList<CBNAlgElem> {};

}  // namespace trux
