// The discovery side of the devices manager: the browsing thread, its
// browsers, resolving what they find, and placing resolved services on
// devices on the starting thread.

#include "devices/MPDevicesManager.h"

#include "devices/MPDeviceInfoManager.h"
#include "devices/MPDevicesAnalytics.h"
#include "devices/MPPrintInterface.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "discovery/service/MPBonjourServiceBrowser.h"
#include "discovery/service/MPManualServiceBrowser.h"
#include "discovery/snmp/GBSNMPService.h"
#include "platform/foundation/Date.h"

namespace devices_manager_discovery_detail {

// How long one run of the browsing thread's run loop lasts before it looks
// at its cancel flag again (stop() also wakes it at once).
constexpr double kBrowsingSlice = 10;

// Matches by identity or by isEqual(), so a second object describing a service already held counts
// as a duplicate.
bool containsService(const std::vector<std::shared_ptr<MPService>>& services, const MPService& service)
{
    for (const auto& held : services)
        if (held.get() == &service || held->isEqual(service))
            return true;
    return false;
}

} // namespace devices_manager_discovery_detail

// Must run on the manager's own thread, whose run loop becomes the place where results are
// delivered. A second call while started does nothing. It returns once the browsing thread has
// published itself, so work can be posted to that thread straight afterwards.
void MPDevicesManager::start()
{
    m_threadAffinity.check();
    if (m_started)
        return;
    m_started = true;
    m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidStart(*this); });
    auto loop = platform::RunLoop::current();
    GBSNMPService::defaultService()->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    {
        // The loop is stored before the browsing thread exists, since performOnStartingThread()
        // drops work while no loop is set. The lock is needed because the browsing thread reads
        // this field too.
        std::lock_guard lock(m_sharedLock);
        m_startingLoop = loop;
    }
    // The browsing thread owns the manager until it has let go of it, just
    // before stop() hears that it ended, so the manager never dies there.
    platform::Thread::detachNewThread(
        [self = sharedSelf()]() mutable {
            // The raw pointer is read first because moving the captured pointer into the argument
            // leaves it empty.
            MPDevicesManager* manager = self.get();
            manager->browserThreadBody(std::move(self));
        },
        "devices-browsing");
    m_browsingThreadStateCondition.lock();
    // A wait can wake without cause, so the pointer itself is the condition: it is set by
    // browserThreadBody() under the same lock.
    while (!m_browsingThread)
        m_browsingThreadStateCondition.wait();
    m_browsingThreadStateCondition.unlock();
    MPDevicesAnalytics::send({ "Wi-Fi discovery initiated", std::nullopt, std::nullopt, 0, {} });
}

