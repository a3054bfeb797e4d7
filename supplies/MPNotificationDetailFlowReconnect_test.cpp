// The modal detail flow while its printer has no address: the reconnecting
// dialog, gone when an address comes back; after 10 s without one the
// flow closes through its delegate. No dialog in the background, over the
// help centre or under the no-internet alert.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "tova/testing/TOVASimulatorSession.h"
#include "ui/shell/MPMainController.h"
#include "ui/testing/UITestStage.h"

namespace notification_detail_flow_reconnect_test {

using platform::testing::spinUntil;

// Takes the current printer's addresses away, gives them back and watches how the flow reacts. An
// empty address list starts the reconnection and a non-empty one ends it, so the tests steer
// mostly through setIPAddresses(). The owner below is the flow's delegate and counts its requests
// to close, while the window delegate supplies the application's window. The fixture makes a
// device with an address current before it builds the flow, and uses a manual clock so that the
// deadline can be tested.
class Owner : public IMPNotificationDetailFlowControllerDelegate {
public:
    bool notificationDetailFlowControllerWantsToDismissImediatelly(MPNotificationDetailFlowController&) override
    {
        ++closes;
        return true;
    }
    // A count and not a flag, so that a test can tell one close from several.
    int closes { 0 };
};

// The stage's delegate, also owning the window the dialogs cover.
class WindowDelegate final : public ui_testing::MainViewControllerDelegate, public MPApplicationWindowOwner {
public:
    // Null until SetUp() fills it from the stage.
    std::shared_ptr<platform::View> mainWindow;
    [[nodiscard]] std::shared_ptr<platform::View> window() const override { return mainWindow; }
};

// The clock, stage and session are declared before the flow and so outlive it, but TearDown()
// still releases the flow by hand because the session has to end after it.
class FlowReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The current printer's status is observed: the simulator answers.
        session.setUp();
        // Root and window are filled in before the delegate is installed, so the application never
        // sees it half set.
        windowDelegate->root = stage.root;
        windowDelegate->mainWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(windowDelegate);
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
        // The printer starts with an address, so the flow begins connected and a later empty list
        // is a real loss.
        device->setIPAddresses({ address() });
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        alert = std::make_shared<MPAlertInfo>(std::string("mediaSizeMismatch"), 65809);
        alert->setTitle(std::string("cStatusMediaSizeMismatch"));
        flow = std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(
            MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 0));
        flow->setDelegate(owner);
    }
    void TearDown() override
    {
        // Order matters: the flow goes while its printer is still current, then the current device
        // is cleared for the next test, and the simulator that answers for it stops last.
        flow.reset();
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        device.reset();
        session.tearDown();
    }
    static std::shared_ptr<MPIPAddress> address() { return tovatest::TOVASimulatorSession::printerAddress(); }
    // Past the reconnection's deadline: a later delayed perform has run.
    void passTheDeadline()
    {
        bool passed = false;
        // One second beyond the interval: with 10 s this runs at 11 s, after any reconnection
        // deadline set earlier. Waiting inside the function also keeps the captured local alive
        // until the perform has run.
        platform::Clock::performAfterDelay(MPNotificationDetailFlowModalController::kReconnectTimeInterval + 1, &passed, [&] { passed = true; });
        ASSERT_TRUE(spinUntil([&] { return passed; }));
    }
    [[nodiscard]] bool dialogShown() const
    {
        // Existing is not enough: the dialog's view must be loaded and sit in a window. The loaded
        // check comes first, so view() is only asked for when there is one.
        const auto& progress = flow->reconnectProgress();
        return progress && progress->isViewLoaded() && progress->view()->window();
    }

    tovatest::TOVASimulatorSession session;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<WindowDelegate> windowDelegate = std::make_shared<WindowDelegate>();
    platform::testing::ManualClock clock;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPAlertInfo> alert;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<MPNotificationDetailFlowModalController> flow;
};

TEST_F(FlowReconnectTest, FollowsTheCurrentPrinter)
{
    EXPECT_EQ(flow->currentDevice(), device);
    auto other = MPDevice::initWithModelName(std::string("Other"), std::string("Other"), std::string("SIM0000002"));
    // Changing the manager's current device is all it takes; nothing is set on the flow itself.
    MPDevicesManager::defaultManager()->setCurrentDevice(other);
    EXPECT_EQ(flow->currentDevice(), other);
    // The first printer's addresses no longer concern the flow.
    device->setIPAddresses({});
    // Had the flow still observed the first printer, its empty list would have brought up the
    // dialog.
    EXPECT_FALSE(flow->reconnectProgress());
}

