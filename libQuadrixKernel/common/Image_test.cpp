// The image model: construction, rectangle copies, format conversions,
// pixel text and rotation, with the values the image model's rules give.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include "libQuadrixKernel/common/Image.h"

namespace image_model_test {

using namespace quadrix;

// Numbers the pixels row by row, so pixel (r, c) holds r * w + c and a copy or rotation shows by
// value where each pixel came from. Values stay unique only up to 256 pixels, because the cast
// wraps after 255.
std::unique_ptr<GRAYImage> numbered(int w, int h)
{
    auto g = std::make_unique<GRAYImage>(w, h, 72, 72, "page");
    for (int i = 0; i < w * h; ++i)
        g->data()[i] = static_cast<std::uint8_t>(i);
    return g;
}

TEST(KernelImage, GrayNeedsAPixelOtherFormatsMayBeEmpty)
{
    EXPECT_NO_THROW(GRAYImage(1, 1));
    EXPECT_THROW(GRAYImage(0, 5), std::invalid_argument);
    EXPECT_THROW(GRAYImage(5, -1), std::invalid_argument);
    RGBImage empty(0, 0);
    EXPECT_FALSE(empty.hasBuffer());
    // The constructor rounds both sides up to a multiple of 16: 100 becomes 112 and 50 becomes 64.
    // The conversion from RGB tested below crops downwards instead, so the two must not be
    // confused.
    YCC420Image ycc(100, 50);
    EXPECT_EQ(ycc.width(), 112);
    EXPECT_EQ(ycc.height(), 64);
    // Here the width goes down to an even number, 101 to 100.
    YCbYCrImage odd(101, 4);
    EXPECT_EQ(odd.width(), 100);
}

TEST(KernelImage, CloneRectangles)
{
    auto g = numbered(5, 5);
    // The rectangle lists left, top, right, bottom, with right and bottom exclusive: { 1, 2, 4, 5
    // } spans columns 1 to 3 and rows 2 to 4, hence 3 by 3. A width of -1 marks a rectangle for
    // which Clone must return null.
    struct Case {
        CloneRect rect;
        int width, height;
    } cases[] = {
        { { 0, 0, 10, 10 }, 5, 5 }, // clipped to the image
        { { 1, 2, 4, 5 }, 3, 3 },
        { { 2, 5, 4, 8 }, -1, -1 }, // below the image: refused
        { { 3, 0, 3, 4 }, -1, -1 }, // left = right
    };
    for (const auto& c : cases) {
        ImagePtr copy = g->Clone(&c.rect);
        if (c.width < 0) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->width(), c.width);
        EXPECT_EQ(copy->height(), c.height);
        EXPECT_STREQ(copy->name(), "page");
        // The first copied pixel must be the one at the rectangle's corner; for { 1, 2, 4, 5 }
        // that is 2 * 5 + 1 = 11.
        EXPECT_EQ(copy->data()[0], g->at(c.rect.top, c.rect.left));
    }
}

TEST(KernelImage, ColourConversionsOfWhite)
{
    RGBImage white(100, 50, 72, 72);
    std::memset(white.data(), 255, 100 * 50 * 3);
    auto yuyv = white.ToYCbYCr();
    ASSERT_NE(yuyv, nullptr);
    EXPECT_EQ(yuyv->data()[0], 254); // no rounding term
    EXPECT_EQ(yuyv->data()[1], 128);
    EXPECT_EQ(yuyv->data()[3], 128);
    auto ycc = downcast<YCC420Image>(white.ToYCC420());
    ASSERT_NE(ycc, nullptr);
    // The conversion crops to whole blocks of 16, so 100 by 50 becomes 96 by 48.
    EXPECT_EQ(ycc->width(), 96);
    EXPECT_EQ(ycc->height(), 48);
    EXPECT_EQ(ycc->Y()[0], 255);
    EXPECT_EQ(ycc->Cb()[0], 128);
    EXPECT_EQ(ycc->Cr()[0], 128);
    auto back = ycc->ToRGB();
    EXPECT_EQ(back->data()[0], 255);
    EXPECT_EQ(back->data()[1], 255);
    EXPECT_EQ(back->data()[2], 255);
    RGBImage odd(3, 2);
    EXPECT_EQ(odd.ToYCbYCr(), nullptr);
    // A width of 15 holds no whole block of 16. This conversion reports that with an image without
    // a buffer, whereas ToYCbYCr above answers with null, so callers need a different check for
    // each.
    RGBImage small(15, 40);
    auto none = small.ToYCC420();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->hasBuffer());
}

