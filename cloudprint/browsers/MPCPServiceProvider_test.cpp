// The cloud print service providers' outcomes against the cloud print
// simulator, as a table: the white list, the typed printer address and the
// printer on the local network; each search reports once.

#include "cloudprint/browsers/MPEmailCPServiceProvider.h"
#include "cloudprint/browsers/MPWhiteListCPServiceProvider.h"
#include "cloudprint/browsers/MPWiFiCPServiceProvider.h"

#include <gtest/gtest.h>

#include <functional>

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "cloudprint/printers/GBCPPrinterAttributesResolver.h"
#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace cp_service_provider_test {

using testsupport::CloudPrintSimulator;

// A printer's e-mail printing state that answers only what the test says.
class ScriptedDeviceInfo : public MPWendraDeviceInfo {
public:
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override { asked.push_back(name.value_or("")); }
    std::vector<std::string> asked;
};

struct Outcomes : MPCPServiceProviderDelegate {
    void WendraServiceProviderDidFindService(MPCPServiceProvider& provider) override
    {
        events.push_back("found");
        startedWhenTold = provider.isStarted();
    }
    void WendraServiceProviderDidNotFindService(MPCPServiceProvider&) override { events.push_back("not found"); }
    std::vector<std::string> events;
    bool startedWhenTold { true };
};

class ServiceProviders : public cloud_printers_testing::CloudPrintersTest {
protected:
    void SetUp() override
    {
        CloudPrintersTest::SetUp();
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        m_service.addPrinter(cloud_printers_testing::officePrinter()); // 1: SN0001
        CloudPrintSimulator::Printer plus { "Plus", "office+print@mail.example.com", "SN0002" };
        plus.printerID = "P-0002";
        m_service.addPrinter(plus); // 2
        CloudPrintSimulator::Printer accented { "Accented", "bureau.étage@mail.example.com", "SN0003" };
        accented.printerID = "P-0003";
        m_service.addPrinter(accented); // 3
        outcomes = std::make_shared<Outcomes>();
    }
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterAllPrintServices();
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        CloudPrintersTest::TearDown();
    }
    static void makeCurrent(const std::string& serial)
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(MPDevice::initWithModelName("Example Inkline 3", "Hall", serial));
    }
    static bool registered(const std::string& serial)
    {
        return GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->isPrinterRegisteredWithSerialNumber(serial);
    }
    // Runs until the first outcome, then until what searched has finished
    // (`searchDone`: the white list's browser stopped with no request
    // unanswered, the typed address's service resolved): a second outcome
    // counted after that is one that came late.
    void settle(const MPCPServiceProvider& provider, const std::function<bool()>& searchDone)
    {
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !outcomes->events.empty(); }));
        ASSERT_TRUE(platform::testing::spinUntil(searchDone));
        EXPECT_FALSE(provider.isStarted());
    }

    std::shared_ptr<Outcomes> outcomes;
};

