/*
 * Checks the layout controller together with its real view, on top of a fake scan service whose
 * limits each test chooses. A LayoutKit builds the chain from service to scanner, settings and
 * controller, then lays the view out at a fixed size, so expected positions can be worked out by
 * hand. Tests then act through the view's picker and selection callbacks or by sending changed
 * settings, and read the area, the papers and the view back. Areas are in units of 1/300 inch,
 * while canvas frames are in points.
 */
#include "scanning/layout/MPScanLayoutController.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_layout_controller_test {

using platform::Point;
using platform::Rect;
using platform::Size;

// A scan service whose bed limits and flags the test sets.
class BedScanService : public scanning_testing::FakeScanService {
    PLATFORM_CLASS(BedScanService, scanning_testing::FakeScanService)
public:
    static std::shared_ptr<BedScanService> make()
    {
        // The limits and flags are plain public fields, so a test may change them after the
        // service has been handed to a scanner.
        auto service = MPServiceBase::initWithRawService<BedScanService>(
            std::make_shared<printservice_testing::NamedRawService>("bed", std::optional<std::string>("SN-BED")));
        service->resolutions = resolutionsOf({ 75, 150, 300, 600 });
        // Both sources are listed so that a test can switch between the glass and the feeder on
        // one service.
        service->sources = StringList { "Platen", "Adf" };
        return service;
    }
    // The same smallest size answers for both sources, simplex or duplex.
    platform::Size minSizeForInputSource(const std::string&, bool) const override { return smallest; }
    bool isAutoCropSupported() const override { return autoCrop; }
    bool isLargeFormat() const override { return largeFormat; }

    platform::Size smallest;
    bool autoCrop { false };
    bool largeFormat { false };
};

PLATFORM_DEFINE_CLASS(BedScanService);

// The feeder size comes last, so cases that need it spell out the empty minimum and both flags
// first. The default minimum of zero excludes no paper.
struct Bed {
    Size maxSize;
    Size minSize {};
    bool autoCrop { false };
    bool largeFormat { false };
    Size feederMaxSize {};
};

// Owns one complete layout, already reset and laid out when the constructor returns. Tests build a
// new one for each case so that no area or picker row carries over.
struct LayoutKit {
    explicit LayoutKit(const Bed& bed, const char* source = "Platen")
    {
        // The service is filled in before the controller exists, because create() reads the limits
        // immediately and applies the first paper from them.
        service = BedScanService::make();
        service->maxScanSize = bed.maxSize;
        service->adfMaxSize = bed.feederMaxSize;
        service->smallest = bed.minSize;
        service->autoCrop = bed.autoCrop;
        service->largeFormat = bed.largeFormat;
        scanner = MPScanner::initWithScanService(service);
        info = MPScanInfo::defaultScanInfo();
        // The scanner and source also have to be set before create(): settings without an
        // available scanner are ignored, and the source decides the limits and the centring.
        info->setScanner(scanner);
        info->setInputSourceType(std::string(source));
        controller = MPScanLayoutController::create(info);
        // A width of 320 leaves a canvas of 288 points after two insets of 16; the tests below
        // calculate with that number.
        controller->scanLayoutView().setFrame({ { 0, 0 }, { 320, 300 } });
        // Fills the picker if create() has not done so, which is the case for a bed of 0×0: it
        // equals the controller's initial limits and so triggers no reset.
        controller->viewWillAppear(false);
        // Knob positions and canvas frames are read directly by the tests, so the layout pass is
        // forced here.
        controller->scanLayoutView().layoutIfNeeded();
    }

    std::vector<std::string> paperNames() const
    {
        std::vector<std::string> names;
        for (const auto& paper : controller->papers())
            names.push_back(paper->name());
        return names;
    }

    // Kept reachable so that a test can alter the service, the scanner or the settings and then
    // call updateWithScanInfo() again.
    std::shared_ptr<BedScanService> service;
    std::shared_ptr<MPScanner> scanner;
    std::shared_ptr<MPScanInfo> info;
    std::shared_ptr<MPScanLayoutController> controller;
};

// Paper sizes at 300 per inch (from the paper sizes in inches): letter
// 2550×3300, A4 2481×3507, A3 3507×4962, 4×6 1200×1800, 5×7 1500×2100,
// legal 2550×4200, L 1050×1500; A0 9924×14028, A1 7014×9924, A2 4962×7014.
struct PapersCase {
    const char* name;
    Bed bed;
    // In picker order, since the comparison is on the whole list and not on a set.
    std::vector<std::string> papers;
};

