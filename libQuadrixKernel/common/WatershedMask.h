#pragma once
// The paper's mask by a watershed of a levels image (8-connected immersion),
// keeping the dominant basin and the large basins that look like it.

#include <cstdint>
#include <vector>

#include "libQuadrixKernel/common/Image.h"
#include "libQuadrixKernel/common/ScratchArena.h"

namespace quadrix {

struct WatershedLabel {
    std::int32_t label;
    std::int32_t distance;
};

using WatershedMap = scratch::Vector<WatershedLabel>;

// Labels: -1 unreached, -2 queued, 0 watershed line, 1 … N basins. Returns
// N + 1.
int Watershed(const GRAYImage& levels, WatershedMap& map);
void AbsorbWatershedLines(WatershedMap& map, int width, int height);

} // namespace quadrix
