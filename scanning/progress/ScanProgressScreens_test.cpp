// The phone sheet and the tablet panel of the scan progress: where they
// sit, their spinner, the message form and the phone's fade-out.

#include <gtest/gtest.h>

#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "scanning/progress/MPiPadScanProgressController.h"
#include "scanning/progress/MPiPhoneScanProgressController.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/testing/FakeScanOwner.h"
#include "ui/MPActivityIndicatorView.h"

namespace scan_progress_screens_test {

using platform::localized;
using platform::testing::spinUntil;
using scan_screens_testing::FakeScanOwner;
using scanning_testing::FakeScanJob;

// Members are initialised in the order they are declared, so owner must stay above sheet, whose
// initialiser uses it. The constructor's body runs last: the sheet already exists when the owner
// receives its scan info.
struct PhoneSheetKit {
    PhoneSheetKit() { owner->info = MPScanInfo::defaultScanInfo(); }
    std::shared_ptr<FakeScanOwner> owner = std::make_shared<FakeScanOwner>();
    // The scan screen's navigation view.
    std::shared_ptr<platform::View> navigationView = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPiPhoneScanProgressController> sheet = MPiPhoneScanProgressController::makeWithOwner(owner);
};

// Goes through the whole path for a job: showing it loads the sheet, places it in the navigation
// view, sets the status text and starts the spinner. The alpha of 1 shows that the transparent
// start in showInView has been undone.
TEST(PhoneScanProgress, ASheetForAJobCoversTheNavigationViewWithHeaderAndSpinner)
{
    PhoneSheetKit kit;
    kit.sheet->showInViewForScanJob(kit.navigationView, std::make_shared<FakeScanJob>());
    auto& sheet = *kit.sheet;
    EXPECT_EQ(sheet.nibName(), "ScanProgress");
    EXPECT_EQ(sheet.view()->superview(), kit.navigationView.get());
    EXPECT_EQ(sheet.view()->frame(), kit.navigationView->bounds());
    EXPECT_EQ(sheet.view()->alpha(), 1);
    EXPECT_EQ(sheet.view()->autoresizingMask(), unsigned(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight));
    EXPECT_EQ(sheet.statusMessage(), localized("cScanningEllipsis"));
    EXPECT_TRUE(sheet.cancelButton()->isEnabled());
    EXPECT_EQ(sheet.activityIndicatorWidthConstraint()->constant(), 25);
    EXPECT_EQ(sheet.activityIndicator()->style(), MPActivityIndicatorView::Small);
    EXPECT_TRUE(sheet.activityIndicator()->isViewAnimating());
    EXPECT_EQ(sheet.activityIndicator()->superview(), sheet.activityIndicatorHolder().get());
    EXPECT_EQ(sheet.deviceInfoController()->view()->superview(), sheet.deviceInfoHolder().get());
    EXPECT_EQ(sheet.deviceInfoController()->interfaceIdentifiers(), (std::set<std::string> { "scan" }));
    sheet.view()->layoutIfNeeded();
    EXPECT_EQ(sheet.toolbarView()->bounds().size.width, 320) << "the cancel strip spans the sheet";
    // Turns the host from 320 x 568 to 568 x 320. The sheet's frame is set just once when shown,
    // so it is the flexible autoresizing mask that makes it follow.
    kit.navigationView->setFrame(platform::Rect { 0, 0, 568, 320 });
    kit.navigationView->layoutIfNeeded();
    EXPECT_EQ(sheet.view()->frame(), kit.navigationView->bounds()) << "the sheet follows its view when that turns";
}

// Uses one sheet for both forms in turn, which checks that the spinner's width goes to 0 for the
// message and returns to 25 for the job.
TEST(PhoneScanProgress, AMessageTakesTheSpinnersSpaceAndTheNextJobGivesItBack)
{
    PhoneSheetKit kit;
    kit.sheet->showMessageInView(localized("cPreviewIsSupportedOnlyWhen_Message"), kit.navigationView);
    EXPECT_EQ(kit.sheet->view()->frame(), kit.navigationView->bounds()) << "the message form covers the view too";
    EXPECT_EQ(kit.sheet->activityIndicatorWidthConstraint()->constant(), 0);
    EXPECT_FALSE(kit.sheet->cancelButton()->isEnabled());
    // The preferred width is set in viewDidLayoutSubviews, so a layout pass has to run before it
    // can match the label's real width.
    kit.sheet->view()->layoutIfNeeded();
    EXPECT_EQ(kit.sheet->statusLabel()->preferredMaxLayoutWidth(), kit.sheet->statusLabel()->bounds().size.width);

    kit.sheet->showInViewForScanJob(kit.navigationView, std::make_shared<FakeScanJob>());
    EXPECT_EQ(kit.sheet->activityIndicatorWidthConstraint()->constant(), 25);
    EXPECT_TRUE(kit.sheet->activityIndicator()->isViewAnimating());
}

// Follows the end of a job in order: data, completion, the dismiss timer, the word to the owner,
// the fade and at last the removal.
TEST(PhoneScanProgress, FinishingFadesTheSheetOutAndTellsTheScanScreen)
{
    PhoneSheetKit kit;
    auto job = std::make_shared<FakeScanJob>();
    kit.sheet->showInViewForScanJob(kit.navigationView, job);
    job->notifyJobDidReceiveData(platform::Data(16, 1));
    job->notifyJobDidCompleteWithState(platform::Value::dictionary({ { "kMPScanJobStateIsCompletedKey", true } }));
    auto timer = kit.sheet->dismissTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->timeInterval(), 2.0);
    // Fires the 2-second timer by hand instead of waiting for it. The cast is needed because
    // dismissTimer() gives out a pointer to a const timer.
    std::const_pointer_cast<platform::Timer>(timer)->fire();
    EXPECT_EQ(kit.owner->count("finishScanning"), 1);
    EXPECT_FALSE(kit.sheet->activityIndicator()->isViewAnimating());
    // Alpha reads 0 as soon as the fade begins, while the sheet is still in its superview. Removal
    // happens in the animation's completion, so the next check has to let the run loop turn until
    // then.
    EXPECT_EQ(kit.sheet->view()->alpha(), 0);
    EXPECT_TRUE(spinUntil([&] { return kit.sheet->view()->superview() == nullptr; })) << "removed once faded";
}