TEST(ScanLayoutController, OffersThePapersThatFitTheScannersLimits)
{
    // The cases sit close to the limits. An A3 bed of 3508×4963 exceeds the paper by one unit each
    // way, letter exactly fills a width of 2550, and a minimum of 1100×1600 drops L at 1050×1500
    // but keeps 4×6 at 1200×1800. On 7200×10800, A0 is too wide and A1 is the first to fit.
    const PapersCase cases[] = {
        { "A4-wide bed shorter than legal", { { 2550, 3508 } },
            { "na-letter", "iso-a4", "photo-4x6-10x15", "photo-5x7-13x18", "photo-l-35x5" } },
        { "A3 bed", { { 3508, 4963 } },
            { "na-letter", "iso-a4", "iso-a3", "photo-4x6-10x15", "photo-5x7-13x18", "na-legal", "photo-l-35x5" } },
        { "smallest area above the L size", { { 2550, 3508 }, { 1100, 1600 } },
            { "na-letter", "iso-a4", "photo-4x6-10x15", "photo-5x7-13x18" } },
        { "large format 36×48 in", { { 10800, 14400 }, {}, false, true }, { "iso-a0", "iso-a1", "iso-a2", "iso-a3", "iso-a4" } },
        { "large format 24×36 in", { { 7200, 10800 }, {}, false, true }, { "iso-a1", "iso-a2", "iso-a3", "iso-a4" } },
        { "bed that admits no paper", { { 900, 900 } }, {} },
    };
    for (const auto& c : cases) {
        LayoutKit kit(c.bed);
        EXPECT_EQ(kit.paperNames(), c.papers) << c.name;
        const auto titles = kit.controller->paperTitles();
        // One title more than papers, for the custom row, even when no paper fits.
        ASSERT_EQ(titles.size(), c.papers.size() + 1) << c.name;
        EXPECT_EQ(titles.back(), platform::localized("cCustomSize")) << c.name;
        EXPECT_EQ(kit.controller->customPaperOption(), static_cast<long>(c.papers.size())) << c.name;
        // The view has to hold the same titles, as its row numbers come back to the controller as
        // indices.
        EXPECT_EQ(kit.controller->scanLayoutView().paperTitles(), titles) << c.name;
    }
}

TEST(ScanLayoutController, TitlesAreTheReadableNamesWithLForThePhotoLSize)
{
    LayoutKit kit(Bed { { 2550, 3508 } });
    const auto titles = kit.controller->paperTitles();
    // Five papers fit this bed, A3 and legal being too large, and the custom row is the sixth.
    // That puts L at index 4.
    ASSERT_EQ(titles.size(), 6u);
    EXPECT_EQ(titles[0], GBPaperDescriptionManager::humanReadableNameForPaper("na-letter"));
    EXPECT_EQ(titles[1], GBPaperDescriptionManager::humanReadableNameForPaper("iso-a4"));
    EXPECT_EQ(titles[4], "L");
}

struct StartCase {
    const char* name;
    Bed bed;
    const char* source;
    Point start;
    Size area;
    bool automatic;
    // With no fitting paper this is 0 as well, because the custom row is then the only one.
    long selectedOption;
};

// After the settings arrive the first paper is applied; without one, the
// custom row and the whole bed.
TEST(ScanLayoutController, StartsWithTheFirstPaperOrTheWholeBed)
{
    // On the feeder the start is half the spare width: (2700 − 2550) / 2 = 75, and (2551 − 2550) /
    // 2 = 0.5 rounds to 1. The vertical start stays 0. With automatic cropping, 842 points return
    // as 842 × 300 / 72 = 3508.33, rounded to 3508, so the bed survives the trip through points.
    const StartCase cases[] = {
        { "glass", { { 2550, 3508 } }, "Platen", { 0, 0 }, { 2550, 3300 }, false, 0 },
        { "feeder centres across the width", { { 2550, 3508 }, {}, false, false, { 2700, 4200 } }, "Adf", { 75, 0 },
            { 2550, 3300 }, false, 0 },
        { "feeder centring rounds halves up", { { 2550, 3508 }, {}, false, false, { 2551, 4200 } }, "Adf", { 1, 0 },
            { 2550, 3300 }, false, 0 },
        { "large format starts with A0", { { 10800, 14400 }, {}, false, true }, "Platen", { 0, 0 }, { 9924, 14028 }, false, 0 },
        { "no paper fits", { { 900, 900 } }, "Platen", { 0, 0 }, { 900, 900 }, false, 0 },
        // The bed in points (612×842) and back at 300.
        { "automatic cropping", { { 2550, 3508 }, {}, true }, "Platen", { 0, 0 }, { 2550, 3508 }, true, 0 },
    };
    for (const auto& c : cases) {
        LayoutKit kit(c.bed, c.source);
        EXPECT_EQ(kit.controller->startPoint(), c.start) << c.name;
        EXPECT_EQ(kit.controller->scannedAreaSize(), c.area) << c.name;
        EXPECT_EQ(kit.controller->detectScanAreaAutomatically(), c.automatic) << c.name;
        EXPECT_EQ(kit.controller->scanLayoutView().selectedPaperOption(), c.selectedOption) << c.name;
    }
}

