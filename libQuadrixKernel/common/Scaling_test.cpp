// Scaling and the plane builders, with the values the scaling rules give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "libQuadrixKernel/common/Image.h"
#include "libQuadrixKernel/common/Scaling.h"

namespace scaling_test {

using namespace quadrix;

// Builds a gray image with v in every sample. Its 300 resolution and the name "scan" are fixed so
// that tests can check that a scaled copy carries both over.
std::unique_ptr<GRAYImage> uniform(int w, int h, std::uint8_t v)
{
    auto g = std::make_unique<GRAYImage>(w, h, 300, 300, "scan");
    std::memset(g->data(), v, static_cast<std::size_t>(w * h));
    return g;
}

// Over a uniform image each full box has the same sum, so the first output sample is enough. At
// 0.5 a 2×2 box sums to 800, and 4194304 * 800 + 12 shifted right by 24 gives 200. At 1/3 the
// reciprocal is 16777216 / 9 = 1864135; times 1800 that falls 200 short of 200 << 24, more than
// the 12 added can make up, so the result is 199.
TEST(KernelScaling, BoxReductions)
{
    struct Case {
        double factor;
        std::uint8_t in, out;
        int width, height;
    } cases[] = {
        { 0.5, 200, 200, 300, 200 },
        { 1.0 / 3, 200, 199, 200, 133 }, // 3×3 boxes: the reciprocal is rounded down
    };
    for (const auto& c : cases) {
        auto image = uniform(600, 400, c.in);
        ImagePtr small = image->Scale(c.factor);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->width(), c.width);
        EXPECT_EQ(small->height(), c.height);
        EXPECT_EQ(small->data()[0], c.out);
        EXPECT_STREQ(small->name(), "scan");
        EXPECT_FLOAT_EQ(small->xres(), static_cast<float>(300 * c.factor));
    }
}

// Every target sample against the box rule itself (16.16 box starts, the
// box's samples summed, the 24-bit reciprocal), over noise, for colour and
// gray, boxes from 2 × 2 to more than 257 rows (past 16-bit column sums).
TEST(KernelScaling, BoxReductionFollowsTheBoxSums)
{
    // The fixed seed gives the same noise on every run, so a mismatch can be reproduced.
    std::mt19937 random(11);
    const struct {
        int width, height;
        double factor;
    } cases[] = { { 1600, 1200, 0.075 }, { 1248, 1632, 600.0 / 1632 }, { 641, 479, 0.5 }, { 333, 200, 1.0 / 3 }, { 1000, 1200, 0.0025 } };
    for (const auto& c : cases)
        for (int spp : { 3, 1 }) {
            ImagePtr image = spp == 3 ? ImagePtr(std::make_unique<RGBImage>(c.width, c.height)) : ImagePtr(std::make_unique<GRAYImage>(c.width, c.height));
            const std::size_t bytes = image->rowBytes() * static_cast<std::size_t>(c.height);
            for (std::size_t i = 0; i < bytes; ++i)
                image->data()[i] = static_cast<std::uint8_t>(random());
            ImagePtr small = image->Scale(c.factor);
            ASSERT_NE(small, nullptr);
            const unsigned W = c.width, H = c.height, Wt = small->width(), Ht = small->height();
            // Box sides are the rounded ratio of source to target: 1200 rows reduced to 3 give
            // (1200 + 1) / 3 = 400, which takes the 32-bit column sums.
            const unsigned bh = (H + Ht / 2) / Ht, bw = (W + Wt / 2) / Wt, rc = (1u << 24) / (bw * bh);
            // The 65535 fills the fraction so that the division does not leave the last box short
            // of the edge. For 641 columns to 321, bw is 2 and sx is 131071; the last start is
            // (320 * 131071) >> 16 = 639, and the box ends exactly at 641.
            const unsigned sy = Ht > 1 ? (((H - bh) << 16) | 65535u) / (Ht - 1) : 0, sx = Wt > 1 ? (((W - bw) << 16) | 65535u) / (Wt - 1) : 0;
            int mismatches = 0;
            for (unsigned i = 0; i < Ht; ++i)
                for (unsigned j = 0; j < Wt; ++j)
                    for (int k = 0; k < spp; ++k) {
                        // Starts are multiplied out here, while the scaler adds the step once per
                        // row or column; both give the same unsigned value.
                        const unsigned top = (i * sy) >> 16, left = (j * sx) >> 16;
                        unsigned sum = 0;
                        for (unsigned y = top; y < std::min(top + bh, H); ++y)
                            for (unsigned x = left; x < std::min(left + bw, W); ++x)
                                sum += image->row(static_cast<int>(y))[x * spp + k];
                        const auto expected = static_cast<std::uint8_t>((static_cast<std::uint64_t>(rc) * sum + 12) >> 24);
                        // Counted rather than expected one by one, so a broken rule gives one
                        // failure per image instead of one per sample.
                        mismatches += small->row(static_cast<int>(i))[j * spp + k] != expected;
                    }
            EXPECT_EQ(mismatches, 0) << c.width << " x " << c.height << " by " << c.factor << ", " << spp << " samples";
        }
}

TEST(KernelScaling, FactorOneCopiesAndZeroGivesNothing)
{
    auto image = uniform(4, 3, 9);
    ImagePtr same = image->Scale(1.0);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->width(), 4);
    EXPECT_STREQ(same->name(), "scan");
    EXPECT_EQ(image->Scale(0.0), nullptr);
}

