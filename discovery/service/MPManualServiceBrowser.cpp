/*
 * Finds printers by known address: the list is kept in the user defaults, and while tracking is
 * on, an MPServiceAvailability per watched address reports changes, which go to the delegate as
 * finds or removals. A targeted search tests one address; success registers it, which saves it and
 * starts watching it, and then reports it, while failure reports a descriptor with the address.
 * Scheduling starts tracking if the browser is already started, and leaving the run loop stops it
 * before the loop is forgotten.
 */
#include "discovery/service/MPManualServiceBrowser.h"

#include <algorithm>
#include <mutex>

#include "discovery/service/MPTCPIPRawService.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"

namespace manual_service_browser_detail {

constexpr unsigned kPDLDatastreamPort = 9100;

// Function-local statics are built on first use, so the mutex and the override are ready whichever
// code asks first.
std::mutex& portMapMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<std::map<std::string, unsigned>>& portMapOverride()
{
    static std::optional<std::map<std::string, unsigned>> map;
    return map;
}

// The aliasing constructor yields a pointer to the delegate base that shares the browser's own
// reference count, so no second owner is created. The result is empty when no shared_ptr owns the
// browser or its destruction has begun.
std::weak_ptr<MPServiceAvailabilityDelegate> trackerDelegateOf(MPManualServiceBrowser& browser)
{
    std::shared_ptr<MPServiceBrowser> owner = browser.weak_from_this().lock();
    if (!owner)
        return {};
    return std::shared_ptr<MPServiceAvailabilityDelegate>(owner, static_cast<MPServiceAvailabilityDelegate*>(&browser));
}

// A copy made from the address's socket-address bytes, with the port set.
std::shared_ptr<MPIPAddress> addressWithPort(const MPIPAddress& address, unsigned port)
{
    auto copy = MPIPAddress::addressWithData(address.data());
    if (copy)
        copy->setPort(port);
    return copy;
}

} // namespace manual_service_browser_detail

MPManualServiceBrowser::MPManualServiceBrowser(std::set<std::string> discoveryServiceTypes)
    : MPServiceBrowser(std::move(discoveryServiceTypes))
{
}

// Trackers are taken off the run loop here, while the members they were started with still exist.
// The second call returns at once if tracking is already off.
MPManualServiceBrowser::~MPManualServiceBrowser()
{
    stop();
    stopServiceAvailabilityTracking();
}

// Keys are matched exactly, trailing dot included: "_pdl-datastream._tcp." gives 9100, the same
// text without the dot gives nothing.
const std::map<std::string, unsigned>& MPManualServiceBrowser::serviceTypeToTCPPortMap()
{
    static const std::map<std::string, unsigned> map {
        { "_pdl-datastream._tcp.", manual_service_browser_detail::kPDLDatastreamPort },
    };
    return map;
}

void MPManualServiceBrowser::setServiceTypeToTCPPortMapForTesting(std::optional<std::map<std::string, unsigned>> map)
{
    std::lock_guard lock(manual_service_browser_detail::portMapMutex());
    manual_service_browser_detail::portMapOverride() = std::move(map);
}

// An override replaces the built-in map rather than adding to it, so a type it lacks has no port
// even if the built-in map knows it. The port is returned by value and so stays valid once the
// lock is released.
std::optional<unsigned> MPManualServiceBrowser::portForServiceType(const std::string& type) const
{
    std::lock_guard lock(manual_service_browser_detail::portMapMutex());
    const auto& overridden = manual_service_browser_detail::portMapOverride();
    const auto& map = overridden ? *overridden : serviceTypeToTCPPortMap();
    auto it = map.find(type);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::shared_ptr<MPIPAddress>> MPManualServiceBrowser::loadRegisteredIPAddresses()
{
    std::vector<std::shared_ptr<MPIPAddress>> addresses;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    platform::Value stored = defaults->objectForKey(kIPServicesDefaultsKey);
    const platform::Data* data = stored.asData();
    if (!data)
        return addresses;
    auto decoded = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!decoded || !decoded->asArray())
        return addresses;
    const auto& items = *decoded->asArray();
    // The last element decides which form the whole list has. An empty list has no last element
    // and falls through to the newer form, giving an empty result.
    if (!items.empty() && items.back().isString()) {
        // The older form: address texts. Converted and written back at once.
        for (const auto& item : items) {
            if (auto address = MPIPAddress::addressWithString(item.asString() ? std::optional<std::string_view>(*item.asString()) : std::nullopt,
                    manual_service_browser_detail::kPDLDatastreamPort))
                addresses.push_back(address);
        }
        // Must be set before synchronize(), which asks registeredIPAddresses() for the list; with
        // the cache still empty that would load the old form again and recurse without end. Texts
        // that gave no address are missing from the rewritten list.
        m_registeredIPAddresses = addresses;
        synchronize();
        return addresses;
    }
    for (const auto& item : items) {
        if (auto address = item.as<MPIPAddress>())
            addresses.push_back(address);
    }
    return addresses;
}

