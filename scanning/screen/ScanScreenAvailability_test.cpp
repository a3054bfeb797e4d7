// The scan screen watching its printer: the no-scanner view, the waiting
// overlay, the scanner-unavailable timer (shortened through its test seam)
// and the unavailable-printer alert, on a device whose interfaces the test
// switches on and off.

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "devices/MPInterface.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Window.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace scan_screen_availability_test {

using platform::testing::spinUntil;
using scan_screens_testing::RecordingScanDelegate;
using scan_screens_testing::TestScanViewController;

// An interface of a given identifier whose availability the test sets.
class SwitchableInterface : public MPInterface {
    PLATFORM_CLASS(SwitchableInterface, MPInterface)
public:
    SwitchableInterface() = default;
    // The scan interface gets its availability from the kit's first flag. The "print" interface is
    // built with true, so that the device can answer while its scanner does not.
    SwitchableInterface(std::string identifier, bool available) : m_identifier(std::move(identifier)), available(available) { }
    std::string identifier() const override { return m_identifier; }
    unsigned order() const override { return 20; }
    bool isAvailable() const override { return available; }

    std::string m_identifier;
    // isAvailable() reads this on each call, so changing it changes the answer at once, but nobody
    // is notified of the change.
    bool available { false };
};

PLATFORM_DEFINE_CLASS(SwitchableInterface);

// The three flags pick the scenario. A scan interface is added in all cases, and the first flag
// only says whether it is available. With (false, true, false) the device is reachable through
// "print" but its scanner is not.
struct AvailabilityKit {
    AvailabilityKit(bool scanAvailable, bool otherInterfaceAvailable, bool virtualPrinter)
    {
        // Shortened before the screen exists, so the timer that viewWillAppear() starts already
        // uses the short interval.
        MPScanViewController::setScannerUnavailableIntervalForTesting(0.05);
        device = MPDevice::initWithModelName("Model", "Printer", "SN-AVAIL");
        scan = std::make_shared<SwitchableInterface>("scan", scanAvailable);
        device->addInterface(scan);
        if (otherInterfaceAvailable)
            device->addInterface(std::make_shared<SwitchableInterface>("print", true));
        device->setIsVirtual(virtualPrinter);
        auto service = scanning_testing::FakeScanService::make("Scanner", "SN-AVAIL");
        service->maxScanSize = { 2550, 3508 };
        screen = TestScanViewController::make(MPScanner::initWithScanService(service), device);
        screen->setDelegate(delegate);
        // A key window, so that the alert can be presented.
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // The interval is static and outlives the kit, so it is put back to 0 here and a later test
    // does not inherit 0.05.
    ~AvailabilityKit()
    {
        window->setHidden(true);
        MPScanViewController::setScannerUnavailableIntervalForTesting(0);
    }

    // Declared first and so destroyed last, after the window, the screen and the device.
    platform::testing::TemporaryContainer container;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<SwitchableInterface> scan;
    std::shared_ptr<RecordingScanDelegate> delegate = std::make_shared<RecordingScanDelegate>();
    std::shared_ptr<TestScanViewController> screen;
    std::shared_ptr<platform::Window> window;
};

// The first block of checks runs before the run loop spins, so it sees the state that
// viewWillAppear() leaves behind, before the timer can fire. Only spinUntil() lets the timer end.
TEST(ScanScreenAvailability, AnUnreachablePrinterGetsTheWaitingOverlayThenTheAlertWhoseOkClosesTheScreen)
{
    AvailabilityKit kit(false, false, false);
    kit.screen->viewWillAppear(false);
    EXPECT_TRUE(kit.screen->isWaitingOverlayShown());
    EXPECT_TRUE(kit.screen->configurationButton().isHidden());
    EXPECT_TRUE(kit.screen->isScannerUnavailableTimerRunning());
    EXPECT_TRUE(kit.screen->hasModalActivity());
    EXPECT_TRUE(kit.screen->toolbarController().buttonsBlocked());

    ASSERT_TRUE(spinUntil([&] { return kit.screen->deviceIsUnavailableAlert() != nullptr; }));
    EXPECT_FALSE(kit.screen->isWaitingOverlayShown());
    // This local pointer keeps the alert alive through its own dismissal, after which the screen
    // no longer returns it.
    auto alert = kit.screen->deviceIsUnavailableAlert();
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->cancelButtonIndex(), -1) << "no cancel button";
    alert->dismissWithClickedButtonIndex(0, false); // the user's "OK"
    EXPECT_EQ(kit.delegate->dismissRequests, 1);
    EXPECT_FALSE(kit.screen->deviceIsUnavailableAlert());
}

