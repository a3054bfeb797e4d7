// The devices manager: registry, current device per network and its
// persistence, and the current-device probe the data-model thread reads.

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

#include "devices/MPDevicesAnalytics.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include <set>
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"

namespace devices_manager_test {

// Keeps device notices only. Start and stop are not recorded, so comparisons of the whole list see
// nothing but changes to devices.
class ManagerRecorder : public MPDevicesManagerDelegate {
public:
    void devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("found:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidFindUnsupportedDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("unsupported:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("removed:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override
    {
        // Asks the manager and not an argument, so the entry shows the state that the delegate
        // finds during the callback.
        events.push_back("current:" + (manager.currentDevice() ? manager.currentDevice()->serialNumber().value_or("") : "none"));
    }
    std::vector<std::string> events;
};

// The name is built from the serial, so "SN-A" gives "Printer SN-A", which the restart test checks
// after decoding. The default model is one the manager supports; tests that need another kind pass
// their own.
std::shared_ptr<MPDevice> printerDevice(const char* serial, const char* model = "Example Laser 5")
{
    return MPDevice::initWithModelName(model, std::string("Printer ") + serial, serial);
}

// A device whose service appeared at an address.
void becomeAvailable(MPDevice& device, const char* address)
{
    // The address has to be in place before the notice goes out, because the manager looks at the
    // device when the notice arrives; the other way round it would still find it unavailable.
    device.setIPAddresses({ devices_testing::address(address) });
    device.postDeviceStateDidChange();
}

// Managers are locals of the tests and not members, so a test can destroy one and make another
// over the same container, which is how a restart is played.
class DevicesManager : public testing::Test {
protected:
    void SetUp() override
    {
        // The network name is set before a test makes its manager, because the manager picks the
        // remembered device by that name when it is created.
        setNetwork("Home");
        recorder = std::make_shared<ManagerRecorder>();
    }
    void TearDown() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }
    static void setNetwork(const char* ssid) { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>(ssid)); }
    std::shared_ptr<MPDevicesManager> makeManager()
    {
        auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
        // Added after creation, so a device restored while the manager is being created leaves no
        // entry in the recorder.
        manager->addDelegate(recorder);
        return manager;
    }
    // A device found by discovery: listed, then its service arrives.
    static std::shared_ptr<MPDevice> discover(MPDevicesManager& manager, const char* serial, const char* address,
        const char* model = "Example Laser 5")
    {
        // The device is taken from the returned item and not from the argument, so tests compare
        // with the object the manager really lists.
        auto device = manager.addDeviceItemForDevice(printerDevice(serial, model))->device();
        becomeAvailable(*device, address);
        return device;
    }

