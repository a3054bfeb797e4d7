// The cloud printer browsers: the base browser's sorting and reports, and
// the white-list browser against the cloud print simulator (the more-coming
// rule, the white list's bad entries, a failed fetch, a restart).

#include "cloudprint/browsers/GBCPWhiteListServiceBrowser.h"

#include <gtest/gtest.h>

#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace cp_service_browser_test {

using platform::Value;
using testsupport::CloudPrintSimulator;

// A service that counts resolutions instead of asking the network.
class CountingService : public GBCPPrintService {
public:
    void resolve() override { ++resolves; }
    void setAvailable(bool available)
    {
        GBCPPrinterAttributesResolver resolver;
        printerAttributesResolverDidResolveAttributes(resolver,
            Value::dictionary({ { "email", "p" + std::to_string(id) + "@mail.example.com" }, { "ID", std::to_string(id) },
                { "status", Value::dictionary({ { "connection", available } }) } }));
    }
    int id { 0 };
    int resolves { 0 };
};

std::shared_ptr<CountingService> countingService(int id, bool available)
{
    auto service = std::make_shared<CountingService>();
    service->id = id;
    service->setAvailable(available);
    return service;
}

// Every report as a line ("resolved 1 more").
struct Recorder : GBCPServiceBrowserDelegate {
    static std::string label(const std::shared_ptr<GBCPPrintService>& service)
    {
        if (auto serial = service->serialNumber())
            return *serial;
        return service->WendraerID().value_or("?");
    }
    void cloudPrintServiceBrowserWillSearch(GBCPServiceBrowser&) override { events.push_back("will search"); }
    void cloudPrintServiceBrowserDidStopSearch(GBCPServiceBrowser&) override { events.push_back("stopped"); }
    void cloudPrintServiceBrowserDidFindPrintService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool more) override
    {
        events.push_back("found " + label(s) + (more ? " more" : ""));
    }
    void cloudPrintServiceBrowserDidRemovzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool more) override
    {
        events.push_back("removed " + label(s) + (more ? " more" : ""));
    }
    void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool more) override
    {
        events.push_back("resolved " + label(s) + (more ? " more" : ""));
    }
    void cloudPrintServiceBrowserDidUnresolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool more) override
    {
        events.push_back("unresolved " + label(s) + (more ? " more" : ""));
    }
    void whiteListServiceBrowserDidFindEmptyWhiteList(GBCPServiceBrowser&) override { events.push_back("empty"); }
    std::size_t count(const std::string& event) const { return static_cast<std::size_t>(std::count(events.begin(), events.end(), event)); }
    std::vector<std::string> events;
};

TEST(GBCPServiceBrowser, SortsServicesAndReportsAvailabilityChangesOnly)
{
    EXPECT_FALSE(GBCPServiceBrowser::browserWithBrowseInterval(0));
    EXPECT_FALSE(GBCPServiceBrowser::browserWithBrowseInterval(-1));
    auto browser = GBCPServiceBrowser::browserWithBrowseInterval(15);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->browseInterval(), 15.0);
    auto recorder = std::make_shared<Recorder>();
    browser->addDelegate(recorder);

    auto one = countingService(1, true);
    auto two = countingService(2, true);
    browser->addUnresolvedService(one);
    browser->addUnresolvedService(two);
    browser->addUnresolvedService(nullptr);
    EXPECT_EQ(one->resolves, 1);
    browser->resolveService(two);
    // Resolved ones first.
    ASSERT_EQ(browser->services().size(), 2u);
    EXPECT_EQ(browser->services()[0], two);
    EXPECT_EQ(browser->services()[1], one);

    // A tick resolves everything again and saves the availabilities.
    browser->browse();
    EXPECT_EQ(one->resolves, 2);
    EXPECT_EQ(two->resolves, 2);
    browser->resolveService(two); // unchanged: no report
    two->setAvailable(false); // its answer, flipped: reported once more
    // A resolved service that fails moves back; an unresolved one that fails stays silent.
    browser->unresolveService(two);
    browser->unresolveService(two);
    browser->removeService(countingService(3, true)); // not held: nothing
    browser->removeService(one);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "found 1", "found 2", "resolved 2", "resolved 2", "unresolved 2", "removed 1" }));
    EXPECT_EQ(browser->services(), (GBCPServiceBrowser::ServiceList { two }));
}

TEST(GBCPServiceBrowser, StartsOnceAndStopDropsServicesSilently)
{
    auto browser = GBCPServiceBrowser::browserWithBrowseInterval(15);
    auto recorder = std::make_shared<Recorder>();
    browser->addDelegate(recorder);
    auto one = countingService(1, true);
    browser->addUnresolvedService(one);
    browser->start();
    browser->start();
    EXPECT_TRUE(browser->isBrowsing());
    // The first tick comes 0.1 s after start.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return one->resolves >= 2; }, 10));
    browser->stop();
    EXPECT_FALSE(browser->isBrowsing());
    EXPECT_TRUE(browser->services().empty());
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "found 1", "will search", "stopped" }));
    // No longer its delegate: an answer of the service reaches nobody.
    one->notifyDidResolve();
    EXPECT_EQ(recorder->events.size(), 3u);
}

