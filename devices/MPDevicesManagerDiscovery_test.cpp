// Devices manager discovery: the browsing thread, a printer found at a
// typed address (the printer simulator answers its data model and stands
// in for its print port), current-device setups, and the count event under
// discovery churn (also run under ThreadSanitizer).

#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include "devices/MPDevicesAnalytics.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "discovery/service/MPManualServiceBrowser.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace devices_manager_discovery_test {

using platform::testing::spinUntil;
using testsupport::PrinterSimulator;

// Writes delegate callbacks down as short strings in call order, so a test can compare the whole
// sequence or wait for one entry. The vector has no lock, so callbacks and reads have to share one
// thread.
class Recorder : public MPDevicesManagerDelegate {
public:
    void devicesManagerDidStart(MPDevicesManager&) override { events.push_back("start"); }
    void devicesManagerWillStop(MPDevicesManager&) override { events.push_back("willStop"); }
    void devicesManagerDidStop(MPDevicesManager&) override { events.push_back("didStop"); }
    void devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("found:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidFindUnsupportedDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("unsupported:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override
    {
        // The device is read back from the manager, so the entry shows what currentDevice()
        // answers during the callback. A change to no device is written as "current:none".
        events.push_back("current:" + (manager.currentDevice() ? manager.currentDevice()->serialNumber().value_or("") : "none"));
    }
    void devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager&, const std::shared_ptr<MPDeviceDescriptor>&,
        const platform::Error& error) override
    {
        // Only the code is kept; a failure with code 1000 reads "setupFailed:1000", whichever
        // descriptor was asked for.
        events.push_back("setupFailed:" + std::to_string(error.code()));
    }
    // Compares whole entries: saw("found:") is false even when "found:SN-W" was recorded.
    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    std::vector<std::string> events;
};

platform::NetworkConnectivity onWiFi()
{
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.0.2.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = true;
    return platform::NetworkConnectivity { { entry }, true };
}

// One simulator serves the whole suite, while the recorder, the container and the manager belong
// to a single test. The overrides are process-wide, so SetUp() installs them before a manager
// exists and TearDown() removes them after the manager has stopped.
class DevicesManagerDiscovery : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        printer = new PrinterSimulator({ {}, "127.0.0.2", 0, false });
        ASSERT_TRUE(printer->start());
        // Set only once the simulator has started: a failed ASSERT_TRUE above returns from this
        // function before the port is read.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer->port());
    }
    static void TearDownTestSuite()
    {
        delete printer;
        printer = nullptr;
    }
    void SetUp() override
    {
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        // The simulator's own port stands in for the print port.
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(
            std::map<std::string, unsigned> { { kMPDefaultDiscoveryServiceType, printer->port() } });
        // The simulator outlives a test, so requests left over from the previous one get time to
        // end before its state is reset.
        printer->waitUntilIdle(10);
        printer->reset();
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override
    {
        // Covers tests that leave the manager running, also when a failed assertion ended them
        // early. After a test that already stopped it, this second stop() sends no notices.
        if (manager)
            manager->stop();
        manager.reset();
        MPDevicesAnalytics::setSink(nullptr);
        // The thread is fetched before the reset, because the default scheduler is the way to
        // reach it. Waiting for it to finish keeps late requests from running while the overrides
        // below are removed.
        auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
        MPTOVARequestScheduler::resetDefaultRequestScheduler();
        if (thread)
            thread->waitUntilFinished();
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(std::nullopt);
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // Stores the addresses in the user defaults as an archived list, the form in which typed
    // addresses are kept. The test calls it before it makes the manager, so the list is there when
    // discovery starts.
    void typeAddresses(std::initializer_list<const char*> addresses)
    {
        platform::Value list = platform::Value::array();
        for (const char* text : addresses)
            list.append(platform::Value(std::static_pointer_cast<platform::Object>(MPIPAddress::addressWithString(std::string_view(text), 9100))));
        auto data = platform::KeyedArchiver::archivedDataWithRootValue(list);
        // A failure here returns from this helper only; the calling test carries on without stored
        // addresses.
        ASSERT_TRUE(data);
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), "IPServices");
    }
    // May be called again in the same test to play a restart: the new manager replaces the old one
    // and reports to the same recorder. The delegate is added after creation, so whatever happens
    // during creation is not recorded.
    void makeManager()
    {
        manager = MPDevicesManager::initWithServiceType(std::nullopt);
        manager->addDelegate(recorder);
    }

    // Shared by the suite and managed with new and delete, as it is created and destroyed in the
    // static suite functions, outside the lifetime of a fixture object.
    static PrinterSimulator* printer;
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<MPDevicesManager> manager;
    // A member of the fixture, which is built anew for each test, so defaults stored by one test
    // do not reach the next.
    platform::testing::TemporaryContainer m_container;
};

