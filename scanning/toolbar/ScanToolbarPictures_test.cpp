// How the scan toolbars and the scan progress look (reference pictures):
// both toolbars with a scanner's settings, the phone's progress sheet and
// the tablet toolbar's progress, each on page 2 of a feeder scan.

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/progress/MPiPhoneScanProgressController.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/toolbar/MPiPadScanToolbarController.h"
#include "scanning/testing/FakeScanOwner.h"
#include "ui/UIView+MPExtension.h"
#include "ui/testing/UITestStage.h"

namespace scan_toolbar_pictures_test {

using platform::UserInterfaceIdiom;
using scan_screens_testing::FakeScanOwner;
using scanning_testing::FakeScanJob;
using scanning_testing::FakeScanService;

// A feeder scan's settings on a scanner with glass and feeder.
std::shared_ptr<MPScanInfo> feederSettings()
{
    // The service is filled in before the scanner is made from it, so the toolbar finds both
    // sources, the two resolutions and the size limits when it first reads the settings.
    auto service = FakeScanService::make("scanner.example.com", "SN-PICTURES");
    service->sources = std::vector<std::string> { "Platen", "Adf" };
    service->resolutions = FakeScanService::resolutionsOf({ 150, 300 });
    service->minimumResolution = { 75, 75 };
    service->maxScanSize = { 2550, 3508 };
    service->adfMaxSize = { 2550, 3508 };
    auto info = MPScanInfo::defaultScanInfo();
    info->setScanner(MPScanner::initWithScanService(service));
    return info;
}

// The same page state that a real job reports just before it downloads a page, so the progress
// views are driven without a printer.
platform::Value pageReady() { return platform::Value::dictionary({ { kMPScanJobPrePageStateKey, kMPScanPageStateReadyToUpload } }); }

// The scan toolbar at the bottom of the root controller's view.
struct PictureKit {
    // The order matters here. The owner gets its settings before the controller is made, and the
    // bar joins the root view before it is pinned, because its constraints refer to the superview.
    PictureKit(platform::Size size, UserInterfaceIdiom idiom) : stage(size, idiom)
    {
        owner->info = feederSettings();
        owner->scanning = true;
        toolbar = MPScanToolbarController::controllerWithOwner(owner);
        auto root = stage.root->view();
        auto bar = toolbar->view();
        // The bar is placed by constraints; left on, the translated autoresizing mask would add
        // constraints of its own that compete with the pins below.
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(bar);
        UIView_MPExtension::fillInSuperviewByWidth(*bar);
        UIView_MPExtension::addBottomOffsetInSuperview(*bar, 0);
        // Called by hand because the view is added directly to the root view, and no container
        // controller announces its appearance.
        toolbar->viewWillAppear(false);
        toolbar->updateWithScanInfo(owner->info);
        stage.window->layoutIfNeeded();
    }
    // The destructor body runs before the members are destroyed, so the bar leaves the root view
    // while stage and toolbar still exist.
    ~PictureKit() { toolbar->view()->removeFromSuperview(); }
    // Two pages of a feeder scan reported ready.
    void runToPageTwo(const std::shared_ptr<FakeScanJob>& job)
    {
        // The source is set to the feeder before the start is reported, so the progress view
        // already sees a feeder scan when it hears of the job. Two ready reports then bring the
        // message to page 2.
        owner->info->setInputSourceType(std::string(kMPScanInputSourceAdf));
        job->notifyJobDidStart();
        job->notifyJobDidChangeState(pageReady());
        job->notifyJobDidChangeState(pageReady());
    }
    // The ASSERT returns from this helper only, so a failed snapshot marks the test as failed but
    // does not stop the test that called it.
    void expectPicture(platform::View& view, const char* reference)
    {
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(view, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), reference);
    }

    // Declared first, so the stage exists before the toolbar is created for its device kind and
    // outlives it on destruction.
    ui_testing::MainWindowStage stage;
    std::shared_ptr<FakeScanOwner> owner = std::make_shared<FakeScanOwner>();
    std::shared_ptr<MPScanToolbarController> toolbar;
};

// The inner block destroys the phone kit before the tablet kit is made, so the two stages do not
// exist side by side.
TEST(ScanToolbarPictures, BothToolbarsWithAScannersSettings)
{
    {
        PictureKit kit({ 320, 568 }, UserInterfaceIdiom::Phone);
        kit.expectPicture(*kit.toolbar->view(), "scan-toolbar-phone.png");
    }
    PictureKit kit({ 1024, 768 }, UserInterfaceIdiom::Pad);
    kit.expectPicture(*kit.toolbar->view(), "scan-toolbar-pad.png");
}

TEST(ScanToolbarPictures, PhoneProgressSheetOnPageTwoOfAFeederScan)
{
    PictureKit kit({ 320, 568 }, UserInterfaceIdiom::Phone);
    // The phone's scan screen takes its toolbar away while the sheet is up.
    kit.toolbar->view()->removeFromSuperview();
    auto sheet = MPiPhoneScanProgressController::makeWithOwner(kit.owner);
    auto job = std::make_shared<FakeScanJob>();
    sheet->showInViewForScanJob(kit.stage.root->view(), job);
    kit.runToPageTwo(job);
    // The text is checked apart from the picture, so a wrong page count shows up as a readable
    // message and not just as differing pixels.
    EXPECT_EQ(sheet->statusMessage(), "Scanning page 2…");
    // Takes the whole window, since the sheet is shown in the root view and not inside the
    // toolbar.
    kit.expectPicture(*kit.stage.window, "scan-progress-phone.png");
}

TEST(ScanToolbarPictures, TabletToolbarProgressOnPageTwoOfAFeederScan)
{
    PictureKit kit({ 1024, 768 }, UserInterfaceIdiom::Pad);
    // The factory returns the common base type, while the progress methods belong to the tablet
    // class. The cast also proves that a Pad stage yields the tablet toolbar.
    auto tablet = std::dynamic_pointer_cast<MPiPadScanToolbarController>(kit.toolbar);
    ASSERT_TRUE(tablet);
    auto job = std::make_shared<FakeScanJob>();
    tablet->showProgressForScanJob(job);
    kit.runToPageTwo(job);
    EXPECT_EQ(tablet->progressController()->statusMessage(), "Scanning page 2…");
    kit.expectPicture(*kit.toolbar->view(), "scan-toolbar-progress-pad.png");
}

} // namespace scan_toolbar_pictures_test
