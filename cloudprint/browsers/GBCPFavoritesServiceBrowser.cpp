/*
 * Keeps the list of registered printers in user defaults and browses for them, so that found
 * services follow the registered ones. The print interface reaches the shared browser through an
 * installed front object, whose relays pass its reports on. Registering or unregistering changes
 * the list under the lock, saves it, brings the found services into line and then posts a
 * notification. While browsing, found services are changed on the thread that called start(), and
 * changes made elsewhere are handed to its run loop. Methods call each other with the lock held,
 * so it must be recursive.
 */
#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"

#include <algorithm>

#include "core/delegates/MPThreadSafeDelegateMultiplexer.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(GBCPFavoritesServiceBrowser);

namespace favorites_browser_detail {

// A function's static is built on first use, so the lock is ready even for a caller that runs
// while other globals are still being set up.
std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: the browser outlives the run loops and clocks that a
// destructor at exit would reach.
std::shared_ptr<GBCPFavoritesServiceBrowser>& sharedBrowser()
{
    static auto* browser = new std::shared_ptr<GBCPFavoritesServiceBrowser>();
    return *browser;
}

std::optional<std::string> serialOf(const MPService& service)
{
    return service.serialNumber();
}

// Passes the browser's reports to the devices manager, each with a copy
// of the service for the thread it is handed on to.
class BrowsingRelay : public GBCPServiceBrowserDelegate {
public:
    // The raw pointer is kept beside the weak one purely as an identity: stopBrowsing() can still
    // match a listener by address when the weak reference no longer locks.
    explicit BrowsingRelay(const std::shared_ptr<MPCloudPrintFavoritesDelegate>& delegate)
        : m_delegate(delegate)
        , m_target(delegate.get())
    {
    }
    const MPCloudPrintFavoritesDelegate* delegate() const { return m_target; }

    void cloudPrintServiceBrowserDidFindPrintService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& service, bool) override
    {
        // A listener that is gone is passed over. It is told the service's own availability; the
        // browser's flag is ignored.
        if (auto delegate = m_delegate.lock())
            delegate->cloudPrintFavoritesDidFindService(service->copyWithAttributes(), service->isAvailable());
    }
    void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& service, bool) override
    {
        if (auto delegate = m_delegate.lock())
            delegate->cloudPrintFavoritesDidResolveService(service->copyWithAttributes());
    }
    void cloudPrintServiceBrowserDidUnresolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& service, bool) override
    {
        if (auto delegate = m_delegate.lock())
            delegate->cloudPrintFavoritesDidUnresolveService(service->copyWithAttributes());
    }
    void cloudPrintServiceBrowserDidRemovzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>& service, bool) override
    {
        if (auto delegate = m_delegate.lock())
            delegate->cloudPrintFavoritesDidRemoveService(service->copyWithAttributes());
    }

private:
    std::weak_ptr<MPCloudPrintFavoritesDelegate> m_delegate;
    const MPCloudPrintFavoritesDelegate* m_target;
};

// What the print interface and the devices manager ask, answered by the
// shared browser of the moment (a reset makes a new one).
class InstalledFavorites : public MPCloudPrintFavorites {
public:
    // Each call makes one entry and one relay, so a listener that starts twice has to stop twice.
    void startBrowsing(const std::shared_ptr<MPCloudPrintFavoritesDelegate>& delegate) override
    {
        if (!delegate)
            return;
        auto browser = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser();
        auto relay = std::make_shared<BrowsingRelay>(delegate);
        {
            // This lock guards just the entries and is let go before the browser is called, so the
            // browser's reports never run under it.
            std::lock_guard lock(m_lock);
            m_browsing.push_back({ browser, relay });
        }
        // The relay is added before the start, so that it also gets what the browser reports while
        // starting.
        browser->addDelegate(relay);
        browser->start();
    }
    void stopBrowsing(const MPCloudPrintFavoritesDelegate* delegate) override
    {
        Browsing ended;
        bool last = false;
        {
            std::lock_guard lock(m_lock);
            // The entry remembers the browser it was started on. After a reset the shared browser
            // is another one, and asking for it here would leave the relay attached to the old
            // one.
            auto found = std::find_if(m_browsing.begin(), m_browsing.end(),
                [&](const Browsing& entry) { return entry.relay->delegate() == delegate; });
            if (found == m_browsing.end())
                return;
            // Copied before the erase, which invalidates the iterator; the copy keeps browser and
            // relay alive for the calls below.
            ended = *found;
            m_browsing.erase(found);
            // Looked up after the erase, so it tells whether another listener still uses this
            // browser. With two entries on one browser, the first stop gives false and the second
            // true.
            last = std::none_of(m_browsing.begin(), m_browsing.end(), [&](const Browsing& entry) { return entry.browser == ended.browser; });
        }
        ended.browser->removeDelegate(ended.relay.get());
        // stop() checks that it runs on the browsing thread, so it is called from there alone.
        if (last && ended.browser->isOnBrowsingThread())
            ended.browser->stop();
    }