    std::shared_ptr<ManagerRecorder> recorder;
    platform::testing::TemporaryContainer m_container;
};

// The unsupported printer comes first on purpose: being available is not enough to become current,
// and it must not take the place of the supported one that follows.
TEST_F(DevicesManager, FirstSupportedAvailableDeviceBecomesCurrent)
{
    auto manager = makeManager();
    EXPECT_EQ(manager->serviceType(), "_pdl-datastream._tcp.");
    EXPECT_EQ(manager->currentNetworkSSID(), "Home");
    EXPECT_FALSE(manager->currentDevice());
    discover(*manager, "SN-U", "127.0.0.20", "Unknown Printer");
    EXPECT_FALSE(manager->currentDevice());
    auto supported = discover(*manager, "SN-S", "127.0.0.21");
    EXPECT_EQ(manager->currentDevice(), supported);
    // The exact list also fixes the order: a device is reported as found before it is reported as
    // current, and the unsupported one causes no "current" entry.
    EXPECT_EQ(recorder->events, std::vector<std::string>({ "unsupported:SN-U", "found:SN-S", "current:SN-S" }));
    EXPECT_EQ(manager->devices().size(), 1u);
    EXPECT_EQ(manager->unsupportedDevices().size(), 1u);
    EXPECT_TRUE(manager->currentDeviceStatusObserver());
    // Asking for the current device's observer gives the shared one, not a second observer for the
    // same printer; another device gets a different observer.
    EXPECT_EQ(manager->statusObserverWithDevice(supported), manager->currentDeviceStatusObserver());
    EXPECT_NE(manager->statusObserverWithDevice(manager->unsupportedDevices().front()), manager->currentDeviceStatusObserver());
}

// The inner scope ends the first manager before the second is made, so what the second one knows
// has to come from the stored defaults.
TEST_F(DevicesManager, CurrentDevicePerNetworkSurvivesARestart)
{
    {
        auto manager = makeManager();
        discover(*manager, "SN-A", "127.0.0.20");
        ASSERT_TRUE(manager->currentDevice());
    }
    // Drops the entries of the first manager, so that an empty list below speaks for the second
    // one alone.
    recorder->events.clear();
    auto restarted = makeManager();
    ASSERT_TRUE(restarted->currentDevice());
    EXPECT_EQ(restarted->currentDevice()->serialNumber(), "SN-A");
    EXPECT_EQ(restarted->currentDevice()->name(), "Printer SN-A");
    EXPECT_TRUE(restarted->currentDevice()->didBecomeCurrentFlag());
    EXPECT_EQ(restarted->devices().size(), 1u);
    EXPECT_TRUE(recorder->events.empty()) << "made current directly, without a notice";

    // The choice is stored per network name. With "Office" nothing was stored, so the device
    // remembered for "Home" must not show up as current.
    setNetwork("Office");
    auto elsewhere = makeManager();
    EXPECT_FALSE(elsewhere->currentDevice());
}

// Walks from Home to Office and back with one living manager. The choice made in Office must not
// overwrite the one stored for Home.
TEST_F(DevicesManager, NetworkChangesSwitchToTheRememberedDevice)
{
    auto manager = makeManager();
    auto home = discover(*manager, "SN-H", "127.0.0.20");
    ASSERT_EQ(manager->currentDevice(), home);

    setNetwork("Office");
    // The override only changes what the network facts answer; the manager acts on it when this
    // call compares the name with the one it holds. It returns true only if they differ.
    EXPECT_TRUE(manager->checkNetworkChange());
    EXPECT_FALSE(manager->currentDevice()) << "nothing remembered for the new network";
    auto office = discover(*manager, "SN-O", "127.0.0.21");
    EXPECT_EQ(manager->currentDevice(), office);

    setNetwork("Home");
    EXPECT_TRUE(manager->checkNetworkChange());
    ASSERT_TRUE(manager->currentDevice());
    // Compared by serial and not by pointer, as the remembered device may be a copy decoded from
    // the defaults.
    EXPECT_EQ(manager->currentDevice()->serialNumber(), "SN-H");
    EXPECT_FALSE(manager->checkNetworkChange()) << "same network: nothing to do";

    // The remembered device is listed again as the current one.
    EXPECT_TRUE(manager->indexOfDevice(manager->currentDevice()));
    EXPECT_TRUE(manager->currentDevice()->didBecomeCurrentFlag());
}

TEST_F(DevicesManager, CurrentDeviceIsNeverPrunedOthersAre)
{
    auto manager = makeManager();
    // The first device found becomes current and the second is only listed, so the two differ in
    // just the point that decides about pruning.
    auto current = discover(*manager, "SN-C", "127.0.0.20");
    auto other = discover(*manager, "SN-X", "127.0.0.21");
    // No discovery stands behind the addresses set by hand. The cycle of start and stop prunes
    // SN-X, although it had an address before, and keeps SN-C.
    manager->start();
    manager->stop();
    EXPECT_EQ(manager->currentDevice(), current);
    EXPECT_TRUE(manager->indexOfDevice(current));
    EXPECT_FALSE(manager->indexOfDevice(other));
    // Searched for and not compared as a whole list, because the found and current entries of both
    // devices are recorded as well.
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "removed:SN-X"), recorder->events.end());
    EXPECT_FALSE(manager->shouldRemoveDevice(current));
}

TEST_F(DevicesManager, ChoosingAnotherDeviceDropsTheUnavailableOldOne)
{
    auto manager = makeManager();
    auto first = discover(*manager, "SN-1", "127.0.0.20");
    auto second = discover(*manager, "SN-2", "127.0.0.21");
    // The address is taken away without a state notice, so the manager only comes upon the
    // unavailable device when it switches to the other one.
    first->setIPAddresses({});
    manager->setCurrentDevice(second);
    EXPECT_FALSE(first->didBecomeCurrentFlag());
    EXPECT_TRUE(second->didBecomeCurrentFlag());
    EXPECT_FALSE(manager->indexOfDevice(first));
    // Read directly after the switch: the choice for "Home" is already stored by the time
    // setCurrentDevice() returns.
    EXPECT_EQ(manager->lastUsedDeviceForSSID(std::string("Home"))->serialNumber(), "SN-2");
    EXPECT_NE(manager->lastUsedDeviceForSSID(std::string("Home")), second) << "a decoded copy";
}