TEST_F(ServiceProviders, WhiteListOutcomes)
{
    struct Case {
        const char* name;
        std::optional<std::vector<CloudPrintSimulator::WhiteListEntry>> whiteList; // none: every printer
        bool failFetch;
        bool failCurrentStatus;
        const char* current;
        const char* outcome;
    };
    const Case cases[] = {
        { "the current printer among several", std::nullopt, false, false, "SN0002", "found" },
        { "only another printer", std::vector<CloudPrintSimulator::WhiteListEntry> { { "/devices/printers/1", "Office", "SN0001" } }, false, false, "SN0002", "not found" },
        { "an empty white list", std::vector<CloudPrintSimulator::WhiteListEntry> {}, false, false, "SN0001", "not found" },
        { "a failed white-list fetch", std::nullopt, true, false, "SN0001", "not found" },
        { "links missing or repeated", std::vector<CloudPrintSimulator::WhiteListEntry> { { "", "None", "SN0001" }, { "/devices/printers/1", "Office", "SN0001" }, { "/devices/printers/1", "Office", "SN0001" } }, false, false, "SN0001", "found" },
        // The service names no identifier for it, so it cannot be kept:
        // reporting it found would tell the user it was remembered.
        { "the current printer without an identifier", std::vector<CloudPrintSimulator::WhiteListEntry> { { "/devices/printers/4", "Unnamed", "SN0004" } }, false, false, "SN0004", "not found" },
    };
    m_service.addPrinter({ "Unnamed", "unnamed@mail.example.com", "SN0004" }); // 4, no identifier
    for (const auto& c : cases) {
        if (c.whiteList)
            m_service.setWhiteList(*c.whiteList);
        m_service.failWhiteList(c.failFetch);
        makeCurrent(c.current);
        outcomes->events.clear();
        auto provider = std::make_shared<MPWhiteListCPServiceProvider>();
        provider->setDelegate(outcomes);
        EXPECT_EQ(provider->providerType(), 3);
        EXPECT_TRUE(provider->isAbleToWorkInDeviceOfflineState());
        provider->start();
        EXPECT_TRUE(provider->isStarted()) << c.name;
        settle(*provider, [&] {
            const auto& browser = provider->serviceBrowser();
            return !browser->isStarted() && browser->resolvingServices().empty()
                && browser->serviceManager()->requestInfoHolder().allInfo().empty();
        });
        EXPECT_EQ(outcomes->events, std::vector<std::string> { c.outcome }) << c.name;
        EXPECT_FALSE(outcomes->startedWhenTold) << c.name;
        EXPECT_EQ(registered(c.current), std::string(c.outcome) == "found") << c.name;
        GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterAllPrintServices();
    }
}

// A search reports once: the first event decides, and nothing reports
// after a cancel (a "found" was once followed by a "not found"). Delayed
// steps are held and run one by one, so every scheduled finish has run
// when the reports are read.
TEST_F(ServiceProviders, WhiteListSearchReportsOnce)
{
    platform::testing::ManualClock clock(platform::Date(1000000000.0), platform::testing::ManualClock::Mode::Held);
    auto runEveryDelayedStep = [&] {
        while (clock.runNextDelayedPerform())
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now());
    };
    makeCurrent("SN0001");
    auto provider = std::make_shared<MPWhiteListCPServiceProvider>();
    provider->setDelegate(outcomes);
    provider->start();
    auto& browser = *provider->serviceBrowser();
    auto current = GBCPPrintService::serviceWithLink("/devices/printers/1", "Office", "M100", "SN0001");
    GBCPPrinterAttributesResolver resolver; // resolved as the service's answer would resolve it
    current->printerAttributesResolverDidResolveAttributes(resolver, platform::Value::dictionary({ { "ID", "P-0001" }, { "serialNumber", "SN0001" } }));
    auto other = GBCPPrintService::serviceWithLink("/devices/printers/9", "Other", "M100", "SN0009");
    // Events arriving together: the current printer resolves, then the last other one fails.
    provider->cloudPrintServiceBrowserDidResolvzAdadeService(browser, current, true);
    provider->cloudPrintServiceBrowserDidUnresolvzAdadeService(browser, other, false);
    provider->cloudPrintServiceBrowserDidStopSearch(browser);
    EXPECT_TRUE(outcomes->events.empty()) << "outcomes are delivered a moment later";
    runEveryDelayedStep();
    EXPECT_EQ(outcomes->events, std::vector<std::string> { "found" });
    EXPECT_FALSE(provider->isStarted());

    // A second search, cancelled before its outcome is delivered: no report.
    outcomes->events.clear();
    provider->start();
    provider->whiteListServiceBrowserDidFindEmptyWhiteList(browser);
    provider->cancel();
    runEveryDelayedStep();
    EXPECT_TRUE(outcomes->events.empty());
}

