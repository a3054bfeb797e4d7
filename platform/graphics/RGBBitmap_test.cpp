#include "platform/graphics/RGBBitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

using namespace platform;

namespace {

struct Quadrant {
    int r, g, b, alpha; // as drawn, not premultiplied
    std::array<std::uint8_t, 3> expected; // the RGB bytes: colour times alpha / 255
};

// Four 2 x 2 quadrants of one colour each, left to right, top to bottom;
// the third is half transparent.
const Quadrant kQuadrants[4] = {
    { 255, 0, 0, 255, { 255, 0, 0 } },
    { 0, 200, 40, 255, { 0, 200, 40 } },
    { 255, 255, 0, 128, { 128, 128, 0 } },
    { 10, 20, 30, 255, { 10, 20, 30 } },
};

std::shared_ptr<Image> quadrants()
{
    ImageRenderer r({ 4, 4 }, 1, false);
    for (int q = 0; q < 4; ++q) {
        const Quadrant& c = kQuadrants[q];
        r.context().setFillColor(Color::fromRGB255(c.r, c.g, c.b, c.alpha / 255.0));
        r.context().fillRect({ double(q % 2 * 2), double(q / 2 * 2), 2, 2 });
    }
    return r.image();
}

} // namespace

// The same size is read straight from the pixels; another size is drawn
// (halving keeps each quadrant whole, so both give exact colours).
TEST(RGBBitmap, WritesPremultipliedColourBytesAtTheSameAndAReducedSize)
{
    auto image = quadrants();
    ASSERT_TRUE(image);
    for (int side : { 4, 2 }) {
        SCOPED_TRACE(side);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side * side * 3), 0xEE);
        ASSERT_TRUE(drawImageIntoRGB(*image, side, side, rgb.data()));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int q = (y * 2 / side) * 2 + x * 2 / side;
                const std::uint8_t* p = rgb.data() + (y * side + x) * 3;
                EXPECT_EQ((std::array<std::uint8_t, 3> { p[0], p[1], p[2] }), kQuadrants[q].expected) << "pixel " << x << "," << y;
            }
    }
}

TEST(RGBBitmap, RefusesAnEmptySizeAndFillsBlackForAnImageWithoutPixels)
{
    auto image = quadrants();
    std::uint8_t byte = 0;
    EXPECT_FALSE(drawImageIntoRGB(*image, 0, 4, &byte));
    EXPECT_FALSE(drawImageIntoRGB(*image, 4, 4, nullptr));
    const Image empty(nullptr);
    std::vector<std::uint8_t> rgb(12, 0xEE);
    ASSERT_TRUE(drawImageIntoRGB(empty, 2, 2, rgb.data()));
    EXPECT_EQ(rgb, std::vector<std::uint8_t>(12, 0));
}

// Five pixels a row: whole groups of four and a remainder.
TEST(RGBBitmap, MakesAnOpaqueImageOfTheBytesAndReadsThemBack)
{
    const std::vector<std::uint8_t> rgb { 255, 0, 0, 0, 200, 40, 128, 128, 0, 10, 20, 30, 1, 2, 3, //
        250, 251, 252, 0, 0, 0, 255, 255, 255, 7, 8, 9, 90, 80, 70 };
    auto image = imageFromRGB(5, 2, rgb.data());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 5);
    EXPECT_EQ(image->pixelHeight(), 2);
    const std::uint32_t expected[10] = { 0xFFFF0000u, 0xFF00C828u, 0xFF808000u, 0xFF0A141Eu, 0xFF010203u, //
        0xFFFAFBFCu, 0xFF000000u, 0xFFFFFFFFu, 0xFF070809u, 0xFF5A5046u };
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(image->pixel(k % 5, k / 5), expected[k]) << k;
    std::vector<std::uint8_t> back(rgb.size(), 0xEE);
    ASSERT_TRUE(drawImageIntoRGB(*image, 5, 2, back.data()));
    EXPECT_EQ(back, rgb);
    EXPECT_FALSE(imageFromRGB(0, 2, rgb.data()));

    // Rows made on demand, asked for from the top, give the same image.
    std::vector<int> asked;
    auto rows = imageFromRGBRows(5, 2, [&](int y, std::uint8_t* row) {
        asked.push_back(y);
        std::copy(rgb.begin() + y * 15, rgb.begin() + (y + 1) * 15, row);
    });
    ASSERT_TRUE(rows);
    EXPECT_EQ(asked, (std::vector<int> { 0, 1 }));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(rows->pixel(k % 5, k / 5), expected[k]) << k;
    EXPECT_FALSE(imageFromRGBRows(5, 0, [](int, std::uint8_t*) { }));
    EXPECT_FALSE(imageFromRGBRows(5, 2, nullptr));

    // Rows of pixel words, in the image's own memory or in memory handed
    // over (written before: what was there must not show), the same.
    auto words = [&](int y, std::uint32_t* row) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* p = rgb.data() + (y * 5 + x) * 3;
            row[x] = opaquePixel(p[0], p[1], p[2]);
        }
    };
    ASSERT_EQ(pixelRowsBytes(5, 2), 40u);
    EXPECT_EQ(pixelRowsBytes(0, 2), 0u);
    auto own = imageFromPixelRows(5, 2, words);
    auto memory = allocatePixelMemory(48);
    ASSERT_TRUE(memory);
    std::fill(memory.get(), memory.get() + 48, 0x5A);
    auto handedOver = imageFromPixelRows(5, 2, words, std::move(memory), 48);
    for (const auto& image : { own, handedOver }) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 5);
        EXPECT_EQ(image->pixelHeight(), 2);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(image->pixel(k % 5, k / 5), expected[k]) << k;
    }
    EXPECT_FALSE(imageFromPixelRows(0, 2, words));
    EXPECT_FALSE(imageFromPixelRows(5, 2, nullptr));
    EXPECT_FALSE(imageFromPixelRows(5, 2, words, allocatePixelMemory(39), 39));
    EXPECT_FALSE(imageFromPixelRows(5, 2, words, nullptr, 40));
}
