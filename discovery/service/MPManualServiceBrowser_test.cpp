// The typed-address browser against loopback listeners: remembered
// addresses are watched and reported as they answer or stop answering, a
// targeted test remembers what answers, and the older stored form of the
// list is converted.
#include "discovery/service/MPManualServiceBrowser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"

namespace manual_service_browser_test {

constexpr const char* kPrinterType = "_pdl-datastream._tcp.";

// A loopback TCP listener that can be closed and opened again on its port.
class LoopbackPrinter {
public:
    // Port 0 lets the kernel pick a free port, which open() reads back into `port`.
    LoopbackPrinter() { open(0); }
    ~LoopbackPrinter() { close(); }
    // Opens the listener on the wanted port, 0 meaning a free one. Call it only while closed,
    // because m_fd is overwritten. Nothing ever accepts: the kernel completes connections to a
    // listening socket by itself, and that is enough for an address to count as answering.
    void open(unsigned wanted)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Reopening on the same port would otherwise fail in bind() while earlier connections
        // linger in TIME_WAIT.
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(wanted));
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 16), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Tests close the listener and the destructor closes it again. Without the reset the
        // second close could hit a descriptor number that has been reused since.
        m_fd = -1;
    }
    unsigned port { 0 };

private:
    int m_fd { -1 };
};

// Records what the browser reports as address texts in order of arrival, so that tests can wait
// for a count and then compare the contents.
class Events : public MPServiceBrowserDelegate {
public:
    std::vector<std::string> found;
    std::vector<std::string> removed;
    std::vector<std::string> failed;

    static std::string text(const std::shared_ptr<MPRawService>& service)
    {
        EXPECT_TRUE(service->isKindOfClass(MPTCPIPRawService::staticClass()));
        auto addresses = service->IPAddresses();
        // A wrong number of addresses yields "?", so the comparison in the test fails instead of
        // an index going out of range.
        return addresses.size() == 1 ? addresses[0]->addressString() : "?";
    }
    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service) override { found.push_back(text(service)); }
    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service, bool moreComing) override
    {
        EXPECT_FALSE(moreComing);
        removed.push_back(text(service));
    }
    void serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser&,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor) override
    {
        // The searches in these tests give a descriptor without a name, and the failure has to
        // hand back one like it.
        EXPECT_FALSE(descriptor->name());
        failed.push_back(descriptor->IPAddress() ? descriptor->IPAddress()->addressString() : "?");
    }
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

// The port given here is not the one watched: the browser takes that from the service type map.
// Searches pass 0 to show that none is needed.
std::shared_ptr<MPIPAddress> loopback(const char* text, unsigned port = 9100)
{
    return MPIPAddress::addressWithString(std::string_view(text), port);
}

class TypedAddresses : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        // The listener is a fixture member and so already open here. The map has to be replaced
        // before the browser exists, or it could look up port 9100.
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(std::map<std::string, unsigned> { { kPrinterType, printer.port } });
        browser = std::make_shared<MPManualServiceBrowser>(std::set<std::string> { kPrinterType });
        browser->setDelegate(events);
    }
    void TearDown() override
    {
        // The browser goes first, so that the real map and connectivity come back only after the
        // fixture has let go of it.
        browser.reset();
        MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(std::nullopt);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }

    // Writes the list in the archived form the browser reads. A failed ASSERT leaves only this
    // helper, not the calling test.
    void storeList(const platform::Value& list)
    {
        auto data = platform::KeyedArchiver::archivedDataWithRootValue(list);
        ASSERT_TRUE(data);
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), "IPServices");
    }
    // The stored list as "address:port" texts; objects only.
    std::vector<std::string> storedList()
    {
        std::vector<std::string> texts;
        auto stored = platform::UserDefaults::standardUserDefaults()->objectForKey("IPServices");
        // Nothing stored and an unreadable archive both give an empty result.
        if (!stored.asData())
            return texts;
        auto value = platform::KeyedUnarchiver::unarchiveValueWithData(*stored.asData());
        if (!value || !value->asArray())
            return texts;
        for (const auto& item : *value->asArray()) {
            auto address = item.as<MPIPAddress>();
            // An entry still stored as plain text shows up as "not an address", so a list that was
            // not converted fails the comparison.
            texts.push_back(address ? address->addressStringWithPort() : "not an address");
        }
        return texts;
    }
    // Schedules on the current thread's run loop, the one the tests spin afterwards; no report can
    // come from a loop that is not run.
    void start()
    {
        browser->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
        browser->start();
    }

    LoopbackPrinter printer;
    std::shared_ptr<MPManualServiceBrowser> browser;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    platform::testing::TemporaryContainer m_container;
};