TEST(KernelScaling, SidesScaledBelowOneAreRefused)
{
    // Not a precondition failure of the gray image: no image.
    auto image = uniform(10, 10, 1);
    // 10 * 0.01 + 0.5 truncates to 0, and the negative factor gives -9; both are below 1.
    EXPECT_EQ(image->Scale(0.01), nullptr);
    EXPECT_EQ(image->Scale(-1.0), nullptr);
    RGBImage rgb(3, 1);
    std::memset(rgb.data(), 0, 9);
    // One short side is enough: the width rounds to 1, but the height, 0.2 + 0.5, truncates to 0.
    EXPECT_EQ(rgb.Scale(0.2), nullptr);
    ImagePtr one = rgb.Scale(0.34); // 1 × 0 … refused
    EXPECT_EQ(one, nullptr);
    GRAYImage pixel(1, 1);
    pixel.data()[0] = 5;
    ImagePtr bigger = pixel.Scale(3.0);
    ASSERT_NE(bigger, nullptr);
    // A single source pixel has no neighbours to blend, so all nine target samples take the edge
    // copy; index 8 is the last.
    EXPECT_EQ(bigger->data()[8], 5);
}

// Source positions fall on row and column 0 or 1, and in a 2×2 image both count as edge, so
// nothing is interpolated and each pixel becomes a 2×2 block.
TEST(KernelScaling, EnlargingTwoByTwoCopiesPixels)
{
    GRAYImage g(2, 2);
    const std::uint8_t v[4] = { 10, 20, 30, 40 };
    std::memcpy(g.data(), v, 4);
    auto big = g.Scale(2.0);
    ASSERT_EQ(big->width(), 4);
    for (int i = 0; i < 16; ++i) {
        const int r = i / 4, c = i % 4;
        EXPECT_EQ(big->data()[i], v[(r / 2) * 2 + c / 2]) << i;
    }
}

TEST(KernelScaling, HalveByMean)
{
    std::uint8_t plane[15];
    for (int i = 0; i < 15; ++i)
        plane[i] = static_cast<std::uint8_t>(i * 10);
    // Five columns by three rows leave 5 / 2 = 2 means in one row; column 4 and row 2 are not
    // read.
    std::uint8_t out[2] = {};
    HalveByMean(plane, out, 5, 3);
    EXPECT_EQ(out[0], (0 + 10 + 50 + 60 + 2) >> 2);
    EXPECT_EQ(out[1], (20 + 30 + 70 + 80 + 2) >> 2);
}

// White's chroma weights sum to 1, which rounds away and leaves 514 >> 2 = 128. Pure blue gives Cb
// (510 + 514) >> 2 = 256, which is capped at 255, and Cr (-83 + 514) >> 2 = 107.
TEST(KernelScaling, PlanesOfWhiteAndBlue)
{
    struct Case {
        std::uint8_t r, g, b;
        int y, cb, cr;
    } cases[] = { { 255, 255, 255, 255, 128, 128 }, { 0, 0, 255, 29, 255, 107 } };
    for (const auto& c : cases) {
        std::uint8_t rgb[12];
        for (int i = 0; i < 4; ++i) {
            rgb[3 * i] = c.r;
            rgb[3 * i + 1] = c.g;
            rgb[3 * i + 2] = c.b;
        }
        std::uint8_t full[4], halfY, cb, cr;
        BuildRGBPlanes(full, &halfY, &cb, &cr, rgb, 2, 2);
        EXPECT_EQ(full[0], c.y);
        EXPECT_EQ(halfY, c.y);
        EXPECT_EQ(cb, c.cb);
        EXPECT_EQ(cr, c.cr);
    }
}

// An odd height pairs the last row with itself: its full luma is written,
// and no half row, since the half planes hold height / 2 rows (the noise
// filter's chroma planes are exactly that size).
TEST(KernelScaling, PlanesOfAnOddHeightStayInTheirRows)
{
    // 2 × 3: two white rows over a blue one.
    std::uint8_t rgb[18];
    for (int i = 0; i < 6; ++i) {
        const bool blue = i >= 4;
        rgb[3 * i] = blue ? 0 : 255;
        rgb[3 * i + 1] = blue ? 0 : 255;
        rgb[3 * i + 2] = 255;
    }
    // Differs from every value expected below, so a stray write shows.
    constexpr std::uint8_t kUntouched = 0x5A;
    std::uint8_t full[6], halfY[2], cb[2], cr[2];
    std::memset(full, kUntouched, sizeof full);
    for (std::uint8_t* plane : { halfY, cb, cr })
        std::memset(plane, kUntouched, 2);
    BuildRGBPlanes(full, halfY, cb, cr, rgb, 2, 3);
    const int expectedFull[6] = { 255, 255, 255, 255, 29, 29 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(full[i], expectedFull[i]) << i;
    EXPECT_EQ(halfY[0], 255);
    EXPECT_EQ(cb[0], 128);
    EXPECT_EQ(cr[0], 128);
    // The half planes have 3 / 2 = 1 row of one value, so the second byte lies past their end and
    // must keep its fill.
    EXPECT_EQ(halfY[1], kUntouched);
    EXPECT_EQ(cb[1], kUntouched);
    EXPECT_EQ(cr[1], kUntouched);
}

} // namespace scaling_test
