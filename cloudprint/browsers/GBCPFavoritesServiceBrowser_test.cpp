// The registered cloud printers: kept in "WendraServices" across a
// restart, one entry per serial number, damaged data, what the browser
// reports, and the browsing thread beside the main thread.

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace cp_favorites_browser_test {

using platform::Value;

// A resolved cloud print service without a link or address, so nothing
// it does reaches the network (a resolution fails at once).
std::shared_ptr<GBCPPrintService> service(const std::optional<std::string>& identifier, const std::string& serial,
    bool available = false, const std::string& email = "")
{
    auto made = std::make_shared<GBCPPrintService>();
    Value attributes = Value::dictionary({ { "serialNumber", serial }, { "status", Value::dictionary({ { "connection", available } }) } });
    if (identifier)
        attributes.set("ID", *identifier);
    if (!email.empty())
        attributes.set("email", email);
    GBCPPrinterAttributesResolver resolver;
    made->printerAttributesResolverDidResolveAttributes(resolver, attributes);
    return made;
}

struct Reports : GBCPServiceBrowserDelegate {
    void cloudPrintServiceBrowserDidFindPrintService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool) override
    {
        found.push_back(s);
    }
    void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool) override
    {
        resolved.push_back(s);
    }
    void cloudPrintServiceBrowserDidRemovzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool) override
    {
        ++removed;
    }
    std::vector<std::shared_ptr<GBCPPrintService>> found, resolved;
    int removed { 0 };
};

class FavoritesBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        m_token = platform::NotificationCenter::defaultCenter().addObserver(kGBCPFavoritesBrowserDidUpdateServicesListNotification,
            nullptr, [this](const platform::Notification&) { ++posts; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(m_token);
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
    }
    // As after a restart: a new browser over the defaults read from disk.
    static std::shared_ptr<GBCPFavoritesServiceBrowser> restarted()
    {
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        platform::UserDefaults::resetStandardUserDefaults();
        return GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    }

    platform::testing::TemporaryContainer m_container;
    platform::NotificationCenter::ObserverToken m_token;
    int posts { 0 };
};

TEST_F(FavoritesBrowser, RegisteredPrintersSurviveARestartOnePerSerialNumber)
{
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    EXPECT_EQ(browser, GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser());
    // Without a cloud printer identifier, or not a cloud service: ignored.
    EXPECT_FALSE(browser->registerPrintService(service(std::nullopt, "SN1")));
    EXPECT_FALSE(browser->registerPrintService(nullptr));
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->dataForKey(kGBCPFavoritesServicesDefaultsKey));

    EXPECT_TRUE(browser->registerPrintService(service("P-1", "SN1", false, "one@mail.example.com")));
    EXPECT_TRUE(browser->registerPrintService(service("P-2", "SN2", false, "two@mail.example.com")));
    EXPECT_EQ(posts, 2);
    // The same serial number again replaces the entry: a removal and an addition.
    EXPECT_TRUE(browser->registerPrintService(service("P-1b", "SN1", false, "one-b@mail.example.com")));
    EXPECT_EQ(posts, 4);

    auto after = restarted();
    EXPECT_NE(after, browser);
    ASSERT_EQ(after->registeredPrintServices().size(), 2u);
    EXPECT_TRUE(after->isPrinterRegisteredWithSerialNumber("SN1"));
    EXPECT_TRUE(after->isPrinterRegisteredWithSerialNumber("SN2"));
    EXPECT_FALSE(after->isPrinterRegisteredWithSerialNumber("sn1")) << "serial numbers compare exactly";
    EXPECT_EQ(after->registeredEmailForPrinterSerialNumber("SN1"), "one-b@mail.example.com");
    EXPECT_EQ(after->registeredEmailForPrinterSerialNumber("SN9"), std::nullopt);
    // Read back without the status: unavailable until resolved.
    EXPECT_FALSE(after->registeredPrintServices()[0]->isAvailable());
    // The print interface asks the shared browser of the moment.
    auto installed = MPPrintInterface::cloudPrintFavorites();
    ASSERT_TRUE(installed);
    EXPECT_TRUE(installed->isPrinterRegisteredWithSerialNumber("SN2"));

    after->unregisterPrintServiceWithSerialNumber("SN9");
    EXPECT_EQ(posts, 4);
    after->unregisterPrintServiceWithSerialNumber("SN2");
    EXPECT_EQ(posts, 5);
    installed->unregisterAllPrintServices();
    EXPECT_EQ(posts, 6);
    after->unregisterAllPrintServices();
    EXPECT_EQ(posts, 6) << "an empty list posts nothing";
    EXPECT_TRUE(restarted()->registeredPrintServices().empty());
}

