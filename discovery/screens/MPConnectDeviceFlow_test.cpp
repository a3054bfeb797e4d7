// The printer selection flow driven as a user would: the detection period
// ends on the page that fits what was found, the user confirms, chooses or
// skips, and the devices manager holds the chosen printer.

#include <gtest/gtest.h>

#include "discovery/screens/MPConnectDeviceViewController.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"

namespace connect_device_flow_test {

using platform::testing::spinUntil;
using selection_testing::IdiomScope;
using selection_testing::SelectionEnvironment;

// Counts the two ways the flow can end, so a test can check both that an end was reported and that
// it came exactly once.
class FlowDelegate : public MPConnectDeviceViewControllerDelegate {
public:
    void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&) override { ++dismissals; }
    void connectDeviceControllerDidFail(MPConnectDeviceViewController&) override { ++failures; }
    int dismissals { 0 };
    int failures { 0 };
};

// Each test prepares printers in the environment, calls show() and then acts on the pages. The
// environment is declared first and so destroyed last, after the flow and the window that work
// with it.
class SelectionFlow : public ::testing::Test {
protected:
    // Cuts the period to a tenth of a second. TearDown sets 0, which the flow takes as no
    // override, because only values above 0 count.
    void SetUp() override { MPConnectDeviceViewController::setDetectionPeriodForTesting(0.1); }
    void TearDown() override { MPConnectDeviceViewController::setDetectionPeriodForTesting(0); }
    void show(bool firstLaunch, bool pad)
    {
        // Must come before the flow is created, since the flow picks phone or tablet pages by the
        // idiom.
        idiom = std::make_unique<IdiomScope>(pad);
        flow = std::make_shared<MPConnectDeviceViewController>();
        // Must be set before the view loads: viewDidLoad() chooses the root page by this flag.
        flow->setFirstLaunchSetupWorkflow(firstLaunch);
        flow->setConnectDelegate(delegate);
        outer = std::make_shared<MPNavigationController>(flow);
        window = selection_testing::makeWindow(pad);
        window->setRootViewController(outer);
        // Making the window visible brings the flow on screen, and its viewDidAppear() is what
        // starts detection or shows the alert.
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // Looks at the inner stack that the flow owns; the top of the outer stack is the flow itself.
    platform::ViewController* topPage() const { return flow->contentNavigationController()->topViewController(); }
    // The period ends through a delayed call on the main run loop, so the loop has to be run for
    // the flag to fall.
    bool detectionEnded() { return spinUntil([&] { return !flow->isDetectingDevices(); }, 30); }
    // Taps the custom view of a page's right bar item (the skip button).
    static void tapSkip(platform::ViewController& page)
    {
        // A failed ASSERT in this helper leaves the helper only; the calling test goes on.
        auto item = page.navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item && item->customView());
        auto* button = dynamic_cast<platform::Control*>(item->customView().get());
        ASSERT_TRUE(button);
        // Sends the event straight to the control, without finding it by its position in the
        // window.
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    }

    SelectionEnvironment environment { "selection-flow" };
    std::unique_ptr<IdiomScope> idiom;
    std::shared_ptr<FlowDelegate> delegate = std::make_shared<FlowDelegate>();
    std::shared_ptr<MPConnectDeviceViewController> flow;
    std::shared_ptr<MPNavigationController> outer;
    std::shared_ptr<platform::Window> window;
};