// Runs the whole life of the browsing thread: publish the thread, set up the browsers on its run
// loop, spin until cancelled, then take everything down in this same thread. Browser and service
// callbacks arrive here, and whatever concerns devices is posted on to the starting thread.
void MPDevicesManager::browserThreadBody(std::shared_ptr<MPDevicesManager> self)
{
    auto thread = platform::Thread::current();
    m_browsingThreadStateCondition.lock();
    m_browsingThread = thread;
    m_browsingThreadStateCondition.signal();
    m_browsingThreadStateCondition.unlock();

    auto loop = platform::RunLoop::current();
    // The browsing thread's own objects (browsers, services under
    // resolution) are checked against this thread from here on.
    m_browsingAffinity.rebindToCurrentThread();
    // The registered cloud printers first, as the design orders it; their
    // browser's timer runs on this thread's run loop.
    m_browsedFavorites = MPPrintInterface::cloudPrintFavorites();
    if (m_browsedFavorites)
        m_browsedFavorites->startBrowsing(self);
    std::set<std::string> types { m_serviceType };
    m_bonjourServiceBrowser = std::make_shared<MPBonjourServiceBrowser>(types);
    m_bonjourServiceBrowser->setDelegate(self);
    m_bonjourServiceBrowser->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    m_bonjourServiceBrowser->start();
    m_manualServiceBrowser = std::make_shared<MPManualServiceBrowser>(types);
    m_manualServiceBrowser->setDelegate(self);
    m_manualServiceBrowser->scheduleInRunLoop(loop, platform::kDefaultRunLoopMode);
    m_manualServiceBrowser->start();

    // The flag is tested between slices. A cancel that also stops the loop ends the current slice
    // early, so stop() need not wait out the rest of it.
    while (!thread->isCancelled())
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode,
            platform::Date::now().addingTimeInterval(devices_manager_discovery_detail::kBrowsingSlice));

    // The delegate is cleared before stop(), so a browser that is shutting down can't call back
    // into the manager. Leaving the run loop comes before the reset that gives up the manager's
    // reference.
    for (auto* browser : { &m_bonjourServiceBrowser, &m_manualServiceBrowser }) {
        (*browser)->setDelegate(nullptr);
        (*browser)->stop();
        (*browser)->removeFromRunLoop(loop, platform::kDefaultRunLoopMode);
        browser->reset();
    }
    if (m_browsedFavorites) {
        m_browsedFavorites->stopBrowsing(this);
        m_browsedFavorites.reset();
    }
    // Services may be held elsewhere and finish resolving later, so the manager withdraws as their
    // delegate before forgetting them.
    for (const auto& service : m_unresolvedServices)
        service->removeDelegate(this);
    m_unresolvedServices.clear();
    m_unresolvedCount = 0;
    // stop() is waiting below, so the manager stays alive without this.
    self.reset();

    // Emptying this pointer is what stop() waits for, and the manager may be released soon after,
    // so all other clean-up has to come earlier.
    m_browsingThreadStateCondition.lock();
    m_browsingThread.reset();
    m_browsingThreadStateCondition.signal();
    m_browsingThreadStateCondition.unlock();
}

// Ends browsing, waits for its thread, then invalidates the devices and drops those no longer
// worth keeping. It blocks the calling thread during the wait, so work on the browsing thread must
// not itself wait for the starting thread.
void MPDevicesManager::stop()
{
    m_threadAffinity.check();
    if (!m_started)
        return;
    m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerWillStop(*this); });
    resetStatusObserver();
    if (auto thread = browsingThread()) {
        // The block runs on the browsing thread, so current() there means that thread and its
        // loop. The cancel flag is set before the loop is stopped, so the loop condition sees it
        // on return.
        bool performed = thread->perform([] {
            platform::Thread::current()->cancel();
            platform::RunLoop::current()->stop();
        });
        (void)performed; // a thread that already ended needs no cancelling
    }
    m_browsingThreadStateCondition.lock();
    while (m_browsingThread)
        m_browsingThreadStateCondition.wait();
    m_browsingThreadStateCondition.unlock();
    {
        // Cleared after the browsing thread has ended, so its last posts still find a loop; from
        // here performOnStartingThread() discards new work.
        std::lock_guard lock(m_sharedLock);
        m_startingLoop.reset();
    }
    m_allowTrackCountOfDevicesEvents = false;
    // Walks backwards because removal shifts later entries, and rechecks the bounds because
    // invalidate() may have changed the list. With three items the indexes are 2, 1, 0; if
    // handling index 2 leaves one item, index 1 is skipped and index 0 is still handled.
    for (std::size_t index = m_deviceItems.size(); index-- > 0;) {
        if (index >= m_deviceItems.size())
            continue;
        auto device = m_deviceItems[index]->device();
        if (!device->isVirtual())
            device->invalidate();
        // The entry is compared with the device again, so a list that moved during invalidate()
        // doesn't cost another device its place.
        if (index < m_deviceItems.size() && m_deviceItems[index]->device() == device && shouldRemoveDevice(device))
            removeDeviceAtIndex(index);
    }
    GBSNMPService::defaultService()->removeFromRunLoop(platform::RunLoop::current(), platform::kDefaultRunLoopMode);
    m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidStop(*this); });
    // Reset after the delegates have been told, so a start() called from one of those notices
    // returns without doing anything.
    m_started = false;
    MPDevicesAnalytics::send({ "Wi-Fi discovery finished", std::nullopt, std::nullopt, 0, {} });
}