// Registered on the browsing thread (here the test's, which started the
// browser): the registered object itself is reported when it was
// available; an unavailable one is reported through its copy read back,
// asked to resolve.
TEST_F(FavoritesBrowser, ReportsTheRegisteredServiceOrItsCopy)
{
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    auto reports = std::make_shared<Reports>();
    browser->addDelegate(reports);
    browser->start();
    ASSERT_TRUE(browser->isOnBrowsingThread());
    auto available = service("P-1", "SN1", true);
    EXPECT_TRUE(browser->registerPrintService(available));
    ASSERT_EQ(reports->found.size(), 1u);
    EXPECT_EQ(reports->found[0], available);
    ASSERT_EQ(reports->resolved.size(), 1u);
    EXPECT_NE(browser->registeredPrintServices()[0], available) << "reads give the objects read back";

    auto unavailable = service("P-2", "SN2", false);
    EXPECT_TRUE(browser->registerPrintService(unavailable));
    ASSERT_EQ(reports->found.size(), 2u);
    EXPECT_NE(reports->found[1], unavailable);
    EXPECT_EQ(reports->found[1]->serialNumber(), "SN2");
    EXPECT_EQ(browser->foundServices().size(), 2u);

    browser->unregisterAllPrintServices();
    EXPECT_EQ(reports->removed, 2);
    EXPECT_TRUE(browser->foundServices().empty());
    browser->stop();
}

// Registered while the browser does not browse, a printer is found on the
// registering thread, as designed; start lets go of it, and the first
// tick finds it again on the browsing thread, through its copy read back.
// Registered from another thread while browsing, the printer reaches the
// browsing thread as a copy of its own, available at once.
TEST_F(FavoritesBrowser, ARegistrationElsewhereReachesTheBrowsingThreadAsACopy)
{
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    auto reports = std::make_shared<Reports>();
    browser->addDelegate(reports);
    auto first = service("P-1", "SN1", true);
    EXPECT_TRUE(browser->registerPrintService(first));
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(reports->found.size(), 1u);
    EXPECT_EQ(reports->found[0], first);

    browser->start();
    EXPECT_TRUE(browser->foundServices().empty()) << "let go of silently";
    EXPECT_EQ(reports->removed, 0);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return reports->found.size() == 2; }, 10)) << "the first tick, 0.1 s after start";
    EXPECT_NE(reports->found[1], first);
    EXPECT_EQ(reports->found[1]->serialNumber(), "SN1");

    auto second = service("P-2", "SN2", true, "two@mail.example.com");
    const std::size_t resolvedBefore = reports->resolved.size();
    std::thread elsewhere([&] { EXPECT_TRUE(browser->registerPrintService(second)); });
    elsewhere.join();
    EXPECT_EQ(posts, 2) << "posted on the registering thread";
    EXPECT_EQ(reports->found.size(), 2u) << "nothing reported off the browsing thread";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return reports->resolved.size() == resolvedBefore + 1; }, 10));
    ASSERT_EQ(reports->found.size(), 3u);
    EXPECT_NE(reports->found[2], second) << "the caller's object stays the caller's";
    EXPECT_EQ(reports->resolved.back(), reports->found[2]);
    EXPECT_TRUE(reports->found[2]->isAvailable()) << "the copy carries the status";
    EXPECT_EQ(reports->found[2]->email(), "two@mail.example.com");
    browser->stop();
}

