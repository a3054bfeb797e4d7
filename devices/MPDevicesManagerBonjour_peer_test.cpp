// A printer announced over DNS-SD (a real avahi-daemon in a private network
// namespace, run through tests/support/netns-avahi.sh) becomes a device of
// the devices manager: identified by its serial number, with traits and
// interfaces, reported on the main thread. The printer's data model is the
// printer simulator on the namespace's own address.

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace devices_manager_bonjour_peer_test {

using platform::testing::spinUntil;

using testsupport::kNamespaceAddress;

// Turns delegate notices into strings such as "found:" plus the serial number, so the test can
// wait for one by name with saw(). Each notice passes through note(), which also counts calls made
// on a thread other than the one that built the recorder.
class MainThreadRecorder : public MPDevicesManagerDelegate {
public:
    void devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        note("found:" + device->serialNumber().value_or(""));
    }
    // The manager may have no current device when this arrives; that case is recorded as
    // "current:none", distinct from a device whose serial number is missing, which gives
    // "current:".
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override
    {
        note("current:" + (manager.currentDevice() ? manager.currentDevice()->serialNumber().value_or("") : "none"));
    }
    void note(std::string event)
    {
        if (std::this_thread::get_id() != mainThread)
            ++offMain;
        events.push_back(std::move(event));
    }
    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    // Taken when the recorder is constructed, so it has to be built on the thread that starts the
    // manager and spins its run loop.
    std::thread::id mainThread { std::this_thread::get_id() };
    std::vector<std::string> events;
    int offMain { 0 };
};


TEST(DevicesManagerBonjourPeer, AnnouncedPrinterBecomesACurrentDeviceWithItsIdentityTraitsAndInterfaces)
{
    // Without a usable discovery daemon the test is skipped rather than failed.
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    platform::testing::TemporaryContainer container;
    // Both overrides are set before the manager exists, so the device it finds is remembered under
    // the network name "Home" that is looked up further down.
    platform::NetworkFacts::setConnectivityOverrideForTesting(testsupport::namespaceWiFi());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));

    testsupport::PrinterSimulator printer({ {}, kNamespaceAddress, 0, false });
    ASSERT_TRUE(printer.start());
    // The announcement carries the raw printing port 9100, while HTTP requests have to reach the
    // simulator, whose port is read after start().
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    testsupport::PublishedService announced("Office Printer", "_pdl-datastream._tcp", 9100, { "ty=Steward Demo Printer 100 series" });
    ASSERT_TRUE(announced.publish());

    auto recorder = std::make_shared<MainThreadRecorder>();
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->addDelegate(recorder);
    manager->start();
    // The manager posts its results to this thread's run loop, so the wait has to spin that loop;
    // a plain sleep would keep the notices from being delivered.
    ASSERT_TRUE(spinUntil([&] { return recorder->saw("current:Virtual_EXAMPLE0000001"); }, 120));
    EXPECT_TRUE(recorder->saw("found:Virtual_EXAMPLE0000001"));
    EXPECT_EQ(recorder->offMain, 0) << "the manager's notices reach the main thread";
    ASSERT_EQ(manager->devices().size(), 1u);
    auto device = manager->devices().front();
    EXPECT_EQ(device->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_EQ(device->modelName(), "Steward Demo Printer 100 series");
    EXPECT_TRUE(device->deviceTraits());
    EXPECT_FALSE(device->interfaces().empty());
    EXPECT_EQ(device->serviceContainers().size(), 1u);
    EXPECT_TRUE(manager->lastUsedDeviceForSSID(std::string("Home"))) << "remembered for the network";

    // The browsing thread shares ownership of the manager until stop() has ended it, so stopping
    // comes before letting go of the pointer.
    manager->stop();
    manager.reset();

    // A restart: the defaults come back from their file only.
    platform::UserDefaults::resetStandardUserDefaults();
    auto restarted = MPDevicesManager::initWithServiceType(std::nullopt);
    // This second manager is not started, so its current device comes from stored state and not
    // from browsing.
    ASSERT_TRUE(restarted->currentDevice()) << "the current device of the network survives";
    EXPECT_EQ(restarted->currentDevice()->serialNumber(), "Virtual_EXAMPLE0000001");
    EXPECT_TRUE(restarted->currentDevice()->deviceTraits());
    restarted.reset();

    // The thread is fetched before the scheduler is reset, because the handle is still needed
    // afterwards to wait for its end.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

} // namespace devices_manager_bonjour_peer_test
