// Raster PDF documents: imageable area on fixed and flexible paper, the
// page's rendering transform, band height.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPDFDocument.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace trux_pdf_document_test {

// Letter and the flexible Auto and FitToPaper papers, 18 points of margin
// on every side of the flexible ones.
std::shared_ptr<GBPrintInfo> settingsWithPaper(const std::string& name, platform::Size loaded = {})
{
    // The printer offers all three papers, so a test only picks a name. With the default empty
    // loaded size, flexible paper falls back to its page rectangle.
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    const platform::EdgeInsets margins { 18, 18, 18, 18 };
    printer->paperList = { GBPaper::paperNamed("Letter", { 612, 792 }, {}), GBPaper::paperNamed("Auto", { 612, 792 }, margins),
        GBPaper::paperNamed("FitToPaper", { 612, 792 }, margins) };
    auto info = std::make_shared<GBPrintInfo>();
    info->setPrinter(printer);
    // Paper is chosen by exact name. A name outside the list sets nothing here, so a misspelt one
    // would test whatever paper the info already had.
    for (const auto& paper : printer->paperList)
        if (paper->name() == name)
            info->setPaper(paper);
    info->setDevicePaperSize(loaded);
    return info;
}

// Writes a one-page PDF of the given size and opens it as a TRUXPDFDocument. The folder is
// declared first and so destroyed last, after the document and page that came from its file.
struct PDFKit {
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<TRUXPDFDocument> document;
    std::shared_ptr<platform::PDFPage> page;

    PDFKit(std::shared_ptr<GBPrintInfo> info, double width, double height)
    {
        platform::testing::PDFTestPage spec;
        spec.mediaBox[2] = width;
        spec.mediaBox[3] = height;
        std::string path = folder.file("page.pdf");
        // A constructor can't return a failure, so the page stays null when the file can't be
        // written or opened. That is why the tests assert kit.page before they use the document.
        if (!platform::testing::writePDFTestFile(path, { spec }))
            return;
        document = TRUXPDFDocument::documentWithURL(platform::URL::fileURLWithPath(path), std::move(info));
        if (document && document->PDFDocument())
            page = document->PDFDocument()->page(0);
    }
};

