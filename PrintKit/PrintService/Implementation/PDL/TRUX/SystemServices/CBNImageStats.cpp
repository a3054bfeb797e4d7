/*
 * Builds histograms of a photo's channels, luminance and channel spread. Reinitialise must come
 * first for a new photo, since it zeroes the histograms and sets the step that CollectStats
 * samples with. Both collecting passes add to the same bins and sample count, so repeated passes
 * accumulate.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageStats.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"

#include <algorithm>

namespace trux {

// The step grows with the shorter side: 3000 x 2000 gives 2000 / 500 = 4, while anything under
// 1000 gives 1. Without a description both sides are -1 and the step is 1. m_grayscale keeps its
// value.
void CBNImageStats::Reinitialise(const TBNBitMapInfo* info)
{
    m_red.fill(0);
    m_green.fill(0);
    m_blue.fill(0);
    m_luminance.fill(0);
    m_spread.fill(0);
    m_samples = 0;
    m_collected = false;
    m_disabled = false;
    m_downsampleable = false;
    m_decisionMade = false;
    m_decision = 0;
    m_width = info ? info->width : -1;
    m_height = info ? BNAbs(info->height) : -1;
    const int32_t shorter = std::min(m_width, m_height);
    m_step = shorter < 500 ? 1 : shorter / 500;
}

int32_t CBNImageStats::CollectStats(const CBNImage& image)
{
    if (m_disabled)
        return kBNBadArgument;
    if (m_collected)
        return kBNSuccess;
    m_collected = true;
    const CRgbImage view(image);
    const CRgbLumImage lum(view);
    if (!lum.plane())
        return kBNNoMemory;
    const int32_t s = m_step;
    // The starting offsets centre on the remainder: with height 2002 and step 4, rows run 2, 6, 10
    // and so on, and since y % 4 stays 2, each row starts at column 2.
    for (int32_t y = s >= 2 ? view.m_height % s : 0; y < view.m_height; y += s) {
        for (int32_t x = s >= 2 ? y % s : 0; x < view.m_width; x += s) {
            const uint8_t* p = view.pixel(x, y);
            const int32_t r = p[view.m_red], g = p[view.m_green], b = p[view.m_blue];
            ++m_red[r];
            ++m_green[g];
            ++m_blue[b];
            const float y_ = lum.plane()[static_cast<size_t>(y) * view.m_width + x] + 0.5f;
            ++m_luminance[std::min(static_cast<uint32_t>(y_), 255u)];
            // The spread is the largest channel minus the smallest, so a neutral grey pixel counts
            // in bin 0.
            ++m_spread[std::max({r, g, b}) - std::min({r, g, b})];
            ++m_samples;
        }
    }
    return kBNSuccess;
}

// Visits each pixel whatever m_step is, neither reads nor sets m_collected, and leaves m_spread
// alone.
int32_t CBNImageStatsW9::CollectFastStats(const CRgbImage& view)
{
    if (m_disabled)
        return kBNBadArgument;
    const CRgbFastLumImage lum(view);
    if (!lum.plane())
        return kBNNoMemory;
    for (int32_t y = 0; y < view.m_height; ++y) {
        for (int32_t x = 0; x < view.m_width; ++x) {
            const uint8_t* p = view.pixel(x, y);
            ++m_red[p[view.m_red]];
            ++m_green[p[view.m_green]];
            ++m_blue[p[view.m_blue]];
            ++m_luminance[std::min(lum.plane()[static_cast<size_t>(y) * view.m_width + x], 255)];
        }
    }
    m_samples += static_cast<uint32_t>(view.m_width) * static_cast<uint32_t>(view.m_height);
    return kBNSuccess;
}

}  // namespace trux
