// The device environment: discovery follows the application's state and
// the current device's jobs; the printers manager bridge follows the
// current device.

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "devices/GBBridgeToDeviczAdadeerManager.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"

namespace device_environment_test {

using platform::testing::spinUntil;

// Records what the environment reports. The text is read from the environment inside the callback,
// so this also shows that the message was saved before the delegate was told.
class TaskDelegate : public MPBackgroundTaskDelegate {
public:
    void backgroundTaskDidFinish(MPBackgroundTask&) override { ++finished; }
    void backgroundTaskStateChanged(MPBackgroundTask& task) override
    {
        auto& environment = dynamic_cast<MPDeviceEnvironment&>(task);
        messages.push_back(environment.savedAlertMessage().value_or(""));
    }
    int finished { 0 };
    std::vector<std::string> messages;
};

// Each test gets its own manager and environment, and plays the application's part by hand: it
// sets inBackground and then calls the background or foreground hook itself. Setting the flag
// alone tells the environment nothing; it is read only when the environment asks.
class DeviceEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        manager = MPDevicesManager::initWithServiceType(std::nullopt);
        environment = MPDeviceEnvironment::create(manager, [this] { return inBackground; });
        taskDelegate = std::make_shared<TaskDelegate>();
        environment->setBackgroundTaskDelegate(taskDelegate);
    }
    void TearDown() override
    {
        // Discovery is stopped while the manager is still held here; resetting the environment
        // then cancels the delayed calls it queued, so they don't run into the next test.
        manager->stop();
        environment.reset();
        manager.reset();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }
    // A current device whose print interface has a printer.
    std::shared_ptr<MPPrintInterface> currentDeviceWithPrinter()
    {
        // The service is added before the device goes to the manager, so the device already has
        // its printer when it becomes current. EXPECT is used because a fatal ASSERT can't stand
        // in a function that returns a value.
        auto device = MPDevice::initWithModelName("Example Laser 5", "Office", "SN1");
        device->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({}, false, false));
        auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier("print"));
        EXPECT_TRUE(print->addService(devices_testing::FakePrintService::on(devices_testing::FakeRawService::make("SN1", "Office", { "127.0.0.10" }))));
        manager->addDevice(device, true);
        return print;
    }

    bool inBackground { false };
    std::shared_ptr<MPDevicesManager> manager;
    std::shared_ptr<MPDeviceEnvironment> environment;
    std::shared_ptr<TaskDelegate> taskDelegate;
    platform::testing::TemporaryContainer m_container;
};

// The stop is immediate, but the restart waits 0.2 s on the run loop, so the manager must still be
// stopped right after the return and starts only while the loop spins.
TEST_F(DeviceEnvironment, BackgroundStopsDiscoveryAndTheReturnRestartsIt)
{
    environment->startDevicesBrowsing();
    inBackground = true;
    environment->backgroundTaskDidEnterBackground();
    EXPECT_FALSE(manager->isStarted());
    EXPECT_TRUE(environment->shouldResetDevicesManager());
    inBackground = false;
    environment->backgroundTaskWillEnterForeground();
    EXPECT_FALSE(manager->isStarted()) << "restarted after a short delay";
    ASSERT_TRUE(spinUntil([&] { return manager->isStarted(); }, 10));
}

// Browsing was never started, so entering the background finds nothing to stop and the return must
// queue only the network check.
TEST_F(DeviceEnvironment, StoppedDiscoveryIsNotRestarted)
{
    inBackground = true;
    environment->backgroundTaskDidEnterBackground();
    EXPECT_FALSE(environment->shouldResetDevicesManager());
    environment->backgroundTaskWillEnterForeground();
    // The network check after 0.4 s runs; discovery stays stopped.
    bool checked = false;
    // 0.6 s lies beyond both delays, 0.2 s for a restart and 0.4 s for the check, so a restart
    // queued by mistake would have shown by then. The call is keyed by the fixture, not the
    // environment, so the environment's own cancelling leaves it alone.
    platform::RunLoop::current()->performAfterDelay(0.6, this, [&] { checked = true; });
    ASSERT_TRUE(spinUntil([&] { return checked; }, 10));
    EXPECT_FALSE(manager->isStarted());
}