    bool isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const override
    {
        return GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->isPrinterRegisteredWithSerialNumber(serialNumber);
    }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string& serialNumber) const override
    {
        return GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registeredEmailForPrinterSerialNumber(serialNumber);
    }
    void setResolvingEmail(bool resolving) override
    {
        GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->setResolvingEmail(resolving);
    }
    void unregisterAllPrintServices() override
    {
        GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->unregisterAllPrintServices();
    }

private:
    struct Browsing {
        std::shared_ptr<GBCPFavoritesServiceBrowser> browser;
        std::shared_ptr<BrowsingRelay> relay;
    };
    std::mutex m_lock;
    std::vector<Browsing> m_browsing;
};

// Runs while the program's globals are initialised, so the favourites are in place without a call
// from the application; the value itself carries nothing.
const bool kInstalled = [] {
    MPPrintInterface::setCloudPrintFavorites(std::make_shared<InstalledFavorites>());
    return true;
}();

} // namespace favorites_browser_detail

// Puts a fresh front object in place, with no browsing entries of its own; listeners started
// through an earlier one are not known to it.
void GBCPFavoritesServiceBrowser::installAsCloudPrintFavorites()
{
    MPPrintInterface::setCloudPrintFavorites(std::make_shared<favorites_browser_detail::InstalledFavorites>());
}

std::shared_ptr<GBCPFavoritesServiceBrowser> GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()
{
    // Looking and creating happen under one lock, so two threads asking at once get the same
    // browser.
    std::lock_guard lock(favorites_browser_detail::sharedLock());
    auto& shared = favorites_browser_detail::sharedBrowser();
    if (!shared)
        shared = browserWithBrowseInterval<GBCPFavoritesServiceBrowser>(kDefaultBrowseInterval);
    return shared;
}

void GBCPFavoritesServiceBrowser::resetSharedCPFavoritesServiceBrowser()
{
    // Runs on the main thread, so the notification is posted there; a caller on another thread
    // waits until it is done.
    auto reset = [] {
        std::shared_ptr<GBCPFavoritesServiceBrowser> dropped;
        {
            std::lock_guard lock(favorites_browser_detail::sharedLock());
            dropped = favorites_browser_detail::sharedBrowser();
        }
        if (!dropped)
            return;
        // Posted with the lock released, because an observer may ask for the shared browser and
        // this mutex cannot be taken twice by one thread.
        platform::NotificationCenter::defaultCenter().post(kGBCPSharedFavoritesServiceBrowserWillResetNotification);
        std::lock_guard lock(favorites_browser_detail::sharedLock());
        // An observer may have reset the browser itself, and a new one may have been made since;
        // that one is not dropped.
        if (favorites_browser_detail::sharedBrowser() == dropped)
            favorites_browser_detail::sharedBrowser().reset();
    };
    if (platform::RunLoop::isMainThread())
        reset();
    else
        platform::RunLoop::main()->performAndWait(reset);
}

// Listeners are added and removed from other threads than the one that reports, so the holder has
// to be thread-safe.
std::unique_ptr<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>> GBCPFavoritesServiceBrowser::makeDelegatesHolder() const
{
    return std::make_unique<MPThreadSafeDelegateMultiplexer<GBCPServiceBrowserDelegate>>();
}

