// The Bonjour browser's resolution queue, completion notices and targeted
// searches, driven without a service-discovery daemon: the platform's
// resolutions are recorded and their outcomes delivered by the test.
#include "discovery/service/MPBonjourServiceBrowser.h"

#include <gtest/gtest.h>

#include "discovery/service/MPRawService.h"

namespace bonjour_service_browser_test {

constexpr const char* kPrinterType = "_pdl-datastream._tcp.";

// Replaces just the two platform calls, so the queue logic under test is the real one. A started
// resolution stays in progress until the test ends it through netServiceDidResolveAddress or
// didNotResolve.
class RecordingResolutions : public MPBonjourServiceBrowser {
public:
    RecordingResolutions() : MPBonjourServiceBrowser({ kPrinterType }) { }
    std::vector<std::string> started;
    std::vector<std::string> stopped;

protected:
    void startResolving(platform::NetService& service, double timeout) override
    {
        // Written as a literal rather than as kResolveTimeout, so a change of that constant shows
        // up here as a failure.
        EXPECT_EQ(timeout, 4.0);
        started.push_back(service.name());
    }
    void stopResolving(platform::NetService& service) override { stopped.push_back(service.name()); }
};

class Events : public MPServiceBrowserDelegate {
public:
    int completions { 0 };
    std::vector<std::string> found;
    std::vector<std::string> removed;
    std::vector<std::string> failedNames;

    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service) override
    {
        found.push_back(service->name().value_or(""));
    }
    void serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service, bool moreComing) override
    {
        EXPECT_FALSE(moreComing);
        removed.push_back(service->name().value_or(""));
    }
    void serviceBrowserDidComplete(MPServiceBrowser&) override { ++completions; }
    void serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser&,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor) override
    {
        // A search by name has no address to give back, so the failure descriptor must carry the
        // name alone.
        EXPECT_FALSE(descriptor->IPAddress());
        failedNames.push_back(descriptor->name().value_or(""));
    }
};

// Each test gets a fresh browser that is neither started nor scheduled; the queue is driven purely
// through the delegate callbacks. platformBrowser merely fills their first parameter.
class BonjourQueue : public ::testing::Test {
protected:
    void SetUp() override { browser->setDelegate(events); }

    // Announces count services as one burst: moreComing is true except for the last, so burst(3)
    // passes true, true, false. The returned pointers let a test end the resolutions one by one.
    std::vector<std::shared_ptr<platform::NetService>> burst(int count)
    {
        std::vector<std::shared_ptr<platform::NetService>> services;
        for (int i = 0; i < count; ++i) {
            services.push_back(platform::NetService::create("local.", kPrinterType, "Printer " + std::to_string(i)));
            browser->didFindService(platformBrowser, services.back(), i + 1 < count);
        }
        return services;
    }

    std::shared_ptr<RecordingResolutions> browser = std::make_shared<RecordingResolutions>();
    std::shared_ptr<Events> events = std::make_shared<Events>();
    platform::NetServiceBrowser platformBrowser;
    platform::Value timeoutError = platform::Value::dictionary({ { platform::kNetServicesErrorCode, -72007 } });
};

TEST_F(BonjourQueue, ABurstOfThirtyResolvesTwentyAtATimeAndCompletesOnceAllAreDone)
{
    // The first 20 finds start at once and the other 10 wait. The threshold counts the whole
    // burst, 30, while the more-coming counter is back at 0 after the last find.
    auto services = burst(30);
    EXPECT_EQ(browser->started.size(), 20u);
    EXPECT_EQ(browser->resolvingRawServices().size(), 20u);
    EXPECT_EQ(browser->rawServicesResolvingQueue().size(), 10u);
    EXPECT_EQ(browser->resolvedServicesThreshold(), 30);
    EXPECT_EQ(browser->moreComingCounter(), 0);

    // 4 fail and 26 resolve, in the order they were started: each one that
    // ends lets a waiting one start.
    for (int i = 0; i < 30; ++i) {
        // started holds 20 names at first and gains one per finished resolution, so entry 20
        // exists by the time the loop reaches it. The ASSERT stops the test before a service that
        // has not started is ended.
        ASSERT_EQ(browser->started.at(i), services[i]->name()) << "resolutions start in order of discovery";
        // True for i = 3, 11, 19 and 27, which gives the four failures. Failures are mixed in
        // because they too must free a slot and count towards the end of the burst.
        if (i % 8 == 3)
            browser->didNotResolve(*services[i], timeoutError);
        else
            browser->netServiceDidResolveAddress(*services[i]);
        EXPECT_EQ(events->completions, i == 29 ? 1 : 0) << "after service " << i;
    }
    EXPECT_EQ(browser->started.size(), 30u);
    EXPECT_TRUE(browser->resolvingRawServices().empty());
    // Both counters return to zero with the completion notice, so the next burst is counted from
    // scratch.
    EXPECT_EQ(browser->resolvedServicesThreshold(), 0);
    EXPECT_EQ(browser->resolvedServicesCount(), 0);
    EXPECT_TRUE(events->found.empty()) << "services that resolved without addresses are not reported";
}

