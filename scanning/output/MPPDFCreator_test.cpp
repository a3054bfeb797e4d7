// The PDF writer's rotation transform, media boxes, the page as poppler
// draws it, and the JPEG bytes it embeds (read back with pdfimages).

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"
#include "scanning/output/MPPDFCreator.h"

namespace pdf_creator_test {

platform::Data fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return platform::Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PDFCreator : public ::testing::Test {
protected:
    void SetUp() override { platform::Container::setRoot(m_folder.path()); }

    // A white page whose top-left quadrant (as stored) is red.
    std::shared_ptr<MPScanPage> markedPage(int width, int height, platform::Size resolution, int rotation)
    {
        platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
        renderer.context().setFillColor(platform::Color::whiteColor());
        renderer.context().fillRect({ 0, 0, double(width), double(height) });
        renderer.context().setFillColor(platform::Color(1, 0, 0, 1));
        renderer.context().fillRect({ 0, 0, width / 2.0, height / 2.0 });
        auto page = std::make_shared<MPScanPage>(++m_index);
        EXPECT_TRUE(page->appendScannedData(renderer.image()->jpegData(0.9)));
        page->synchronize();
        page->setScanResolution(resolution);
        page->setRotation(rotation);
        return page;
    }

    std::string path(const std::string& name) const { return platform::FileManager::appendingPathComponent(m_folder.path(), name); }

    platform::testing::TemporaryFolder m_folder;
    unsigned m_index { 0 };
};

// Where the rectangle's origin lands and the media box, worked out by hand
// from the translation table and a counter-clockwise turn of r·90°.
TEST_F(PDFCreator, TheRotationTransformBringsTheTurnedPageToTheOrigin)
{
    struct Case {
        int rotation;
        platform::Point origin;
        platform::Rect box;
    } cases[] = {
        { -1, { 0, 600 }, { 0, 0, 800, 600 } },
        { 0, { 0, 0 }, { 0, 0, 600, 800 } },
        { 1, { 800, 0 }, { 0, 0, 800, 600 } },
        { 2, { 600, 800 }, { 0, 0, 600, 800 } },
        { 7, { 0, 0 }, { 0, 0, 600, 800 } },
    };
    for (const auto& c : cases) {
        auto transform = MPPDFCreator::transformForRotation(c.rotation, { 600, 800 });
        EXPECT_EQ(transform.apply(platform::Point { 0, 0 }), c.origin) << c.rotation;
        EXPECT_EQ(MPPDFCreator::mediaBox({ 0, 0, 600, 800 }, transform), c.box) << c.rotation;
    }
    // A hair past a whole point does not grow the box; more than that does.
    EXPECT_EQ(MPPDFCreator::mediaBox({ 0, 0, 600.00005, 800 }, {}), (platform::Rect { 0, 0, 600, 800 }));
    EXPECT_EQ(MPPDFCreator::mediaBox({ 0, 0, 600.3, 800 }, {}), (platform::Rect { 0, 0, 601, 800 }));
    EXPECT_EQ(MPPDFCreator::imageRect({ 1001, 300 }, { 300, 300 }), (platform::Rect { 0, 0, 241, 72 }));
}

// Poppler draws each page; the red corner of the stored picture must be
// where a counter-clockwise turn of the page puts it.
TEST_F(PDFCreator, PagesAreTurnedCounterClockwise)
{
    struct Case {
        int rotation;
        int width, height; // of the drawn page, in pixels at 72 dpi
        bool redLeft, redTop;
    } cases[] = {
        { 0, 80, 40, true, true },
        { 1, 40, 80, true, false },
        { -1, 40, 80, false, true },
        { 2, 80, 40, false, false },
    };
    for (const auto& c : cases) {
        auto pdf = path("turned" + std::to_string(c.rotation) + ".pdf");
        auto creator = MPPDFCreator::initWithScanPages({ markedPage(160, 80, { 144, 144 }, c.rotation) }, pdf);
        ASSERT_TRUE(creator->createPDFWithImagesResolution({ 300, 300 }));
        auto prefix = path("drawn" + std::to_string(c.rotation + 1));
        (void)platform::testing::commandOutput("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + prefix + "' 2>&1");
        auto drawn = platform::Image::fromFile(prefix + ".png");
        ASSERT_TRUE(drawn) << c.rotation;
        ASSERT_EQ(drawn->pixelWidth(), c.width) << c.rotation;
        ASSERT_EQ(drawn->pixelHeight(), c.height) << c.rotation;
        for (bool left : { true, false }) {
            for (bool top : { true, false }) {
                int x = left ? c.width / 4 : 3 * c.width / 4;
                int y = top ? c.height / 4 : 3 * c.height / 4;
                std::uint32_t pixel = drawn->pixel(x, y);
                bool red = ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 80;
                EXPECT_EQ(red, left == c.redLeft && top == c.redTop) << "rotation " << c.rotation << " at " << x << "," << y;
            }
        }
    }
}

// The page's JPEG file is the image stream, byte for byte.
TEST_F(PDFCreator, JPEGPagesAreEmbeddedAsTheyAre)
{
    auto first = markedPage(300, 200, { 150, 150 }, 0);
    auto second = markedPage(200, 300, { 150, 150 }, 1);
    auto pdf = path("kept.pdf");
    ASSERT_TRUE(MPPDFCreator::initWithScanPages({ first, second }, pdf)->createPDFWithImagesResolution({ 300, 300 }));
    std::string list = platform::testing::commandOutput("pdfimages -list '" + pdf + "' 2>&1");
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    auto prefix = path("embedded");
    (void)platform::testing::commandOutput("pdfimages -j '" + pdf + "' '" + prefix + "' 2>&1");
    EXPECT_EQ(fileBytes(prefix + "-000.jpg"), fileBytes(first->pathToScannedData()));
    EXPECT_EQ(fileBytes(prefix + "-001.jpg"), fileBytes(second->pathToScannedData()));
    EXPECT_TRUE(platform::Image::fromFileKeepingJPEG(first->pathToScannedData())->keepsJPEGData());
    EXPECT_FALSE(platform::Image::fromFile(first->pathToScannedData())->keepsJPEGData());
}

} // namespace pdf_creator_test
