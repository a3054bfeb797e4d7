// Background statistics, normalisation, the white-point curve, sharpening
// and mask erosion, with the tone rules' examples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "libQuadrixKernel/common/ToneOperations.h"

namespace tone_operations_test {

using namespace quadrix;

// Expected values for brightness 0 and contrast 30, where dark levels go down and bright ones up.
// The samples pair off around 128: 32 drops by 18 to 14 while 224 rises by 18 to 242, and 64 and
// 192 move by 22 in the same way. The ends and the two middle levels stay put.
TEST(KernelTone, BrightnessContrastCurve)
{
    std::uint8_t table[256];
    BrightnessContrastCurve(0, 30, table);
    const int in[] = { 0, 32, 64, 127, 128, 192, 224, 255 };
    const int out[] = { 0, 14, 42, 127, 128, 214, 242, 255 };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(table[in[k]], out[k]) << in[k];
}

TEST(KernelTone, MeasureBackgroundShares)
{
    RGBImage page(8, 8);
    std::memset(page.data(), 200, 8 * 8 * 3);
    GRAYImage all(8, 8), middle(8, 8);
    std::memset(all.data(), 255, 64);
    std::memset(middle.data(), 0, 64);
    // A block of 16 pixels out of 64 gives the total share 0.25. It keeps two pixels clear of each
    // side, so the marginal share has to come out as 0.
    for (int r = 2; r < 6; ++r)
        for (int c = 2; c < 6; ++c)
            middle.at(r, c) = 255;
    BackgroundInfo info;
    ASSERT_EQ(page.MeasureBackground(&all, &info), 1);
    EXPECT_FLOAT_EQ(info.percentTotal, 1.0f);
    EXPECT_FLOAT_EQ(info.percentMarginal, 1.0f);
    EXPECT_EQ(info.y, 200);
    ASSERT_EQ(page.MeasureBackground(&middle, &info), 1);
    EXPECT_FLOAT_EQ(info.percentTotal, 0.25f);
    EXPECT_FLOAT_EQ(info.percentMarginal, 0.0f);
    // One row fewer than the page: a mask of another size is refused with 0, as is a null one.
    GRAYImage other(8, 7);
    EXPECT_EQ(page.MeasureBackground(&other, &info), 0);
    EXPECT_EQ(page.MeasureBackground(nullptr, &info), 0);
}

// The three pixels cover the cases of the division: 180 over 180 is full white, 90 · 255 / 180 =
// 127.5 is cut to 127, and a background of 0 gives 0 instead of a division by zero.
TEST(KernelTone, NormalizeBackground)
{
    GRAYImage page(3, 1), background(3, 1);
    const std::uint8_t v[3] = { 180, 90, 50 }, b[3] = { 180, 180, 0 };
    std::memcpy(page.data(), v, 3);
    std::memcpy(background.data(), b, 3);
    ASSERT_EQ(page.NormalizeBackground(&background), 1);
    EXPECT_EQ(page.data()[0], 255);
    EXPECT_EQ(page.data()[1], 127);
    EXPECT_EQ(page.data()[2], 0);
    EXPECT_EQ(page.NormalizeBackground(nullptr), 0);
}

// Every sample over every background sample: a page whose columns count
// the sample up and whose rows count the background up, over a background
// of the same size (each pixel reads its own background pixel).
TEST(KernelTone, NormalizeByBackgroundRGBEverySamplePair)
{
    RGBImage page(256, 256), background(256, 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k) {
                // The shift by 85 per channel gives the three channels of a pixel different
                // samples, so a mixed-up channel shows. Column 200 holds 200, 29 and 114.
                page.px(r, c)[k] = static_cast<std::uint8_t>((c + 85 * k) % 256);
                background.px(r, c)[k] = static_cast<std::uint8_t>(r);
            }
    ASSERT_EQ(NormalizeByBackgroundRGB(&page, &background), 1);
    int mismatches = 0;
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k) {
                // The page was overwritten in place, so the original sample is worked out again
                // from its column and channel.
                const int v = (c + 85 * k) % 256;
                // The zero test comes first, which guards the division and makes sample 5 over
                // background 0 come out as 0, not 255. In the last case 100 over 150 gives 25500 /
                // 150 = 170.
                const int expected = v == 0 || b == 0 ? 0 : (b < v ? 255 : std::min(255, v * 255 / b));
                // Counted, not asserted one by one, since a fault could otherwise print up to
                // 196608 failures.
                mismatches += page.px(b, c)[k] != expected;
            }
    EXPECT_EQ(mismatches, 0);
    // A smaller background: nearest sample, the height ratio for both sides.
    RGBImage wide(9, 4), small(3, 2);
    std::memset(wide.data(), 100, wide.rowBytes() * 4);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            std::memset(small.px(r, c), 100 + 50 * (r * 3 + c), 3);
    ASSERT_EQ(NormalizeByBackgroundRGB(&wide, &small), 1);
    // t(i) = (int)(0.5 i + 0.5): columns 0 1 2 3 4 5 … read 0 1 1 2 2 2 (clamped).
    const int columnValues[9] = { 255, 170, 170, 127, 127, 127, 127, 127, 127 };
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(wide.px(0, c)[0], columnValues[c]) << c;
    // Row 3 maps to 2 and is clamped to the last background row, whose first pixel is 250.
    EXPECT_EQ(wide.px(3, 0)[0], 100 * 255 / 250);
    EXPECT_EQ(NormalizeByBackgroundRGB(&wide, nullptr), 0);
}