// Same start as the test above, but the alert goes away without a button being pressed. The
// delegate must therefore get no dismiss request, while the overlay comes back to cover the
// screen.
TEST(ScanScreenAvailability, TheAlertDismissedByBackgroundingDoesNotCloseTheScreen)
{
    AvailabilityKit kit(false, false, false);
    kit.screen->viewWillAppear(false);
    ASSERT_TRUE(spinUntil([&] { return kit.screen->deviceIsUnavailableAlert() != nullptr; }));
    kit.screen->applicationDidEnterBackground();
    EXPECT_EQ(kit.delegate->dismissRequests, 0);
    EXPECT_FALSE(kit.screen->deviceIsUnavailableAlert());
    EXPECT_EQ(kit.screen->count("finishConfiguration"), 1) << "an open settings presentation is taken over";
    EXPECT_TRUE(kit.screen->isWaitingOverlayShown()) << "kept over the screen until the next check";
}

// Differs from the first test only in the available "print" interface. That is enough for the end
// of the timer to bring up the no-scanner view instead of the alert.
TEST(ScanScreenAvailability, AReachablePrinterWithoutAReachableScannerShowsTheNoScannerViewWhenTheTimerEnds)
{
    AvailabilityKit kit(false, true, false);
    kit.screen->viewWillAppear(false);
    EXPECT_TRUE(kit.screen->isWaitingOverlayShown());
    EXPECT_FALSE(kit.screen->isDisabledWorkflowViewShown());
    // The device itself answers: the check starts no timer of its own, but
    // appearing did.
    ASSERT_TRUE(spinUntil([&] { return kit.screen->isDisabledWorkflowViewShown(); }));
    EXPECT_FALSE(kit.screen->deviceIsUnavailableAlert());
    EXPECT_FALSE(kit.screen->isWaitingOverlayShown());
}

// No interface is available here either, so the virtual flag alone keeps the overlay and the timer
// away. The checks need no spinning because the decision is made within viewWillAppear().
TEST(ScanScreenAvailability, TheDemoPrinterNeverWaitsAndStopsTheTimerAtOnce)
{
    AvailabilityKit kit(false, false, true);
    kit.screen->viewWillAppear(false);
    EXPECT_FALSE(kit.screen->isWaitingOverlayShown());
    EXPECT_FALSE(kit.screen->isScannerUnavailableTimerRunning());
    EXPECT_FALSE(kit.screen->isDisabledWorkflowViewShown());
    EXPECT_FALSE(kit.screen->configurationButton().isHidden());
}

TEST(ScanScreenAvailability, InterruptingTheModalActivityStopsTheTimer)
{
    AvailabilityKit kit(false, false, false);
    kit.screen->viewWillAppear(false);
    // Asserted first, since the checks after the interruption would mean nothing if no activity
    // had been running.
    ASSERT_TRUE(kit.screen->hasModalActivity());
    EXPECT_TRUE(kit.screen->canInterruptModalActivity());
    kit.screen->interruptModalActivity();
    EXPECT_FALSE(kit.screen->isScannerUnavailableTimerRunning());
    EXPECT_FALSE(kit.screen->hasModalActivity());
}

TEST(ScanScreenAvailability, ADeviceWithoutScanInterfaceShowsTheNoScannerView)
{
    // The kit's own device has an available scan interface, so the no-scanner view can only come
    // from the device that replaces it below.
    AvailabilityKit kit(true, false, false);
    kit.device = MPDevice::initWithModelName("Model", "Printer", "SN-NOSCAN");
    kit.screen->setDevice(kit.device);
    // Called directly, without viewWillAppear(), so the result is there at once and no timer has
    // to end first.
    kit.screen->handleScanWorkflowAvailability();
    EXPECT_TRUE(kit.screen->isDisabledWorkflowViewShown());
    EXPECT_TRUE(kit.screen->configurationButton().isHidden());
}

} // namespace scan_screen_availability_test