// Returns a shared copy taken under the condition's lock, which stays usable if the thread ends
// meanwhile. It is null before start() and once browsing has ended. The cast is there because
// locking changes the condition in a const method.
std::shared_ptr<platform::Thread> MPDevicesManager::browsingThread() const
{
    auto& condition = const_cast<platform::Condition&>(m_browsingThreadStateCondition);
    condition.lock();
    auto thread = m_browsingThread;
    condition.unlock();
    return thread;
}

std::shared_ptr<MPDeviceDescriptor> MPDevicesManager::discoveringDeviceDescriptor() const
{
    std::lock_guard lock(m_sharedLock);
    return m_discoveringDeviceDescriptor;
}

// Queues work for the starting thread and returns without waiting. The block holds the manager
// weakly, so queued work neither prolongs its life nor runs after its end; with no starting loop
// the work is dropped.
void MPDevicesManager::performOnStartingThread(std::function<void(MPDevicesManager&)> work)
{
    std::shared_ptr<platform::RunLoop> loop;
    {
        std::lock_guard lock(m_sharedLock);
        loop = m_startingLoop;
    }
    if (!loop)
        return;
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    loop->perform([weakSelf, work = std::move(work)] {
        if (auto self = weakSelf.lock())
            work(*self);
    });
}

// The counterpart for the browsing thread, with the same weak hold. Work is dropped when no
// browsing thread is running, so callers that depend on it have to start() first.
void MPDevicesManager::performOnBrowsingThread(std::function<void(MPDevicesManager&)> work)
{
    auto thread = browsingThread();
    if (!thread)
        return;
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    bool performed = thread->perform([weakSelf, work = std::move(work)] {
        if (auto self = weakSelf.lock())
            work(*self);
    });
    (void)performed; // the thread is ending: discovery stops anyway
}

// Services that aren't raw, and virtual ones, count as supported without a lookup. For the others
// a match on either the make and model or the readable name is enough.
bool MPDevicesManager::isSupportedService(const MPService& service)
{
    const auto* raw = dynamic_cast<const MPRawService*>(&service);
    if (!raw || raw->isVirtual())
        return true;
    auto& supported = MPDeviceInfoManager::defaultManager();
    return supported.isDeviceSupportedForName(raw->makeAndModelName()) || supported.isDeviceSupportedForName(raw->humanReadableName());
}

// Browsing thread.

void MPDevicesManager::startResolvingServiceOnBrowsingThread(const std::shared_ptr<MPService>& service)
{
    performOnBrowsingThread([service](MPDevicesManager& self) { self.startResolvingService(service); });
}

void MPDevicesManager::startResolvingService(const std::shared_ptr<MPService>& service)
{
    if (!service || devices_manager_discovery_detail::containsService(m_unresolvedServices, *service))
        return;
    // Listed and counted before resolve(), so an answer that arrives during that call already
    // finds the service among the unresolved ones.
    m_unresolvedServices.push_back(service);
    m_unresolvedCount = m_unresolvedServices.size();
    service->addDelegate(sharedSelf());
    service->resolve();
}

void MPDevicesManager::dropUnresolvedService(const MPService& service)
{
    std::erase_if(m_unresolvedServices, [&](const std::shared_ptr<MPService>& held) { return held.get() == &service || held->isEqual(service); });
    // The list belongs to the browsing thread; this separate counter is what
    // hasUnresolvedDevices() reads, so it has to be updated with each change of the list.
    m_unresolvedCount = m_unresolvedServices.size();
}

// Tells whether the printer sought by a running setup is this service, by name or by address.
// Without a stored descriptor the answer is false.
bool MPDevicesManager::setupDescribesService(const MPService& service) const
{
    auto descriptor = discoveringDeviceDescriptor();
    return descriptor && (descriptor->describesDeviceWithName(service.name()) || descriptor->describesDeviceWithIPAddresses(service.IPAddresses()));
}

void MPDevicesManager::serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service)
{
    // A new find means the browser isn't finished, so the printer count is held back until
    // serviceBrowserDidComplete() sets the flag again.
    m_allowTrackCountOfDevicesEvents = false;
    startResolvingService(service);
}

