#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/testing/ExifOrientation.h"

using namespace platform;

namespace image_orientation_test {

// A 48 x 32 picture of six 16-pixel blocks, stored as
//   red    green  blue
//   black  white  yellow
// so every one of the eight orientations looks different.
Data storedJPEG()
{
    ImageRenderer r({ 48, 32 });
    const Color blocks[2][3] = { { Color::fromRGB255(255, 0, 0), Color::fromRGB255(0, 255, 0), Color::fromRGB255(0, 0, 255) },
        { Color::fromRGB255(0, 0, 0), Color::fromRGB255(255, 255, 255), Color::fromRGB255(255, 255, 0) } };
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            r.context().setFillColor(blocks[row][col]);
            r.context().fillRect({ col * 16.0, row * 16.0, 16, 16 });
        }
    return r.image()->jpegData(1.0);
}

enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

struct OrientationCase {
    unsigned tag;
    ImageOrientation orientation;
    bool turned;
    // Where the stored top-left (red) and top-right (blue) blocks are seen.
    Corner red, blue;
};

// From the EXIF definition of the tag: 1 as stored, 2 mirrored left to
// right, 3 turned half round, 4 mirrored top to bottom, 5 transposed, 6
// turned a quarter clockwise, 7 transposed the other way, 8 turned a
// quarter anticlockwise. Values outside 1...8 are shown as stored.
const OrientationCase kCases[] = {
    { 1, ImageOrientation::Up, false, TopLeft, TopRight },
    { 2, ImageOrientation::UpMirrored, false, TopRight, TopLeft },
    { 3, ImageOrientation::Down, false, BottomRight, BottomLeft },
    { 4, ImageOrientation::DownMirrored, false, BottomLeft, BottomRight },
    { 5, ImageOrientation::LeftMirrored, true, TopLeft, BottomLeft },
    { 6, ImageOrientation::Right, true, TopRight, BottomRight },
    { 7, ImageOrientation::RightMirrored, true, BottomRight, TopRight },
    { 8, ImageOrientation::Left, true, BottomLeft, TopLeft },
    { 0, ImageOrientation::Up, false, TopLeft, TopRight },
    { 9, ImageOrientation::Up, false, TopLeft, TopRight },
    { 0xffff, ImageOrientation::Up, false, TopLeft, TopRight },
};

// The colour at the centre of the corner block of a picture `size` big.
std::uint32_t cornerColour(const Image& drawn, Size size, Corner corner)
{
    int x = corner == TopLeft || corner == BottomLeft ? 8 : int(size.width) - 8;
    int y = corner == TopLeft || corner == TopRight ? 8 : int(size.height) - 8;
    return drawn.pixel(x, y);
}

bool near(std::uint32_t argb, std::uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(argb >> shift & 0xff) - int(expected >> shift & 0xff)) > 24)
            return false;
    return true;
}

std::shared_ptr<Image> drawnAtScaleOne(const Image& image)
{
    ImageRenderer r(image.size());
    r.context().drawImage(&image, { 0, 0, image.size().width, image.size().height });
    return r.image();
}

} // namespace image_orientation_test

TEST(ImageOrientation, JPEGOrientationTagsAreReadAndDrawnUpright)
{
    using namespace image_orientation_test;
    const Data stored = storedJPEG();
    for (const OrientationCase& c : kCases) {
        SCOPED_TRACE("tag " + std::to_string(c.tag));
        auto image = Image::fromData(platform::testing::withExifOrientation(stored, c.tag));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageOrientation(), c.orientation);
        EXPECT_EQ(image->pixelWidth(), 48);
        Size expected = c.turned ? Size { 32, 48 } : Size { 48, 32 };
        EXPECT_EQ(image->size(), expected);
        auto drawn = drawnAtScaleOne(*image);
        EXPECT_TRUE(near(cornerColour(*drawn, expected, c.red), 0xffff0000)) << std::hex << cornerColour(*drawn, expected, c.red);
        EXPECT_TRUE(near(cornerColour(*drawn, expected, c.blue), 0xff0000ff)) << std::hex << cornerColour(*drawn, expected, c.blue);
        // The upright copy and its PNG show the same picture, stored as seen.
        auto upright = Image::fromData(image->pngData());
        ASSERT_TRUE(upright);
        EXPECT_EQ(upright->imageOrientation(), ImageOrientation::Up);
        EXPECT_EQ(upright->size(), expected);
        EXPECT_TRUE(near(cornerColour(*upright, expected, c.red), 0xffff0000));
        EXPECT_TRUE(near(cornerColour(*upright, expected, c.blue), 0xff0000ff));
    }
}

TEST(ImageOrientation, OrientationIsKeptThroughScaling)
{
    using namespace image_orientation_test;
    auto image = Image::fromData(platform::testing::withExifOrientation(storedJPEG(), 6));
    ASSERT_TRUE(image);
    auto half = image->withScale(2);
    EXPECT_EQ(half->imageOrientation(), ImageOrientation::Right);
    EXPECT_EQ(half->size(), (Size { 16, 24 }));
    auto insets = half->resizable({ 4, 4, 4, 4 });
    EXPECT_EQ(insets->imageOrientation(), ImageOrientation::Right);
    auto turned = Image::fromImage(*image, 4, ImageOrientation::Left);
    EXPECT_EQ(turned->imageOrientation(), ImageOrientation::Left);
    EXPECT_EQ(turned->size(), (Size { 8, 12 }));
    // Drawn at scale 2, the half-size image is upright too: red at the top right.
    ImageRenderer r(half->size(), 2);
    r.context().drawImage(half.get(), { 0, 0, 16, 24 });
    auto drawn = r.image();
    EXPECT_TRUE(near(drawn->pixel(32 - 8, 8), 0xffff0000));
    EXPECT_TRUE(near(drawn->pixel(32 - 8, 48 - 8), 0xff0000ff));
}

TEST(ImageOrientation, DamagedEXIFDataIsShownAsStored)
{
    using namespace image_orientation_test;
    Data stored = storedJPEG();
    // The segment cut short after the TIFF header, and a segment whose
    // entry points far outside it.
    // Stored JPEG bytes: start of image (0, 1), then the segment: marker
    // (2, 3), length (4, 5), "Exif" (6 to 11), TIFF header (12 to 19, IFD0
    // offset at 16 to 19), IFD0 (20 to 37).
    Data cut = platform::testing::withExifOrientation(stored, 6);
    cut[5] = 18;
    cut.erase(cut.begin() + 22, cut.begin() + 38);
    Data wild = platform::testing::withExifOrientation(stored, 6);
    wild[17] = 0xf0; // IFD0 offset far past the end
    Data badType = platform::testing::withExifOrientation(stored, 6);
    badType[25] = 0x02; // the entry claims ASCII instead of SHORT
    for (const Data* data : { &cut, &wild, &badType }) {
        SCOPED_TRACE(data == &cut ? "cut" : data == &wild ? "wild" : "bad type");
        auto image = Image::fromData(*data);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->imageOrientation(), ImageOrientation::Up);
        EXPECT_EQ(image->size(), (Size { 48, 32 }));
    }
}