// Reads the registrations from user defaults on first need and returns the cached list itself, so
// changes through the reference change the cache. The caller must hold the lock for as long as it
// uses the reference. Missing or unreadable data gives an empty list, which is cached too.
GBCPServiceBrowser::ServiceList& GBCPFavoritesServiceBrowser::loadedList() const
{
    if (m_registered)
        return *m_registered;
    ServiceList list;
    auto data = platform::UserDefaults::standardUserDefaults()->dataForKey(kGBCPFavoritesServicesDefaultsKey);
    if (data) {
        if (auto root = platform::KeyedUnarchiver::unarchiveValueWithData(*data)) {
            if (const auto* items = root->asArray()) {
                for (const auto& item : *items) {
                    // An item of another class comes out null and is skipped along with those that
                    // have no id.
                    auto service = item.as<GBCPPrintService>();
                    // Entries that are not usable registrations are skipped.
                    if (service && service->WendraerID())
                        list.push_back(std::move(service));
                }
            }
        }
    }
    m_registered = std::move(list);
    return *m_registered;
}

GBCPServiceBrowser::ServiceList GBCPFavoritesServiceBrowser::registeredPrintServices() const
{
    // Returned as a copy, which the caller can walk after the lock is released while the list
    // changes. The service objects in it are shared.
    std::lock_guard lock(m_lock);
    return loadedList();
}

void GBCPFavoritesServiceBrowser::setRegisteredPrintServices(std::optional<ServiceList> services)
{
    std::lock_guard lock(m_lock);
    // No value empties the cache, so the next read loads from user defaults again; an empty list,
    // by contrast, means no registrations. Nothing is saved here.
    m_registered = std::move(services);
}

GBCPServiceBrowser::ServiceList GBCPFavoritesServiceBrowser::foundServices() const
{
    std::lock_guard lock(m_lock);
    return services();
}

// Writes the whole list, not a difference. Since it starts from loadedList(), a call with nothing
// cached first loads what is stored and writes that back.
void GBCPFavoritesServiceBrowser::synchronize()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    for (const auto& service : loadedList())
        list.append(platform::Value(std::static_pointer_cast<platform::Object>(service)));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(list);
    // A list that cannot be archived leaves the stored one as it was.
    if (!data)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value(data.value()), kGBCPFavoritesServicesDefaultsKey);
    bool written = defaults->synchronize();
    (void)written; // kept in memory; the next change writes again
}

void GBCPFavoritesServiceBrowser::post()
{
    platform::NotificationCenter::defaultCenter().post(kGBCPFavoritesBrowserDidUpdateServicesListNotification,
        std::static_pointer_cast<platform::Object>(shared_from_this()));
}

// Serial numbers decide whether two services are the same printer. A missing one matches nothing,
// so two services without serials are not equal, even if they are the same object.
bool GBCPFavoritesServiceBrowser::serviceIsEqualService(const MPService& one, const MPService& other)
{
    auto a = favorites_browser_detail::serialOf(one);
    auto b = favorites_browser_detail::serialOf(other);
    return a && b && *a == *b;
}

// Gives the registered object for the same printer, which may be another object than the one
// passed in, with other attributes.
std::shared_ptr<GBCPPrintService> GBCPFavoritesServiceBrowser::registeredPrintServiceWithPrintService(const std::shared_ptr<MPService>& service) const
{
    if (!service)
        return nullptr;
    std::lock_guard lock(m_lock);
    for (const auto& registered : loadedList())
        if (serviceIsEqualService(*registered, *service))
            return registered;
    return nullptr;
}

bool GBCPFavoritesServiceBrowser::printServiceIsRegistered(const std::shared_ptr<MPService>& service) const
{
    return registeredPrintServiceWithPrintService(service) != nullptr;
}

// Searches both lists, so a printer counts as found while it is still being resolved.
bool GBCPFavoritesServiceBrowser::containsPrintService(const std::shared_ptr<MPService>& service) const
{
    if (!service)
        return false;
    std::lock_guard lock(m_lock);
    for (const auto* list : { &m_resolvedServices, &m_unresolvedServices })
        for (const auto& found : *list)
            if (serviceIsEqualService(*found, *service))
                return true;
    return false;
}

bool GBCPFavoritesServiceBrowser::isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const
{
    std::lock_guard lock(m_lock);
    // Comparing with an absent serial is false, so entries without one are never matched, not even
    // by an empty string.
    return std::any_of(loadedList().begin(), loadedList().end(),
        [&](const auto& service) { return service->serialNumber() == serialNumber; });
}

std::optional<std::string> GBCPFavoritesServiceBrowser::registeredEmailForPrinterSerialNumber(const std::string& serialNumber) const
{
    std::lock_guard lock(m_lock);
    // The first entry with the serial decides; the result is also empty when that entry has no
    // address.
    for (const auto& service : loadedList())
        if (service->serialNumber() == serialNumber)
            return service->email();
    return std::nullopt;
}

