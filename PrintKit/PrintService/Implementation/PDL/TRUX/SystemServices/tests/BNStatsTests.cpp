/*
 * Checks the image statistics on small flat photos, where each pixel falls into the same histogram
 * bin and the expected counts equal the number of pixels. Reinitialise sets the size and sampling
 * step, CollectStats then counts an image once, and ClearPerImageMarks must come before it will
 * count again. The fast pass is checked separately.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImageStats.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CRgbImage.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/TestImages.h"

#include <gtest/gtest.h>

namespace trux {
namespace {

TEST(BNImageStats, SamplingStepFollowsTheShorterSide)
{
    struct Case {
        int32_t w, h, step;
    };
    // The expected steps equal the shorter side divided by 500, rounded down, but at least 1: 1499
    // gives 2 and 1500 gives 3.
    for (const Case& c : {Case {400, 3000, 1}, Case {1000, 3000, 2}, Case {1499, 3000, 2}, Case {1500, 3000, 3},
                          Case {0, 0, 1}, Case {3000, 499, 1}}) {
        TBNBitMapInfo info;
        info.width = c.w;
        // A negative height is accepted and reported as positive.
        info.height = -c.h;
        CBNImageStats stats;
        stats.Reinitialise(&info);
        EXPECT_EQ(stats.samplingStep(), c.step) << c.w << "x" << c.h;
        EXPECT_EQ(stats.height(), c.h);
    }
    CBNImageStats stats;
    // Set first so that the reset below has a decision to discard.
    stats.setResolutionDecision(1);
    stats.Reinitialise(nullptr);
    EXPECT_EQ(stats.width(), -1);
    EXPECT_EQ(stats.height(), -1);
    EXPECT_EQ(stats.samplingStep(), 1);
    EXPECT_FALSE(stats.hasResolutionDecision());
}

TEST(BNImageStats, CollectsOncePerScenario)
{
    test::Photo photo = test::MakeFlat(4, 3, 10, 200, 100);
    auto image = CBNImage::Wrap(photo.info(), photo.pixels.data());
    CBNImageStats stats;
    TBNBitMapInfo info = photo.info();
    stats.Reinitialise(&info);
    ASSERT_EQ(stats.CollectStats(*image), kBNSuccess);
    EXPECT_EQ(stats.sampleCount(), 12u);
    // The spread is the largest minus the smallest channel: 200 - 10 = 190.
    EXPECT_EQ(stats.spread()[190], 12u);
    EXPECT_EQ(stats.red()[10], 12u);
    EXPECT_EQ(stats.luminance()[static_cast<size_t>(0.114f * 100 + (0.299f * 10 + 0.587f * 200) + 0.5f)], 12u);
    ASSERT_EQ(stats.CollectStats(*image), kBNSuccess);
    EXPECT_EQ(stats.sampleCount(), 12u);  // not counted again
    // Clears the marks but not the histograms, so the next pass adds to the 12 samples already
    // there.
    stats.ClearPerImageMarks();
    stats.CollectStats(*image);
    EXPECT_EQ(stats.sampleCount(), 24u);
    stats.setDisabled(true);
    stats.ClearPerImageMarks();
    EXPECT_EQ(stats.CollectStats(*image), kBNBadArgument);
}

TEST(BNImageStats, FastPassCountsEveryPixel)
{
    test::Photo photo = test::MakeFlat(5, 2, 0, 255, 0, 32, kBNFormatARGB);
    auto image = CBNImage::Wrap(photo.info(), photo.pixels.data());
    CBNImageStatsW9 stats;
    ASSERT_EQ(stats.CollectFastStats(CRgbImage(*image)), kBNSuccess);
    EXPECT_EQ(stats.sampleCount(), 10u);
    // The fast pass weights green by 160/256 in integers, so 255 lands in bin 159.
    EXPECT_EQ(stats.luminance()[(160 * 255) >> 8], 10u);
}

}  // namespace
}  // namespace trux