// Bad input: damaged "WendraServices" gives an empty list and nothing
// else is lost; entries that are not usable registrations are skipped.
TEST_F(FavoritesBrowser, DamagedSavedListGivesNoRegisteredPrintersAndLosesNothingElse)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(Value("kept"), "SomethingElse");
    struct Case {
        const char* name;
        Value stored;
        std::size_t registered;
    };
    Value mixed = Value::array();
    mixed.append(Value(std::static_pointer_cast<platform::Object>(service("P-1", "SN1"))));
    mixed.append(Value("not a service"));
    mixed.append(Value(std::static_pointer_cast<platform::Object>(service(std::nullopt, "SN2"))));
    auto mixedData = platform::KeyedArchiver::archivedDataWithRootValue(mixed);
    ASSERT_TRUE(mixedData);
    std::string garbage = "bplist00 this is not an archive";
    const Case cases[] = {
        { "bytes that are no archive", Value(platform::Data(garbage.begin(), garbage.end())), 0 },
        { "a text, not data", Value("WendraServices"), 0 },
        { "an archive whose root is no list", Value(*platform::KeyedArchiver::archivedDataWithRootValue(Value("x"))), 0 },
        { "a list with foreign and unusable entries", Value(*mixedData), 1 },
    };
    for (const auto& c : cases) {
        defaults->setObject(c.stored, kGBCPFavoritesServicesDefaultsKey);
        ASSERT_TRUE(defaults->synchronize());
        auto browser = restarted();
        EXPECT_EQ(browser->registeredPrintServices().size(), c.registered) << c.name;
        EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey("SomethingElse"), "kept") << c.name;
        // The browser still works: a registration replaces the damaged value.
        EXPECT_TRUE(browser->registerPrintService(service("P-3", "SN3")));
        EXPECT_TRUE(restarted()->isPrinterRegisteredWithSerialNumber("SN3")) << c.name;
        defaults = platform::UserDefaults::standardUserDefaults();
    }
}

// The browsing thread ticks and stops (which drops the list held in
// memory) while the main thread registers, asks and unregisters: every
// list change and read is under the browser's lock (ThreadSanitizer).
TEST_F(FavoritesBrowser, TwoThreadsBrowsingAndRegistering)
{
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    browser->setResolvingEmail(true);
    std::atomic<bool> done { false };
    std::atomic<int> ticks { 0 };
    std::thread browsing([&] {
        while (!done) {
            // Its run loop never runs: what is handed to it waits there.
            browser->start();
            browser->browse();
            (void)browser->isPrinterRegisteredWithSerialNumber("SN1");
            (void)browser->foundServices();
            browser->stop();
            ++ticks;
        }
    });
    for (int round = 0; round < 60; ++round) {
        EXPECT_TRUE(browser->registerPrintService(service("P-" + std::to_string(round), "SN" + std::to_string(round % 3), round % 2 == 0)));
        (void)browser->registeredEmailForPrinterSerialNumber("SN1");
        (void)browser->registeredPrintServices();
        if (round % 7 == 6)
            browser->unregisterAllPrintServices();
    }
    while (ticks < 5)
        std::this_thread::yield();
    done = true;
    browsing.join();
    EXPECT_LE(browser->registeredPrintServices().size(), 3u);
}

} // namespace cp_favorites_browser_test

namespace cp_favorites_browser_test {

// What the devices manager hears while it browses, with the thread.
struct Heard : MPCloudPrintFavoritesDelegate {
    void record(const std::string& event, const std::shared_ptr<MPService>& service)
    {
        std::lock_guard hold(lock);
        events.push_back(event + " " + service->serialNumber().value_or("?"));
        threads.insert(std::this_thread::get_id());
        services.push_back(service);
    }
    void cloudPrintFavoritesDidFindService(const std::shared_ptr<MPService>& service, bool available) override
    {
        record(available ? "found available" : "found", service);
    }
    void cloudPrintFavoritesDidResolveService(const std::shared_ptr<MPService>& service) override { record("resolved", service); }
    void cloudPrintFavoritesDidUnresolveService(const std::shared_ptr<MPService>& service) override { record("unresolved", service); }
    void cloudPrintFavoritesDidRemoveService(const std::shared_ptr<MPService>& service) override { record("removed", service); }
    bool saw(const std::string& event) const
    {
        std::lock_guard hold(lock);
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    mutable std::mutex lock;
    std::vector<std::string> events;
    std::set<std::thread::id> threads;
    std::vector<std::shared_ptr<MPService>> services;
};

struct Resolved : MPServiceDelegate {
    void serviceDidResolveAttributes(MPService&) override { ++resolved; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++failed; }
    int resolved { 0 }, failed { 0 };
};

class FavoritesAgainstTheService : public cloud_printers_testing::CloudPrintersTest {
protected:
    void SetUp() override
    {
        CloudPrintersTest::SetUp();
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
    }
    void TearDown() override
    {
        GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
        CloudPrintersTest::TearDown();
    }
    // The account's two printers: the office printer (SN0001) and the lobby's (SN0002).
    void addOfficeAndLobby()
    {
        auto office = cloud_printers_testing::officePrinter();
        m_service.addPrinter(office);
        auto lobby = office;
        lobby.name = "Lobby";
        lobby.email = "lobby@mail.example.com";
        lobby.serialNumber = "SN0002";
        lobby.printerID = "P-0002";
        m_service.addPrinter(lobby);
    }
    // As a provider has it: resolved on this thread, with its e-mail address.
    std::shared_ptr<GBCPPrintService> resolvedHere(const std::string& link)
    {
        auto made = GBCPPrintService::serviceWithLink(link);
        made->setResolvingEmail(true);
        auto listener = std::make_shared<Resolved>();
        made->addDelegate(listener);
        made->resolve();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return listener->resolved + listener->failed > 0; }, 30));
        EXPECT_EQ(listener->resolved, 1);
        made->removeDelegate(listener.get());
        return made;
    }

    platform::testing::TemporaryContainer m_container;
};