TEST(ScanLayoutController, AutomaticCroppingOffersOnlyTheAutomaticPaperAndHidesTheSelection)
{
    LayoutKit kit(Bed { { 2550, 3508 }, {}, true });
    ASSERT_EQ(kit.paperNames(), std::vector<std::string> { "Auto" });
    // In points, unlike the bed: 2550 × 72 / 300 = 612.
    EXPECT_EQ(kit.controller->papers().front()->size(), (Size { 612, 842 }));
    EXPECT_TRUE(kit.controller->papers().front()->isFlexible());
    EXPECT_EQ(kit.controller->paperTitles().size(), 1u) << "no custom row";
    auto& view = kit.controller->scanLayoutView();
    EXPECT_TRUE(view.forbidManualScanAreaSelection());
    EXPECT_TRUE(view.selectionBorder().isHidden());
    // Zero although the bed is 3508 high, since only fixed papers contribute a height.
    EXPECT_EQ(kit.controller->maximumSupportedPaperSizeHeight(), 0) << "a flexible paper is not counted";
}

TEST(ScanLayoutController, PickingAPaperOnTheFeederCentresIt)
{
    // The feeder's 2551 applies here and not the glass width of 2550, which would give a different
    // start.
    LayoutKit kit(Bed { { 2550, 3508 }, {}, false, false, { 2551, 4200 } }, "Adf");
    auto& view = kit.controller->scanLayoutView();
    view.pickerViewDidSelectOption(view.paperSizePicker(), 1); // A4
    EXPECT_EQ(kit.controller->scannedAreaSize(), (Size { 2481, 3507 }));
    // (2551 − 2481) / 2 = 35, with no rounding needed.
    EXPECT_EQ(kit.controller->startPoint(), (Point { 35, 0 }));
    // The custom row changes nothing.
    view.pickerViewDidSelectOption(view.paperSizePicker(), kit.controller->customPaperOption());
    EXPECT_EQ(kit.controller->scannedAreaSize(), (Size { 2481, 3507 }));
}

TEST(ScanLayoutController, TheViewsKnobsFollowTheAppliedArea)
{
    LayoutKit kit(Bed { { 2550, 4200 } });
    auto& view = kit.controller->scanLayoutView();
    // Letter on a legal-tall bed: only the bottom knob moves in.
    EXPECT_DOUBLE_EQ(view.topKnobPosition(), 0);
    EXPECT_DOUBLE_EQ(view.leftKnobPosition(), 0);
    EXPECT_DOUBLE_EQ(view.rightKnobPosition(), 0);
    // Knob positions are fractions of the bed measured inwards from each edge, so letter leaves
    // 900 / 4200, about 0.214, at the bottom.
    EXPECT_DOUBLE_EQ(view.bottomKnobPosition(), 1.0 - 3300.0 / 4200);
    // The canvas is 288 points wide (320 less two insets of 16).
    EXPECT_EQ(view.canvasFrame().size.width, 288);
    // This frame is in scanner units and not in canvas points, so the full width reads 2550 and
    // not 288.
    const auto selected = view.selectedFrame();
    EXPECT_NEAR(selected.size.width, 2550, 1e-6);
    EXPECT_NEAR(selected.size.height, 3300, 1e-6);
}

struct DragCase {
    const char* name;
    Rect selectionOnCanvas;
    // In scanner units, while the selection above is in canvas points.
    Rect expectedArea;
    long expectedOption;
};

