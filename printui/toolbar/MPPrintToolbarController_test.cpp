// The print toolbar: the Print button's enabled state, the settings
// summary, a run from Print to the processor handed back (and its failed,
// cancelled, e-mail and empty variants), the dimming cover, and the
// phone's height changes and the tablet's progress holder.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPrintSettingsTestHelpers.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include <mutex>

#include "app/analytics/MPGANEnvironment.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "printui/toolbar/MPPrintToolbarVariants.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/UIView+MPExtension.h"
#include "ui/testing/UITestStage.h"

namespace print_toolbar_test {

using platform::localized;
using platform::testing::spinUntil;
using printui_toolbar_testing::FakePrintScreen;
using printui_toolbar_testing::ManualPrinterKit;
using printui_toolbar_testing::TestJobProcessor;

// A print screen's toolbar at the bottom of the root controller's view.
struct ToolbarKit {
    // Defaults to a 320 by 568 phone. The bar goes into the root view before it is pinned, because
    // the width and bottom constraints need a superview to refer to.
    explicit ToolbarKit(platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone,
        platform::Size size = { 320, 568 })
        : stage(size, idiom)
    {
        // startRun prints this same info, so a page range set on it counts for the toolbar's
        // button as well as for the run.
        screen->info = printer.info;
        toolbar = MPPrintToolbarController::toolbarControllerWithController(screen);
        auto root = stage.root->view();
        auto bar = toolbar->view();
        bar->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(bar);
        UIView_MPExtension::fillInSuperviewByWidth(*bar);
        UIView_MPExtension::addBottomOffsetInSuperview(*bar, 0);
        // 110 is the normal phone height that the height test starts from when it expects 140 and
        // then 120.
        toolbar->setToolbarHeight(idiom == platform::UserInterfaceIdiom::Pad ? 64 : 110);
        // Called by hand, because the bar is added as a plain subview and no controller presents
        // it. On the tablet this also runs updateView.
        toolbar->viewWillAppear(false);
        toolbar->setControlsEnabled(true);
        // Gives the views real frames before a test reads them.
        stage.window->layoutIfNeeded();
        // From here on the processor reports its start and end to the toolbar, which is how a run
        // brings up the progress.
        processor->setDelegate(toolbar);
    }
    // The body runs before the members are destroyed, so the toolbar and the root view both still
    // exist here.
    ~ToolbarKit() { toolbar->view()->removeFromSuperview(); }

    // Sends the event a tap sends, so the effect depends on the button's current tag: Print asks
    // the screen to start, Cancel cancels the job, and after a failure it hands the processor
    // back.
    void press() { toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside); }
    // Prints and waits for the toolbar to show the progress.
    void startRun()
    {
        // Goes straight to the processor and not through the button, so a test that wants the
        // screen's start request has to call press as well.
        processor->print(printer.info);
        EXPECT_TRUE(spinUntil([&] { return toolbar->progressController() != nullptr; })) << "no progress";
    }

    // The members are built in this order and destroyed in reverse: the toolbar's reference goes
    // first, and the container outlives all the others.
    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    ManualPrinterKit printer;
    std::shared_ptr<FakePrintScreen> screen = std::make_shared<FakePrintScreen>();
    std::shared_ptr<TestJobProcessor> processor = std::make_shared<TestJobProcessor>();
    std::shared_ptr<MPPrintToolbarController> toolbar;
};

TEST(MPPrintToolbarController, TheFactoryFollowsTheIdiom)
{
    {
        // The phone kit has its own block so that its stage is gone before the tablet's stage is
        // set up.
        ToolbarKit kit(platform::UserInterfaceIdiom::Phone);
        EXPECT_TRUE(std::dynamic_pointer_cast<MPiPhonzAdadeToolbarController>(kit.toolbar));
        EXPECT_EQ(kit.toolbar->controller(), kit.screen);
    }
    ToolbarKit kit(platform::UserInterfaceIdiom::Pad, { 1024, 768 });
    EXPECT_TRUE(std::dynamic_pointer_cast<MPiPadPrintToolbarController>(kit.toolbar));
}