TEST_F(FlowReconnectTest, AnAddressBackWithinTheIntervalKeepsTheDetails)
{
    // The dialog is expected as soon as the list is emptied, with no run loop turn in between.
    device->setIPAddresses({});
    ASSERT_TRUE(flow->reconnectProgress());
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(flow->reconnectProgress()->message(), "Reconnecting to the printer…");
    EXPECT_TRUE(flow->reconnectProgress()->isAnimating());
    // Any address list that isn't empty ends the wait; here it is the same address as at the
    // start.
    device->setIPAddresses({ address() });
    EXPECT_FALSE(flow->reconnectProgress());
    // The deadline is gone with the dialog: nothing closes the details.
    passTheDeadline();
    // A deadline that had survived the dialog would have closed the flow by now and made this 1.
    EXPECT_EQ(owner->closes, 0);
    EXPECT_FALSE(flow->reconnectProgress());
}

TEST_F(FlowReconnectTest, TenSecondsWithoutAnAddressCloseTheFlow)
{
    device->setIPAddresses({});
    ASSERT_TRUE(dialogShown());
    // Holds the dialog for the last check, because the flow drops its own pointer when it closes.
    const auto dialog = flow->reconnectProgress();
    ASSERT_TRUE(spinUntil([&] { return owner->closes > 0; }));
    EXPECT_EQ(owner->closes, 1);
    // The clock adds up the delays it has run. A total of at least the interval shows that the
    // flow did not give up early.
    EXPECT_GE(clock.totalDelay(), MPNotificationDetailFlowModalController::kReconnectTimeInterval);
    EXPECT_FALSE(flow->reconnectProgress());
    EXPECT_FALSE(flow->isVisible());
    // Either outcome counts as gone: the view was unloaded, or it is no longer in a window.
    EXPECT_FALSE(dialog->isViewLoaded() && dialog->view()->window());
}

TEST_F(FlowReconnectTest, NoDialogInTheBackgroundOrUnderAnotherScreen)
{
    // before() puts the obstacle in place and after() removes it, so each case hands the shared
    // flow back as it found it.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
    };
    auto application = platform::Application::sharedApplication();
    // A plain view controller is enough: what matters is that something is presented over the
    // details, not what it is.
    auto help = std::make_shared<platform::ViewController>();
    const Case cases[] = {
        { "in the background", [&] { application->enterBackground(); }, [&] { application->enterForeground(); } },
        { "under the help centre",
            [&] {
                // The details have to be on screen themselves before they can present the help
                // over them.
                stage.root->presentViewController(flow->detailsController(), false);
                flow->detailsController()->presentViewController(help, false);
                ASSERT_TRUE(flow->detailsController()->presentedViewController());
            },
            [&] {
                // Taken down in the reverse order, the help first and then the details.
                flow->detailsController()->dismissViewController(false);
                stage.root->dismissViewController(false);
            } },
        { "under the no-internet alert",
            [&] {
                // A default-constructed connectivity means no internet, so asking for help brings
                // up the alert that must keep the dialog away.
                platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {});
                flow->notificationDetailsControllerMoreHelpItem(*flow->detailsController(), "mediaSizeMismatch");
                ASSERT_TRUE(flow->alertView());
                ASSERT_TRUE(flow->alertView()->isVisible());
            },
            [&] {
                flow->alertView()->dismissWithClickedButtonIndex(flow->alertView()->cancelButtonIndex(), false);
                platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        device->setIPAddresses({});
        EXPECT_FALSE(flow->reconnectProgress());
        // The address returns before the obstacle goes, so removing the obstacle never meets a
        // printer without an address.
        device->setIPAddresses({ address() });
        c.after();
    }
    // One wait serves all three cases: a deadline started by any of the losses above would have
    // run by its end and closed the flow.
    passTheDeadline();
    EXPECT_EQ(owner->closes, 0);
}

} // namespace notification_detail_flow_reconnect_test