TEST_F(SelectionFlow, DetectionEndsOnThePageThatFitsWhatWasFound)
{
    enum class Page { One, Several, Unsupported, None };
    struct Case {
        const char* name;
        int available;
        int unavailable;
        int unsupported;
        Page expected;
    };
    // The counts are available, unavailable and unsupported. With 1, 0, 2 the single available
    // printer decides before the unsupported ones are looked at; with 0, 0, 2 none is available,
    // so the two unsupported ones lead to the list page.
    const Case cases[] = {
        { "one available printer", 1, 0, 0, Page::One },
        { "one available beside a remembered unavailable one", 1, 1, 0, Page::One },
        { "unsupported printers count only without a supported one", 1, 0, 2, Page::One },
        { "two available printers", 2, 0, 0, Page::Several },
        { "nothing found", 0, 1, 0, Page::None },
        { "one unsupported printer", 0, 0, 1, Page::Unsupported },
        { "two unsupported printers", 0, 0, 2, Page::Several },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected page depends on exact counts, so each row gets its own environment.
        SelectionEnvironment own { "selection-flow-case" };
        for (int i = 0; i < c.unavailable; ++i)
            own.remember("SN-OFF" + std::to_string(i), "Remembered " + std::to_string(i));
        std::shared_ptr<MPDevice> firstAvailable;
        for (int i = 0; i < c.available; ++i) {
            auto device = own.discover("SN-ON" + std::to_string(i), "Printer " + std::to_string(i), "127.0.0." + std::to_string(20 + i));
            if (!firstAvailable)
                firstAvailable = device;
        }
        for (int i = 0; i < c.unsupported; ++i)
            own.discover("SN-UN" + std::to_string(i), "Odd printer " + std::to_string(i), "127.0.0." + std::to_string(40 + i), "Unknown Printer");
        show(true, false);
        ASSERT_TRUE(flow->isDetectingDevices()) << "first-launch mode detects once on screen";
        ASSERT_TRUE(detectionEnded());
        auto* top = topPage();
        switch (c.expected) {
        case Page::One:
            // The accessor creates the page if it is not there yet, so a wrong top page shows up
            // as a mismatch and not as a null pointer.
            ASSERT_EQ(top, flow->onzAdadeerFoundController().get());
            EXPECT_EQ(flow->onzAdadeerFoundController()->currentDevice(), firstAvailable);
            EXPECT_EQ(flow->onzAdadeerFoundController()->printerModelLabel->text(), "Example Laser 5");
            break;
        case Page::Several:
            EXPECT_EQ(top, flow->multiplzAdadeersController().get());
            // The flow has no title of its own here; it takes over the title of the page about to
            // be shown.
            EXPECT_EQ(flow->title(), selection_screens::localized("cPrintersFound"));
            break;
        case Page::Unsupported:
            ASSERT_EQ(top, flow->unsupportedPrinterController().get());
            // One entry means that the blank root page is gone, not merely covered.
            EXPECT_EQ(flow->contentNavigationController()->viewControllers().size(), 1u) << "the inner stack is replaced";
            EXPECT_EQ(flow->unsupportedPrinterController()->modelNameLabel->text(), "Odd printer 0");
            break;
        case Page::None:
            EXPECT_EQ(top, flow->noPrintersController().get());
            EXPECT_EQ(flow->title(), selection_screens::localized("cNoPrintersFound382"));
            break;
        }
        // Releases the flow while the environment of this row still exists; that one goes at the
        // end of the loop body.
        window.reset();
        outer.reset();
        flow.reset();
    }
}

TEST_F(SelectionFlow, ConfirmingTheOnePrinterMakesItCurrent)
{
    auto other = environment.remember("SN-OLD", "Old printer");
    // Makes another printer current first, so that the check at the end can see a change.
    environment.manager()->setCurrentDevice(other);
    // Only this printer is available, the remembered one is not, so detection ends on the page for
    // a single printer.
    auto found = environment.discover("SN-NEW", "Hall printer", "127.0.0.21");
    show(true, false);
    ASSERT_TRUE(detectionEnded());
    auto page = flow->onzAdadeerFoundController();
    ASSERT_EQ(topPage(), page.get());
    selection_testing::tapView(*window, *page->yesButton);
    EXPECT_EQ(environment.manager()->currentDevice(), found);
    EXPECT_EQ(delegate->dismissals, 1);
}

TEST_F(SelectionFlow, RejectingTheOnePrinterRestoresThePreviousOneAndOffersWaysToConnect)
{
    auto previous = environment.remember("SN-OLD", "Old printer");
    environment.manager()->setCurrentDevice(previous);
    environment.discover("SN-NEW", "Hall printer", "127.0.0.21");
    show(true, false);
    ASSERT_TRUE(detectionEnded());
    // Showing the found printer does not make it current. It is set by hand here, since otherwise
    // the previous printer would still be current and the check below would pass without anything
    // being restored.
    environment.manager()->setCurrentDevice(flow->onzAdadeerFoundController()->currentDevice());
    selection_testing::tapView(*window, *flow->onzAdadeerFoundController()->noButton);
    EXPECT_EQ(environment.manager()->currentDevice(), previous);
    EXPECT_EQ(topPage(), flow->noPrintersController().get());
    // Rejecting a printer keeps the flow open, so no end may be reported.
    EXPECT_EQ(delegate->dismissals, 0);
}

TEST_F(SelectionFlow, ChoosingFromSeveralPrintersMakesTheTappedOneCurrent)
{
    environment.discover("SN-A", "Printer A", "127.0.0.21");
    auto second = environment.discover("SN-B", "Printer B", "127.0.0.22");
    // Does not affect which page comes, as two printers are available, but adds the second section
    // to the list.
    environment.discover("SN-U", "Odd printer", "127.0.0.40", "Unknown Printer");
    show(true, false);
    ASSERT_TRUE(detectionEnded());
    auto page = flow->multiplzAdadeersController();
    ASSERT_EQ(topPage(), page.get());
    auto list = page->printersTableViewController();
    auto table = list->tableView();
    // Lays out the page that was just pushed before its cells are asked for.
    window->layoutIfNeeded();
    ASSERT_EQ(table->numberOfSections(), 2) << "available printers, then the unsupported ones";
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    // Section 0, row 1: the second of the available printers.
    auto cell = table->cellForRow(platform::IndexPath { 0, 1 });
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel().text(), "Printer B");
    selection_testing::tapView(*window, *cell);
    // The flow sets no current printer on this path, so this shows that the list page did it
    // before reporting the choice.
    EXPECT_EQ(environment.manager()->currentDevice(), second);
    EXPECT_EQ(delegate->dismissals, 1);
}