// This overload handles a service that has gone. One still being resolved never reached a device
// and is simply forgotten here; otherwise a device may hold it, and the removal is posted to the
// starting thread.
void MPDevicesManager::serviceBrowser(MPServiceBrowser&, const std::shared_ptr<MPRawService>& service, bool)
{
    if (!service)
        return;
    if (devices_manager_discovery_detail::containsService(m_unresolvedServices, *service)) {
        // The held object can be an equal one rather than the one passed in, so the delegate is
        // removed from the held object, before it is dropped.
        for (const auto& held : m_unresolvedServices)
            if (held.get() == service.get() || held->isEqual(*service))
                held->removeDelegate(this);
        dropUnresolvedService(*service);
        if (!hasUnresolvedDevices())
            trackCountOfPrintersEvent();
        return;
    }
    std::shared_ptr<MPService> removed = service;
    performOnStartingThread([removed](MPDevicesManager& self) { self.removeServiceFromDevices(removed); });
}

void MPDevicesManager::serviceBrowserDidComplete(MPServiceBrowser&)
{
    m_allowTrackCountOfDevicesEvents = true;
    if (!hasUnresolvedDevices())
        trackCountOfPrintersEvent();
}

void MPDevicesManager::serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser&,
    const std::shared_ptr<MPDeviceDescriptor>& descriptor)
{
    m_allowTrackCountOfDevicesEvents = false;
    // The failed search is compared with the descriptor wanted now, so a late answer to an earlier
    // search doesn't fail the current setup.
    auto wanted = discoveringDeviceDescriptor();
    if (descriptor && wanted && wanted->isEqual(*descriptor))
        performOnStartingThread([](MPDevicesManager& self) { self.notifyDeviceNotFound(); });
}

void MPDevicesManager::serviceDidResolveAttributes(MPService& service)
{
    auto shared = std::static_pointer_cast<MPService>(service.shared_from_this());
    // A serial number is what lets a service go on to the devices. Without one it stays in the
    // unresolved list, and a setup looking for exactly this service is told that the printer isn't
    // supported.
    if (service.serialNumber()) {
        service.removeDelegate(this);
        dropUnresolvedService(service);
        performOnStartingThread([shared](MPDevicesManager& self) { self.handleServiceDidResolveAttributes(shared); });
        return;
    }
    if (setupDescribesService(service))
        performOnStartingThread([](MPDevicesManager& self) { self.notifyDeviceNotSupported(); });
}

void MPDevicesManager::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    // Dropping the service from the list may release the last other reference, while the parameter
    // is still used during that removal.
    auto keepAlive = service.shared_from_this();
    service.removeDelegate(this);
    if (setupDescribesService(service))
        performOnStartingThread([](MPDevicesManager& self) { self.notifyDeviceNotSupported(); });
    dropUnresolvedService(service);
    if (!hasUnresolvedDevices())
        trackCountOfPrintersEvent();
}

void MPDevicesManager::cloudPrintFavoritesDidFindService(const std::shared_ptr<MPService>& service, bool available)
{
    // An unavailable one waits for its resolution.
    if (available)
        cloudPrintFavoritesDidResolveService(service);
}

void MPDevicesManager::cloudPrintFavoritesDidResolveService(const std::shared_ptr<MPService>& service)
{
    m_browsingAffinity.check();
    // The device sees the service again and re-evaluates it.
    if (service && service->serialNumber())
        performOnStartingThread([service](MPDevicesManager& self) { self.handleServiceDidResolveAttributes(service); });
}

void MPDevicesManager::cloudPrintFavoritesDidUnresolveService(const std::shared_ptr<MPService>& service)
{
    cloudPrintFavoritesDidResolveService(service);
}

void MPDevicesManager::cloudPrintFavoritesDidRemoveService(const std::shared_ptr<MPService>& service)
{
    m_browsingAffinity.check();
    if (service)
        performOnStartingThread([service](MPDevicesManager& self) { self.removeServiceFromDevices(service); });
}