PrinterSimulator* DevicesManagerDiscovery::printer = nullptr;

// The final comparison is exact, so it covers the repeated calls too: two starts and two stops
// leave three entries, and an extra notice would make the list longer.
TEST_F(DevicesManagerDiscovery, StartAndStopWaitForTheBrowsingThread)
{
    makeManager();
    manager->start();
    EXPECT_TRUE(manager->isStarted());
    // Asked for right after start() without spinning, so the thread has to exist by the time
    // start() returns. In the same way it has to be gone when stop() returns.
    auto thread = manager->browsingThread();
    ASSERT_TRUE(thread);
    EXPECT_FALSE(thread->isMain());
    manager->start(); // nothing
    manager->stop();
    EXPECT_FALSE(manager->browsingThread());
    EXPECT_FALSE(manager->isStarted());
    manager->stop(); // nothing
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "start", "willStop", "didStop" }));
}

// Follows a typed address through the whole path: the stored list, the browser, the data model
// answered by the simulator, the listed device and at last the choice as current device.
TEST_F(DevicesManagerDiscovery, PrinterAtATypedAddressBecomesTheCurrentDevice)
{
    typeAddresses({ "127.0.0.2" });
    makeManager();
    manager->start();
    // Waits for the "current" entry because it comes last; "found" is then checked without a
    // further wait.
    ASSERT_TRUE(spinUntil([&] { return recorder->saw("current:Virtual_EXAMPLE0000001"); }, 60));
    EXPECT_TRUE(recorder->saw("found:Virtual_EXAMPLE0000001"));
    // Has to be an ASSERT, since front() on an empty list below would be undefined.
    ASSERT_EQ(manager->devices().size(), 1u);
    auto device = manager->devices().front();
    EXPECT_EQ(device->modelName(), "Steward Demo Printer 100 series");
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    EXPECT_TRUE(device->deviceTraits());
    EXPECT_FALSE(device->interfaces().empty());
    EXPECT_EQ(manager->currentDevice(), device);
    manager->stop();
    EXPECT_EQ(manager->currentDevice(), device) << "the current device is never pruned";

    // A restart: the defaults come back from their file only.
    platform::UserDefaults::resetStandardUserDefaults();
    makeManager();
    // This manager is never started, so the device can only come from what was stored and not from
    // a new discovery.
    ASSERT_TRUE(manager->currentDevice()) << "the current device of the network survives";
    EXPECT_EQ(manager->currentDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
}

TEST_F(DevicesManagerDiscovery, SetupByAnAddressNobodyAnswersFails)
{
    makeManager();
    manager->start();
    // The typed-address browser tests (and reports) the address at the print
    // port, here the simulator's.
    auto descriptor = std::make_shared<MPDeviceDescriptor>(std::nullopt,
        MPIPAddress::addressWithString(std::string_view("127.0.0.3"), printer->port()));
    manager->startCurrentDeviceSetupWithDeviceDescriptor(descriptor);
    ASSERT_TRUE(spinUntil([&] { return recorder->saw("setupFailed:1000"); }, 60));
    EXPECT_FALSE(manager->discoveringDeviceDescriptor());
}

// Checks setups that end inside the call itself, which is why no expectation here spins the run
// loop.
TEST_F(DevicesManagerDiscovery, SetupWithoutDiscoveryFailsAtOnceAndListedDevicesAreTakenAtOnce)
{
    makeManager();
    auto byName = std::make_shared<MPDeviceDescriptor>(std::string("Printer"), nullptr);
    // The manager has not been started, so there is no discovery that could find the name later,
    // and the setup fails before the call returns.
    manager->startCurrentDeviceSetupWithDeviceDescriptor(byName);
    EXPECT_TRUE(recorder->saw("setupFailed:1000"));

    manager->start();
    // The device is listed by hand under the name "Lobby", and the descriptor below carries only
    // that name. The match makes this very object current and leaves no setup pending.
    auto listed = manager->addDeviceItemForDevice(MPDevice::initWithModelName("Example Laser 5", "Lobby", "SN-L"))->device();
    manager->startCurrentDeviceSetupWithDeviceDescriptor(std::make_shared<MPDeviceDescriptor>(std::string("Lobby"), nullptr));
    EXPECT_EQ(manager->currentDevice(), listed);
    EXPECT_FALSE(manager->discoveringDeviceDescriptor());
    // The model "Unknown" counts as unsupported. Its name is found in the list but the device
    // cannot be taken, which gives code 1001 in place of the 1000 seen for a device that was not
    // found.
    auto unsupported = manager->addDeviceItemForDevice(MPDevice::initWithModelName("Unknown", "Closet", "SN-U"))->device();
    manager->startCurrentDeviceSetupWithDeviceDescriptor(std::make_shared<MPDeviceDescriptor>(std::string("Closet"), nullptr));
    EXPECT_TRUE(recorder->saw("setupFailed:1001"));
}

// Services that fail to resolve on the browsing thread send the count
// event while the main thread changes the list: the event is built on the
// main thread only.
TEST_F(DevicesManagerDiscovery, CountEventIsBuiltOnTheStartingThreadDuringChurn)
{
    // Set before the manager is made, so analytics are on for the whole run.
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    auto mainThread = std::this_thread::get_id();
    // Atomic because the sink may be entered on another thread, which is the very case offMain
    // counts; plain integers would add a race of the test's own.
    std::atomic<int> events { 0 };
    std::atomic<int> offMain { 0 };
    MPDevicesAnalytics::setSink([&](const MPDevicesAnalyticsEvent& event) {
        // Other analytics events pass through the same sink and would distort both counters.
        if (event.action != std::optional<std::string>("Printers-found"))
            return;
        events.fetch_add(1);
        if (std::this_thread::get_id() != mainThread)
            offMain.fetch_add(1);
    });
    makeManager();
    manager->start();
    // This browser is never started. It only serves as the argument that tells the manager a
    // manual search has completed.
    auto completion = std::make_shared<MPManualServiceBrowser>(std::set<std::string> { kMPDefaultDiscoveryServiceType });
    manager->serviceBrowserDidComplete(*completion);
    // Each round hands a failing service to the browsing thread and changes the device list on
    // this thread. Over 40 rounds that makes 40 additions and, at odd i, 20 removals, while the
    // failures come in.
    for (int i = 0; i < 40; ++i) {
        auto failing = devices_testing::FakeRawService::make("SN-F" + std::to_string(i), "failing", { "127.0.0.9" });
        failing->failResolution = true;
        manager->startResolvingServiceOnBrowsingThread(failing);
        auto device = manager->addDeviceItemForDevice(MPDevice::initWithModelName("Example Laser 5", "churn", "SN-C" + std::to_string(i)));
        if (i % 2)
            manager->removeDeviceAtIndex(manager->deviceItems().size() - 1);
    }
    // An event posted to the main thread is dropped when the next service is
    // already resolving by then, so a busy machine sees fewer than one per
    // failure; the last failure always leaves nothing unresolved and sends one.
    ASSERT_TRUE(spinUntil([&] { return events.load() >= 1 && manager->unresolvedServicesCountForTesting() == 0; }, 120));
    // Read only after the wait above, when no service is left unresolved.
    EXPECT_EQ(offMain.load(), 0);
}

// The registered cloud printers' browser as the manager sees it: started
// and stopped on the browsing thread; what it reports there is placed on
// the main thread.
class BrowsedFavorites : public MPCloudPrintFavorites {
public:
    bool isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const override
    {
        // The set is read by the manager and changed by the test, possibly on different threads.
        // The mutex is mutable so that this const query can take it.
        std::lock_guard hold(lock);
        return serials.contains(serialNumber);
    }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string&) const override { return std::nullopt; }
    void startBrowsing(const std::shared_ptr<MPCloudPrintFavoritesDelegate>& browsing) override
    {
        std::lock_guard hold(lock);
        // Held weakly, so the browser does not keep the delegate alive; the test has to lock the
        // pointer before it reports anything.
        delegate = browsing;
        startedOn = std::this_thread::get_id();
    }
    void stopBrowsing(const MPCloudPrintFavoritesDelegate* browsing) override
    {
        std::lock_guard hold(lock);
        // Only a stop by the delegate that started browsing is recorded. If another one stops, or
        // the stored delegate is already gone, stoppedOn stays empty and the test's last
        // assertions fail.
        if (delegate.lock().get() == browsing)
            stoppedOn = std::this_thread::get_id();
    }
    mutable std::mutex lock;
    std::set<std::string> serials;
    std::weak_ptr<MPCloudPrintFavoritesDelegate> delegate;
    // Empty means that browsing has not started yet, which is what the test polls for.
    std::optional<std::thread::id> startedOn;
    std::optional<std::thread::id> stoppedOn;
};