TEST_F(DevicesManager, ProbeAnswersFromThePublishedCopyOnly)
{
    auto manager = makeManager();
    // Switched on before the device is discovered, so that its becoming current is published.
    manager->setPublishesCurrentDevice(true);
    auto current = discover(*manager, "SN-P", "127.0.0.20");
    ASSERT_EQ(manager->currentDevice(), current);
    auto host = MPIPAddress::addressWithString("127.0.0.20", 80);
    // The probe is static and takes no manager. It answers from a process-wide copy, which lets
    // another thread ask without touching the manager or its devices.
    EXPECT_TRUE(MPDevicesManager::isAddressOfAvailableCurrentDevice(*host));
    EXPECT_FALSE(MPDevicesManager::isAddressOfAvailableCurrentDevice(*MPIPAddress::addressWithString("127.0.0.21", 80)));
    // The device stays current but loses its address. The notice makes the manager look again,
    // after which the same question has to be answered with no.
    current->setIPAddresses({});
    current->postDeviceStateDidChange();
    EXPECT_FALSE(MPDevicesManager::isAddressOfAvailableCurrentDevice(*host));
}

// The data-model thread asks while the main thread changes the current
// device: run under ThreadSanitizer, any unguarded read shows as a race.
TEST_F(DevicesManager, ProbeIsSafeWhileTheCurrentDeviceChanges)
{
    auto manager = makeManager();
    manager->setPublishesCurrentDevice(true);
    auto a = discover(*manager, "SN-A", "127.0.0.20");
    auto b = discover(*manager, "SN-B", "127.0.0.21");
    std::atomic<bool> done { false };
    // Counts the positive answers and so proves that the probe really met the published address,
    // and did not merely run without finding anything.
    std::atomic<int> answers { 0 };
    std::thread dataModelThread([&] {
        auto host = MPIPAddress::addressWithString("127.0.0.20", 80);
        while (!done.load()) {
            if (MPDevicesManager::isAddressOfAvailableCurrentDevice(*host))
                answers.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i) {
        manager->setCurrentDevice(i % 2 ? b : a);
        becomeAvailable(*manager->currentDevice(), i % 2 ? "127.0.0.21" : "127.0.0.20");
    }
    // Needed for the wait below to end: with b still current the probe would go on answering no,
    // and a thread that had missed all earlier chances would never count one.
    manager->setCurrentDevice(a);
    while (answers.load() == 0) {
        std::this_thread::yield();
    }
    // Set only after a positive answer was counted. The join has to follow before the locals go
    // away, as the thread uses them by reference, and destroying a thread that can still be joined
    // ends the process.
    done = true;
    dataModelThread.join();
    EXPECT_GT(answers.load(), 0);
}

} // namespace devices_manager_test

namespace devices_manager_test {

// Goes through the cases in turn: no current device gives no offer; an ink-jet with nothing stored
// gives one; a listed laser printer takes it away; and a stored false brings it back although the
// laser printer is still listed.
TEST_F(DevicesManager, InkSubscriptionOfferFollowsTheBlockFlag)
{
    auto manager = makeManager();
    EXPECT_FALSE(manager->isTindleSupportAvailable()) << "no current device";
    // An ink-jet current and a laser printer listed, nothing stored: not offered.
    auto inkjet = discover(*manager, "SN-I", "127.0.0.20", "Example Inkdesk 1 series");
    ASSERT_EQ(manager->currentDevice(), inkjet);
    ASSERT_TRUE(platform::UserDefaults::standardUserDefaults()->objectForKey(kMPDevicesManagerTindleBlockKey).isNull())
        << "an ink-jet whose traits do not mention the subscription leaves the flag as it was";
    EXPECT_TRUE(manager->isTindleSupportAvailable());
    auto laser = discover(*manager, "SN-L", "127.0.0.21", "VQ Rowlite 7");
    // Makes sure the model name really counts as a laser printer; otherwise the next expectation
    // would test something else.
    ASSERT_TRUE(laser->isRowlite());
    EXPECT_FALSE(manager->isTindleSupportAvailable()) << "a laser printer is listed and nothing is stored";

    // A current device whose traits support the subscription clears the block.
    auto subscribing = discover(*manager, "SN-T", "127.0.0.22", "Example Inkdesk 2 series");
    // The traits have to be on the device before it becomes current, since the switch is what
    // stores the flag from them.
    subscribing->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({}, false, true));
    manager->setCurrentDevice(subscribing);
    // Compared with an explicit false, because a missing value means something else: with nothing
    // stored, the laser printer in the list would still prevent the offer.
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->objectForKey(kMPDevicesManagerTindleBlockKey), platform::Value(false));
    EXPECT_TRUE(manager->isTindleSupportAvailable());
}

} // namespace devices_manager_test

