// The PDF writer, the PDF scan saver and the crop processor; page boxes
// and images are checked with poppler's pdfinfo and pdfimages and the
// file with qpdf.

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanPage.h"
#include "scanning/output/MPPDFCreator.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/output/MPScanPagesCropProcessor.h"

namespace scan_output_test {

// Gives each test its own container root in a temporary folder, makes pages backed by real JPEG
// data, and reads page boxes back through pdfinfo, so that the sizes are judged by a separate PDF
// reader.
class ScanOutput : public ::testing::Test {
protected:
    void SetUp() override { platform::Container::setRoot(m_folder.path()); }

    std::shared_ptr<MPScanPage> page(int width, int height, platform::Size resolution = {}, int rotation = 0, unsigned index = 1)
    {
        auto result = std::make_shared<MPScanPage>(index);
        auto data = platform::Image::blank(width, height)->jpegData(0.8);
        EXPECT_TRUE(result->appendScannedData(data));
        // Done before the page is handed out, because the tests read its file straight away. The
        // default resolution is zero, which makes the writer use its fallback.
        result->synchronize();
        result->setScanResolution(resolution);
        result->setRotation(rotation);
        return result;
    }

    // "W x H" of every page's media box, from pdfinfo.
    static std::vector<std::string> pageBoxes(const std::string& path)
    {
        // Error output is captured as well; text without a MediaBox line yields an empty list, so
        // a PDF that cannot be read fails the comparison in the test. Pages after the 99th are not
        // listed.
        std::string info = platform::testing::commandOutput("pdfinfo -f 1 -l 99 -box '" + path + "' 2>&1");
        std::vector<std::string> boxes;
        std::size_t at = 0;
        while ((at = info.find("MediaBox:", at)) != std::string::npos) {
            double x0, y0, x1, y1;
            std::sscanf(info.c_str() + at + 9, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1);
            // Adding 0.5 before the cut to int rounds to the nearest point, so 611.99 reads as
            // 612.
            boxes.push_back(std::to_string(int(x1 - x0 + 0.5)) + "x" + std::to_string(int(y1 - y0 + 0.5)));
            // Steps over the nine characters of "MediaBox:", or the search would find the same
            // label again.
            at += 9;
        }
        return boxes;
    }

