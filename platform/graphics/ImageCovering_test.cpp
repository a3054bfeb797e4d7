#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/testing/ExifOrientation.h"

namespace image_covering_test {

platform::Data picture(int width, int height)
{
    platform::ImageRenderer r({ double(width), double(height) });
    r.context().setFillColor(platform::Color::fromRGB255(40, 120, 200));
    r.context().fillRect({ 0, 0, double(width), double(height) });
    r.context().setFillColor(platform::Color::fromRGB255(250, 250, 250));
    r.context().fillRect({ 0, 0, width / 2.0, height / 2.0 });
    return r.image()->jpegData(0.8);
}

void writeFile(const std::string& path, const platform::Data& data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

struct CoverCase {
    const char* what;
    int width, height;           // stored picture
    unsigned exif;               // orientation tag, 0 for none
    double coverWidth, coverHeight;
    int pixelWidth, pixelHeight; // expected stored pixels of the result
};

// libjpeg scales each side to ceil(side x N / 8); the smallest N whose
// result, seen upright, covers the asked size wins.
const CoverCase kCoverCases[] = {
    // N=3 gives 957 x 1238 (too narrow); N=4 gives 1275 x 1650.
    { "300-dpi letter for a 1024 x 1366 screen", 2550, 3300, 0, 1024, 1366, 1275, 1650 },
    // N=1 gives 126 wide; N=2 gives ceil(250.25) = 251, ceil(175.75) = 176.
    { "odd sides round up", 1001, 703, 0, 250, 100, 251, 176 },
    // Exactly an eighth: N=1 gives 100 x 75.
    { "an eighth exactly", 800, 600, 0, 100, 75, 100, 75 },
    // A fraction of a pixel asks for the next whole one: 100.5 needs 101, so N=2.
    { "a fraction asks for the next pixel", 800, 600, 0, 100.5, 10, 200, 150 },
    // Larger than the picture: read in full.
    { "larger than the picture", 640, 480, 0, 2000, 2000, 640, 480 },
    // Nothing asked: the smallest scale.
    { "nothing asked", 800, 600, 0, 0, 0, 100, 75 },
    // Seen a quarter turned (tag 6): 300 x 200 seen is 200 x 300 stored;
    // N=3 gives 300 x 225 (too low), N=4 gives 400 x 300.
    { "a quarter-turned picture covers as seen", 800, 600, 6, 300, 200, 400, 300 },
    // The same asked size without the tag: N=3, 300 x 225.
    { "the same picture upright", 800, 600, 0, 300, 200, 300, 225 },
};

TEST(ImageCovering, JPEGIsDecodedAtTheSmallestEighthThatCoversTheSize)
{
    platform::testing::TemporaryFolder folder;
    for (const auto& c : kCoverCases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("picture.jpg");
        const platform::Data jpeg = picture(c.width, c.height);
        writeFile(path, c.exif ? platform::testing::withExifOrientation(jpeg, c.exif) : jpeg);

        const platform::CoveringImage read = platform::Image::fromFileCovering(path, { c.coverWidth, c.coverHeight });
        ASSERT_TRUE(read.image);
        EXPECT_EQ(read.image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(read.image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(read.image->scale(), 1);

        auto full = platform::Image::fromFile(path);
        ASSERT_TRUE(full);
        EXPECT_EQ(read.fullPixelSize, full->size());
        EXPECT_EQ(read.image->imageOrientation(), full->imageOrientation());
        // The reduced picture is the same picture: its top-left quarter is
        // the light block.
        const auto light = read.image->pixel(read.image->pixelWidth() / 8, read.image->pixelHeight() / 8);
        EXPECT_GT(light >> 16 & 0xff, 230u);
        const auto dark = read.image->pixel(read.image->pixelWidth() * 7 / 8, read.image->pixelHeight() * 7 / 8);
        EXPECT_LT(dark >> 16 & 0xff, 80u);
    }
}

struct FitCase {
    const char* what;
    int width, height; // stored picture
    unsigned exif;     // orientation tag, 0 for none
    double boxWidth, boxHeight;
    int pixelWidth, pixelHeight; // expected stored pixels of the result
};

// The picture fitted in the box (never enlarged), each side rounded up,
// is what the eighth must cover.
const FitCase kFitCases[] = {
    // Fitted: 1024 x 1325.2, so 1024 x 1326; N=3 gives 957 wide, N=4 1275 x 1650.
    { "300-dpi letter in a 1024 x 1366 box", 2550, 3300, 0, 1024, 1366, 1275, 1650 },
    // Fitted: 1024 x 1325.2; N=1 gives 638 wide, N=2 1275 x 1650.
    { "600-dpi letter in a 1024 x 1366 box", 5100, 6600, 0, 1024, 1366, 1275, 1650 },
    // Fitted: 1024 x 791.3, so 1024 x 792; N=2 gives 825 wide, N=3
    // ceil(1237.5) = 1238 x ceil(956.25) = 957 (covering the box itself
    // would need N=5).
    { "landscape letter in a portrait box", 3300, 2550, 0, 1024, 1366, 1238, 957 },
    // Smaller than the box: never enlarged, read in full.
    { "smaller than the box", 400, 300, 0, 1024, 1366, 400, 300 },
    // Seen 600 x 800 (tag 6); fitted in 300 x 1000: 300 x 400 seen,
    // 400 x 300 stored: N=4. (Read unturned it would fit 300 x 225: N=3.)
    { "a quarter-turned picture fits as seen", 800, 600, 6, 300, 1000, 400, 300 },
};

TEST(ImageCovering, FittingCoversThePictureFittedInTheBox)
{
    platform::testing::TemporaryFolder folder;
    for (const auto& c : kFitCases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("picture.jpg");
        const platform::Data jpeg = picture(c.width, c.height);
        writeFile(path, c.exif ? platform::testing::withExifOrientation(jpeg, c.exif) : jpeg);

        const platform::CoveringImage read = platform::Image::fromFileFitting(path, { c.boxWidth, c.boxHeight });
        ASSERT_TRUE(read.image);
        EXPECT_EQ(read.image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(read.image->pixelHeight(), c.pixelHeight);
        const bool turned = c.exif >= 5;
        EXPECT_EQ(read.fullPixelSize, (platform::Size { double(turned ? c.height : c.width), double(turned ? c.width : c.height) }));
    }
}

TEST(ImageCovering, OtherFormatsAreReadInFull)
{
    platform::testing::TemporaryFolder folder;
    platform::ImageRenderer r({ 40, 30 });
    r.context().setFillColor(platform::Color::fromRGB255(200, 10, 10));
    r.context().fillRect({ 0, 0, 40, 30 });
    writeFile(folder.file("picture.png"), r.image()->pngData());

    const platform::CoveringImage read = platform::Image::fromFileCovering(folder.file("picture.png"), { 5, 5 });
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.image->pixelWidth(), 40);
    EXPECT_EQ(read.image->pixelHeight(), 30);
    EXPECT_EQ(read.fullPixelSize, (platform::Size { 40, 30 }));
}

TEST(ImageCovering, FilesThatDoNotDecodeGiveNullAsFromFileDoes)
{
    platform::testing::TemporaryFolder folder;
    const platform::Data jpeg = picture(320, 240);
    const std::string html = "<!DOCTYPE html><html><body>Not found</body></html>";
    struct Bad {
        const char* what;
        platform::Data bytes;
    };
    const Bad bad[] = {
        { "zero bytes", {} },
        { "an HTML body", platform::Data(html.begin(), html.end()) },
        { "a JPEG cut inside its header", platform::Data(jpeg.begin(), jpeg.begin() + 40) },
        { "a JPEG signature alone", platform::Data { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0 } },
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        writeFile(folder.file("bad.jpg"), b.bytes);
        EXPECT_EQ(platform::Image::fromFile(folder.file("bad.jpg")), nullptr);
        const platform::CoveringImage read = platform::Image::fromFileCovering(folder.file("bad.jpg"), { 100, 100 });
        EXPECT_EQ(read.image, nullptr);
        EXPECT_EQ(read.fullPixelSize, (platform::Size {}));
        EXPECT_EQ(platform::Image::fromFileFitting(folder.file("bad.jpg"), { 100, 100 }).image, nullptr);
    }
    EXPECT_EQ(platform::Image::fromFileCovering(folder.file("missing.jpg"), { 100, 100 }).image, nullptr);

    // libjpeg reads a JPEG cut inside its picture data as far as it goes;
    // both readers take it alike.
    writeFile(folder.file("cut.jpg"), platform::Data(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)));
    const bool fullReads = platform::Image::fromFile(folder.file("cut.jpg")) != nullptr;
    EXPECT_EQ(platform::Image::fromFileCovering(folder.file("cut.jpg"), { 100, 100 }).image != nullptr, fullReads);
}

} // namespace image_covering_test
