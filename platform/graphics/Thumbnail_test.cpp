#include "platform/graphics/Thumbnail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/testing/ExifOrientation.h"

namespace thumbnail_test {

constexpr int kPhotoWidth = 3200;
constexpr int kPhotoHeight = 2400;
constexpr int kThumbnailSide = 106;

// A large picture of six blocks, stored as
//   red    green  blue
//   black  white  yellow
// so that a wrong turn or mirror shows.
platform::Data blocksJPEG(int width, int height)
{
    platform::ImageRenderer r({ static_cast<double>(width), static_cast<double>(height) });
    const platform::Color blocks[2][3] = {
        { platform::Color::fromRGB255(255, 0, 0), platform::Color::fromRGB255(0, 255, 0), platform::Color::fromRGB255(0, 0, 255) },
        { platform::Color::fromRGB255(0, 0, 0), platform::Color::fromRGB255(255, 255, 255), platform::Color::fromRGB255(255, 255, 0) }
    };
    const double w = width / 3.0, h = height / 2.0;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            r.context().setFillColor(blocks[row][col]);
            r.context().fillRect({ col * w, row * h, w, h });
        }
    return r.image()->jpegData(0.9);
}

void save(const std::string& path, const platform::Data& data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// vipsthumbnail turns the picture upright by its EXIF tag and fits it in
// the square, as a thumbnail of ours should look.
std::shared_ptr<platform::Image> vipsThumbnail(const std::string& folder, const std::string& name, int side)
{
    std::string command = "vipsthumbnail -s " + std::to_string(side) + " -o '" + folder + "/%s_vips.png' '" + folder + "/" + name + ".jpg'";
    if (std::system(command.c_str()) != 0)
        return nullptr;
    return platform::Image::fromFile(folder + "/" + name + "_vips.png");
}

int channelDifference(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift : { 0, 8, 16 })
        worst = std::max(worst, std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
    return worst;
}

struct OrientationCase {
    unsigned tag;
    int width, height; // expected: the photo upright, fitted in 106 x 106
};

// 3200 x 2400 fitted in 106: 106 x 79 (79.5 truncated), or 79 x 106
// when the tag says the picture is seen a quarter turned.
const OrientationCase kOrientations[] = {
    { 1, 106, 79 },
    { 3, 106, 79 },
    { 6, 79, 106 },
    { 8, 79, 106 },
    { 5, 79, 106 },
};

TEST(Thumbnail, ALargePhotoFitsTheSquareUprightAndLooksLikeVipsthumbnails)
{
    platform::testing::TemporaryFolder folder;
    const platform::Data stored = blocksJPEG(kPhotoWidth, kPhotoHeight);
    for (const auto& c : kOrientations) {
        SCOPED_TRACE("orientation tag " + std::to_string(c.tag));
        const std::string name = "photo" + std::to_string(c.tag);
        const platform::Data file = platform::testing::withExifOrientation(stored, c.tag);
        save(folder.file(name + ".jpg"), file);

        auto ours = platform::thumbnailFromFile(folder.file(name + ".jpg"), kThumbnailSide);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->pixelWidth(), c.width);
        EXPECT_EQ(ours->pixelHeight(), c.height);
        EXPECT_EQ(ours->imageOrientation(), platform::ImageOrientation::Up);

        auto reference = vipsThumbnail(folder.path(), name, kThumbnailSide);
        ASSERT_TRUE(reference) << "vipsthumbnail (package libvips-tools) made no thumbnail";
        // vips may round a side up where we truncate: compare the same
        // relative places, away from the blocks' borders.
        ASSERT_NEAR(reference->pixelWidth(), c.width, 1);
        ASSERT_NEAR(reference->pixelHeight(), c.height, 1);
        long total = 0;
        int compared = 0;
        int worst = 0;
        for (int y = 0; y < ours->pixelHeight(); ++y)
            for (int x = 0; x < ours->pixelWidth(); ++x) {
                int rx = x * reference->pixelWidth() / ours->pixelWidth();
                int ry = y * reference->pixelHeight() / ours->pixelHeight();
                int difference = channelDifference(ours->pixel(x, y), reference->pixel(rx, ry));
                total += difference;
                ++compared;
                // Block centres: half a block from any border.
                double u = (x + 0.5) / ours->pixelWidth(), v = (y + 0.5) / ours->pixelHeight();
                bool turned = c.width < c.height;
                double across = turned ? v : u, down = turned ? u : v;
                double fromColumnBorder = std::abs(across * 3 - std::floor(across * 3) - 0.5);
                double fromRowBorder = std::abs(down * 2 - std::floor(down * 2) - 0.5);
                if (fromColumnBorder < 0.3 && fromRowBorder < 0.3)
                    worst = std::max(worst, difference);
            }
        EXPECT_LE(worst, 24) << "the blocks' colours and places match";
        EXPECT_LE(static_cast<double>(total) / compared, 8.0) << "on average, borders included";
    }
}

TEST(Thumbnail, ASmallPictureKeepsItsSize)
{
    platform::testing::TemporaryFolder folder;
    save(folder.file("small.jpg"), blocksJPEG(60, 40));
    auto ours = platform::thumbnailFromFile(folder.file("small.jpg"), kThumbnailSide);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->pixelWidth(), 60);
    EXPECT_EQ(ours->pixelHeight(), 40);
    EXPECT_FALSE(platform::thumbnailFromFile(folder.file("small.jpg"), 0));
    EXPECT_FALSE(platform::thumbnailFromFile(folder.file("missing.jpg"), kThumbnailSide));
}

struct ScaleCase {
    int side;
    int width, height; // decoded: libjpeg's ceil(3200 * N / 8) x ceil(2400 * N / 8)
};

// The smallest N/8 whose result covers the thumbnail: 106 x 79 needs 1/8
// (400 x 300), 1000 x 750 needs 3/8 (1200 x 900), 3200 x 2400 all of it.
const ScaleCase kScales[] = {
    { 106, 400, 300 },
    { 400, 400, 300 },
    { 401, 800, 600 },
    { 1000, 1200, 900 },
    { 5000, 3200, 2400 },
    { 0, 3200, 2400 },
};

TEST(Thumbnail, AJPEGIsDecodedAtTheSmallestScaleThatCoversTheThumbnail)
{
    const platform::Data stored = blocksJPEG(kPhotoWidth, kPhotoHeight);
    for (const auto& c : kScales) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        platform::DecodedImage decoded = platform::decodeImage(stored.data(), stored.size(), c.side);
        ASSERT_EQ(decoded.frames.size(), 1u);
        platform::Image frame(decoded.frames.front());
        EXPECT_EQ(frame.pixelWidth(), c.width);
        EXPECT_EQ(frame.pixelHeight(), c.height);
        EXPECT_EQ(decoded.sourceWidth, kPhotoWidth);
        EXPECT_EQ(decoded.sourceHeight, kPhotoHeight);
    }
}

} // namespace thumbnail_test