// The browsing thread, started through the print interface's favourites as
// the devices manager starts it, owns every resolution of the found
// services, while the main thread resolves printers itself (as the
// providers do), registers, asks and unregisters them. A printer's
// resolver stays on the thread of its first resolution (checked in Debug
// builds), so a registration made here reaches the browsing thread as a
// copy; the saved copies are resolved there. Run under ThreadSanitizer too.
TEST_F(FavoritesAgainstTheService, RegisteringOnTheMainThreadWhileTheBrowsingThreadResolvesTwoThreads)
{
    addOfficeAndLobby();

    // Registered before browsing begins: saved only.
    auto first = resolvedHere("/devices/printers/1");
    ASSERT_EQ(first->serialNumber(), "SN0001");
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    EXPECT_TRUE(browser->registerPrintService(first));

    auto favorites = MPPrintInterface::cloudPrintFavorites();
    ASSERT_TRUE(favorites);
    auto heard = std::make_shared<Heard>();
    std::atomic<bool> ending { false };
    std::atomic<bool> ended { false };
    std::atomic<std::thread::id> browsingId;
    auto browsing = platform::Thread::detachNewThread([&] {
        browsingId = std::this_thread::get_id();
        favorites->startBrowsing(heard);
        while (!ending)
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));
        favorites->stopBrowsing(heard.get());
        ended = true;
    });
    auto askAround = [&] {
        (void)favorites->isPrinterRegisteredWithSerialNumber("SN0001");
        (void)favorites->registeredEmailForPrinterSerialNumber("SN0002");
        (void)browser->foundServices();
        (void)browser->registeredPrintServices();
        return false;
    };
    // The saved copy, unavailable until resolved: resolved on the browsing thread.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return heard->saw("resolved SN0001") || askAround(); }, 60));
    EXPECT_TRUE(heard->saw("found SN0001"));

    // Resolved here while the browsing thread works, then registered.
    auto second = resolvedHere("/devices/printers/2");
    ASSERT_EQ(second->serialNumber(), "SN0002");
    EXPECT_TRUE(browser->registerPrintService(second));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return heard->saw("resolved SN0002") || askAround(); }, 60));
    EXPECT_TRUE(heard->saw("found available SN0002"));
    EXPECT_EQ(favorites->registeredEmailForPrinterSerialNumber("SN0002"), "lobby@mail.example.com");

    browser->unregisterPrintServiceWithSerialNumber("SN0001");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return heard->saw("removed SN0001") || askAround(); }, 60));

    ending = true;
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ended.load(); }, 60));
    browsing->waitUntilFinished();
    std::lock_guard hold(heard->lock);
    EXPECT_EQ(heard->threads, std::set<std::thread::id> { browsingId.load() }) << "every report on the browsing thread";
    for (const auto& reported : heard->services) {
        EXPECT_NE(reported, first);
        EXPECT_NE(reported, second);
    }
    EXPECT_FALSE(browser->isBrowsing());
    EXPECT_GE(requestsFor("devices/printers/1/status/"), 2u) << "resolved here, then on the browsing thread";
}