TEST(MPPrintToolbarController, PrintIsEnabledOnlyWithControlsPagesAndAnIdlePrinter)
{
    // One row of conditions and the button state they must give.
    struct Case {
        const char* name;
        bool controls;
        unsigned long pages;
        bool printing;
        bool enabled;
    };
    // The first row meets all the conditions and each later row breaks exactly one, so a failing
    // row names the condition that is not honoured.
    const Case cases[] = {
        { "ready", true, 1, false, true },
        { "controls off", false, 1, false, false },
        { "no page selected", true, 0, false, false },
        { "printer busy", true, 1, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarKit kit;
        // Another job keeps the printer busy; it lives through the case,
        // since a processor that goes away cancels its job.
        std::shared_ptr<TestJobProcessor> other;
        if (c.printing) {
            // This processor gets no delegate, so the toolbar is not told of its job and can learn
            // that the printer is busy only from the printer itself.
            other = std::make_shared<TestJobProcessor>();
            other->print(kit.printer.info);
            // Without this wait the button could be checked while the printer is still idle.
            ASSERT_TRUE(spinUntil([&] { return kit.printer.printer->isPrinting(); }));
        }
        // With pages at 0 the range is empty, which stands for no page selected.
        kit.printer.info->setPageRange({ 0, c.pages });
        // Comes after the page range and the busy printer are in place, so that the state read
        // below reflects all three conditions.
        kit.toolbar->setControlsEnabled(c.controls);
        EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
        EXPECT_EQ(kit.toolbar->actionButton()->isEnabled(), c.enabled);
        EXPECT_EQ(kit.toolbar->actionButton()->titleForState(platform::ControlStateNormal), localized("cPrint"));
    }
}

TEST(MPPrintToolbarController, TheSummaryHasTheColourModeOnlyWhenTheScreenOffersIt)
{
    ToolbarKit kit;
    // A printer with a single paper, so the paper part of the summary is known and only the colour
    // part varies.
    auto printer = std::make_shared<print_settings_testing::TestPrinter>();
    printer->paperList = { print_settings_testing::genericPaper("na-letter") };
    printer->printerName = "Example Inkjet 100";
    printer->changeable = { "colorMode" };
    auto info = GBPrintInfo::defaultEverydayProfilzAdadeInfo();
    info->setPrinter(printer);
    kit.screen->info = info;
    const std::string letter = localized("cLetter-8Dot5X11In");

    // The options are bit flags. With both set, the summary is the paper name, a space and the
    // colour mode; with paper alone there is no trailing space.
    kit.screen->options = GBConfigurationOptionPaper | GBConfigurationOptionColorMode;
    kit.toolbar->updateView();
    EXPECT_EQ(kit.toolbar->profileNameLabel()->text(), letter + " " + localized("cColor"));
    kit.screen->options = GBConfigurationOptionPaper;
    kit.toolbar->updateView();
    EXPECT_EQ(kit.toolbar->profileNameLabel()->text(), letter);
    // Paper is still among the options here, so the empty text comes from the missing printer
    // alone.
    info->setPrinter(nullptr);
    kit.toolbar->updateView();
    EXPECT_EQ(kit.toolbar->profileNameLabel()->text(), "");
}

TEST(MPPrintToolbarController, ARunGoesFromPrintToCancelAndBackWithTheProcessorHandedBack)
{
    ToolbarKit kit;
    kit.press();
    EXPECT_EQ(kit.screen->startRequests, 1);
    kit.startRun();
    // Kept in a local because the toolbar drops its own reference at the end of the run, and the
    // test then still checks that the view was taken out.
    auto progress = kit.toolbar->progressController();
    EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionCancel);
    EXPECT_EQ(kit.toolbar->actionButton()->titleForState(platform::ControlStateNormal), localized("cCancel"));
    EXPECT_TRUE(kit.toolbar->actionButton()->isEnabled());
    EXPECT_EQ(progress->view()->superview(), kit.toolbar->view().get());
    EXPECT_EQ(progress->delegate(), kit.toolbar);
    ASSERT_TRUE(kit.toolbar->inactiveViewHeightConstraint()) << "the screen is dimmed";
    auto cover = kit.toolbar->inactiveView();
    EXPECT_EQ(cover->superview(), kit.stage.root->view().get());
    EXPECT_TRUE(cover->isUserInteractionEnabled());

    // Repeats the start callback by hand while the run is already showing its progress.
    kit.toolbar->jobProcessorDidStartPrinting(*kit.processor);
    EXPECT_EQ(kit.toolbar->progressController(), progress) << "a second start makes no second progress";

    // Jobs are counted from 1, so this is the run's only job.
    kit.printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->finished.empty(); }));
    EXPECT_EQ(kit.screen->finished[0], kit.processor);
    // Read without another wait: the toolbar must have cleaned up by the time the screen has its
    // processor back.
    EXPECT_FALSE(kit.toolbar->progressController());
    EXPECT_EQ(progress->view()->superview(), nullptr);
    EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    EXPECT_EQ(cover->superview(), nullptr) << "the dimming is gone";
}

