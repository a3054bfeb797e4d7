// The watershed background mask.

#include <gtest/gtest.h>

#include <cstring>

#include "libQuadrixKernel/common/WatershedMask.h"

namespace watershed_mask_test {

using namespace quadrix;

// No lower level exists to grow from, so the first pixel starts a basin that spreads over the
// whole image. One basin makes the return value 2, and being dominant it fills the mask.
TEST(KernelWatershed, OneLevelIsOneBasin)
{
    GRAYImage page(20, 10), levels(20, 10);
    std::memset(page.data(), 200, 200);
    std::memset(levels.data(), 0, 200);
    WatershedMap map;
    EXPECT_EQ(Watershed(levels, map), 2);
    auto mask = page.BackgroundMask(&levels);
    ASSERT_NE(mask, nullptr);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(mask->data()[i], 255);
}

// The plateaus at level 0 become basins 1 and 2 before the ridge at level 50 is reached, hence the
// count 3. Each ridge pixel touches both, so absorption finds a basin for it.
TEST(KernelWatershed, RidgeLinesAreAbsorbed)
{
    // Two flat plateaus split by a one-pixel ridge in column 10.
    GRAYImage levels(21, 12);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 21; ++c)
            levels.at(r, c) = c == 10 ? 50 : 0;
    WatershedMap map;
    const int count = Watershed(levels, map);
    EXPECT_EQ(count, 3);
    int lines = 0;
    for (const auto& l : map)
        lines += l.label == 0;
    AbsorbWatershedLines(map, 21, 12);
    for (const auto& l : map)
        EXPECT_GT(l.label, 0);
    (void)lines;
}

TEST(KernelWatershed, SmallDarkBasinsAreNotBackground)
{
    // Bright paper with a dark blot walled in by a gradient ring.
    GRAYImage page(40, 40), levels(40, 40);
    std::memset(page.data(), 220, 1600);
    std::memset(levels.data(), 0, 1600);
    for (int r = 15; r < 25; ++r)
        for (int c = 15; c < 25; ++c) {
            const bool ring = r == 15 || r == 24 || c == 15 || c == 24;
            // The wall keeps the 64 dark pixels inside from joining the paper's basin. Even with
            // the whole ring added, the blot has 100 pixels, below the minimum of 3 · 40 = 120,
            // and its mean stays far from 220.
            levels.at(r, c) = ring ? 200 : 0;
            if (!ring)
                page.at(r, c) = 30;
        }
    auto mask = page.BackgroundMask(&levels);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->at(0, 0), 255);
    EXPECT_EQ(mask->at(20, 20), 0);
}

TEST(KernelWatershed, SizeMismatchGivesNothing)
{
    GRAYImage page(10, 10), levels(10, 11);
    std::memset(page.data(), 1, 100);
    std::memset(levels.data(), 1, 110);
    EXPECT_EQ(page.BackgroundMask(&levels), nullptr);
    EXPECT_EQ(page.BackgroundMask(nullptr), nullptr);
}

} // namespace watershed_mask_test