// The canvas of a 2481×3507 bed in a 320-point wide view is 288 points
// wide: dragging the frame to the whole canvas is exactly A4.
TEST(ScanLayoutController, DraggingTheFrameToAPapersSizeSelectsThatPaper)
{
    LayoutKit kit(Bed { { 2481, 3507 } });
    auto& view = kit.controller->scanLayoutView();
    const auto canvas = view.canvasFrame();
    // Letter, 2550 wide, does not fit a bed of 2481, so A4 becomes row 0 and the custom row is 4.
    ASSERT_EQ(kit.paperNames(), (std::vector<std::string> { "iso-a4", "photo-4x6-10x15", "photo-5x7-13x18", "photo-l-35x5" }));
    // Half the bed is 1240.5×1753.5, which is stored as 1241×1754 and equals no paper.
    const DragCase cases[] = {
        { "the whole bed is A4", canvas, { { 0, 0 }, { 2481, 3507 } }, 0 },
        { "half the bed is custom", { canvas.origin, { canvas.width() / 2, canvas.height() / 2 } },
            { { 0, 0 }, { 1241, 1754 } }, 4 },
    };
    for (const auto& c : cases) {
        // Row 1 is the expected answer in neither case, so the check below passes only if the drag
        // itself moved the picker.
        view.setSelectedPaperOption(1);
        view.selectionBorderDidChange(c.selectionOnCanvas, false);
        EXPECT_EQ(kit.controller->startPoint(), c.expectedArea.origin) << c.name;
        EXPECT_EQ(kit.controller->scannedAreaSize(), c.expectedArea.size) << c.name;
        EXPECT_EQ(view.selectedPaperOption(), c.expectedOption) << c.name;
        EXPECT_FALSE(kit.controller->detectScanAreaAutomatically()) << c.name;
    }
}

TEST(ScanLayoutController, SameSettingsAgainKeepTheUsersArea)
{
    // The glass and the feeder differ in height only, so a later switch of source changes both the
    // limits and the centring.
    LayoutKit kit(Bed { { 2550, 3508 }, {}, false, false, { 2550, 4200 } });
    auto& view = kit.controller->scanLayoutView();
    // Stands for a frame the user drew, matching no paper; a reset would replace it with letter.
    view.selectionBorderDidChange({ { 10, 10 }, { 100, 100 } }, false);
    const auto start = kit.controller->startPoint();
    const auto area = kit.controller->scannedAreaSize();
    // Nothing differs from the stored limits and the area lies inside the bed, so neither a reset
    // nor a correction takes place.
    kit.controller->updateWithScanInfo(kit.info);
    EXPECT_EQ(kit.controller->startPoint(), start);
    EXPECT_EQ(kit.controller->scannedAreaSize(), area);

    // A scanner that stops cropping automatically is no change by itself.
    kit.controller->updateWithScanInfo(kit.info);
    EXPECT_EQ(kit.controller->scannedAreaSize(), area);

    // Switching to the feeder is: the area is reset and centred.
    kit.info->setInputSourceType(std::string("Adf"));
    kit.controller->updateWithScanInfo(kit.info);
    // Letter again, as for a new layout; it is as wide as the feeder, so centring would leave its
    // start at 0.
    EXPECT_EQ(kit.controller->scannedAreaSize(), (Size { 2550, 3300 }));
    EXPECT_TRUE(kit.controller->centersSelectedArea());
    EXPECT_EQ(kit.controller->maxSize(), (Size { 2550, 4200 }));
    EXPECT_EQ(kit.paperNames().back(), "photo-l-35x5");
    EXPECT_NE(std::find(kit.paperNames().begin(), kit.paperNames().end(), "na-legal"), kit.paperNames().end());
}

TEST(ScanLayoutController, AnUnavailableScannerLeavesTheLayoutAlone)
{
    LayoutKit kit(Bed { { 2550, 3508 } });
    // The service is taken from the scanner first and its limit changed afterwards, so a
    // controller that still asked for sizes would show 900×900.
    kit.scanner->resetScanService();
    kit.service->maxScanSize = { 900, 900 };
    kit.controller->updateWithScanInfo(kit.info);
    EXPECT_EQ(kit.controller->maxSize(), (Size { 2550, 3508 }));
    EXPECT_EQ(kit.controller->scannedAreaSize(), (Size { 2550, 3300 }));
    // Null settings take the same early return as an unavailable scanner.
    kit.controller->updateWithScanInfo(nullptr);
    EXPECT_EQ(kit.controller->maxSize(), (Size { 2550, 3508 }));
}

TEST(ScanLayoutController, ABedOfZeroSizeHidesTheCanvasPickerAndSelection)
{
    // No paper fits a bed without extent, so there is nothing to draw or select.
    LayoutKit kit(Bed { { 0, 0 } });
    auto& view = kit.controller->scanLayoutView();
    EXPECT_TRUE(view.canvas().isHidden());
    EXPECT_TRUE(view.paperSizePicker().isHidden());
    EXPECT_TRUE(view.selectionBorder().isHidden());
}