// The scaled sizes come from divisions such as 576 / 1224, so they are compared within a
// thousandth of a point and not exactly.
void expectNear(platform::Size actual, platform::Size expected)
{
    EXPECT_NEAR(actual.width, expected.width, 1e-3);
    EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

TEST(TRUXPDFDocument, BandsOf128RowsAndNoProcessor)
{
    PDFKit kit(settingsWithPaper("Letter"), 612, 792);
    ASSERT_TRUE(kit.page);
    // The document is its own bander, so the same pointer has to come back.
    EXPECT_EQ(kit.document->rasterBander(), kit.document.get());
    EXPECT_EQ(kit.document->rasterBander()->bandHeight(), 128u);
    EXPECT_EQ(kit.document->rasterProcessor(), nullptr);
    EXPECT_FALSE(TRUXPDFDocument::documentWithURL(std::nullopt, settingsWithPaper("Letter")));
}

// Flexible paper: 612 x 792 loaded, 18-point margins, printable 576 x 756.
TEST(TRUXPDFDocument, ImageableAreaOnFixedAndFlexiblePaper)
{
    const platform::Size letter { 612, 792 };
    struct Case {
        const char* what;
        const char* paper;
        platform::Size loaded;
        platform::Size page;
        bool rotated;
        platform::Size area, offset;
    };
    // The rows cover each branch of imageableArea. In the row larger than the paper the ratios are
    // 576 / 1224 = 0.471 and 756 / 1584 = 0.477, and the smaller one sets the height to about
    // 745.4. In the landscape rows 1000 x 500 is measured as 500 x 1000, where 756 / 1000 wins
    // over 576 / 500 and gives 378 x 756 before any turn.
    const Case cases[] = {
        { "fixed paper, portrait page", "Letter", letter, { 612, 792 }, true, { 612, 792 }, { 0, 0 } },
        { "fixed paper, wide page: landscape page rect", "Letter", letter, { 792, 612 }, true, { 792, 612 }, { 0, 0 } },
        { "flexible paper without a loaded size: its page rect", "Auto", {}, { 288, 432 }, true, { 576, 756 }, { 0, 0 } },
        { "4 x 6 inches within the printable area", "Auto", letter, { 288, 432 }, true, { 288, 432 }, { 0, 0 } },
        { "fits the paper, not the printable area", "Auto", letter, { 600, 780 }, true, { 576, 756 }, { -12, -12 } },
        { "larger than the paper: the smaller ratio", "Auto", letter, { 1224, 1584 }, true, { 576, 1584 * 576.0 / 1224 }, { 0, 0 } },
        { "not Auto: scaled to the printable area", "FitToPaper", letter, { 288, 432 }, true, { 504, 756 }, { 0, 0 } },
        { "endless roll: the page's own height", "Auto", { 612, FLT_MAX }, { 600, 780 }, true, { 576, 780 }, { -12, 0 } },
        { "landscape, turned", "Auto", letter, { 1000, 500 }, true, { 756, 378 }, { 0, 0 } },
        { "landscape, not turned", "Auto", letter, { 1000, 500 }, false, { 378, 756 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFKit kit(settingsWithPaper(c.paper, c.loaded), c.page.width, c.page.height);
        ASSERT_TRUE(kit.page);
        platform::Size area, offset;
        kit.document->imageableArea(&area, &offset, *kit.page, c.rotated);
        expectNear(area, c.area);
        expectNear(offset, c.offset);
        // Both out pointers are optional, so this call only has to return without writing through
        // null.
        kit.document->imageableArea(nullptr, nullptr, *kit.page, c.rotated);
    }
}

TEST(TRUXPDFDocument, ImageableAreaInPrinterPixels)
{
    PDFKit flexible(settingsWithPaper("Auto", { 612, 792 }), 288, 432);
    ASSERT_TRUE(flexible.page);
    // Different resolutions across and down would expose swapped axes: 288 * 300 / 72 = 1200 and
    // 432 * 600 / 72 = 3600.
    EXPECT_EQ(flexible.document->imageableAreaWithOutputDPI({ 300, 600 }), platform::Size(1200, 3600));
    PDFKit fixed(settingsWithPaper("Letter"), 288, 432);
    ASSERT_TRUE(fixed.page);
    // Fixed paper ignores the 288 x 432 page: the Letter sheet gives 612 * 300 / 72 = 2550 and 792
    // * 300 / 72 = 3300.
    EXPECT_EQ(fixed.document->imageableAreaWithOutputDPI({ 300, 300 }), platform::Size(2550, 3300));
}

TEST(TRUXPDFDocument, AWideLandscapePageIsTurnedAQuarterAndMovedByItsHeight)
{
    PDFKit kit(settingsWithPaper("Letter"), 792, 612);
    ASSERT_TRUE(kit.page);
    auto transform = kit.document->renderingTransformForPage(*kit.page);
    // (x, y) goes to (612 - y, x) on the portrait sheet.
    struct Case {
        platform::Point in, out;
    };
    // Three corners not on one line fix an affine transform completely, so these points check the
    // turn, the scale and the shift together.
    for (const Case& c : { Case { { 0, 0 }, { 612, 0 } }, Case { { 792, 0 }, { 612, 792 } }, Case { { 792, 612 }, { 0, 792 } } }) {
        platform::Point p = transform.apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-3);
        EXPECT_NEAR(p.y, c.out.y, 1e-3);
    }
}

// A 600 x 780 page on Auto paper: imageable area 576 x 756 at (-12, -12).
TEST(TRUXPDFDocument, OneSidedPrintingShrinksTheLayoutBoxByTheOffset)
{
    struct Case {
        const char* duplex;
        platform::Point origin; // where the page's top left corner lands
        double scale;
    };
    // Two-sided: the page fills 576 x 756 (scale 756 / 780), centred
    // across: (576 - 600 * scale) / 2 - 12.
    const double fill = 756.0 / 780.0;
    // One-sided, the box is 576 + 24 by 756 + 24, exactly the page, so the scale is 1 and the
    // origin is the offset. Two-sided, the larger ratio wins, 756 / 780 = 0.969 over 576 / 600 =
    // 0.96. The page is then 581.5 wide, overhangs the box by 2.77 on each side, and its origin
    // lands at about -14.77.
    const Case cases[] = {
        { "off", { -12, -12 }, 1.0 },
        { "long-edge", { (576 - 600 * fill) / 2 - 12, -12 }, fill },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duplex);
        auto info = settingsWithPaper("Auto", { 612, 792 });
        info->setDuplexMode(c.duplex);
        PDFKit kit(info, 600, 780);
        ASSERT_TRUE(kit.page);
        auto transform = kit.document->renderingTransformForPage(*kit.page);
        platform::Point origin = transform.apply(platform::Point { 0, 0 });
        EXPECT_NEAR(origin.x, c.origin.x, 1e-3);
        EXPECT_NEAR(origin.y, c.origin.y, 1e-3);
        // With no turn in the transform, a and d are the scales across and down, and equal values
        // show that the page isn't distorted.
        EXPECT_NEAR(transform.a, c.scale, 1e-5);
        EXPECT_NEAR(transform.d, c.scale, 1e-5);
    }
}

} // namespace trux_pdf_document_test