    platform::testing::TemporaryFolder m_folder;
};

TEST_F(ScanOutput, PagesAreSizedFromTheirResolutionAndTurned)
{
    auto pdf = platform::FileManager::appendingPathComponent(m_folder.path(), "two.pdf");
    // 2550 · 72 / 300 = 612 and 3300 · 72 / 300 = 792, with the sides swapped for the turned page.
    // The fallback of 150 dpi would double both sides, so the expected boxes also show that a
    // page's own resolution wins.
    auto creator = MPPDFCreator::initWithScanPages({ page(2550, 3300, { 300, 300 }), page(2550, 3300, { 300, 300 }, 1) }, pdf);
    ASSERT_TRUE(creator);
    ASSERT_TRUE(creator->createPDFWithImagesResolution({ 150, 150 }));
    EXPECT_EQ(pageBoxes(pdf), (std::vector<std::string> { "612x792", "792x612" }));
    EXPECT_NE(platform::testing::commandOutput("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
    std::string images = platform::testing::commandOutput("pdfimages -list '" + pdf + "' 2>&1");
    // The embedded picture keeps its full pixel size; only the page box is in points. The two
    // spaces match the column layout of pdfimages.
    EXPECT_NE(images.find("2550  3300"), std::string::npos) << images;
}

TEST_F(ScanOutput, APageWithoutResolutionTakesTheGivenOneAndAnUnreadablePageIsLeftOut)
{
    auto pdf = platform::FileManager::appendingPathComponent(m_folder.path(), "fallback.pdf");
    // No data is ever appended to this page, so there is no picture to read.
    auto missing = std::make_shared<MPScanPage>(1);
    auto creator = MPPDFCreator::initWithScanPages({ missing, page(600, 300) }, pdf);
    // The two sides differ to catch mixed-up axes: 600 · 72 / 150 and 300 · 72 / 75 are both 288,
    // while swapped sides would give 576 × 144.
    ASSERT_TRUE(creator->createPDFWithImagesResolution({ 150, 75 }));
    EXPECT_EQ(pageBoxes(pdf), (std::vector<std::string> { "288x288" }));
    EXPECT_FALSE(MPPDFCreator::initWithScanPages({}, pdf));
}

TEST_F(ScanOutput, TheSaverNamesThePDFAfterTheLastPage)
{
    auto first = page(850, 1100, { 100, 100 });
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanResolution({ 100, 100 });
    MPPDFScanSaver saver(info, { first });
    auto path = saver.pathToPDF();
    ASSERT_TRUE(path);
    EXPECT_EQ(platform::FileManager::lastPathComponent(*path), first->nameWithoutIndex() + ".pdf");
    // The first PDF is still in the folder, so the same page name now gets the suffix _1.
    auto again = MPPDFScanSaver(info, { first }).pathToPDF();
    ASSERT_TRUE(again);
    EXPECT_EQ(platform::FileManager::lastPathComponent(*again), first->nameWithoutIndex() + "_1.pdf");
    EXPECT_EQ(pageBoxes(*path), (std::vector<std::string> { "612x792" }));
}

// Nothing written: no path is handed out, and no file is left behind.
TEST_F(ScanOutput, TheSaverAnswersNothingWhenNoPageCouldBeWritten)
{
    auto unreadable = std::make_shared<MPScanPage>(1);
    // Three bytes that are neither a JPEG header nor a picture that can be decoded, so the page
    // has data but the writer skips it.
    ASSERT_TRUE(unreadable->appendScannedData({ 1, 2, 3 }));
    unreadable->synchronize();
    MPPDFScanSaver saver(MPScanInfo::defaultScanInfo(), { unreadable });
    EXPECT_FALSE(saver.pathToPDF());
    auto files = platform::FileManager::contentsOfDirectory(platform::Container::temporaryDirectory());
    ASSERT_TRUE(files);
    // The page's own data file may lie in this folder, so the check is on the extension and not on
    // an empty folder.
    for (const auto& name : *files)
        EXPECT_EQ(platform::FileManager::pathExtension(name), "jpeg") << name;
    EXPECT_FALSE(MPPDFScanSaver(MPScanInfo::defaultScanInfo(), {}).pathToPDF());
}

// Neither the scan nor the page knows a resolution: the pages still get a
// finite size.
TEST_F(ScanOutput, AZeroFallbackResolutionStillGivesFinitePages)
{
    // Neither resolution is usable, so 300 dpi applies: 600 · 72 / 300 = 144 and 900 · 72 / 300 =
    // 216.
    auto saver = MPPDFScanSaver::initWithScanResolution({ 0, 0 }, "Document", { page(600, 900) });
    auto path = saver.pathToPDF();
    ASSERT_TRUE(path);
    EXPECT_EQ(pageBoxes(*path), (std::vector<std::string> { "144x216" }));
}

// Plays both data source and delegate for the crop processor. The rectangles are matched to the
// pages by index, and at() throws when a page without one is asked for; done counts the finished
// runs, not the pages.
class CropSource : public MPScanPagesCropProcessorDataSource, public MPScanPagesCropProcessorDelegate {
public:
    std::vector<std::shared_ptr<MPScanPage>> scanPages() override { return pages; }
    platform::Rect cropRectForPageAtIndex(std::size_t index) override { return rects.at(index); }
    void scanPagesCropProcessorDidCropPages(MPScanPagesCropProcessor&) override { ++done; }
    std::vector<std::shared_ptr<MPScanPage>> pages;
    std::vector<platform::Rect> rects;
    int done { 0 };
};

TEST_F(ScanOutput, CropRectanglesInTheImage)
{
    // The unit rectangle is measured from the bottom left of the page as shown, the result from
    // the top left of the stored image. A quarter of the height at the bottom of 2000 pixels is
    // 500 high and starts at 2000 - 500 = 1500. A half turn moves the left half to x = 500, and a
    // part outside the page is cut off: -0.5…0.5 leaves 0…500.
    struct Case {
        platform::Rect unit;
        int rotation;
        platform::Rect expected;
    } cases[] = {
        { { 0, 0, 1, 0.25 }, 0, { 0, 1500, 1000, 500 } },
        { { 0, 0, 1, 1 }, 1, { 0, 0, 1000, 2000 } },
        { { 0, 0, 0.5, 1 }, 2, { 500, 0, 500, 2000 } },
        { { -0.5, 0, 1, 1 }, 0, { 0, 0, 500, 2000 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPScanPagesCropProcessor::cropRectInImage(c.unit, c.rotation, { 1000, 2000 }), c.expected) << c.rotation;
}

TEST_F(ScanOutput, CroppingReplacesThePageAndRefreshesItsPreview)
{
    auto source = std::make_shared<CropSource>();
    source->pages = { page(1000, 2000), page(1000, 2000) };
    // The first page keeps a quarter of its height, 500 of 2000 pixels. The second rectangle
    // covers the whole page, so that page is passed over and gets no preview file, which the last
    // check relies on.
    source->rects = { { 0, 0, 1, 0.25 }, { 0, 0, 1, 1 } };
    auto processor = std::make_shared<MPScanPagesCropProcessor>(platform::Size { 100, 100 });
    processor->setDataSource(source);
    processor->setDelegate(source);
    EXPECT_TRUE(processor->mayApplyToAll());
    processor->cropScanPages();
    // Cropping finishes later on the run loop, so the test has to spin until the delegate is told.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return source->done == 1; }));
    auto cropped = platform::Image::fromFile(source->pages[0]->pathToScannedData());
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->pixelWidth(), 1000);
    EXPECT_EQ(cropped->pixelHeight(), 500);
    EXPECT_TRUE(source->pages[0]->previewImage());
    EXPECT_FALSE(source->pages[1]->pathToPreviewImage());
}

TEST_F(ScanOutput, PagesOfTurnedSizesMayShareACrop)
{
    auto source = std::make_shared<CropSource>();
    // Stored as 200 × 100 but turned by a quarter, the second page appears as 100 × 200 like the
    // first. The square page added later matches neither, which ends the common crop.
    source->pages = { page(100, 200), page(200, 100, {}, 1) };
    MPScanPagesCropProcessor processor({ 100, 100 });
    processor.setDataSource(source);
    EXPECT_TRUE(processor.mayApplyToAll());
    source->pages.push_back(page(300, 300));
    EXPECT_FALSE(processor.mayApplyToAll());
}

// A crop whose result is missing or unreadable leaves the page with its own
// file, and the processor goes on to the next page and finishes.
TEST_F(ScanOutput, AFailedCropNeitherLosesThePageNorHaltsTheProcessor)
{
    auto source = std::make_shared<CropSource>();
    source->pages = { page(40, 40), page(40, 40), page(40, 40) };
    // The third rectangle is the whole page and needs no crop, hence two cropper calls for three
    // pages.
    source->rects = { { 0, 0, 0.5, 0.5 }, { 0, 0, 0.5, 0.5 }, { 0, 0, 1, 1 } };
    auto garbage = platform::FileManager::appendingPathComponent(m_folder.path(), "garbage.jpeg");
    ASSERT_TRUE(platform::FileManager::writeAtomically(garbage, { 'n', 'o', 't' }).ok());
    // One result path has no file behind it, the other has a file that is not a picture, so both
    // ways of failing are covered.
    std::vector<std::string> results { platform::FileManager::appendingPathComponent(m_folder.path(), "missing.jpeg"), garbage };
    auto processor = std::make_shared<MPScanPagesCropProcessor>(platform::Size { 100, 100 });
    std::size_t calls = 0;
    processor->setCropperForTesting([&](const std::string&, const platform::Rect&, MPImageProcessingManager::CropCompletion completion) {
        // Completes at once, inside the call, which is why done can be checked without spinning
        // the run loop. A third call would make at() throw.
        completion(results.at(calls++), std::nullopt);
    });
    processor->setDataSource(source);
    processor->setDelegate(source);
    processor->cropScanPages();
    EXPECT_EQ(source->done, 1);
    EXPECT_EQ(calls, 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto image = platform::Image::fromFile(source->pages[i]->pathToScannedData());
        ASSERT_TRUE(image) << i;
        // Still the original 40 pixels; half of the page would have been 20.
        EXPECT_EQ(image->pixelWidth(), 40);
    }
}

} // namespace scan_output_test