struct BadAreaCase {
    const char* name;
    Point start;
    Size size;
    Point expectedStart;
    Size expectedSize;
};

// Last-used settings may carry an area of another bed or a broken one.
TEST(ScanLayoutController, AnAreaFromOutsideIsBroughtInsideTheBed)
{
    // The size is settled first and the start then pulled back until the area ends at the bed's
    // edge: 2550 − 1000 = 1550 and 3508 − 1000 = 2508. A zero or negative size becomes the whole
    // bed, not the minimum of 75×75.
    const BadAreaCase cases[] = {
        { "start past the bed", { 5000, 6000 }, { 1000, 1000 }, { 1550, 2508 }, { 1000, 1000 } },
        { "negative start", { -20, -30 }, { 1000, 1000 }, { 0, 0 }, { 1000, 1000 } },
        { "zero size", { 0, 0 }, { 0, 0 }, { 0, 0 }, { 2550, 3508 } },
        { "negative size", { 0, 0 }, { -2550, -10 }, { 0, 0 }, { 2550, 3508 } },
        { "larger than the bed", { 0, 0 }, { 4000, 5000 }, { 0, 0 }, { 2550, 3508 } },
    };
    for (const auto& c : cases) {
        LayoutKit kit(Bed { { 2550, 3508 }, { 75, 75 } });
        kit.controller->setScanArea(c.start, c.size);
        EXPECT_EQ(kit.controller->startPoint(), c.expectedStart) << c.name;
        EXPECT_EQ(kit.controller->scannedAreaSize(), c.expectedSize) << c.name;
        const auto& view = kit.controller->scanLayoutView();
        // A negative position would put a knob outside the canvas, so all four edges are checked.
        EXPECT_GE(view.topKnobPosition(), 0) << c.name;
        EXPECT_GE(view.leftKnobPosition(), 0) << c.name;
        EXPECT_GE(view.rightKnobPosition(), 0) << c.name;
        EXPECT_GE(view.bottomKnobPosition(), 0) << c.name;
    }
}

TEST(ScanLayoutController, ResetPapersDropsTheTallestPaperHeight)
{
    LayoutKit kit(Bed { { 2550, 4200 } });
    auto& view = kit.controller->scanLayoutView();
    // A3 is taller at 4962 but does not fit this bed, so it does not count.
    EXPECT_EQ(view.maximumSupportedPaperSizeHeight(), 4200) << "legal is the tallest fixed paper";
    kit.controller->resetPapers();
    // The height is cleared in the view at once, without waiting for the next reset.
    EXPECT_EQ(view.maximumSupportedPaperSizeHeight(), 0);
}

TEST(ScanLayoutController, TheSelectionsSmallestSizeFollowsTheScannerAndFortyPoints)
{
    LayoutKit kit(Bed { { 2880, 3600 }, { 600, 100 } });
    auto& view = kit.controller->scanLayoutView();
    // 2880 units over 288 points: 10 units a point.
    ASSERT_DOUBLE_EQ(view.scaleFactor().x, 10);
    // The scanner's minimum in points is 600 / 10 = 60 by 100 / 10 = 10; the height is raised to
    // 40, the smallest the frame may be.
    EXPECT_EQ(view.selectionViewRequiredSelectionMinSize(), (Size { 60, 40 }));
}

TEST(ScanLayoutController, TheCanvasDimsOutsideTheAreaAndTheFrameSitsOnIt)
{
    LayoutKit kit(Bed { { 2550, 4200 } });
    auto& view = kit.controller->scanLayoutView();
    auto& canvas = view.canvas();
    EXPECT_EQ(canvas.leftTopMargin(), (Size { 0, 0 }));
    // The dimmed margin is a fraction of the canvas: the 900 units below letter, out of 4200.
    EXPECT_DOUBLE_EQ(canvas.rightBottomMargin().height, 1.0 - 3300.0 / 4200);
    // 288 points for 2550 units; legal-tall bed: ceil(4200 × 288 / 2550).
    EXPECT_EQ(canvas.frame().size, (Size { 288, 475 }));
    // The border rectangle is read only after the canvas has been laid out.
    canvas.layoutIfNeeded();
    const auto border = view.selectionBorder().selectionBorderRect();
    EXPECT_NEAR(border.size.width, 288, 1e-6);
    // Letter's share of the rounded canvas height: 475 × 3300 / 4200 is about 373.2 points.
    EXPECT_NEAR(border.size.height, 475 * 3300.0 / 4200, 1e-6);
}