// Job events are sent to the printer itself and reach the environment through its notifier, so the
// test covers the whole path from printer to delegate.
TEST_F(DeviceEnvironment, RunningJobKeepsDiscoveryUntilItCompletes)
{
    auto print = currentDeviceWithPrinter();
    environment->startDevicesBrowsing();
    auto job = std::make_shared<printservice_testing::ManualPrintJob>();
    print->printer()->jobDidStart(*job);
    EXPECT_TRUE(environment->hasActiveJob());
    inBackground = true;
    environment->backgroundTaskDidEnterBackground();
    EXPECT_TRUE(manager->isStarted());

    print->printer()->jobStateDidChange(*job, platform::Value::dictionary({ { "warningMessage", "Low ink" } }));
    // The same text again must not reach the delegate: two state changes, one recorded message.
    print->printer()->jobStateDidChange(*job, platform::Value::dictionary({ { "warningMessage", "Low ink" } }));
    EXPECT_EQ(taskDelegate->messages, std::vector<std::string>({ "Low ink" }));

    // No background hook is called again here. The environment sees that it is in the background
    // with discovery not yet stopped, and stops it as part of finishing the job.
    print->printer()->jobDidComplete(*job);
    EXPECT_FALSE(environment->hasActiveJob());
    EXPECT_FALSE(manager->isStarted());
    // A lower bound, because a change of current device also reports a finish, and the helper
    // makes a device current before the job starts.
    EXPECT_GE(taskDelegate->finished, 1);
}

// The allowance alone, with no job, keeps discovery running in the background; withdrawing it
// there must stop discovery at once and report exactly one finish.
TEST_F(DeviceEnvironment, EndingTheAllowanceInTheBackgroundStopsDiscovery)
{
    environment->startDevicesBrowsing();
    environment->setAllowBackgroundActivity(true);
    inBackground = true;
    environment->backgroundTaskDidEnterBackground();
    EXPECT_TRUE(manager->isStarted());
    // Counted just before the allowance ends, so the comparison measures that single step.
    int finishedBefore = taskDelegate->finished;
    environment->setAllowBackgroundActivity(false);
    EXPECT_FALSE(manager->isStarted());
    EXPECT_EQ(taskDelegate->finished, finishedBefore + 1);
}

// The bridge is asked before and after a device becomes current, which shows that it looks up the
// printer rather than fixing it when built. The default manager is checked for its type and for
// being the same object on both calls.
TEST_F(DeviceEnvironment, BridgeFollowsTheCurrentDevice)
{
    GBBridgeToDeviczAdadeerManager bridge(manager);
    EXPECT_FALSE(bridge.currentPrinter());
    auto print = currentDeviceWithPrinter();
    EXPECT_EQ(bridge.currentPrinter(), print->printer());
    EXPECT_TRUE(std::dynamic_pointer_cast<GBBridgeToDeviczAdadeerManager>(GBPrintersManager::defaultManager()));
    EXPECT_EQ(GBPrintersManager::defaultManager(), GBPrintersManager::defaultManager());
}

// The notifications controller comes from the maker the application
// installs: made once, on first use, and kept; at the end it lets go of its
// printer.
TEST_F(DeviceEnvironment, TheNotificationsControllerIsMadeOnceAndKept)
{
    struct Controller : MPDeviceEnvironmentNotificationsController {
        void updateWithDevice(const std::shared_ptr<MPDevice>& device) override { updates.push_back(device); }
        std::vector<std::shared_ptr<MPDevice>> updates;
    };
    // Nothing is kept from this null result, so the maker installed next is used by the same
    // environment.
    EXPECT_FALSE(environment->notificationsController()) << "no maker installed";
    int made = 0;
    MPDeviceEnvironment::setNotificationsControllerMaker([&] {
        ++made;
        return std::make_shared<Controller>();
    });
    // Holding a copy keeps the controller alive after the environment releases it, so its recorded
    // updates can still be read.
    auto first = environment->notificationsController();
    ASSERT_TRUE(first);
    EXPECT_EQ(environment->notificationsController(), first);
    EXPECT_EQ(made, 1);

    auto controller = std::static_pointer_cast<Controller>(first);
    environment->releaseNotificationsController();
    ASSERT_EQ(controller->updates.size(), 1u);
    EXPECT_FALSE(controller->updates[0]) << "it let go of its printer";
    // The maker is static and refers to the local counter, so it must be removed before the test
    // returns. The controller was released above, so the last call really meets the missing maker.
    MPDeviceEnvironment::setNotificationsControllerMaker(nullptr);
    EXPECT_FALSE(environment->notificationsController());
}

} // namespace device_environment_test
