// The Bonjour browser against a real avahi-daemon in a private network
// namespace (run through tests/support/netns-avahi.sh): printers announced
// there are reported with their addresses, a burst ends with a completion
// notice, a withdrawn printer is reported removed, and targeted searches
// find a named printer or report that it is not there.
#include "discovery/service/MPBonjourServiceBrowser.h"

#include <gtest/gtest.h>

#include "discovery/service/MPNetRawService.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/ServiceDiscoveryFixture.h"

namespace bonjour_service_browser_peer_test {

constexpr const char* kPrinterType = "_pdl-datastream._tcp.";

// Records the browser's reports so that the tests can poll them while the run loop delivers
// callbacks. The two-argument serviceBrowser overload announces a find, the three-argument one a
// removal.
class Events : public MPServiceBrowserDelegate {
public:
    std::vector<std::shared_ptr<MPRawService>> found;
    std::vector<std::string> removed;
    std::vector<std::string> failed;
    int completions { 0 };
    bool willSearch { false };

    bool hasFound(const std::string& name) const
    {
        return std::any_of(found.begin(), found.end(), [&](const auto& s) { return s->name() == name; });
    }
    void serviceBrowserWillSearch(MPServiceBrowser&) override { willSearch = true; }
    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service) override { found.push_back(service); }
    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service, bool moreComing) override
    {
        EXPECT_FALSE(moreComing);
        removed.push_back(service->name().value_or(""));
    }
    void serviceBrowserDidComplete(MPServiceBrowser&) override { ++completions; }
    void serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser&,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor) override
    {
        failed.push_back(descriptor->name().value_or(""));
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

class BonjourPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp here, so browser stays null and the test body is not run.
        // TearDown still runs, and its reset() of a null pointer does nothing.
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        // The override is static state that outlives the fixture, so it is set before the browser
        // exists and lifted in TearDown after the browser is gone.
        platform::NetworkFacts::setConnectivityOverrideForTesting(onWiFi());
        browser = std::make_shared<MPBonjourServiceBrowser>(std::set<std::string> { kPrinterType });
        browser->setDelegate(events);
        // Ties the callbacks to the run loop of the test's own thread, the one spinUntil has to
        // turn for them to arrive.
        browser->scheduleInRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    }
    void TearDown() override
    {
        browser.reset();
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }

    std::shared_ptr<MPBonjourServiceBrowser> browser;
    std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(BonjourPeer, AnnouncedPrintersAreFoundWithAddressesAndRemovedWhenWithdrawn)
{
    testsupport::PublishedService office("Office Printer", "_pdl-datastream._tcp", 9100, { "ty=Example Laser 1" });
    testsupport::PublishedService lab("Lab Printer", "_pdl-datastream._tcp", 9100, { "ty=Example Ink 2" });
    ASSERT_TRUE(office.publish());
    ASSERT_TRUE(lab.publish());

    // The two expectations below run before the run loop is spun, so start() itself has to set the
    // flag and announce the search.
    browser->start();
    EXPECT_TRUE(browser->bonjourBrowsingStarted());
    EXPECT_TRUE(events->willSearch);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->hasFound("Office Printer") && events->hasFound("Lab Printer"); }));
    // The two announcements may arrive as one burst or as two, so the number of completions is not
    // fixed and one is enough.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->completions >= 1; }));
    for (const auto& service : events->found) {
        EXPECT_TRUE(service->isKindOfClass(MPNetRawService::staticClass()));
        EXPECT_FALSE(service->IPAddresses().empty());
        EXPECT_EQ(service->IPAddresses().back()->port(), 9100u);
    }

    // Withdrawn after both printers were reported, so the removal concerns a known service. The
    // exact comparison below also proves that Office Printer was not reported removed.
    lab.withdraw();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !events->removed.empty(); }));
    EXPECT_EQ(events->removed, std::vector<std::string> { "Lab Printer" });

    // Stopping has to empty both the running and the waiting list, whatever stage the resolutions
    // had reached.
    browser->stop();
    EXPECT_FALSE(browser->bonjourBrowsingStarted());
    EXPECT_TRUE(browser->resolvingRawServices().empty());
    EXPECT_TRUE(browser->rawServicesResolvingQueue().empty());
}

TEST_F(BonjourPeer, ATargetedSearchFindsTheNamedPrinterOrReportsItMissing)
{
    testsupport::PublishedService office("Office Printer", "_pdl-datastream._tcp", 9100, {});
    ASSERT_TRUE(office.publish());
    browser->start();

    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>("Office Printer", nullptr), kPrinterType);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return events->hasFound("Office Printer"); }));

    // Nothing is announced under this name, so ordinary browsing cannot report it and the answer
    // has to come from the targeted resolution failing. The one-element comparison below also
    // rules out a second failure report, including one for the earlier search.
    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>("Nowhere Printer", nullptr), kPrinterType);
    // The resolution times out after 4 s.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !events->failed.empty(); }));
    EXPECT_EQ(events->failed, std::vector<std::string> { "Nowhere Printer" });
    EXPECT_FALSE(events->hasFound("Nowhere Printer"));
}

} // namespace bonjour_service_browser_peer_test