TEST_F(SelectionFlow, ChoosingAnUnsupportedPrinterShowsTheUnsupportedPage)
{
    // No printer is set as current in this test; the last check expects Printer A to be current
    // without that.
    auto current = environment.discover("SN-A", "Printer A", "127.0.0.21");
    environment.discover("SN-B", "Printer B", "127.0.0.22");
    auto odd = environment.discover("SN-U", "Odd printer", "127.0.0.40", "Unknown Printer");
    show(true, false);
    ASSERT_TRUE(detectionEnded());
    auto table = flow->multiplzAdadeersController()->printersTableViewController()->tableView();
    window->layoutIfNeeded();
    // Section 1, row 0: the first of the unsupported printers, below the two available ones.
    auto cell = table->cellForRow(platform::IndexPath { 1, 0 });
    ASSERT_TRUE(cell);
    selection_testing::tapView(*window, *cell);
    ASSERT_EQ(topPage(), flow->unsupportedPrinterController().get());
    EXPECT_EQ(flow->unsupportedPrinterController()->device(), odd);
    EXPECT_EQ(environment.manager()->currentDevice(), current) << "an unsupported choice changes no current device";
}

TEST_F(SelectionFlow, NotListedModeOpensOnTheNoPrintersPageAndDetectsOnlyOnTryAgain)
{
    // Outside first launch the no-printers page is the root, and viewDidAppear() starts nothing
    // while it is on top.
    show(false, false);
    EXPECT_EQ(topPage(), flow->noPrintersController().get());
    EXPECT_FALSE(flow->isDetectingDevices());
    selection_testing::tapView(*window, *flow->noPrintersController()->onANetworkButton);
    // The cast to the common base is enough, because the buttons used here belong to it.
    auto checklist = dynamic_cast<MPConnectViewController*>(topPage());
    ASSERT_TRUE(checklist);
    EXPECT_FALSE(checklist->tryAgainButton->isEnabled());
    // The try-again button must become enabled only after all three items have been ticked.
    for (const auto& tick : { checklist->checklistButton1, checklist->checklistButton2, checklist->checklistButton3 })
        selection_testing::tapView(*window, *tick);
    ASSERT_TRUE(checklist->tryAgainButton->isEnabled());
    // The printer appears only now, so the page checked at the end must come from the new
    // detection.
    environment.discover("SN-A", "Printer A", "127.0.0.21");
    selection_testing::tapView(*window, *checklist->tryAgainButton);
    ASSERT_TRUE(flow->isDetectingDevices());
    ASSERT_TRUE(detectionEnded());
    EXPECT_EQ(topPage(), flow->onzAdadeerFoundController().get());
}

// The detection period used to end even after the flow was skipped, and
// pushed its page onto the dismissed container.
TEST_F(SelectionFlow, SkipDuringDetectionEndsThePeriod)
{
    auto previous = environment.remember("SN-OLD", "Old printer");
    environment.manager()->setCurrentDevice(previous);
    // Uses the tablet form, because only there does the blank root page carry a skip button while
    // detection runs.
    show(true, true);
    ASSERT_TRUE(flow->isDetectingDevices());
    // Kept for comparison: the root must still be on top after the wait.
    auto* root = topPage();
    tapSkip(*root);
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(environment.manager()->currentDevice(), previous);
    // Run the loop past the moment the period would have ended.
    bool passed = false;
    // Half a second lies well beyond the period of 0.1, so a call that was still pending would
    // have run by then. The address of passed serves only as the key of this delayed call.
    platform::RunLoop::main()->performAfterDelay(0.5, &passed, [&] { passed = true; });
    ASSERT_TRUE(spinUntil([&] { return passed; }, 30));
    EXPECT_FALSE(flow->isDetectingDevices());
    EXPECT_EQ(topPage(), root) << "no page is pushed after the flow ended";
    EXPECT_EQ(flow->contentNavigationController()->viewControllers().size(), 1u);
}

TEST_F(SelectionFlow, WithoutWiFiTheAlertComesFirstAndDetectionFollowsItsDismissal)
{
    // Must precede show(), since the flow looks at the Wi-Fi state when it appears.
    environment.setWiFi(false);
    show(true, false);
    EXPECT_FALSE(flow->isDetectingDevices());
    auto alert = flow->turnOnWiFiView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), selection_screens::localized("cTurnOnWiFi"));
    // The OK button is passed to the alert as an other button, not as the cancel button, hence
    // this index.
    alert->dismissWithClickedButtonIndex(alert->firstOtherButtonIndex(), false);
    EXPECT_FALSE(flow->turnOnWiFiView());
    // Wi-Fi is still off here: dismissing the alert starts detection without a second look at the
    // connection.
    EXPECT_TRUE(flow->isDetectingDevices());
    ASSERT_TRUE(detectionEnded());
    EXPECT_EQ(topPage(), flow->noPrintersController().get());
}

} // namespace connect_device_flow_test
