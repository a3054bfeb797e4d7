// Filling the foreground of a page from its background.

#include <gtest/gtest.h>

#include <cstring>

#include "libQuadrixKernel/common/BackgroundFill.h"

namespace background_fill_test {

using namespace quadrix;

// Paper of `paper` with ink blots of 0 where the mask is 0.
void blotted(Image& page, GRAYImage& mask, std::uint8_t paper)
{
    const int spp = page.samplesPerPixel();
    for (int r = 0; r < page.height(); ++r)
        for (int c = 0; c < page.width(); ++c) {
            const bool ink = (r / 6 + c / 9) % 3 == 0 && r % 6 < 3 && c % 9 < 5;
            mask.at(r, c) = ink ? 0 : 255;
            for (int k = 0; k < spp; ++k)
                page.row(r)[c * spp + k] = ink ? 0 : paper;
        }
}

TEST(KernelBackgroundFill, GrayBackgroundCoversTheInk)
{
    GRAYImage page(60, 48), mask(60, 48);
    blotted(page, mask, 210);
    auto background = page.ExtractBackground(&mask);
    ASSERT_NE(background, nullptr);
    for (int i = 0; i < 60 * 48; ++i)
        EXPECT_NEAR(background->data()[i], 210, 2) << i;
}

TEST(KernelBackgroundFill, RGBBackgroundCoversTheInk)
{
    RGBImage page(60, 48);
    GRAYImage mask(60, 48);
    blotted(page, mask, 190);
    auto background = ExtractBackgroundRGB(&page, &mask);
    ASSERT_NE(background, nullptr);
    for (int i = 0; i < 60 * 48 * 3; ++i)
        EXPECT_NEAR(background->data()[i], 190, 2) << i;
    GRAYImage wrong(60, 47);
    EXPECT_EQ(ExtractBackgroundRGB(&page, &wrong), nullptr);
    EXPECT_EQ(ExtractBackgroundRGB(&page, nullptr), nullptr);
}

TEST(KernelBackgroundFill, AllForegroundStaysZero)
{
    GRAYImage page(10, 10), mask(10, 10);
    std::memset(page.data(), 0, 100);
    std::memset(mask.data(), 0, 100);
    ASSERT_EQ(page.FillForeground(&mask), 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(page.data()[i], 0);
}

TEST(KernelBackgroundFill, HarmonicFillRelaxesTowardTheBorder)
{
    // Left column 100, right column 200, the rest free and starting at 100.
    // Relaxation stops once a sweep changes less than 50 in all, so the
    // free pixels move toward the bright side without reaching the ramp.
    GRAYImage page(11, 5), mask(11, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 11; ++c) {
            mask.at(r, c) = c == 0 || c == 10 ? 255 : 0;
            page.at(r, c) = c == 10 ? 200 : 100;
        }
    ASSERT_EQ(page.FillHolesHarmonic(&mask, 5000), 1);
    EXPECT_EQ(page.at(2, 0), 100);
    EXPECT_EQ(page.at(2, 10), 200);
    EXPECT_GT(page.at(2, 9), 110);
    for (int c = 1; c < 10; ++c) {
        EXPECT_GE(page.at(2, c), 100);
        EXPECT_LE(page.at(2, c), page.at(2, c + 1));
    }
    GRAYImage wrong(11, 4);
    EXPECT_EQ(page.FillHolesHarmonic(&wrong, 10), 0);
}

} // namespace background_fill_test