void MPDevicesManager::updateBrowserWithDesiredDeviceDescriptor()
{
    // Runs on the browsing thread, which owns both browsers. A valid descriptor with a non-empty
    // name is searched for over Bonjour, and one without a name through the manual browser. A
    // missing or invalid descriptor cancels both searches, which is how a cancelled setup gets
    // here.
    auto descriptor = discoveringDeviceDescriptor();
    if (!m_bonjourServiceBrowser || !m_manualServiceBrowser)
        return;
    if (descriptor && descriptor->isValid()) {
        if (descriptor->name() && !descriptor->name()->empty())
            m_bonjourServiceBrowser->searchForServiceWithDescriptor(descriptor, m_serviceType);
        else
            m_manualServiceBrowser->searchForServiceWithDescriptor(descriptor, m_serviceType);
    } else {
        m_bonjourServiceBrowser->cancelSearch();
        m_manualServiceBrowser->cancelSearch();
    }
}

// Starting thread.

void MPDevicesManager::handleServiceDidResolveAttributes(const std::shared_ptr<MPService>& service)
{
    m_threadAffinity.check();
    if (isAvailableDevicePresent() && checkNetworkChange())
        return; // discovery restarted on another network: the browsers find it again
    // Known devices are offered the service first, so another service of the same printer joins
    // its device; a new device is made when none accepts it.
    if (!addServiceToDevices(service))
        addDeviceWithService(service);
}

bool MPDevicesManager::addServiceToDevices(const std::shared_ptr<MPService>& service)
{
    // Iterates over a copy, since adding a service or notifying delegates may change the manager's
    // own list.
    auto items = m_deviceItems;
    for (const auto& item : items) {
        auto device = item->device();
        if (!device->addService(service))
            continue;
        auto descriptor = discoveringDeviceDescriptor();
        // The device was current already, so no change of device would be announced; delegates
        // waiting for a setup by address are notified here instead.
        if (device == m_currentDevice && descriptor && descriptor->describesDeviceWithIPAddresses(service->IPAddresses()))
            m_delegateMultiplexer.makeDelegatesPerform(
                [&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidChangeCurrentDevice(*this); });
        return true;
    }
    return false;
}

void MPDevicesManager::addDeviceWithService(const std::shared_ptr<MPService>& service)
{
    auto device = MPDevice::initWithService(service);
    if (!device)
        return;
    auto item = addDeviceItemForDevice(device);
    // Support is decided before the device is announced, so delegates told of it can already read
    // the answer.
    item->setIsDeviceSupported(isSupportedService(*service));
    postDidFindDevice(item);
    if (device->isVirtual())
        setCurrentDevice(item->device());
}

void MPDevicesManager::removeServiceFromDevices(const std::shared_ptr<MPService>& service)
{
    m_threadAffinity.check();
    for (std::size_t index = 0; index < m_deviceItems.size(); ++index) {
        auto device = m_deviceItems[index]->device();
        if (!device->removeService(service))
            continue;
        // Losing one service doesn't by itself remove the device; shouldRemoveDevice() decides.
        // The index is looked up again because the removal may have altered the list. The search
        // ends at the first device that gave the service up.
        if (shouldRemoveDevice(device))
            if (auto at = indexOfDevice(device))
                removeDeviceAtIndex(*at);
        return;
    }
}

void MPDevicesManager::startVirtualDevice()
{
    m_threadAffinity.check();
    if (m_virtualDeviceStarted)
        return;
    // Browsing has to be running first, because the virtual service is resolved on that thread and
    // the request would otherwise be dropped. From there it takes the same path as a found printer
    // and becomes the current device when added.
    start();
    m_virtualDeviceStarted = true;
    startResolvingServiceOnBrowsingThread(std::make_shared<MPVirtualRawService>());
}

// Looks for the described printer among the known devices first and asks the browsers only if none
// matches. The outcome is a new current device or one failure notice. A null or invalid descriptor
// replaces the stored one and ends the call without a notice.
void MPDevicesManager::startCurrentDeviceSetupWithDeviceDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor)
{
    m_threadAffinity.check();
    {
        std::lock_guard lock(m_sharedLock);
        m_discoveringDeviceDescriptor = descriptor;
    }
    if (!descriptor || !descriptor->isValid())
        return;
    if (!m_started || !browsingThread()) {
        failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotFound);
        return;
    }
    for (const auto& item : m_deviceItems) {
        if (!descriptor->describesDevice(*item->device()))
            continue;
        if (item->isDeviceSupported()) {
            {
                // The setup is over once a supported match is found. Clearing the descriptor
                // before the switch keeps a late browser answer from reporting it as failed.
                std::lock_guard lock(m_sharedLock);
                m_discoveringDeviceDescriptor.reset();
            }
            setCurrentDevice(item->device());
        } else {
            failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotSupported);
        }
        return;
    }
    performOnBrowsingThread([](MPDevicesManager& self) { self.updateBrowserWithDesiredDeviceDescriptor(); });
}