const std::vector<std::shared_ptr<MPIPAddress>>& MPManualServiceBrowser::registeredIPAddresses()
{
    // Loaded on first use and cached until stopServiceAvailabilityTracking() drops it, after which
    // the next call reads the defaults again.
    if (!m_registeredIPAddresses)
        m_registeredIPAddresses = loadRegisteredIPAddresses();
    return *m_registeredIPAddresses;
}

void MPManualServiceBrowser::synchronize()
{
    platform::Value::Array items;
    // Stored as archived address objects, not texts, so the next load takes the newer branch.
    for (const auto& address : registeredIPAddresses())
        items.emplace_back(std::static_pointer_cast<platform::Object>(address));
    auto archived = platform::KeyedArchiver::archivedDataWithRootValue(platform::Value(std::move(items)));
    if (!archived)
        return; // addresses always archive; nothing sensible to keep otherwise
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value(*archived), kIPServicesDefaultsKey);
    if (!defaults->synchronize())
        return; // kept in memory; written again at exit
}

// Returns true just for an address that was added. Null and already known addresses give false,
// which keeps handleNewIPAddress from starting a second tracker for the same address.
bool MPManualServiceBrowser::registerIPAddress(const std::shared_ptr<MPIPAddress>& address)
{
    if (!address)
        return false;
    // This call also fills the cache, which the push_back through m_registeredIPAddresses below
    // relies on.
    const auto& known = registeredIPAddresses();
    if (std::any_of(known.begin(), known.end(), [&](const auto& entry) { return entry && entry->isEqual(*address); }))
        return false;
    m_registeredIPAddresses->push_back(address);
    synchronize();
    return true;
}

void MPManualServiceBrowser::handleNewIPAddress(const std::shared_ptr<MPIPAddress>& address)
{
    if (registerIPAddress(address))
        processIPAddress(address);
}

void MPManualServiceBrowser::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (m_runLoop)
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
    startServiceAvailabilityTracking();
}

void MPManualServiceBrowser::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (!m_runLoop || m_runLoop != loop || m_runLoopMode != mode)
        return;
    // Has to come before the loop and mode are cleared, since the trackers are stopped with
    // exactly those two.
    stopServiceAvailabilityTracking();
    m_runLoop.reset();
    m_runLoopMode.clear();
}

void MPManualServiceBrowser::startServiceAvailabilityTracking()
{
    m_threadAffinity.check();
    if (!isStarted() || m_availabilityTrackingStarted)
        return;
    m_availabilityTrackingStarted = true;
    // A copy: watching may not change the list, but keep iteration safe.
    auto addresses = registeredIPAddresses();
    for (const auto& address : addresses)
        processIPAddress(address);
}

void MPManualServiceBrowser::stopServiceAvailabilityTracking()
{
    if (!m_availabilityTrackingStarted)
        return;
    m_threadAffinity.check();
    // Drops the cache, not the stored list: a later start reads the addresses from the defaults
    // again.
    m_registeredIPAddresses.reset();
    if (m_runLoop && !m_runLoopMode.empty()) {
        for (const auto& tracker : m_serviceAvailabilityTrackers) {
            // Detached first, so that nothing a tracker reports while being stopped reaches this
            // browser.
            tracker->setDelegate(nullptr);
            tracker->stopTrackingInRunLoop(m_runLoop, m_runLoopMode);
        }
    }
    m_serviceAvailabilityTrackers.clear();
    m_availabilityTrackingStarted = false;
}