TEST(MPPrintToolbarController, TheStartIsReportedOnlyWhileAnalyticsIsOn)
{
    // Guards the list of hits, which the transport fills and the checks below read, in case the
    // two are on different threads.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    // Counts the hits that carry the key with exactly this value. The key is looked up first
    // because at() throws when it is absent.
    auto sent = [&](const char* key, const char* value) {
        std::lock_guard lock(mutex);
        return std::count_if(hits.begin(), hits.end(), [&](const MPGANHit& hit) { return hit.count(key) && hit.at(key) == value; });
    };
    for (bool on : { false, true }) {
        SCOPED_TRACE(on ? "on" : "off");
        ToolbarKit kit;
        MPGANEnvironment::environment().enableGATracking(on);
        {
            std::lock_guard lock(mutex);
            // Drops whatever was sent while the kit was being set up, so the counts below belong
            // to the start alone.
            hits.clear();
        }
        kit.startRun();
        // The count must be exactly 1, so a start reported twice fails too.
        EXPECT_EQ(sent("&cd", "/printing"), on ? 1 : 0);
        // The leading space is part of the expected value.
        EXPECT_EQ(sent("&ea", " Printer path"), on ? 1 : 0);
        EXPECT_EQ(sent("&el", "local printing"), on ? 1 : 0);
        EXPECT_EQ(sent("&ec", "Printing"), on ? 1 : 0);
        // Switched off again before the job ends, so nothing is reported for the end and the
        // setting does not leak into later tests.
        MPGANEnvironment::environment().enableGATracking(false);
        kit.printer.job(1)->finish(true);
        ASSERT_TRUE(spinUntil([&] { return !kit.screen->finished.empty(); }));
    }
    // The transport refers to the local list and mutex, so it has to be removed before they go out
    // of scope.
    MPGANClient::sharedInstance()->setTransport(nullptr);
}

TEST(MPPrintToolbarController, AfterAFailedJobTheRedButtonFinishes)
{
    ToolbarKit kit;
    kit.startRun();
    kit.printer.job(1)->abort();
    // A failed run is not handed back by itself, so the wait is for the button's tag and not for
    // the screen's finished list.
    ASSERT_TRUE(spinUntil([&] { return kit.toolbar->actionButton()->tag() == MPPrintToolbarActionFinishAfterFailure; }));
    EXPECT_TRUE(kit.toolbar->progressController()) << "the failure stays readable";
    EXPECT_EQ(kit.toolbar->progressController()->messageLabel()->text(), localized("cThereWasAProblemDuring_Message220"));
    // The title is the same as during the run. Only the tag tells the two apart, and it makes the
    // press below finish and not cancel.
    EXPECT_EQ(kit.toolbar->actionButton()->titleForState(platform::ControlStateNormal), localized("cCancel"));
    EXPECT_TRUE(kit.toolbar->actionButton()->isEnabled());
    EXPECT_TRUE(kit.screen->finished.empty());
    kit.press();
    ASSERT_EQ(kit.screen->finished.size(), 1u);
    EXPECT_EQ(kit.printer.job(1)->cancels, 0) << "finishing cancels nothing";
    EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
}

TEST(MPPrintToolbarController, CancelCancelsTheRunningJob)
{
    ToolbarKit kit;
    kit.startRun();
    // During the run the button stands for Cancel, so this press reaches the job; the processor
    // then comes back without a further press.
    kit.press();
    EXPECT_EQ(kit.printer.job(1)->cancels, 1);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->finished.empty(); }));
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
}

