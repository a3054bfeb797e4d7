// One page on paper: where the sheet, the printable area and the page image
// lie for cut sheets, loaded paper and rolls, the constraint constants that
// place them in the view, and the turned image of a landscape page on a
// roll.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Window.h"
#include "printui/pdf/MPPDFPaperView.h"
#include "printui/pdf/testing/PDFPreviewFixtures.h"

namespace pdf_paper_view_test {

using platform::Rect;
using platform::Size;

// EXPECT rather than ASSERT lets all four numbers be compared, so one run shows whether a
// rectangle is shifted, resized or both. The slack of 0.01 point absorbs the rounding of ratios
// such as 1728 / 612.
void expectNear(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.01) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 0.01) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 0.01) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 0.01) << what;
}

// Each row goes through the static previewGeometry, so no view, window or PDF file is needed:
// paper and page sizes go in, three rectangles in unscaled points come out.
TEST(PDFPaperView, PreviewGeometryFollowsThePaperAndTheRoll)
{
    const double unlimited = GBSettingsValue::kUnlimitedLength;
    struct Case {
        const char* name;
        const char* paper;
        Size device; // zero: no loaded paper known
        // A zero width stands for no page; the loop then passes an empty optional.
        Size page;
        bool rotated;
        Size paperSize;
        Rect pageRect;
        Rect imageRect;
    };
    // The cut sheet loses 18 points on each side: 612 - 36 = 576 and 792 - 36 = 756. On the roll
    // the 3000 x 500 page lies as 500 x 3000 when not rotated, and the sheet grows to 3000 long.
    // Fitting to the width scales by 1728 / 612, so 792 becomes about 2236. The 700 x 800 page
    // shrinks by 612 / 700, the tighter of the two ratios. The 614 x 790 page keeps its size and
    // is centred: (612 - 614) / 2 = -1 and (792 - 790) / 2 = 1.
    const Case cases[] = {
        { "cut sheet, portrait page", "Letter", {}, { 612, 792 }, true, { 612, 792 }, { 18, 18, 576, 756 }, { 0, 0, 576, 756 } },
        { "cut sheet, landscape page", "Letter", {}, { 792, 612 }, true, { 792, 612 }, { 18, 18, 756, 576 }, { 0, 0, 756, 576 } },
        { "roll, actual size", "Auto", { 1728, unlimited }, { 612, 792 }, true, { 1728, 792 }, { 0, 0, 1728, 792 }, { 0, 0, 612, 792 } },
        { "roll, wide page upright", "Auto", { 1728, unlimited }, { 3000, 500 }, false, { 1728, 3000 }, { 0, 0, 1728, 3000 },
            { 0, 0, 500, 3000 } },
        { "roll, wide page turned", "Auto", { 1728, unlimited }, { 3000, 500 }, true, { 3000, 1728 }, { 0, 0, 3000, 1728 },
            { 0, 0, 3000, 500 } },
        { "roll, fitted to the width", "FitToPaper", { 1728, unlimited }, { 612, 792 }, true, { 1728, 792 * 1728.0 / 612 },
            { 0, 0, 1728, 792 * 1728.0 / 612 }, { 0, 0, 1728, 792 * 1728.0 / 612 } },
        { "loaded sheet, page too large: fitted", "Auto", { 612, 792 }, { 700, 800 }, true, { 612, 792 }, { 0, 0, 612, 792 },
            { 0, 0, 612, 800 * 612.0 / 700 } },
        { "loaded sheet, page 2 points wider: centred", "Auto", { 612, 792 }, { 614, 790 }, true, { 612, 792 }, { 0, 0, 612, 792 },
            { -1, 1, 614, 790 } },
        { "no page on a roll", "Auto", { 1728, unlimited }, { 0, 0 }, true, { 1728, 0 }, { 0, 0, 1728, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        // New settings for each row, so a device paper size set for one row cannot carry over into
        // the next.
        auto info = printui_pdf_testing::settingsWithPaper(c.paper, 1);
        // settingsWithPaper skips setPaper when no paper on the printer's list has the name;
        // without this check a mistyped name would have the row measured on some other paper.
        ASSERT_EQ(info->paper()->name(), c.paper) << c.name;
        if (c.device.width > 0)
            info->setDevicePaperSize(c.device);
        std::optional<Size> page;
        if (c.page.width > 0)
            page = c.page;
        MPPDFPreviewGeometry geometry = MPPDFPaperView::previewGeometry(*info, page, c.rotated);
        EXPECT_NEAR(geometry.paperSize.width, c.paperSize.width, 0.01) << c.name;
        EXPECT_NEAR(geometry.paperSize.height, c.paperSize.height, 0.01) << c.name;
        expectNear(geometry.pageRect, c.pageRect, std::string(c.name) + ": page rect");
        expectNear(geometry.imageRect, c.imageRect, std::string(c.name) + ": image rect");
    }
}

// Members are destroyed in reverse order, so the folder, declared first, goes last, after the
// window with its views and the open file that lies in it.
struct PaperStage {
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<platform::PDFFile> file;
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(Rect { 0, 0, 320, 480 });

    // ASSERT macros return from the function and cannot be used in a constructor, hence EXPECT
    // here.
    explicit PaperStage(const std::vector<platform::testing::PDFTestPage>& pages)
    {
        std::string path = folder.file("pages.pdf");
        EXPECT_TRUE(platform::testing::writePDFTestFile(path, pages));
        file = platform::PDFFile::open(path);
        EXPECT_TRUE(file);
    }
    // Pages count from 0 here, while numberedPage counts from 1. The layout pass before returning
    // means that callers read finished constants and frames. Earlier views stay in the window, so
    // one test can show several.
    std::shared_ptr<MPPDFPaperView> show(int page, std::shared_ptr<GBPrintInfo> info)
    {
        auto view = MPPDFPaperView::create({ 0, 0, 320, 480 }, file->page(page), std::move(info));
        window->addSubview(view);
        window->layoutIfNeeded();
        return view;
    }
};

TEST(PDFPaperView, ConstraintsPlaceTheSheetAtScaleWithItsMargins)
{
    PaperStage stage({ printui_pdf_testing::numberedPage(1) });
    auto view = stage.show(0, printui_pdf_testing::settingsWithPaper("Letter", 1));
    // s = 0.964 x min(320 / 612, 480 / 792) = 0.50405: the sheet is
    // 308.5 x 399.2 points, 18-point margins become 9.
    EXPECT_EQ(view->paperLeftConstraint()->constant(), 6);
    // (320 - 308.5) / 2 is 5.76, which becomes 6 as a whole point; the constants are whole, so
    // exact comparison works.
    EXPECT_EQ(view->paperRightConstraint()->constant(), 6);
    // (480 - 399.2) / 2 is 40.4, which becomes 40.
    EXPECT_EQ(view->paperTopConstraint()->constant(), 40);
    EXPECT_EQ(view->paperBottomConstraint()->constant(), 40);
    for (const auto& constraint : { view->pageLeftConstraint(), view->pageRightConstraint(), view->pageTopConstraint(), view->pageBottomConstraint() })
        EXPECT_EQ(constraint->constant(), 9);
    // A Letter page on Letter paper fills the printable area, as in the first row of the geometry
    // table, so nothing is left over around the image.
    for (const auto& constraint :
        { view->imageLeftConstraint(), view->imageRightConstraint(), view->imageTopConstraint(), view->imageBottomConstraint() })
        EXPECT_EQ(constraint->constant(), 0);
    // The frames follow from the constants: 320 - 2 x 6 = 308 and 480 - 2 x 40 = 400 for the
    // sheet, then 308 - 2 x 9 = 290 and 400 - 2 x 9 = 382 for the printable area and the image.
    EXPECT_EQ(view->paperView()->frame(), (Rect { 6, 40, 308, 400 }));
    EXPECT_EQ(view->pageFrame(), (Rect { 9, 9, 290, 382 }));
    EXPECT_EQ(view->imageView()->frame(), (Rect { 0, 0, 290, 382 }));
}

TEST(PDFPaperView, ALandscapePageOnARollIsLaidOutUprightAndItsImageTurned)
{
    // Page index 0 is wide and index 1 is plain Letter, so both kinds can be tried with the same
    // settings.
    PaperStage stage({ printui_pdf_testing::numberedPage(1, { 0, 0, 3000, 500 }), printui_pdf_testing::numberedPage(2) });
    auto info = printui_pdf_testing::settingsWithPaper("Auto", 2);
    info->setDevicePaperSize({ 1728, GBSettingsValue::kUnlimitedLength });
    auto wide = stage.show(0, info);
    ASSERT_TRUE(wide->shouldApplyAutoRotation());
    EXPECT_TRUE(wide->isLoading());
    EXPECT_TRUE(wide->progressController()->showsActivity());
    Rect sheet = wide->paperView()->frame();
    EXPECT_GT(sheet.height(), sheet.width()) << "upright: the roll runs down the view";

    // The sides differ, so a quarter turn shows in the size: 30 x 5 must come back as 5 x 30.
    auto image = platform::Image::blank(30, 5);
    ASSERT_TRUE(image);
    wide->setImage(image);
    ASSERT_TRUE(wide->image());
    EXPECT_EQ(wide->image()->imageOrientation(), platform::ImageOrientation::Left);
    EXPECT_EQ(wide->image()->size(), (Size { 5, 30 }));
    EXPECT_FALSE(wide->isLoading());

    // The roll settings are the same as for the wide view; it is the upright page that keeps
    // rotation off.
    auto tall = stage.show(1, info);
    EXPECT_FALSE(tall->shouldApplyAutoRotation());
    tall->setImage(image);
    // This is the same image object that the wide view was given. Finding it still Up also shows
    // that turning it there left the original unchanged.
    EXPECT_EQ(tall->image()->imageOrientation(), platform::ImageOrientation::Up);

    // A cut sheet never turns the image.
    auto sheetInfo = printui_pdf_testing::settingsWithPaper("Letter", 2);
    // Page 0 is the wide page again, so the paper alone makes the difference.
    EXPECT_FALSE(stage.show(0, sheetInfo)->shouldApplyAutoRotation());
}

TEST(PDFPaperView, WithoutAnImageTheSpinnerStopsAndTheSheetStaysEmpty)
{
    PaperStage stage({ printui_pdf_testing::numberedPage(1) });
    auto view = stage.show(0, printui_pdf_testing::settingsWithPaper("Letter", 1));
    // Holding the spinner here keeps it alive after the view lets go of it, so its superview can
    // still be checked below.
    auto spinner = view->progressController()->progressView();
    EXPECT_EQ(spinner->superview(), view.get());
    view->setImage(nullptr);
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_FALSE(view->image());
}

} // namespace pdf_paper_view_test