// Registered while nobody browses, a printer is found on the registering
// thread and resolves there; start, on the browsing thread, lets go of it.
// Its resolver belongs to this thread (checked in Debug builds): where the
// browser held the last reference, the object ends on this thread, when
// its run loop runs, not on the browsing one. The first tick finds the
// printer again and resolves its saved copy on the browsing thread.
TEST_F(FavoritesAgainstTheService, StartLetsGoOfAServiceResolvingElsewhereOnItsOwnThreadTwoThreads)
{
    struct Resolutions : GBCPServiceBrowserDelegate {
        void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool) override
        {
            std::lock_guard hold(lock);
            resolved.push_back(s->serialNumber().value_or("?"));
            threads.insert(std::this_thread::get_id());
        }
        bool saw(const std::string& serial)
        {
            std::lock_guard hold(lock);
            return std::find(resolved.begin(), resolved.end(), serial) != resolved.end();
        }
        std::mutex lock;
        std::vector<std::string> resolved;
        std::set<std::thread::id> threads;
    };
    m_service.addPrinter(cloud_printers_testing::officePrinter());
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    std::weak_ptr<GBCPPrintService> letGo;
    {
        auto first = resolvedHere("/devices/printers/1");
        ASSERT_TRUE(first->isAvailable());
        EXPECT_TRUE(browser->registerPrintService(first));
        const auto found = browser->foundServices();
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0], first) << "found on this thread: the registered object itself";
        // A resolution under way on this thread when the browser lets go.
        first->resolve();
        letGo = first;
    }
    ASSERT_FALSE(letGo.expired()) << "held by the browser alone";
    auto resolutions = std::make_shared<Resolutions>();
    browser->addDelegate(resolutions);

    std::atomic<bool> started { false };
    std::atomic<bool> ending { false };
    std::atomic<bool> ended { false };
    std::atomic<std::thread::id> browsingId;
    auto browsing = platform::Thread::detachNewThread([&] {
        browsingId = std::this_thread::get_id();
        browser->start();
        started = true;
        while (!ending)
            platform::RunLoop::current()->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));
        browser->stop();
        ended = true;
    });
    // This run loop does not run meanwhile: what start hands to it waits.
    while (!started)
        std::this_thread::yield();
    EXPECT_FALSE(letGo.expired()) << "handed to the thread that resolved it";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return letGo.expired(); }, 30)) << "released here";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return resolutions->saw("SN0001"); }, 60)) << "found again and resolved";

    ending = true;
    ASSERT_TRUE(platform::testing::spinUntil([&] { return ended.load(); }, 60));
    browsing->waitUntilFinished();
    browser->removeDelegate(resolutions.get());
    browser->unregisterAllPrintServices();
    std::lock_guard hold(resolutions->lock);
    EXPECT_EQ(resolutions->threads, std::set<std::thread::id> { browsingId.load() }) << "resolved on the browsing thread only";
}

// The shared browser reset while the devices manager browses it: the
// manager leaves it, on its browsing thread, where that browser (no longer
// anybody's) stops; what it reports afterwards reaches no device.
TEST_F(FavoritesAgainstTheService, TheDevicesManagerLeavesTheBrowserBeingReset)
{
    struct Stops : GBCPServiceBrowserDelegate {
        void cloudPrintServiceBrowserDidStopSearch(GBCPServiceBrowser&) override { stopped = true; }
        void cloudPrintServiceBrowserDidFindPrintService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& s, bool) override
        {
            std::lock_guard hold(lock);
            found.push_back(s->serialNumber().value_or("?"));
        }
        std::atomic<bool> stopped { false };
        std::mutex lock;
        std::vector<std::string> found;
    };
    addOfficeAndLobby();

    GBCPFavoritesServiceBrowser::installAsCloudPrintFavorites();
    auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
    // Kept here: the objects resolved on this thread end on it.
    auto first = resolvedHere("/devices/printers/1");
    EXPECT_TRUE(browser->registerPrintService(first));
    auto stops = std::make_shared<Stops>();
    browser->addDelegate(stops);
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    auto listed = [&](const std::string& serial) {
        auto devices = manager->devices();
        return std::any_of(devices.begin(), devices.end(), [&](const auto& device) { return device->serialNumber() == serial; });
    };
    // The saved printer, resolved on the browsing thread, gives a device.
    manager->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listed("SN0001"); }, 60)) << "browsed by the manager";

    GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stops->stopped.load(); }, 60)) << "left and stopped";
    EXPECT_NE(GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser(), browser);
    // Not browsing any more, the old browser reports a new registration on
    // this thread: to its remaining delegate, not to the manager. Anything
    // handed on to this thread before the marker has run when it runs.
    auto second = resolvedHere("/devices/printers/2");
    EXPECT_TRUE(browser->registerPrintService(second));
    {
        std::lock_guard hold(stops->lock);
        EXPECT_NE(std::find(stops->found.begin(), stops->found.end(), "SN0002"), stops->found.end());
    }
    bool marker = false;
    platform::RunLoop::main()->perform([&] { marker = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return marker; }, 30));
    EXPECT_FALSE(listed("SN0002"));
    EXPECT_TRUE(listed("SN0001"));

    manager->stop();
    browser->removeDelegate(stops.get());
    browser->unregisterAllPrintServices();
}

} // namespace cp_favorites_browser_test