TEST(MPPrintToolbarController, AnEmailJobEndsWithDone)
{
    ToolbarKit kit;
    // Set before the start. With it a successful job stops at Done and waits for a press, where an
    // ordinary one is handed back at once.
    kit.printer.wendra = true;
    kit.startRun();
    kit.printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return kit.toolbar->actionButton()->tag() == MPPrintToolbarActionDone; }));
    EXPECT_EQ(kit.toolbar->actionButton()->titleForState(platform::ControlStateNormal), localized("cDone"));
    kit.press();
    EXPECT_EQ(kit.screen->finished.size(), 1u);
}

TEST(MPPrintToolbarController, ARunWithoutAnyJobHandsTheProcessorBack)
{
    ToolbarKit kit;
    // The callback is called directly with no run before it, so the toolbar has neither progress
    // nor cover when it is told of the end.
    kit.toolbar->jobProcessorDidCompleteWithoutPrinting(*kit.processor);
    ASSERT_EQ(kit.screen->finished.size(), 1u);
    EXPECT_EQ(kit.screen->finished[0], kit.processor);
    EXPECT_EQ(kit.toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    EXPECT_FALSE(kit.toolbar->inactiveViewHeightConstraint());
}

TEST(MPPrintToolbarController, OnThePhoneTheToolbarNeverGrowsBelowItsHeight)
{
    ToolbarKit kit;
    kit.startRun();
    auto phone = std::dynamic_pointer_cast<MPiPhonzAdadeToolbarController>(kit.toolbar);
    ASSERT_TRUE(phone);
    auto progress = kit.toolbar->progressController();
    auto height = kit.toolbar->toolbarHeightConstraint();
    auto cover = kit.toolbar->inactiveViewHeightConstraint();
    // Remembered because the cover shrinks by as much as the toolbar grows.
    double coverHeight = cover->constant();
    int completions = 0;
    // 110 - 20 = 90 is below the normal 110, so the height stays, yet the completion must still
    // run.
    phone->progressViewController(*progress, -20, [&] { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));
    EXPECT_EQ(height->constant(), 110) << "lower than its height: skipped";
    // 110 + 30 = 140, and the cover gives up the same 30.
    phone->progressViewController(*progress, 30, [&] { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions == 2; }));
    EXPECT_EQ(height->constant(), 140);
    EXPECT_EQ(cover->constant(), coverHeight - 30);
    // The same -20 is accepted now, because 140 - 20 = 120 is still above 110.
    phone->progressViewController(*progress, -20, [&] { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions == 3; }));
    EXPECT_EQ(height->constant(), 120);

    kit.printer.job(1)->finish(true);
    ASSERT_TRUE(spinUntil([&] { return !kit.screen->finished.empty(); }));
    kit.stage.window->layoutIfNeeded();
    // The toolbar is left at 120, so the end of the run has to bring it back by 10; that is
    // animated, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return height->constant() == 110; })) << "back to its height";
}

TEST(MPPrintToolbarController, OnTheTabletTheProgressFillsItsHolderRightOfTheHeaderAndSummary)
{
    ToolbarKit kit(platform::UserInterfaceIdiom::Pad, { 1024, 768 });
    kit.startRun();
    auto pad = std::dynamic_pointer_cast<MPiPadPrintToolbarController>(kit.toolbar);
    ASSERT_TRUE(pad);
    auto progressView = kit.toolbar->progressController()->view();
    EXPECT_EQ(progressView->superview(), pad->progressViewContentHolder().get());
    auto header = kit.toolbar->deviceInfoViewController()->view()->frame();
    auto label = kit.toolbar->profileNameLabel()->frame();
    // The holder starts at whichever ends further right. The header ends at 280 and the label
    // starts at 290, so here the label decides.
    EXPECT_EQ(pad->progressViewHolderLeftConstraint()->constant(),
        std::max(header.origin.x + header.size.width, label.origin.x + label.size.width));
    EXPECT_FALSE(kit.toolbar->implementsToolbarHeightChange());
}

} // namespace print_toolbar_test