namespace devices_manager_test {

// The cloud print favourites as the print interface and the manager ask them.
class RegisteredPrinters : public MPCloudPrintFavorites {
public:
    bool isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const override { return serials.contains(serialNumber); }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string&) const override { return std::nullopt; }
    // Keeps the last value, so a test can see that the manager asked for e-mail addresses to be
    // resolved.
    void setResolvingEmail(bool resolving) override { resolvingEmail = resolving; }
    std::set<std::string> serials;
    bool resolvingEmail { false };
};

// Three devices separate the reasons for staying listed: SN-C stays as the current one, SN-E
// because it is registered, and SN-P has neither reason and goes.
TEST_F(DevicesManager, EmailPrintDevicesStayListedWhileUnreachable)
{
    auto favorites = std::make_shared<RegisteredPrinters>();
    favorites->serials = { "SN-E" };
    MPPrintInterface::setCloudPrintFavorites(favorites);
    {
        auto manager = makeManager();
        // Discovered first so that it becomes current. Otherwise SN-E would take that place and be
        // kept for the wrong reason.
        auto current = discover(*manager, "SN-C", "127.0.0.20");
        auto emailed = discover(*manager, "SN-E", "127.0.0.21");
        emailed->updateWithDeviceTraits(MPDeviceTraits::initWithTraits({}, false, false)); // gets its print interface
        auto plain = discover(*manager, "SN-P", "127.0.0.22");
        // Collects the registered devices among those listed; of the three, only SN-E qualifies.
        manager->synchronizeWendraDevices();
        EXPECT_TRUE(favorites->resolvingEmail);
        ASSERT_EQ(manager->wendraDevices().size(), 1u);
        manager->start();
        manager->stop();
        EXPECT_TRUE(manager->indexOfDevice(emailed)) << "registered for e-mail printing: kept while unreachable";
        EXPECT_FALSE(manager->indexOfDevice(plain));
        EXPECT_TRUE(manager->indexOfDevice(current));
    }
    // Listed again at the next launch, before discovery finds them.
    auto relaunched = makeManager();
    // The lookup uses a new object with the same model and serial but the name "x", so neither the
    // pointer nor the name takes part in the match.
    EXPECT_TRUE(relaunched->indexOfDevice(MPDevice::initWithModelName("Example Laser 5", "x", "SN-E")));
    // No longer registered and unreachable: gone at the next synchronisation.
    favorites->serials.clear();
    relaunched->synchronizeWendraDevices();
    EXPECT_FALSE(relaunched->indexOfDevice(MPDevice::initWithModelName("Example Laser 5", "x", "SN-E")));
    EXPECT_TRUE(relaunched->wendraDevices().empty());
    // The favourites are installed for the whole process, so they are taken out before the next
    // test runs.
    MPPrintInterface::setCloudPrintFavorites(nullptr);
}