void MPDevicesManager::cancelStartedCurrentDeviceSetup()
{
    m_threadAffinity.check();
    {
        // Cleared before the browsing thread is asked to update, so that it finds no descriptor
        // and cancels both searches.
        std::lock_guard lock(m_sharedLock);
        m_discoveringDeviceDescriptor.reset();
    }
    if (m_started)
        performOnBrowsingThread([](MPDevicesManager& self) { self.updateBrowserWithDesiredDeviceDescriptor(); });
}

void MPDevicesManager::notifyDeviceNotFound()
{
    failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotFound);
}

void MPDevicesManager::notifyDeviceNotSupported()
{
    failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotSupported);
}

// Reports a failure at most once per setup: the first caller takes the descriptor away, and later
// ones find none and return.
void MPDevicesManager::failCurrentDeviceSetup(int code)
{
    std::shared_ptr<MPDeviceDescriptor> descriptor;
    {
        std::lock_guard lock(m_sharedLock);
        if (!m_discoveringDeviceDescriptor || !m_discoveringDeviceDescriptor->isValid())
            return;
        descriptor = std::move(m_discoveringDeviceDescriptor);
        m_discoveringDeviceDescriptor.reset();
    }
    platform::Error error(kMPCurrentDeviceSetupErrorDomain, code);
    // Delegates are called after the lock is released, since one of them may begin another setup
    // at once, which takes the same lock.
    m_delegateMultiplexer.makeDelegatesPerform(
        [&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(*this, descriptor, error); });
}

// Counts.

std::size_t MPDevicesManager::numberOfLocalDevices() const
{
    // Devices without a print interface are counted neither here nor in numberOfWendraDevices().
    // Of three devices, one with Wendra available, one without it and one with no print interface,
    // each method counts one.
    std::size_t count = 0;
    for (const auto& device : devices()) {
        auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier));
        if (print && !print->isWendraAvailable())
            ++count;
    }
    return count;
}

std::size_t MPDevicesManager::numberOfWendraDevices() const
{
    std::size_t count = 0;
    for (const auto& device : devices()) {
        auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier));
        if (print && print->isWendraAvailable())
            ++count;
    }
    return count;
}

bool MPDevicesManager::hasUnresolvedDevices() const
{
    // Also true while a browser is still searching, even with nothing left to resolve, so the
    // count isn't sent too early. Both values are loaded atomically because either thread may ask.
    return m_unresolvedCount.load() > 0 || !m_allowTrackCountOfDevicesEvents.load();
}

void MPDevicesManager::trackCountOfPrintersEvent()
{
    if (!MPDevicesAnalytics::isEnabled())
        return;
    // The registry belongs to the starting thread: the event is built there.
    bool onStartingThread;
    {
        std::lock_guard lock(m_sharedLock);
        // With no starting loop set there is nowhere to post to, so the caller is treated as being
        // on the right thread.
        onStartingThread = !m_startingLoop || m_startingLoop == platform::RunLoop::current();
    }
    if (!onStartingThread) {
        // The state is checked again on arrival, because another service may have been found while
        // the block was queued; the event then waits for a later trigger.
        performOnStartingThread([](MPDevicesManager& self) {
            if (!self.hasUnresolvedDevices())
                self.trackCountOfPrintersEvent();
        });
        return;
    }
    // The same text goes out twice: with two devices, "2" is both the event's third value and the
    // entry under key 4.
    std::string count = std::to_string(devices().size());
    MPDevicesAnalytics::send({ "Printer", "Printers-found", count, 0, { { 4, count } } });
}