TEST(ScanLayoutController, TouchesOffHideTheKnobsAndHidingTheCanvasHidesTheFrame)
{
    LayoutKit kit(Bed { { 2550, 3508 } });
    auto& view = kit.controller->scanLayoutView();
    kit.controller->setUserInteractionEnabled(false);
    EXPECT_FALSE(kit.controller->isUserInteractionEnabled());
    // One knob is checked while touches are off and a different one after they are back on, so
    // both a side and a corner knob are covered.
    EXPECT_TRUE(view.selectionBorder().leftKnob()->isHidden());
    kit.controller->setUserInteractionEnabled(true);
    EXPECT_FALSE(view.selectionBorder().bottomRightKnob()->isHidden());

    // Hiding the canvas takes the picker and the frame with it, and showing it again brings the
    // frame back.
    view.hideCanvas(true);
    EXPECT_TRUE(view.canvas().isHidden());
    EXPECT_TRUE(view.paperSizePicker().isHidden());
    EXPECT_TRUE(view.selectionBorder().isHidden());
    view.hideCanvas(false);
    EXPECT_FALSE(view.canvas().isHidden());
    EXPECT_FALSE(view.selectionBorder().isHidden());
}

TEST(ScanLayoutController, AFrameDraggedDownPastTheVisiblePartScrollsIntoSight)
{
    LayoutKit kit(Bed { { 2550, 6000 } });
    auto& view = kit.controller->scanLayoutView();
    const auto canvas = view.canvasFrame();
    // The canvas has to be taller than the 300-point view, or there would be nothing to scroll.
    // Here it is 6000 × 288 / 2550, about 678 points.
    ASSERT_GT(canvas.height(), 300);
    const Rect dragged { { 0, 0 }, { canvas.width(), canvas.height() - 10 } };
    view.selectionBorderDidChange(dragged, true);
    auto& scroll = view.canvasScrollView();
    // The bottom edge of the visible part has to reach the frame's lower edge; the small allowance
    // absorbs floating-point error.
    EXPECT_GE(scroll.contentOffset().y + view.bounds().size.height, dragged.maxY() - 1e-6);
}

TEST(ScanLayoutController, CentringReachesTheSelectionFrame)
{
    LayoutKit kit(Bed { { 2550, 3508 }, {}, false, false, { 2550, 4200 } }, "Adf");
    // The flag travels from the settings' source through the controller and the layout view to the
    // border.
    EXPECT_TRUE(kit.controller->scanLayoutView().selectionBorder().centersSelectedArea());
}

// The bed sits in the middle of the view's width, also when the view
// widens after its first layout without the bed changing size (on a tablet
// the bed's height decides its size), and on the phone.
TEST(ScanLayoutController, TheBedIsCentredAcrossTheViewsWidth)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        Size first, then;
    };
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Pad, { 320, 600 }, { 1024, 600 } },
        { platform::UserInterfaceIdiom::Pad, { 800, 600 }, { 1024, 600 } },
        { platform::UserInterfaceIdiom::Pad, { 1024, 600 }, { 1024, 600 } },
        { platform::UserInterfaceIdiom::Phone, { 320, 400 }, { 320, 400 } },
    };
    for (const auto& c : cases) {
        // Set before the kit is built, so that its very first layout already runs with this idiom.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        LayoutKit kit(Bed { { 2550, 3508 } });
        auto& view = kit.controller->scanLayoutView();
        view.setFrame({ { 0, 0 }, c.first });
        view.layoutIfNeeded();
        // The second size is applied to a view that is already laid out, so a canvas position kept
        // from the first pass would show up here.
        view.setFrame({ { 0, 0 }, c.then });
        view.layoutIfNeeded();
        const auto canvas = view.canvas().frame();
        // The canvas lies inside the scroll view, so its frame has to be converted before it can
        // be compared with the view's width.
        const auto shown = view.canvasScrollView().convertRectTo(canvas, &view);
        // The current device is shared by all tests in the process, so the override is removed
        // before the checks.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        // Half a point of tolerance allows for positions rounded to whole points.
        EXPECT_NEAR(shown.minX(), (c.then.width - canvas.width()) / 2, 0.5) << c.then.width << " wide";
        EXPECT_NEAR(shown.minY(), 16, 0.5);
    }
}

} // namespace scan_layout_controller_test
