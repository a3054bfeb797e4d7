// The enhancement's decisions and its noise threshold.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libQuadrixKernel/common/CameraDocEnhancement.h"

namespace camera_doc_enhancement_test {

using namespace quadrix;

// White paper with wide margins and lines of dark "text".
void textPage(Image& page, std::uint8_t paper)
{
    const int spp = page.samplesPerPixel();
    for (int r = 0; r < page.height(); ++r)
        for (int c = 0; c < page.width(); ++c) {
            // Text lines are 8 rows high in every 24, broken into 15 inked columns and 5 blank
            // ones. On a 320 × 400 page the first line covers rows 72 to 79.
            const bool ink = r > 60 && r < page.height() - 60 && c > 50 && c < page.width() - 50 && (r / 8) % 3 == 0 && (c / 5) % 4 != 3;
            // Equal channels keep a colour page neutral, so only its brightness and layout matter
            // to the decision.
            for (int k = 0; k < spp; ++k)
                page.row(r)[c * spp + k] = ink ? 20 : paper;
        }
}

TEST(KernelEnhancement, CleanPagesGoTheAdaptiveWay)
{
    RGBImage rgb(320, 400);
    textPage(rgb, 230);
    char how = 0;
    auto out = rgb.CameraDocEnh(2, 2, &how);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(how, 'A');
    // Colour comes back as the noise filter's output format, whereas gray stays gray.
    EXPECT_EQ(out->imageType(), kYCC420Image);
    EXPECT_STREQ(out->name(), "ANF output");
    GRAYImage gray(320, 400);
    textPage(gray, 230);
    how = 0;
    auto g = gray.CameraDocEnh(2, 2, &how);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(how, 'A');
    EXPECT_EQ(g->imageType(), kGRAYImage);
    // The paper comes out white.
    EXPECT_GE(g->data()[5 * 320 + 5], 250);
}

TEST(KernelEnhancement, DarkOrColourfulPagesGoTheGlobalWay)
{
    RGBImage dark(320, 400);
    // Paper of 60 lies below the colour limit of 80, which alone rules out the adaptive way.
    textPage(dark, 60);
    char how = 0;
    auto out = dark.CameraDocEnh(2, 2, &how);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(how, 'G');
    EXPECT_STREQ(out->description(), "G");
    RGBImage red(320, 400);
    for (int i = 0; i < 320 * 400; ++i) {
        // Bright enough in red, but no gray level lies near (230, 60, 60): the squared distance is
        // above 19000 for every y, against a limit of 800.
        red.data()[3 * i] = 230;
        red.data()[3 * i + 1] = 60;
        red.data()[3 * i + 2] = 60;
    }
    how = 0;
    ASSERT_NE(red.CameraDocEnh(2, 2, &how), nullptr);
    EXPECT_EQ(how, 'G');
}

TEST(KernelEnhancement, NoiseThresholdOfAUniformPageIsTwo)
{
    // A maximum of 0.05 is under the 0.1 floor, so the default returns before any histogram is
    // built.
    std::vector<float> flat(100, 0.05f);
    EXPECT_FLOAT_EQ(EstimateNoiseThreshold(flat.data(), 10, 10), 2.0f);
    // With no pixels the null pointer is never read.
    EXPECT_FLOAT_EQ(EstimateNoiseThreshold(nullptr, 0, 0), 2.0f);
}

TEST(KernelEnhancement, ReduceToFit)
{
    GRAYImage small(600, 600);
    std::memset(small.data(), 1, 360000);
    // Exactly at the limit still counts as fitting, so no scaling takes place.
    EXPECT_EQ(ReduceToFit(small, 600)->width(), 600);
    GRAYImage tall(1936, 2592);
    std::memset(tall.data(), 1, 1936 * 2592);
    auto reduced = ReduceToFit(tall, 600);
    EXPECT_EQ(reduced->height(), 600);
    // Repeats the float division and the widening to double, so that rounding agrees with the
    // code; the result is 448.
    EXPECT_EQ(reduced->width(), static_cast<int>(1936 * static_cast<double>(600.0f / 2592) + 0.5));
}

TEST(KernelEnhancement, TinyPages)
{
    RGBImage pixel(1, 1);
    std::memset(pixel.data(), 200, 3);
    char how = 0;
    auto out = pixel.CameraDocEnh(2, 2, &how);
    // A whole (padded) image or none, never a crash.
    if (out) {
        EXPECT_TRUE(out->hasBuffer());
    }
    // An empty page passes the size test as a plain copy and is then rejected by the analysis,
    // before any way is chosen.
    RGBImage empty(0, 0);
    EXPECT_EQ(empty.CameraDocEnh(2, 2, &how), nullptr);
}

} // namespace camera_doc_enhancement_test
