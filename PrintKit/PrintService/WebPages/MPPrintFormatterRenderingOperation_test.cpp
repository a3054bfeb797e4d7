// The rendering operation and the page renderer against a formatter of the
// test's own: its pages are laid out for the renderer's paper and each is
// painted in a known grey with a black mark at its right edge; files are
// read back through Poppler.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "PrintKit/PrintService/WebPages/MPPrintFormatterRenderingOperation.h"
#include "PrintKit/PrintService/WebPages/MPPrintPageRenderer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PDFFile.h"

namespace rendering_operation_test {

using platform::Rect;

// Pages of the renderer's paper; the last one ends `lastPageHeight` below
// its top. Each page is light grey with a black band, 10 points wide, at
// its right edge.
class StripedFormatter : public platform::PrintFormatter {
public:
    StripedFormatter(int pages, double lastPageHeight) : m_pages(pages), m_lastPageHeight(lastPageHeight) { }
    int pageCount() override { return m_pages; }
    Rect rectForPageAtIndex(int pageIndex) override
    {
        Rect printable = printPageRenderer()->printableRect();
        if (pageIndex == m_pages - 1)
            printable.size.height = m_lastPageHeight;
        return printable;
    }
    void drawPage(platform::GraphicsContext& context, int, const Rect& rect) override
    {
        context.setFillColor(platform::Color(0.8, 0.8, 0.8, 1));
        context.fillRect(rect);
        context.setFillColor(platform::Color(0, 0, 0, 1));
        context.fillRect({ rect.maxX() - 10, rect.minY(), 10, rect.height() });
        drawnWidths.push_back(rect.width());
    }
    std::vector<double> drawnWidths;

private:
    int m_pages;
    double m_lastPageHeight;
};

class RecordingDelegate : public MPPrintFormatterRenderingOperationDelegate {
public:
    void printFormatterRenderingOperationDidComplete(MPPrintFormatterRenderingOperation&) override { ++completions; }
    int completions { 0 };
};

// Light grey, black or white at a point of a page, drawn through Poppler.
double greyAt(const platform::PDFPage& page, double x, double y)
{
    const platform::Size size = page.displaySize();
    platform::ImageRenderer renderer(size, 1, true);
    renderer.context().setFillColor(platform::Color(1, 1, 1, 1));
    renderer.context().fillRect({ 0, 0, size.width, size.height });
    page.draw(renderer.context());
    const std::uint32_t pixel = renderer.image()->pixel(static_cast<int>(x), static_cast<int>(y));
    return ((pixel >> 8) & 0xFF) / 255.0;
}

std::size_t filesIn(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// Each test has a container of its own, so its temporary directory holds
// only what the test made.
class RenderingOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Container::setRoot(m_folder.path());
        std::filesystem::create_directories(platform::Container::temporaryDirectory());
    }
    platform::testing::TemporaryFolder m_folder;
};

TEST(MPPrintFormatterRenderingOperation, RefusesAMissingFormatterOrAPrintableRectangleOutsideThePaper)
{
    auto formatter = std::make_shared<StripedFormatter>(1, 100);
    EXPECT_FALSE(MPPrintFormatterRenderingOperation::initWithPrintFormatter(nullptr, { 0, 0, 100, 100 }, { 0, 0, 100, 100 }, 0));
    EXPECT_FALSE(MPPrintFormatterRenderingOperation::initWithPrintFormatter(formatter, { 0, 0, 100, 100 }, { 10, 10, 100, 50 }, 0));
    auto operation = MPPrintFormatterRenderingOperation::initWithPrintFormatter(formatter, { 0, 0, 100, 100 }, { 10, 10, 80, 80 }, 0);
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->outputFileSizeScaleFactor(), 1.0);
    EXPECT_EQ(operation->contentSizeScaleFactor(), 1.0);
}