TEST_F(TypedAddresses, AStoredListOfAddressTextsIsRewrittenAsAddressesAndWatched)
{
    storeList(platform::Value::array({ "127.0.0.1", "127.0.0.2" }));
    start();
    // The texts carried no port, so 9100 comes from the conversion and not from the test map. No
    // loop has run yet, which shows that start() itself rewrites the list.
    EXPECT_EQ(storedList(), (std::vector<std::string> { "127.0.0.1:9100", "127.0.0.2:9100" }));
    EXPECT_EQ(browser->serviceAvailabilityTrackers().size(), 2u);
    // The listener answers on 127.0.0.1 only.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !events->found.empty(); }));
    EXPECT_EQ(events->found, std::vector<std::string> { "127.0.0.1" });
    // The stored address says 9100, yet its tracker uses the port mapped to the service type.
    EXPECT_EQ(browser->serviceAvailabilityTrackers()[0]->IPAddress()->port(), printer.port);
}

TEST_F(TypedAddresses, APrinterSwitchedOffIsRemovedAndFoundAgainWhenItAnswers)
{
    storeList(platform::Value::array({ platform::Value(std::static_pointer_cast<platform::Object>(loopback("127.0.0.1"))) }));
    start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->found.size() == 1; }));
    const unsigned port = printer.port;
    printer.close();
    // The next poll (15 s after the last) finds it off.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->removed.size() == 1; }, 40));
    EXPECT_EQ(events->removed[0], "127.0.0.1");
    // It has to be the same port, since the tracker goes on polling the one it was given.
    printer.open(port);
    // The limit of 40 covers two polls 15 s apart, 30 s in all, with some to spare.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->found.size() == 2; }, 40));
    EXPECT_EQ(events->removed.size(), 1u);
}

TEST_F(TypedAddresses, ATargetedTestThatAnswersIsRememberedOnceAndReportedFound)
{
    start();
    EXPECT_TRUE(browser->serviceAvailabilityTrackers().empty());
    auto descriptor = std::make_shared<MPDeviceDescriptor>(std::nullopt, loopback("127.0.0.1", 0));
    browser->searchForServiceWithDescriptor(descriptor, kPrinterType);
    // Reported by the test, and then by the tracker that now watches it.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->found.size() == 2; }));
    // The browser lets go of the test once it has answered.
    EXPECT_FALSE(browser->searchServiceAvailability());
    // Unlike a converted text, a searched address is remembered with the port that was tested,
    // although the descriptor said 0.
    const std::string remembered = "127.0.0.1:" + std::to_string(printer.port);
    EXPECT_EQ(storedList(), std::vector<std::string> { remembered });
    EXPECT_EQ(browser->serviceAvailabilityTrackers().size(), 1u);

    browser->searchForServiceWithDescriptor(descriptor, kPrinterType);
    // Only the test reports this time, taking the count from 2 to 3: the tracker already knows the
    // address as available and sees no change.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->found.size() == 3; }));
    EXPECT_EQ(storedList(), std::vector<std::string> { remembered }) << "not remembered twice";
    EXPECT_EQ(browser->serviceAvailabilityTrackers().size(), 1u) << "no second tracker";
    EXPECT_TRUE(events->failed.empty());
}

TEST_F(TypedAddresses, ATargetedTestThatFailsIsReportedUnlessCancelled)
{
    start();
    auto silent = std::make_shared<MPDeviceDescriptor>(std::nullopt, loopback("127.0.0.3", 0));
    browser->searchForServiceWithDescriptor(silent, kPrinterType);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->failed.size() == 1; }));
    EXPECT_EQ(events->failed[0], "127.0.0.3");
    EXPECT_TRUE(storedList().empty());

    browser->searchForServiceWithDescriptor(silent, kPrinterType);
    // cancelSearch() makes the browser drop its reference. This one keeps the tracker reachable,
    // so that the test can see it finish.
    auto cancelled = browser->searchServiceAvailability();
    browser->cancelSearch();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !cancelled->runLoop(); })) << "the test ends by itself";
    // Still the one failure from the first search: the result of the cancelled test reached no
    // delegate.
    EXPECT_EQ(events->failed.size(), 1u);

    // An unknown service type has no port: nothing is tested or reported.
    browser->searchForServiceWithDescriptor(silent, "_ipp._tcp.");
    EXPECT_FALSE(browser->searchServiceAvailability());
    EXPECT_EQ(events->failed.size(), 1u);
}

TEST_F(TypedAddresses, StoppingAndStartingReloadsTheRememberedList)
{
    start();
    // This reads and keeps the empty list, so a browser that held on to it across stop() would
    // miss the address stored below.
    EXPECT_TRUE(browser->registeredIPAddresses().empty());
    browser->stop();
    storeList(platform::Value::array({ platform::Value(std::static_pointer_cast<platform::Object>(loopback("127.0.0.1"))) }));
    // No new scheduling is needed, because stop() leaves the run loop and mode in place.
    browser->start();
    EXPECT_EQ(browser->serviceAvailabilityTrackers().size(), 1u);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->found.size() == 1; }));
    EXPECT_TRUE(events->removed.empty()) << "stopping reports no removals";
}

} // namespace manual_service_browser_test
