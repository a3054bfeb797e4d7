#pragma once
// Planes and filters shared by chroma and luminance denoise: 8-bit planes,
// their 2 x 2 pyramid, the per-level noise measure, and the
// direction-adaptive filters that smooth along the flattest directions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trux {

class CBNImage;

class BNPlane {
public:
    BNPlane() = default;
    BNPlane(int32_t width, int32_t height)
        : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height)
    {
    }

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint8_t* row(int32_t y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    const uint8_t* row(int32_t y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    uint8_t at(int32_t x, int32_t y) const { return row(y)[x]; }
    // Rows beyond the top and bottom are read mirrored (-1 as 0, -2 as 1).
    const uint8_t* mirroredRow(int32_t y) const;
    // Guide value at a full-resolution position, kept inside the plane.
    uint8_t clampedAt(int32_t x, int32_t y) const;

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint8_t> m_pixels;
};

// The fast luminance of every pixel of the image's buffer.
BNPlane BNMakeGuidePlane(const CBNImage& image);
// 2 x 2 means, (sum + 2) >> 2; width and height halved.
BNPlane BNHalvePlane(const BNPlane& plane);
// Noise variance of a plane at a pyramid level whose pixels cover
// `guideStep` full-resolution pixels, counted in blocks whose guide value
// lies in [low, high] when there are enough blocks; 0 when too few count.
double BNMeasurePlaneNoise(const BNPlane& plane, const BNPlane& guide, int32_t guideStep, int32_t low, int32_t high);
// Filter input of the finer level: its unfiltered value plus the change the
// filter made to the coarser value above it.
void BNRebuildFilterInput(const BNPlane& fineUnfiltered, const BNPlane& coarseUnfiltered, const BNPlane& coarseOutput,
                          BNPlane& fineInput);

// Thresholds (and, for chroma, saturation weights) indexed by 0..255.
using BNTable = std::array<int32_t, 256>;

struct BNChromaFilterSetup {
    const BNTable* threshold = nullptr;
    const BNTable* weight = nullptr;
    const BNPlane* luma = nullptr;   // the level's luminance
    const BNPlane* guide = nullptr;  // full resolution
    int32_t guideStep = 2;
    bool twelveDirections = false;
    bool median = false;
};
void BNChromaFilter(const BNPlane& input, BNPlane& output, const BNChromaFilterSetup& setup);

struct BNLumaFilterSetup {
    const BNTable* threshold = nullptr;
    const BNPlane* guide = nullptr;
    int32_t guideStep = 1;
    bool twelveDirections = false;
    bool median = false;
};
void BNLumaFilter(const BNPlane& input, BNPlane& output, const BNLumaFilterSetup& setup);

// Smoothest of the four 3 x 3 directions, or c when none is smooth enough.
int32_t BNSmoothestDirection(const BNPlane& plane, int32_t x, int32_t y, int32_t threshold);

}  // namespace trux