TEST_F(BonjourQueue, ABurstThatFailsEntirelySendsNoCompletion)
{
    auto services = burst(3);
    for (auto& service : services)
        browser->didNotResolve(*service, timeoutError);
    // The burst still counts as finished, with its threshold back at 0, but with no service
    // resolved there is no completion to announce.
    EXPECT_EQ(browser->resolvedServicesThreshold(), 0);
    EXPECT_EQ(events->completions, 0);
}

TEST_F(BonjourQueue, AServiceRemovedWhileWaitingIsReportedAndStaysQueued)
{
    // Printers 0 to 19 take the 20 slots, so Printer 20, the last one, is left waiting.
    auto services = burst(21);
    ASSERT_EQ(browser->rawServicesResolvingQueue().size(), 1u);
    browser->didRemoveService(platformBrowser, services[20], false);
    EXPECT_EQ(events->removed, std::vector<std::string> { "Printer 20" });
    EXPECT_EQ(browser->rawServicesResolvingQueue().size(), 1u);
}

TEST_F(BonjourQueue, ATargetedSearchGoesFirstAndItsFailureIsReportedOnce)
{
    // Leaves 20 running and 5 waiting. The targeted search must go in front of those 5 and not
    // behind them.
    burst(25);
    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>("Office", nullptr), kPrinterType);
    EXPECT_EQ(browser->searchServiceName(), "Office");
    ASSERT_EQ(browser->rawServicesResolvingQueue().front()->name(), "Office");

    // The first resolution to end lets the targeted one start ahead of the burst.
    browser->netServiceDidResolveAddress(*browser->resolvingRawServices().front());
    ASSERT_EQ(browser->started.back(), "Office");
    // A copy of the shared pointer, because didNotResolve takes the service out of the list this
    // one comes from.
    auto office = browser->resolvingRawServices().back();
    browser->didNotResolve(*office, timeoutError);
    EXPECT_EQ(events->failedNames, std::vector<std::string> { "Office" });
    // The name is cleared with the failure report, so a later failure cannot be reported for the
    // same search.
    EXPECT_FALSE(browser->searchServiceName());

    // Searched again, then cancelled: the failure reports nothing.
    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>("Office", nullptr), kPrinterType);
    // Cancelling forgets the name but leaves the queue entry, which is why Office still starts
    // when the next slot frees up.
    browser->cancelSearch();
    browser->netServiceDidResolveAddress(*browser->resolvingRawServices().front());
    ASSERT_EQ(browser->started.back(), "Office");
    browser->didNotResolve(*browser->resolvingRawServices().back(), timeoutError);
    EXPECT_EQ(events->failedNames.size(), 1u);
}

// Both calls must be dropped silently: nothing is queued and no failure is reported either.
TEST_F(BonjourQueue, ATargetedSearchWithoutNameOrTypeStartsNothing)
{
    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>(std::nullopt, nullptr), kPrinterType);
    browser->searchForServiceWithDescriptor(std::make_shared<MPDeviceDescriptor>("Office", nullptr), "");
    EXPECT_TRUE(browser->started.empty());
    EXPECT_TRUE(browser->rawServicesResolvingQueue().empty());
    EXPECT_TRUE(events->failedNames.empty());
}

TEST_F(BonjourQueue, OnlyTheFirstRunLoopIsKept)
{
    auto mine = platform::RunLoop::current();
    browser->scheduleInRunLoop(mine, platform::kDefaultRunLoopMode);
    // Same loop but another mode: the stored mode has to stay the first one.
    browser->scheduleInRunLoop(mine, "other");
    EXPECT_EQ(browser->runLoopMode(), platform::kDefaultRunLoopMode);
    browser->removeFromRunLoop(mine, "other");
    EXPECT_EQ(browser->runLoop(), mine) << "removal needs the stored mode too";
    browser->removeFromRunLoop(mine, platform::kDefaultRunLoopMode);
    EXPECT_FALSE(browser->runLoop());
}

} // namespace bonjour_service_browser_test
