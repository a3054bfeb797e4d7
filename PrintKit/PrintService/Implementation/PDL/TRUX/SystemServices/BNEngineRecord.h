#pragma once
// What an engine holds for the photo it was initialised with: options,
// description, algorithms, statistics and the denoise median switches.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNAlgList.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageStats.h"

#include <array>
#include <atomic>
#include <memory>

namespace trux {

class CDownSample;

// Scale levels of the denoise filters that may fall back to a 3 x 3 median.
// Each engine has its own, so that jobs on different threads never share
// them; a band under 1800 pixels turns level 0 off for the engine's life.
struct BNMedianSwitches {
    std::array<std::atomic<bool>, 4> level {true, false, false, false};
};

struct BNEngineRecord {
    std::unique_ptr<CBNAlgList> algorithms;
    CDownSample* chosenDownSampler = nullptr;
    bool pruned = false;
    TBNInitData options;
    TBNBitMapInfo description;
    std::unique_ptr<CBNImageStats> stats;
    BNMedianSwitches medianSwitches;
};

}  // namespace trux