// Checks the tablet panel in a 768 x 64 toolbar, first for a job and then with a plain message on
// the same panel.
TEST(TabletScanProgress, FillsTheToolbarWithAMediumSpinner)
{
    auto owner = std::make_shared<FakeScanOwner>();
    auto toolbarView = platform::makeView<platform::View>(platform::Rect { 0, 0, 768, 64 });
    auto panel = MPiPadScanProgressController::makeWithOwner(owner);
    panel->showInViewForScanJob(toolbarView, std::make_shared<FakeScanJob>());
    EXPECT_EQ(panel->nibName(), "iPadScanProgress");
    EXPECT_EQ(panel->view()->superview(), toolbarView.get());
    EXPECT_EQ(panel->view()->frame(), toolbarView->bounds());
    EXPECT_EQ(panel->activityIndicator()->style(), MPActivityIndicatorView::Medium);
    EXPECT_EQ(panel->activityIndicator()->superview(), panel->activityIndicatorHolder().get());
    EXPECT_TRUE(panel->activityIndicator()->isViewAnimating());
    EXPECT_EQ(panel->statusMessage(), localized("cScanningEllipsis"));
    EXPECT_EQ(panel->statusLabel()->text(), panel->statusMessage());

    panel->showMessageInView("Feeder only", toolbarView);
    EXPECT_EQ(panel->statusMessage(), "Feeder only");
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    // Called without a job having ended. The tablet class does not override dismiss, so there is
    // no fade to wait for and the superview can be checked straight away.
    panel->scanningDidFinish();
    EXPECT_EQ(panel->view()->superview(), nullptr) << "the tablet panel goes at once";
    EXPECT_EQ(owner->count("finishScanning"), 1);
}

} // namespace scan_progress_screens_test