// At exit the e-mail-print devices are let go (the demo printer's, held
// there, once outlived the statics of its URL protocol), and the stored
// list still lists them at the next launch.
TEST_F(DevicesManager, EmailPrintDevicesAreLetGoAtExitAndKept)
{
    auto favorites = std::make_shared<RegisteredPrinters>();
    favorites->serials = { "SN-E" };
    MPPrintInterface::setCloudPrintFavorites(favorites);
    // Watches the device without owning it, so expired() tells when the last holder has let go.
    std::weak_ptr<MPDevice> held;
    {
        auto manager = makeManager();
        auto emailed = discover(*manager, "SN-E", "127.0.0.21");
        held = emailed;
        manager->synchronizeWendraDevices();
        ASSERT_EQ(manager->wendraDevices().size(), 1u);
        // SN-E became current when it was discovered, so the current device is one of the holders
        // to clear. The list and the local pointer follow, which leaves the e-mail-print list as
        // the only one.
        manager->setCurrentDevice(nullptr);
        // Runs from the end so that the remaining indices stay valid. With one item, index starts
        // at 1, the test passes and index 0 is removed; the next test sees 0 and ends the loop.
        for (auto index = manager->deviceItems().size(); index-- > 0;)
            manager->removeDeviceAtIndex(index);
        emailed.reset();
        EXPECT_FALSE(held.expired()) << "the e-mail-print list still holds it";
        // Called while the manager is still alive, so the release can be seen to come from this
        // call and not from the destructor.
        manager->releaseWendraDevicesAtExit();
        EXPECT_TRUE(manager->wendraDevices().empty());
        EXPECT_TRUE(held.expired()) << "let go while the manager lives";
    }
    // The new manager can only know SN-E from the stored list, so finding it shows that the
    // release above did not empty what was stored.
    auto relaunched = makeManager();
    EXPECT_TRUE(relaunched->indexOfDevice(MPDevice::initWithModelName("Example Laser 5", "x", "SN-E")));
    ASSERT_EQ(relaunched->wendraDevices().size(), 1u);
    MPPrintInterface::setCloudPrintFavorites(nullptr);
}

} // namespace devices_manager_test

namespace devices_manager_test {

// "Printer-changed" goes out once the consent answer for the new current
// device is in, and only while that device is still current.
TEST_F(DevicesManager, PrinterChangedEventFollowsTheConsentAnswer)
{
    std::vector<MPDevicesAnalyticsEvent> events;
    MPDevicesAnalytics::setSink([&](const MPDevicesAnalyticsEvent& event) {
        if (event.action == std::optional<std::string>("Printer-changed"))
            events.push_back(event);
    });
    // Keeps the consent completions unanswered, so the test decides when and in which order the
    // answers come in.
    std::vector<std::pair<std::shared_ptr<MPDevice>, std::function<void(bool)>>> questions;
    MPDevicesAnalytics::setConsentSourceRetriever(
        [&](const std::shared_ptr<MPDevice>& device, std::function<void(bool)> completion) { questions.emplace_back(device, std::move(completion)); });

    auto manager = makeManager();
    // This device becomes current while analytics are still off, which makes it the case where no
    // question may be asked.
    discover(*manager, "SN-A", "127.0.0.20");
    EXPECT_TRUE(questions.empty()) << "analytics off: not even asked";

    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    // Discovery only lists this device, since SN-A is already current; the question is caused by
    // the explicit switch on the next line.
    auto second = discover(*manager, "SN-B", "127.0.0.21", "Example Laser 7");
    manager->setCurrentDevice(second);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, second);
    auto third = discover(*manager, "SN-C", "127.0.0.22", "Example Laser 9");
    manager->setCurrentDevice(third);
    ASSERT_EQ(questions.size(), 2u);

    // Says yes for SN-B when SN-C is already current. The answer is out of date and must not
    // produce an event.
    questions[0].second(true); // no longer current
    questions[1].second(true);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !events.empty(); }, 10));
    // An event wrongly sent for the outdated answer could still be waiting in the run loop. One
    // more pass delivers it, so the count of one below is meaningful.
    platform::RunLoop::current()->runUntilDate(platform::Date::now()); // nothing else pending
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, "Printer");
    // The whole map is compared, so an additional dimension would fail too. Key 3 carries the
    // model of the device that is current and key 5 the consent answer.
    EXPECT_EQ(events[0].dimensions, (std::map<int, std::string> { { 3, "Example Laser 9" }, { 5, "YES" }, { 2, "Wifi" } }));

    // Without a reader there is no answer to wait for: the event is still sent, with the consent
    // dimension at "NO".
    MPDevicesAnalytics::setConsentSourceRetriever(nullptr);
    manager->setCurrentDevice(second);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events.size() == 2; }, 10));
    // On a map, operator[] adds a missing key with an empty string, so an absent dimension shows
    // up as a failed comparison and not as a crash.
    EXPECT_EQ(events[1].dimensions[5], "NO") << "no reader installed";
    EXPECT_EQ(events[1].dimensions[3], "Example Laser 7");
    // The sink refers to the local vector by reference, so it has to be taken out before the test
    // returns.
    MPDevicesAnalytics::setSink(nullptr);
}

} // namespace devices_manager_test