void MPManualServiceBrowser::processIPAddress(const std::shared_ptr<MPIPAddress>& address)
{
    m_threadAffinity.check();
    if (!address || discoveryServiceTypes().empty())
        return;
    // The first type in the set alone decides the port. If it has no mapped port, the address is
    // not watched.
    auto port = portForServiceType(*discoveryServiceTypes().begin());
    if (!port)
        return;
    // The copy keeps the registered address unchanged: one registered with port 0 is watched at
    // 9100 but stays at port 0 in the saved list.
    auto watched = manual_service_browser_detail::addressWithPort(*address, *port);
    if (!watched)
        return;
    auto tracker = std::make_shared<MPServiceAvailability>(watched);
    tracker->setDelegate(manual_service_browser_detail::trackerDelegateOf(*this).lock());
    m_serviceAvailabilityTrackers.push_back(tracker);
    tracker->startTrackingInRunLoop(m_runLoop, m_runLoopMode);
}

void MPManualServiceBrowser::serviceAvailabilityTrackerDidTrackAvailabilityChange(MPServiceAvailability& tracker)
{
    m_threadAffinity.check();
    auto service = MPTCPIPRawService::initWithIPAddresses({ tracker.IPAddress() });
    auto d = delegate();
    if (!d)
        return;
    // The overloads differ in meaning: two arguments report a find, three a removal, here with
    // moreComing false because a tracker reports one address at a time.
    if (tracker.isAvailable())
        d->serviceBrowser(*this, std::static_pointer_cast<MPRawService>(service));
    else
        d->serviceBrowser(*this, std::static_pointer_cast<MPRawService>(service), false);
}

void MPManualServiceBrowser::searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor,
    const std::string& serviceType)
{
    m_threadAffinity.check();
    auto port = portForServiceType(serviceType);
    std::shared_ptr<MPIPAddress> address = descriptor ? descriptor->IPAddress() : nullptr;
    std::shared_ptr<MPIPAddress> tested = port && address ? manual_service_browser_detail::addressWithPort(*address, *port) : nullptr;
    if (!tested) {
        notifyDelegateDidFailToFindServiceIPAddress(address);
        return;
    }
    // Replaces an earlier search. The member must be set before the test starts, because
    // serviceAvailabilityTrackerDidTestAvailability ignores a tracker that is not the current one.
    m_searchServiceAvailability = std::make_shared<MPServiceAvailability>(tested);
    m_searchServiceAvailability->setDelegate(manual_service_browser_detail::trackerDelegateOf(*this).lock());
    // Keep the test alive through its own report, which may replace it.
    auto test = m_searchServiceAvailability;
    test->testServiceAvailability();
}

void MPManualServiceBrowser::cancelSearch()
{
    m_threadAffinity.check();
    // Dropping the member may not end the tracker, as searchForServiceWithDescriptor holds its own
    // reference while the test starts. Without a delegate, a late result goes nowhere.
    if (m_searchServiceAvailability)
        m_searchServiceAvailability->setDelegate(nullptr);
    m_searchServiceAvailability.reset();
}

void MPManualServiceBrowser::serviceAvailabilityTrackerDidTestAvailability(MPServiceAvailability& tracker)
{
    m_threadAffinity.check();
    // Filters out results of a search that was replaced or cancelled in the meantime.
    if (!m_searchServiceAvailability || m_searchServiceAvailability.get() != &tracker)
        return;
    // These references keep the tracker and the browser alive through the delegate calls below,
    // which may start a new search or release the browser.
    auto test = m_searchServiceAvailability;
    auto self = shared_from_this();
    if (test->isAvailable()) {
        handleNewIPAddress(test->IPAddress());
        auto service = MPTCPIPRawService::initWithIPAddresses({ test->IPAddress() });
        if (auto d = delegate())
            d->serviceBrowser(*this, std::static_pointer_cast<MPRawService>(service));
    } else {
        notifyDelegateDidFailToFindServiceIPAddress(test->IPAddress());
    }
    // The delegate may have begun another search from within its callback; that one must not be
    // cleared here.
    if (m_searchServiceAvailability == test)
        m_searchServiceAvailability.reset();
}

void MPManualServiceBrowser::notifyDelegateDidFailToFindServiceIPAddress(const std::shared_ptr<MPIPAddress>& address)
{
    // Reports just for the search in progress: without one, or with a different address, nothing
    // is sent.
    if (!address || !m_searchServiceAvailability || !m_searchServiceAvailability->IPAddress()
        || !m_searchServiceAvailability->IPAddress()->isEqual(*address))
        return;
    // Cleared before the delegate is told, so a new search it starts from the callback is kept.
    m_searchServiceAvailability.reset();
    if (auto d = delegate())
        d->serviceBrowserDidFailToFindServiceWithDescriptor(*this, std::make_shared<MPDeviceDescriptor>(std::nullopt, address));
}