TEST(KernelTone, StretchWhitePoint)
{
    // Brightest well-populated level 170: unchanged.
    GRAYImage dim(40, 40);
    std::memset(dim.data(), 170, 1600);
    dim.StretchWhitePoint();
    EXPECT_EQ(dim.data()[0], 170);
    // Levels 240 and above each well populated: brightness 0, contrast 30.
    GRAYImage bright(16, 16 * 16);
    for (int level = 240; level < 256; ++level)
        std::memset(bright.data() + (level - 240) * 256, level, 256);
    bright.StretchWhitePoint();
    std::uint8_t table[256];
    BrightnessContrastCurve(0, 30, table);
    EXPECT_EQ(bright.data()[0], table[240]);
}

TEST(KernelTone, MaskedSharpeningLeavesBackground)
{
    GRAYImage page(12, 12), mask(12, 12);
    for (int i = 0; i < 144; ++i) {
        page.data()[i] = static_cast<std::uint8_t>((i * 53) % 256);
        // The width 12 is a multiple of 3, so the zeros form whole columns: 0, 3, 6 and 9 are open
        // to sharpening, while pixels at 255 must come back untouched.
        mask.data()[i] = (i % 3) ? 255 : 0;
    }
    auto out = page.MaskedUnsharpMask(&mask, 3, 1.5f);
    ASSERT_NE(out, nullptr);
    int changed = 0;
    for (int i = 0; i < 144; ++i) {
        if (mask.data()[i] == 255)
            EXPECT_EQ(out->data()[i], page.data()[i]);
        else
            changed += out->data()[i] != page.data()[i];
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(page.MaskedUnsharpMask(nullptr, 3, 1.5f), nullptr);
}

// Row 1 stays empty between the line and the square, so each shape erodes by itself. The square
// covers rows and columns 2 to 6, and radius 1 leaves 3 to 5.
TEST(KernelTone, ErodeMask)
{
    GRAYImage mask(9, 9);
    std::memset(mask.data(), 0, 81);
    for (int r = 2; r <= 6; ++r)
        for (int c = 2; c <= 6; ++c)
            mask.at(r, c) = 255;
    for (int c = 0; c < 9; ++c)
        mask.at(0, c) = 255; // a one-pixel line
    ErodeMask(&mask, 1);
    int kept = 0;
    for (int i = 0; i < 81; ++i)
        kept += mask.data()[i] == 255;
    EXPECT_EQ(kept, 9); // the 5×5 square shrinks to 3×3, the line goes
    EXPECT_EQ(mask.at(3, 3), 255);
    EXPECT_EQ(mask.at(2, 2), 0);
}

} // namespace tone_operations_test