// Every pixel of a 4:2:0 image of random planes against the conversion
// formulas, each chroma sample serving its 2 × 2 block.
TEST(KernelImage, YCC420ToRGBFollowsTheFormulas)
{
    // Both sides are multiples of 16 already, so the constructor adds no padding and the strides
    // below are exactly 48 and 24.
    YCC420Image ycc(48, 32);
    // The fixed seed gives the same planes on every run.
    std::mt19937 random(5);
    for (int i = 0; i < 48 * 32 * 3 / 2; ++i)
        ycc.data()[i] = static_cast<std::uint8_t>(random());
    auto rgb = downcast<RGBImage>(ycc.ToRGB());
    ASSERT_NE(rgb, nullptr);
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    int mismatches = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            const int Y = ycc.Y()[y * 48 + x], Cb = ycc.Cb()[(y / 2) * 24 + x / 2] - 128, Cr = ycc.Cr()[(y / 2) * 24 + x / 2] - 128;
            // The factors are scaled by 32768, and 16384 is the half that makes the shift round to
            // nearest. With luma 100 and a red difference of 100, (3276800 + 16384 + 4594000) >>
            // 15 gives 240.
            const int luma = 32768 * Y + 16384;
            const int expected[3] = { clamp((luma + 45940 * Cr) >> 15), clamp((luma - 23400 * Cr - 11276 * Cb) >> 15), clamp((luma + 58064 * Cb) >> 15) };
            for (int k = 0; k < 3; ++k)
                mismatches += rgb->px(y, x)[k] != expected[k];
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(KernelImage, YCC420CropIsCentred)
{
    // Cropping 100 by 50 to 96 by 48 drops 4 columns and 2 rows, half on each side, so the single
    // white pixel at row 1, column 2 must become the first output pixel.
    RGBImage rgb(100, 50);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 100; ++c) {
            std::uint8_t* p = rgb.px(r, c);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(r == 1 && c == 2 ? 255 : 0);
        }
    auto ycc = downcast<YCC420Image>(rgb.ToYCC420());
    EXPECT_EQ(ycc->Y()[0], 255); // source row 1, column 2
}

TEST(KernelImage, PixelText)
{
    GRAYImage g(1, 1);
    g.data()[0] = 7;
    // The longest RGB text, with three values of 255, takes 22 characters and the terminator.
    char text[24];
    g.GetPixelInfo(0, 0, text);
    EXPECT_STREQ(text, "I: 7");
    RGBImage rgb(1, 1);
    rgb.data()[0] = 1;
    rgb.data()[1] = 2;
    rgb.data()[2] = 3;
    rgb.GetPixelInfo(0, 0, text);
    EXPECT_STREQ(text, "R: 1, G: 2, B: 3");
}

TEST(KernelImage, Rotate90)
{
    auto g = numbered(3, 2); // rows 0 1 2 / 3 4 5
    // The rotation works in place and swaps width and height; the rows become 3 0 / 4 1 / 5 2.
    EXPECT_EQ(Rotate90(g.get(), 1), 1);
    ASSERT_EQ(g->width(), 2);
    ASSERT_EQ(g->height(), 3);
    // First row: the first column read from bottom to top.
    EXPECT_EQ(g->at(0, 0), 3);
    EXPECT_EQ(g->at(0, 1), 0);
    EXPECT_EQ(g->at(2, 0), 5);
    EXPECT_EQ(Rotate90(g.get(), -1), 1);
    EXPECT_EQ(g->at(0, 2), 2);
    // Zero turns succeed as well and leave the image as it is.
    EXPECT_EQ(Rotate90(g.get(), 0), 1);
    EXPECT_EQ(g->width(), 3);
}

TEST(KernelImage, Rotate90MatchesTheDefinition)
{
    RGBImage image(7, 4);
    // Since 7 and 256 share no factor, all 84 bytes differ, and a misplaced channel or pixel
    // cannot go unnoticed.
    for (int i = 0; i < 7 * 4 * 3; ++i)
        image.data()[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The rotation overwrites the image, so the comparison needs its own copy.
    std::vector<std::uint8_t> before(image.data(), image.data() + 84);
    Rotate90(&image, 1);
    ASSERT_EQ(image.width(), 4);
    ASSERT_EQ(image.height(), 7);
    // Clockwise: new (r, c) is old (height - 1 - c, r).
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(image.px(r, c)[k], before[static_cast<std::size_t>(((3 - c) * 7 + r) * 3 + k)]);
    Rotate90(&image, -1);
    EXPECT_EQ(std::vector<std::uint8_t>(image.data(), image.data() + 84), before);
}

} // namespace image_model_test
