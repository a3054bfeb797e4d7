#pragma once
// The paper's mask by a watershed of a levels image (8-connected immersion),
// keeping the dominant basin and the large basins that look like it.

#include <cstdint>
#include <vector>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

struct WatershedLabel {
    std::int32_t label;
    std::int32_t distance;
};

// Labels: -1 unreached, -2 queued, 0 watershed line, 1 … N basins. Returns
// N + 1.
int Watershed(const GRAYImage& levels, std::vector<WatershedLabel>& map);
void AbsorbWatershedLines(std::vector<WatershedLabel>& map, int width, int height);

} // namespace quadrix