TEST(MPPrintPageRenderer, AnAlmostEmptyLastPageIsNotCounted)
{
    struct Case {
        int pages;
        double lastHeight;
        int counted;
    };
    const Case cases[] = { { 3, 0.5, 2 }, { 3, 1.0, 3 }, { 1, 0.5, 1 }, { 2, 0.0, 1 }, { 2, 400, 2 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, last " << c.lastHeight);
        MPPrintPageRenderer renderer({ 0, 0, 500, 700 }, { 0, 0, 500, 700 });
        renderer.addPrintFormatter(std::make_shared<StripedFormatter>(c.pages, c.lastHeight), 0);
        EXPECT_EQ(renderer.numberOfPages(), c.counted);
        EXPECT_EQ(renderer.paperRect(), Rect(0, 0, 500, 700));
    }
}

TEST_F(RenderingOperationTest, WritesOnePDFPageOfTheScaledPaperPerRendererPage)
{
    auto formatter = std::make_shared<StripedFormatter>(3, 200);
    auto operation = MPPrintFormatterRenderingOperation::initWithPrintFormatter(formatter, { 0, 0, 400, 600 }, { 0, 0, 400, 600 }, 0);
    operation->setOutputFileSizeScaleFactor(0.5);
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    operation->start();
    EXPECT_EQ(delegate->completions, 1);
    ASSERT_TRUE(operation->outputFilePath());
    EXPECT_EQ(std::filesystem::path(*operation->outputFilePath()).parent_path(), std::filesystem::path(platform::Container::temporaryDirectory()));
    auto pdf = platform::PDFFile::open(*operation->outputFilePath());
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 3);
    EXPECT_EQ(pdf->page(0)->displaySize(), platform::Size(200, 300));
    unlink(operation->outputFilePath()->c_str());
}

// Content wider than the paper is cut into paper-wide tiles: enough of
// them to hold the whole width (2.3 paper widths need 3, not the 2 that
// rounding gives), and the last tile shows the content's right edge.
TEST_F(RenderingOperationTest, WideContentIsCutIntoEnoughTilesToHoldItsWholeWidth)
{
    struct Case {
        double widths; // content width in paper widths
        int tiles;
    };
    const Case cases[] = { { 2.3, 3 }, { 2.6, 3 }, { 3.0, 3 }, { 1.2, 2 } };
    const double paperWidth = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widths << " paper widths");
        const std::size_t filesBefore = filesIn(platform::Container::temporaryDirectory());
        auto formatter = std::make_shared<StripedFormatter>(2, 300);
        auto operation = MPPrintFormatterRenderingOperation::initWithPrintFormatter(formatter, { 0, 0, paperWidth, 300 },
            { 0, 0, paperWidth, 300 }, paperWidth * c.widths);
        auto delegate = std::make_shared<RecordingDelegate>();
        operation->setDelegate(delegate);
        operation->start();
        EXPECT_EQ(delegate->completions, 1);
        // The intermediate pages were laid out at the content's full width.
        ASSERT_FALSE(formatter->drawnWidths.empty());
        EXPECT_NEAR(formatter->drawnWidths.front(), paperWidth * c.widths, 0.01);
        ASSERT_TRUE(operation->outputFilePath());
        EXPECT_EQ(operation->outputFilePath()->substr(operation->outputFilePath()->size() - 10), ".pdf-2.pdf");
        auto pdf = platform::PDFFile::open(*operation->outputFilePath());
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), 2 * c.tiles);
        EXPECT_EQ(pdf->page(0)->displaySize(), platform::Size(paperWidth, 300));
        // The content's right edge (its black band) is on the last tile.
        const double bandOnLastTile = paperWidth * c.widths - (c.tiles - 1) * paperWidth - 5;
        EXPECT_LT(greyAt(*pdf->page(c.tiles - 1), bandOnLastTile, 150), 0.1);
        EXPECT_NEAR(greyAt(*pdf->page(0), 5, 150), 0.8, 0.05);
        // Only the tiled file is left.
        EXPECT_EQ(filesIn(platform::Container::temporaryDirectory()), filesBefore + 1);
        unlink(operation->outputFilePath()->c_str());
    }
}

TEST_F(RenderingOperationTest, ACancelledOperationReportsNothingAndLeavesNoFile)
{
    const std::size_t filesBefore = filesIn(platform::Container::temporaryDirectory());
    auto operation = MPPrintFormatterRenderingOperation::initWithPrintFormatter(std::make_shared<StripedFormatter>(2, 300),
        { 0, 0, 200, 300 }, { 0, 0, 200, 300 }, 0);
    auto delegate = std::make_shared<RecordingDelegate>();
    operation->setDelegate(delegate);
    operation->cancel();
    operation->start();
    operation->main();
    EXPECT_EQ(delegate->completions, 0);
    EXPECT_FALSE(operation->outputFilePath());
    EXPECT_EQ(filesIn(platform::Container::temporaryDirectory()), filesBefore);
}

} // namespace rendering_operation_test
