/*
 * Checks that SVG text becomes pixels at the requested scale and that artwork is found by name.
 * The drawing tests pass SVG text straight to the image class, while the lookup tests go through a
 * temporary resources directory holding one small picture. The resources path and artwork scale
 * are shared by the whole process, so the fixture saves them before each test and puts them back
 * afterwards.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/graphics/Image.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

// A 10 x 6 point picture: the left half opaque red, the right half empty.
const std::string kHalfRed = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6" viewBox="0 0 10 6">)"
                             R"(<rect width="5" height="6" fill="#ff0000"/></svg>)";

Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }

class SVGImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directories.
        root = fs::path(::testing::TempDir()) / ("svg-image-" + std::to_string(::getpid()));
        fs::create_directories(root / "Images");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test looks for it.
        std::ofstream(root / "Images" / "Half.svg") << kHalfRed;
        previousPath = Image::resourcesPath();
        previousScale = Image::artworkScale();
        Image::setResourcesPathForTesting(root.string());
    }
    void TearDown() override
    {
        Image::setResourcesPathForTesting(previousPath);
        Image::setArtworkScale(previousScale);
        fs::remove_all(root);
    }
    fs::path root;
    std::string previousPath;
    double previousScale { 2 };
};

TEST_F(SVGImage, DrawsAtEachScaleWithTheSameSizeInPoints)
{
    struct Case {
        double scale;
        int pixelWidth;
        int pixelHeight;
    };
    for (const Case& c : { Case { 1, 10, 6 }, Case { 2, 20, 12 }, Case { 3, 30, 18 } }) {
        SCOPED_TRACE(c.scale);
        auto image = Image::fromSVGData(bytes(kHalfRed), c.scale);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_DOUBLE_EQ(image->scale(), c.scale);
        EXPECT_DOUBLE_EQ(image->size().width, 10);
        EXPECT_DOUBLE_EQ(image->size().height, 6);
        // Sharp at every scale: the last pixel column of the red half is
        // fully red, the first of the empty half fully clear.
        const int edge = c.pixelWidth / 2;
        // The red ends at 5 points, which is 5, 10 or 15 whole pixels at these scales, so no
        // column is a blend of both halves.
        EXPECT_EQ(image->pixel(edge - 1, c.pixelHeight / 2), 0xFFFF0000u);
        EXPECT_EQ(image->pixel(edge, c.pixelHeight / 2), 0u);
    }
}

TEST_F(SVGImage, ThePictureWithoutWidthAndHeightTakesItsViewBox)
{
    auto image = Image::fromSVGData(
        bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 16"><rect width="24" height="16"/></svg>)"), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 48);
    EXPECT_EQ(image->pixelHeight(), 32);
}

TEST_F(SVGImage, RefusesWhatItCannotDraw)
{
    // In order: no data, text that does not parse, a size of zero pixels, and a width of 200000
    // pixels at scale 2, far over the limit of 8192 a side.
    for (const std::string& text : {
             std::string(),
             std::string("not a picture"),
             std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"/>)"),
             std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"/>)"),
         }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Image::fromSVGData(bytes(text), 2));
    }
    EXPECT_FALSE(Image::fromSVGData(bytes(kHalfRed), 0));
    EXPECT_FALSE(Image::fromSVGFile((root / "none.svg").string(), 2));
}

TEST_F(SVGImage, NamedFindsArtworkAtTheScreensScale)
{
    struct Case {
        std::string name;
        bool found;
    };
    for (double scale : { 1.0, 2.0, 3.0 }) {
        Image::setArtworkScale(scale);
        // Only Half.svg exists, so finding Half.png shows that the extension does not decide the
        // match. The last name leads back to the same file when followed from Images, and must
        // still find nothing.
        for (const Case& c : { Case { "Half", true }, Case { "Half.png", true }, Case { "Half.svg", true },
                 Case { "Other", false }, Case { "../Images/Half", false } }) {
            SCOPED_TRACE(c.name + " at " + std::to_string(scale));
            auto image = Image::named(c.name);
            ASSERT_EQ(bool(image), c.found);
            if (!image)
                continue;
            EXPECT_DOUBLE_EQ(image->scale(), scale);
            EXPECT_EQ(image->pixelWidth(), int(10 * scale));
            EXPECT_DOUBLE_EQ(image->size().width, 10);
        }
    }
}

TEST_F(SVGImage, NamedArtworkIsDrawnOnceWhileHeldAndLetGoAfter)
{
    auto first = Image::named("Half");
    ASSERT_TRUE(first);
    // Compares pointers, not pixels: a second lookup must return the very same object.
    EXPECT_EQ(Image::named("Half"), first);
    std::weak_ptr<Image> drawn = first;
    first.reset();
    // Expires only if the lookup keeps no owning reference of its own; a cache holding a
    // shared_ptr would fail here.
    EXPECT_TRUE(drawn.expired());
    // Drawn again when asked again.
    auto again = Image::named("Half");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelWidth(), int(10 * Image::artworkScale()));
}

TEST_F(SVGImage, ABitmapBesideTheArtworkComesFirst)
{
    auto png = Image::blank(4, 4, 1)->pngData();
    // Same base name as the SVG, but placed in the root itself. Its 4 pixels tell it apart from
    // the artwork, which would be 10 times the artwork scale wide.
    std::ofstream(root / "Half.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    auto image = Image::named("Half");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4);
}

} // namespace
