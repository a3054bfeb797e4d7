// The adaptive noise filter and its driver over the padded 4:2:0 layout.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "libQuadrixKernel/common/NoiseFilter.h"

namespace noise_filter_test {

using namespace quadrix;

TEST(KernelNoiseFilter, FlatPageStaysFlat)
{
    RGBImage page(256, 192);
    std::memset(page.data(), 180, 256 * 192 * 3);
    YCC420Image out(256, 192);
    RunNoiseFilter(out, page, 2, 2);
    for (int i = 0; i < 256 * 192; ++i)
        ASSERT_EQ(out.Y()[i], 180);
    for (int i = 0; i < 128 * 96; ++i) {
        ASSERT_EQ(out.Cb()[i], 128);
        ASSERT_EQ(out.Cr()[i], 128);
    }
}

TEST(KernelNoiseFilter, SmallDifferencesAreSmoothed)
{
    // Pages below about 120 × 120 pixels keep the plain conversion: the
    // level stack needs its working memory.
    RGBImage page(256, 256);
    std::mt19937 random(3);
    for (int i = 0; i < 256 * 256; ++i) {
        const auto v = static_cast<std::uint8_t>(150 + (random() % 5) - 2);
        page.data()[3 * i] = page.data()[3 * i + 1] = page.data()[3 * i + 2] = v;
    }
    YCC420Image out(256, 256);
    RunNoiseFilter(out, page, 2, 2);
    auto spread = [](const std::uint8_t* y, int w, int h) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int r = 2; r < h - 2; ++r)
            for (int c = 2; c < w - 10; ++c) {
                sum += y[r * w + c];
                sq += double(y[r * w + c]) * y[r * w + c];
                ++n;
            }
        return sq / n - (sum / n) * (sum / n);
    };
    std::vector<std::uint8_t> plain(256 * 256);
    for (int i = 0; i < 256 * 256; ++i)
        plain[static_cast<std::size_t>(i)] = page.data()[3 * i];
    EXPECT_LT(spread(out.Y(), 256, 256), 0.5 * spread(plain.data(), 256, 256));
}

TEST(KernelNoiseFilter, StrokeEdgesGainContrast)
{
    // A black vertical stroke on white: the white next to it is kept white
    // and the stroke stays at least as dark.
    RGBImage page(256, 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            std::memset(page.px(r, c), c >= 20 && c < 24 ? 0 : 255, 3);
    YCC420Image out(256, 256);
    RunNoiseFilter(out, page, 2, 2);
    EXPECT_EQ(out.Y()[100 * 256 + 21], 0);
    EXPECT_EQ(out.Y()[100 * 256 + 19], 255);
    EXPECT_EQ(out.Y()[100 * 256 + 5], 255);
}

// The output layout is padded to multiples of 16: the whole layout is
// filled (the page's last column and row repeated) and rows follow the
// padded width, so the page lands unskewed.
TEST(KernelNoiseFilter, PaddedOutputIsFilledInItsOwnLayout)
{
    RGBImage page(250, 242);
    for (int r = 0; r < 242; ++r)
        for (int c = 0; c < 250; ++c)
            std::memset(page.px(r, c), 255, 3);
    // A black square at rows 30 … 39, columns 60 … 69.
    for (int r = 30; r < 40; ++r)
        for (int c = 60; c < 70; ++c)
            std::memset(page.px(r, c), 0, 3);
    YCC420Image out(250, 242);
    ASSERT_EQ(out.width(), 256);
    ASSERT_EQ(out.height(), 256);
    // Whatever the allocator left there must not survive.
    std::memset(out.data(), 0x5A, 256 * 256 * 3 / 2);
    RunNoiseFilter(out, page, 2, 2);
    EXPECT_EQ(out.Y()[35 * 256 + 65], 0);
    EXPECT_EQ(out.Y()[35 * 256 + 50], 255);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            if (r >= 242 || c >= 250) {
                ASSERT_EQ(out.Y()[r * 256 + c], 255) << r << "," << c;
            }
    for (int i = 0; i < 128 * 128; ++i) {
        ASSERT_EQ(out.Cb()[i], 128) << i;
        ASSERT_EQ(out.Cr()[i], 128) << i;
    }
}

TEST(KernelNoiseFilter, StatusCodes)
{
    std::uint8_t plane[64] = {};
    ANFParameters p;
    p.width = 8;
    p.height = 8;
    EXPECT_EQ(ANF_mode_statistical(plane, plane, plane, p, nullptr), -2);
    EXPECT_EQ(ANF_mode_statistical(nullptr, plane, plane, p, plane), -3);
    EXPECT_EQ(ANF_mode_statistical(plane, nullptr, plane, p, plane), -4);
    EXPECT_EQ(ANF_mode_statistical(plane, plane, nullptr, p, plane), -5);
}

} // namespace noise_filter_test