// Returns false, with nothing changed, for null, for another kind of service and for one without
// an id, which loadedList() would skip at the next load.
bool GBCPFavoritesServiceBrowser::registerPrintService(const std::shared_ptr<MPService>& given)
{
    auto service = std::dynamic_pointer_cast<GBCPPrintService>(given);
    if (!service || !service->WendraerID())
        return false;
    // A printer is registered once per serial, so an earlier entry makes way for the new one. That
    // removal posts its own notification, so a replacement posts two.
    if (auto previous = registeredPrintServiceWithPrintService(service))
        unregisterPrintService(previous);
    {
        std::lock_guard lock(m_lock);
        loadedList().push_back(service);
        synchronize();
        // Later reads get the objects read back, not the caller's.
        m_registered.reset();
    }
    // Called after the save and with the lock released; the update compares the found services
    // with the registered list, which must already hold the new entry.
    updateWithNewlyRegisteredService(service);
    post();
    return true;
}

void GBCPFavoritesServiceBrowser::unregisterPrintService(const std::shared_ptr<MPService>& given)
{
    auto service = std::dynamic_pointer_cast<GBCPPrintService>(given);
    if (!service)
        return;
    // The caller's object may be just another copy of the printer, so the registered one is looked
    // up by serial first. An unknown printer changes nothing and posts nothing.
    auto registered = registeredPrintServiceWithPrintService(service);
    if (!registered)
        return;
    {
        std::lock_guard lock(m_lock);
        auto& list = loadedList();
        // Compared by isEqual() and not by pointer, since the list may have been reloaded into new
        // objects since the lookup.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& entry) { return entry->isEqual(*registered); }),
            list.end());
        synchronize();
    }
    update();
    post();
}

void GBCPFavoritesServiceBrowser::unregisterPrintServiceWithSerialNumber(const std::string& serialNumber)
{
    // The match is held by a shared pointer, so it stays valid when the lock is released and the
    // list changes.
    std::shared_ptr<GBCPPrintService> found;
    {
        std::lock_guard lock(m_lock);
        for (const auto& service : loadedList())
            if (service->serialNumber() == serialNumber) {
                found = service;
                break;
            }
    }
    if (found)
        unregisterPrintService(found);
}

void GBCPFavoritesServiceBrowser::unregisterAllPrintServices()
{
    {
        std::lock_guard lock(m_lock);
        // With nothing registered there is no save, no update and no notification.
        if (loadedList().empty())
            return;
        loadedList().clear();
        synchronize();
    }
    update();
    post();
}

// False on every thread while the browser is not started, because there is no browsing loop then.
bool GBCPFavoritesServiceBrowser::isOnBrowsingThread() const
{
    std::lock_guard lock(m_lock);
    return m_browsingLoop && m_browsingLoop == platform::RunLoop::current();
}

// Chooses the thread for an update: the calling one when not browsing or already on the browsing
// thread, otherwise the browsing thread's run loop, without waiting for it. A null service is
// accepted.
void GBCPFavoritesServiceBrowser::updateWithNewlyRegisteredService(const std::shared_ptr<GBCPPrintService>& newService)
{
    std::shared_ptr<platform::RunLoop> loop;
    {
        // Held through the update here, so another thread's start cannot
        // make it the browsing thread's between the look and the update.
        std::lock_guard lock(m_lock);
        loop = m_browsingLoop;
        // Not browsing: on the calling thread, as designed; start lets go
        // of what is found now back on this thread.
        if (!loop)
            m_foundLoop = platform::RunLoop::current();
        if (!loop || loop == platform::RunLoop::current()) {
            updateFoundServices(newService);
            return;
        }
    }
    // The browsing thread resolves what it holds; the caller's object stays
    // the caller's.
    std::shared_ptr<GBCPPrintService> handed = newService ? newService->copyWithAttributes() : nullptr;
    // The queued block holds the browser weakly, so waiting work does not keep it alive.
    std::weak_ptr<GBCPFavoritesServiceBrowser> weak = std::static_pointer_cast<GBCPFavoritesServiceBrowser>(shared_from_this());
    loop->perform([weak, handed] {
        auto self = weak.lock();
        if (!self)
            return;
        std::lock_guard lock(self->m_lock);
        // Stopped meanwhile: the next start's first tick does it.
        if (self->isOnBrowsingThread())
            self->updateFoundServices(handed);
    });
}

