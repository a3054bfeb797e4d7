/*
 * Checks the two prepare operations by calling their drawing and geometry methods directly,
 * without a queue, a run loop or a delegate. The inputs are two-coloured images, so that a few
 * sampled pixels show whether the picture was scaled, turned, centred or cut as expected. Samples
 * keep clear of the colour boundary, where smoothing could mix red and blue. Delivery through
 * main() is not exercised here.
 */
#include <gtest/gtest.h>

#include "capture/GBImageScalingOperation.h"
#include "capture/GBTwoImagesCompositionOperation.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace prepare_operations_test {

using platform::Color;
using platform::Image;
using platform::ImageRef;

// Left half red, right half blue.
ImageRef halves(int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) });
    r.context().setFillColor(Color(1, 0, 0));
    r.context().fillRect({ 0, 0, w / 2.0, double(h) });
    r.context().setFillColor(Color(0, 0, 1));
    r.context().fillRect({ w / 2.0, 0, w / 2.0, double(h) });
    return r.image();
}

// Top half red, bottom half blue.
ImageRef topAndBottom(int w, int h)
{
    // y grows downwards in this context, so the fill at y 0 is the top half.
    platform::ImageRenderer r({ double(w), double(h) });
    r.context().setFillColor(Color(1, 0, 0));
    r.context().fillRect({ 0, 0, double(w), h / 2.0 });
    r.context().setFillColor(Color(0, 0, 1));
    r.context().fillRect({ 0, h / 2.0, double(w), h / 2.0 });
    return r.image();
}

// Pixels compare as 0xAARRGGBB, both colours fully opaque.
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kBlue = 0xff0000ffu;

TEST(GBImageScalingOperation, BitmapSizesTable)
{
    struct Case {
        int w, h;
        float factor;
        int expectedW, expectedH;
    };
    // The middle case pins truncation: 50 * 0.333 = 16.65 must give 16 rows, where rounding would
    // give 17.
    const Case cases[] = { { 100, 50, 0.5f, 50, 25 }, { 100, 50, 0.333f, 33, 16 }, { 100, 50, 2.0f, 200, 100 } };
    for (const auto& c : cases) {
        const auto op = GBImageScalingOperation::operationWithImage(halves(c.w, c.h), c.factor);
        EXPECT_EQ(op->prepareName(), "GBImageScalingOperation");
        // The expected size keeps its fraction, unlike the bitmap; the tolerance allows for the
        // factor being a float.
        EXPECT_NEAR(op->expectedImageSize().width, c.w * c.factor, 1e-4);
        const auto scaled = op->newScaledImage();
        ASSERT_NE(scaled, nullptr);
        EXPECT_EQ(scaled->pixelWidth(), c.expectedW) << c.factor;
        EXPECT_EQ(scaled->pixelHeight(), c.expectedH) << c.factor;
        // One fifth and four fifths across: for the 33-pixel bitmap that is x 6 and x 26, well
        // away from the boundary near 16.
        EXPECT_EQ(scaled->pixel(c.expectedW / 5, c.expectedH / 2), kRed);
        EXPECT_EQ(scaled->pixel(c.expectedW * 4 / 5, c.expectedH / 2), kBlue);
    }
}

TEST(GBImageScalingOperation, TurnedPhotoIsScaledUpright)
{
    // Stored left red / right blue, orientation Right: seen upright it is
    // turned clockwise, red on top.
    const auto stored = halves(40, 20);
    // The stored 40 x 20 is seen as 20 x 40, so half of it is 10 x 20.
    const auto op = GBImageScalingOperation::operationWithImage(Image::fromImage(*stored, 1, platform::ImageOrientation::Right), 0.5f);
    const auto scaled = op->newScaledImage();
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->pixelWidth(), 10);
    EXPECT_EQ(scaled->pixelHeight(), 20);
    EXPECT_EQ(scaled->imageOrientation(), platform::ImageOrientation::Up);
    EXPECT_EQ(scaled->pixel(5, 3), kRed);
    EXPECT_EQ(scaled->pixel(5, 16), kBlue);
}

TEST(GBTwoImagesCompositionOperation, DestinationSizesAndHalvesFromTheExamples)
{
    // The long sides give 300 / 200 = 1.5 and the short ones 100 / 100 = 1; the larger wins, so
    // the sheet is 300 x 150.
    const platform::Size composition { 100, 200 }, fitIn { 300, 100 };
    // Portrait image: a landscape sheet, scale 1.5.
    const auto portrait = GBTwoImagesCompositionOperation::destinationSizeFor({ 40, 80 }, composition, fitIn);
    EXPECT_EQ(portrait, (platform::Size { 300, 150 }));
    auto h = GBTwoImagesCompositionOperation::halvesFor(portrait);
    // The first half ends at 149.5 and the second starts at 150.5, a gap of one around the middle.
    EXPECT_EQ(h[0], (platform::Rect { -0.5, 0, 150, 150 }));
    EXPECT_EQ(h[1], (platform::Rect { 150.5, 0, 150, 150 }));
    // Landscape image: a portrait sheet, scale 1.5 from the long sides.
    const auto landscape = GBTwoImagesCompositionOperation::destinationSizeFor({ 80, 40 }, composition, fitIn);
    EXPECT_EQ(landscape, (platform::Size { 150, 300 }));
    h = GBTwoImagesCompositionOperation::halvesFor(landscape);
    // Here the first half ends at 149 and the second starts at 150.5.
    EXPECT_EQ(h[0], (platform::Rect { 0, -1, 150, 150 }));
    EXPECT_EQ(h[1], (platform::Rect { 0, 150.5, 150, 150 }));
    // A square image counts as landscape.
    EXPECT_EQ(GBTwoImagesCompositionOperation::destinationSizeFor({ 50, 50 }, composition, fitIn), (platform::Size { 150, 300 }));
}

TEST(GBTwoImagesCompositionOperation, EachHalfShowsTheWholeWidthCentred)
{
    // A 40 x 80 portrait page, top red and bottom blue, fills each 150 x 150
    // half at 3.75 times: 150 x 300, its middle 150 rows shown.
    const auto op = GBTwoImagesCompositionOperation::compositionWithImage(topAndBottom(40, 80), { 100, 200 }, { 300, 100 });
    EXPECT_EQ(op->prepareName(), "GBTwoImagesCompositionOperation");
    const auto composed = op->composedImage();
    ASSERT_NE(composed, nullptr);
    ASSERT_EQ(composed->pixelWidth(), 300);
    ASSERT_EQ(composed->pixelHeight(), 150);
    // Two columns in each half, with rows on both sides of the colour change at row 75.
    for (int x : { 20, 130, 170, 280 }) {
        EXPECT_EQ(composed->pixel(x, 30), kRed) << x;
        EXPECT_EQ(composed->pixel(x, 120), kBlue) << x;
    }
}

} // namespace prepare_operations_test