TEST_F(DevicesManagerDiscovery, RegisteredCloudPrintersAreBrowsedOnTheBrowsingThread)
{
    auto favorites = std::make_shared<BrowsedFavorites>();
    favorites->serials = { "SN-W" };
    MPPrintInterface::setCloudPrintFavorites(favorites);
    // Uninstalls the favourites when the test body is left, also through a failed ASSERT, so the
    // process-wide pointer does not carry over into the next test.
    struct Uninstall {
        ~Uninstall() { MPPrintInterface::setCloudPrintFavorites(nullptr); }
    } uninstall;
    makeManager();
    manager->start();
    auto browsing = manager->browsingThread();
    ASSERT_TRUE(browsing);
    // The browsing thread starts the browser once it runs, after start().
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard hold(favorites->lock);
        return favorites->startedOn.has_value();
    }, 30));
    std::shared_ptr<MPCloudPrintFavoritesDelegate> delegate;
    {
        std::lock_guard hold(favorites->lock);
        ASSERT_TRUE(favorites->startedOn);
        EXPECT_NE(*favorites->startedOn, std::this_thread::get_id());
        delegate = favorites->delegate.lock();
    }
    ASSERT_TRUE(delegate);
    // Reports as the browser makes them, on its thread: a cloud service
    // that is not available is found but waits for its resolution; an
    // available one, or one that resolved, gives a device of its own.
    auto cloudService = [](const std::string& serial, bool available) {
        // The raw service gets an empty address list, so a device made from it is not reachable on
        // the network. For "SN-X" the cloud ID becomes "P-SN-X".
        auto service = devices_testing::FakePrintService::on(devices_testing::FakeRawService::make(serial, "Mail " + serial, {}), 2);
        service->available = available;
        service->cloudID = "P-" + serial;
        return service;
    };
    auto waiting = cloudService("SN-X", false);
    auto registered = cloudService("SN-W", true);
    auto onBrowsingThread = [&](std::function<void()> report) {
        std::thread::id startedOn = *favorites->startedOn;
        // The report and the thread id are captured by value, so the block does not depend on the
        // locals of this helper. The check inside proves that a report runs on the thread that
        // started browsing.
        bool performed = browsing->perform([report, startedOn] {
            EXPECT_EQ(std::this_thread::get_id(), startedOn);
            report();
        });
        // Leaves only this lambda when it fails; the test body goes on.
        ASSERT_TRUE(performed);
    };
    // The unavailable service goes first because an absence cannot be waited for: once
    // "found:SN-W" is in, a device wrongly made for SN-X would already have been recorded.
    onBrowsingThread([&] { delegate->cloudPrintFavoritesDidFindService(waiting, false); });
    onBrowsingThread([&] { delegate->cloudPrintFavoritesDidFindService(registered, true); });
    ASSERT_TRUE(spinUntil([&] { return recorder->saw("found:SN-W"); }, 30));
    EXPECT_FALSE(recorder->saw("found:SN-X")) << "reported in order: the unavailable one was passed over";
    auto device = manager->devices().back();
    EXPECT_EQ(device->serialNumber(), "SN-W");
    EXPECT_TRUE(device->isOnlyWendraActivated()) << "known only by e-mail printing";

    // The service's available flag is still false here, so it is the report of the resolution
    // alone that brings the device.
    onBrowsingThread([&] { delegate->cloudPrintFavoritesDidResolveService(waiting); });
    ASSERT_TRUE(spinUntil([&] { return recorder->saw("found:SN-X"); }, 30));

    // Removed from the browser, and no longer registered: the device loses
    // its service; unreachable and not current, it leaves the list.
    auto other = manager->devices().back();
    ASSERT_EQ(other->serialNumber(), "SN-X");
    // The current device is never pruned, so the removal expected below could not happen if this
    // one were current.
    ASSERT_NE(manager->currentDevice(), other);
    {
        std::lock_guard hold(favorites->lock);
        // Emptied before the removals are reported, since a printer that is still registered stays
        // listed while unreachable.
        favorites->serials.clear();
    }
    onBrowsingThread([&] { delegate->cloudPrintFavoritesDidRemoveService(registered); });
    onBrowsingThread([&] { delegate->cloudPrintFavoritesDidRemoveService(waiting); });
    // The removal of SN-W was reported first, so when SN-X has left the list the other removal has
    // been handled too, and its services can be checked without another wait.
    ASSERT_TRUE(spinUntil([&] { return !manager->indexOfDevice(other); }, 30));
    EXPECT_TRUE(device->services().empty());
    // The test gives up its strong reference before stop(), so it does not prolong the delegate's
    // life past the manager's shutdown.
    delegate.reset();

    manager->stop();
    // Taken only after stop() has returned: stopBrowsing() needs the same mutex on the browsing
    // thread, and holding it during stop() would block both sides.
    std::lock_guard hold(favorites->lock);
    ASSERT_TRUE(favorites->stoppedOn);
    EXPECT_EQ(*favorites->stoppedOn, *favorites->startedOn) << "stopped on the thread that browsed";
}

} // namespace devices_manager_discovery_test