class WhiteListBrowser : public cloud_printers_testing::CloudPrintersTest {
protected:
    void SetUp() override
    {
        CloudPrintersTest::SetUp();
        m_service.addPrinter(cloud_printers_testing::officePrinter());
        CloudPrintSimulator::Printer hall { "Hall", "hall@mail.example.com", "SN0002" };
        hall.printerID = "P-0002";
        m_service.addPrinter(hall);
        browser = GBCPWhiteListServiceBrowser::browser();
        recorder = std::make_shared<Recorder>();
        browser->addDelegate(recorder);
    }
    void TearDown() override
    {
        browser->stop();
        CloudPrintersTest::TearDown();
    }
    std::size_t whiteListFetches() const { return requestsFor("devices/printers/"); }

    std::shared_ptr<GBCPWhiteListServiceBrowser> browser;
    std::shared_ptr<Recorder> recorder;
};

// While one listed printer waits for its first resolution, the others'
// reports carry "more coming" and the white list is not fetched again;
// stopped then, the browser fetches its list again when started (it once
// hung in "Searching").
TEST_F(WhiteListBrowser, MoreComingWhileAPrinterWaitsAndARestartFetchesAgain)
{
    std::vector<std::string> analytics;
    MPOAuthAnalytics::Sink sink;
    sink.event = [&](const std::string& category, const std::optional<std::string>&, const std::optional<std::string>&) {
        analytics.push_back(category);
    };
    MPOAuthAnalytics::setSink(sink);
    m_service.failPrinterResource(2, "status", true);
    browser->start();
    browser->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->count("resolved SN0001 more") == 1 && recorder->count("found SN0002") == 1; }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return requestsFor("devices/printers/2/status/") >= 1; }));
    EXPECT_EQ(browser->resolvingServices().size(), 1u);
    browser->browse();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return requestsFor("devices/printers/2/status/") >= 2; }));
    EXPECT_EQ(whiteListFetches(), 1u);
    EXPECT_EQ(recorder->count("unresolved SN0002"), 0u) << "an unresolved printer that fails again is not reported";

    browser->stop();
    EXPECT_TRUE(browser->resolvingServices().empty());
    m_service.failPrinterResource(2, "status", false);
    browser->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return whiteListFetches() == 2; }, 10)) << "a restarted browser fetches its white list";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->resolvedServices().size() == 2; }));
    EXPECT_TRUE(browser->resolvingServices().empty());
    // The last of the two to resolve says no more are coming.
    EXPECT_EQ(recorder->count("resolved SN0001") + recorder->count("resolved SN0002"), 1u);
    MPOAuthAnalytics::setSink({});
    EXPECT_EQ(analytics, (std::vector<std::string> { "Wendra white-list requested", "Wendra white-list request finished",
                             "Wendra white-list requested" }));
    EXPECT_EQ(recorder->count("will search"), 2u) << "a second start while started sends nothing";
}

// Bad white lists: links missing or repeated, serial numbers shared, a
// printer leaving, an empty list, a failed fetch, 10,000 entries.
TEST_F(WhiteListBrowser, TakesBadWhiteListsAsTheyCome)
{
    m_service.setWhiteList({
        { "/devices/printers/1", "Office", "SN0001" },
        { "", "No link", "SN0009" },
        { "/devices/printers/1", "Office again", "SN0001" },
        { "/devices/printers/2", "Hall", "SN0001" },
    });
    browser->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->resolvedServices().size() == 2; }));
    EXPECT_EQ(browser->services().size(), 2u) << "one service per link; none without one";
    EXPECT_EQ(recorder->count("found SN0001"), 2u);

    // The second printer leaves the list: removed at the next fetch; the
    // first is not added again.
    m_service.setWhiteList({ { "/devices/printers/1", "Office", "SN0001" } });
    browser->browse();
    // (Resolved, the second service has its printer's own serial number.)
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->count("removed SN0002") == 1; }));
    EXPECT_EQ(browser->services().size(), 1u);
    EXPECT_EQ(recorder->count("found SN0001"), 2u);

    // An empty list: reported at every fetch, and every service removed.
    m_service.setWhiteList({});
    browser->browse();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->count("empty") == 1; }));
    browser->browse();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->count("empty") == 2; }));
    EXPECT_TRUE(browser->services().empty());

    // A failed fetch stops the browser.
    m_service.failWhiteList(true);
    browser->browse();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->count("stopped") == 1; }));
    EXPECT_FALSE(browser->isBrowsing());
    EXPECT_FALSE(browser->isStarted());
    m_service.failWhiteList(false);

    // 10,000 entries: the first ones up to the bound become services.
    std::vector<CloudPrintSimulator::WhiteListEntry> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back({ "/devices/printers/" + std::to_string(1000 + i), "P" + std::to_string(i), "SN-MANY" });
    m_service.setWhiteList(std::move(many));
    browser->maximumWhiteListEntries = 20;
    browser->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return browser->services().size() == 20; }, 60));
    EXPECT_EQ(browser->resolvingServices().size(), 20u);
}

} // namespace cp_service_browser_test