TEST_F(ServiceProviders, TypedAddressOutcomes)
{
    struct Case {
        const char* name;
        std::string typed;
        const char* current;
        std::vector<std::string> outcome;
        bool registers;
    };
    const Case cases[] = {
        { "the current printer's address", "office@mail.example.com", "SN0001", { "found" }, true },
        { "another printer's address", "office@mail.example.com", "SN0002", { "not found" }, false },
        { "an address with a plus", "office+print@mail.example.com", "SN0002", { "found" }, true },
        { "an address with non-ASCII letters", "bureau.étage@mail.example.com", "SN0003", { "found" }, true },
        { "an address with spaces", "office @mail.example.com", "SN0001", { "not found" }, false },
        { "an address no printer has", "nobody@mail.example.com", "SN0001", { "not found" }, false },
    };
    for (const auto& c : cases) {
        makeCurrent(c.current);
        outcomes->events.clear();
        auto provider = std::make_shared<MPEmailCPServiceProvider>();
        provider->setDelegate(outcomes);
        provider->setEmail(c.typed);
        provider->start();
        EXPECT_TRUE(provider->isStarted()) << c.name;
        const std::shared_ptr<GBCPPrintService> service = provider->printService();
        ASSERT_TRUE(service) << c.name;
        settle(*provider, [&] { return !service->isResolving(); });
        EXPECT_EQ(outcomes->events, c.outcome) << c.name;
        EXPECT_EQ(registered(c.current), c.registers) << c.name;
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(kMPManualWendraerEmailDefaultsKey), c.typed) << c.name;
        GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterAllPrintServices();
    }
    // An empty address starts nothing and reports nothing.
    outcomes->events.clear();
    auto provider = std::make_shared<MPEmailCPServiceProvider>();
    provider->setDelegate(outcomes);
    provider->setEmail("");
    provider->start();
    EXPECT_FALSE(provider->isStarted());
    EXPECT_TRUE(outcomes->events.empty());
}

// The printer on the network: a beacon not enabled is asked again every
// 10 s, up to the bound, which ends the search as not found; "enabled"
// then the identifier resolve the service by that identifier.
TEST_F(ServiceProviders, WiFiRetriesAreBoundedAndAnIdentifierFindsTheService)
{
    makeCurrent("SN0001");
    {
        platform::testing::ManualClock clock;
        auto provider = std::make_shared<MPWiFiCPServiceProvider>();
        provider->setDelegate(outcomes);
        provider->maximumRetries = 3;
        EXPECT_EQ(provider->providerType(), 1);
        EXPECT_FALSE(provider->isAbleToWorkInDeviceOfflineState());
        provider->start();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !outcomes->events.empty(); }, 10));
        EXPECT_EQ(outcomes->events, std::vector<std::string> { "not found" });
        EXPECT_EQ(provider->retries(), 3u);
        EXPECT_FALSE(provider->isStarted());
        EXPECT_EQ(clock.totalDelay(), 30.0);
    }

    outcomes->events.clear();
    platform::testing::ManualClock held(platform::Date(1000000000.0), platform::testing::ManualClock::Mode::Held);
    auto provider = std::make_shared<MPWiFiCPServiceProvider>();
    provider->setDelegate(outcomes);
    provider->start();
    auto info = std::make_shared<ScriptedDeviceInfo>();
    provider->setWendraDeviceInfo(info);
    provider->infoDidRetrieveAttribute(*info, platform::Value("disabled"), std::string("beaconState"));
    EXPECT_EQ(provider->beaconStateRetrievingStatus(), 0);
    EXPECT_EQ(held.pendingDelayedPerforms(), 1u) << "a new attempt 10 s later";
    provider->infoDidRetrieveAttribute(*info, platform::Value("enabled"), std::string("beaconState"));
    EXPECT_EQ(provider->beaconStateRetrievingStatus(), 2);
    EXPECT_EQ(info->asked, std::vector<std::string> { "deviceID" });
    provider->infoDidRetrieveAttribute(*info, platform::Value("1"), std::string("deviceID"));
    ASSERT_TRUE(provider->printService());
    EXPECT_EQ(provider->printService()->link(), "/devices/printers/1/");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !outcomes->events.empty(); }));
    EXPECT_EQ(outcomes->events, std::vector<std::string> { "found" });
    EXPECT_TRUE(registered("SN0001"));
    EXPECT_EQ(held.pendingDelayedPerforms(), 0u) << "the retry went with the search";
}

} // namespace cp_service_provider_test