// Checks nothing while the browser is stopped, since updates may then run on whichever thread
// calls.
void GBCPFavoritesServiceBrowser::checkBrowsingThread() const
{
    std::lock_guard lock(m_lock);
    if (m_browsingLoop)
        m_browsingThread.check();
}

// Works in two passes. The first adds registered printers that are not yet found, the second
// removes found ones no longer registered. With A and B registered and B and C found, A is added,
// B is left alone and C is removed.
void GBCPFavoritesServiceBrowser::updateFoundServices(const std::shared_ptr<GBCPPrintService>& newService)
{
    checkBrowsingThread();
    // A copy, because the calls in the loop report to listeners, who may change the registrations
    // meanwhile.
    const ServiceList snapshot = registeredPrintServices();
    for (const auto& registered : snapshot) {
        std::lock_guard lock(m_lock);
        if (containsPrintService(registered))
            continue;
        // An available new service goes in as the object given, in place of the registered one
        // read back from storage, and is resolved at once. It is listed and listened to before it
        // is reported.
        if (newService && newService->isAvailable() && serviceIsEqualService(*newService, *registered)) {
            m_unresolvedServices.push_back(newService);
            newService->addDelegate(asServiceDelegate());
            notifyDidFindService(newService, false);
            resolveService(newService);
        } else {
            addUnresolvedService(registered);
        }
    }
    // Copied after the first pass, so it includes what was just added and removeService() can
    // change the real lists during the walk.
    const ServiceList found = foundServices();
    for (const auto& service : found) {
        std::lock_guard lock(m_lock);
        if (!printServiceIsRegistered(service))
            removeService(service);
    }
}

void GBCPFavoritesServiceBrowser::browse()
{
    // The found services are matched to the registrations before the base class browses them.
    update();
    std::lock_guard lock(m_lock);
    GBCPServiceBrowser::browse();
}

void GBCPFavoritesServiceBrowser::stop()
{
    checkBrowsingThread();
    {
        std::lock_guard lock(m_lock);
        // Dropping the cache makes the next read take the list from user defaults. Clearing the
        // loop also turns updates still queued on it into no-ops.
        m_registered.reset();
        m_browsingLoop.reset();
    }
    std::lock_guard lock(m_lock);
    GBCPServiceBrowser::stop();
}

void GBCPFavoritesServiceBrowser::start()
{
    std::lock_guard lock(m_lock);
    // A second start while browsing changes nothing, so the browser stays with the thread that
    // started it first.
    if (isBrowsing())
        return;
    // The thread that starts the browser owns its found services, their
    // resolution and the browse timer until it stops it. Services found
    // before were resolved elsewhere: they are let go silently, as stop
    // does, and the first tick finds the registered printers again. Their
    // resolvers belong to the thread that found them, so their last
    // references drop there.
    auto letGo = std::make_shared<ServiceList>(services());
    for (const auto& service : *letGo)
        leaveService(service);
    m_resolvedServices.clear();
    m_unresolvedServices.clear();
    auto foundLoop = m_foundLoop.lock();
    m_foundLoop.reset();
    // Handed over just when another thread's loop found them and still exists; otherwise they are
    // released here.
    if (!letGo->empty() && foundLoop && foundLoop != platform::RunLoop::current())
        foundLoop->perform([letGo] { letGo->clear(); });
    else
        letGo->clear();
    // The thread and loop are set before the base class starts, so that checks and updates made
    // from then on see this thread as the browsing one.
    m_browsingThread.rebindToCurrentThread();
    m_browsingLoop = platform::RunLoop::current();
    GBCPServiceBrowser::start();
}

// Both resolver callbacks take the lock around the base class's handling, so that a lookup on
// another thread does not see the found services halfway through a change.
void GBCPFavoritesServiceBrowser::serviceDidResolveAttributes(MPService& service)
{
    std::lock_guard lock(m_lock);
    GBCPServiceBrowser::serviceDidResolveAttributes(service);
}

void GBCPFavoritesServiceBrowser::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error)
{
    std::lock_guard lock(m_lock);
    GBCPServiceBrowser::serviceDidNotResolve(service, error);
}
