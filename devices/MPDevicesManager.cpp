/*
 * Turns device, network and registration callbacks into changes of one device list and one current
 * device. A device enters through addDeviceItemForDevice, and its later state changes arrive in
 * deviceStateDidChange, which announces its first availability and may make it current. After
 * setUp has restored the first current device, changes go through setCurrentDevice, which swaps
 * the status observer, saves the choice for the network, refreshes the shared snapshot and tells
 * the delegates, in that order. A new network name leads through checkNetworkChange: stop, swap
 * the name and the device, start. The list and the current device belong to the owning thread;
 * other threads get the locked snapshot or post work back.
 */
#include "devices/MPDevicesManager.h"

#include <algorithm>
#include <mutex>

#include "core/network/GBNetworkSettings.h"
#include "devices/MPCloudPrintFavoritesNotifications.h"
#include "devices/MPDeviceInfoManager.h"
#include "devices/MPDevicesAnalytics.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "platform/foundation/UserDefaults.h"
#include "tova/MPTOVACurrentDevice.h"

PLATFORM_DEFINE_CLASS(MPDevicesManager);

namespace devices_manager_detail {

constexpr double kNetworkRecheckDelay = 10;

// What the data-model thread may know of the current device: a copy made
// on the main thread, read under the lock.
struct CurrentDeviceSnapshot {
    std::mutex lock;
    // Identity only: it is compared with a manager's address and never dereferenced, so that a
    // manager being destroyed clears the copy only if it was the last to publish.
    const void* publisher { nullptr };
    bool available { false };
    // Text as addressString() gives it; the probe looks for an exact match of the whole string.
    std::vector<std::string> addresses;
};

// One copy for the process, shared by all managers: the last one to publish replaces what another
// left there. The function-local static makes the first use safe from whichever thread comes
// first.
CurrentDeviceSnapshot& snapshot()
{
    static CurrentDeviceSnapshot instance;
    return instance;
}

} // namespace devices_manager_detail

std::shared_ptr<MPDevicesManager> MPDevicesManager::defaultManager()
{
    static std::shared_ptr<MPDevicesManager> manager = [] {
        auto made = initWithServiceType(std::nullopt);
        // Publishing comes before the probe is installed, so the probe's first question already
        // finds a filled copy.
        made->setPublishesCurrentDevice(true);
        MPTOVASetCurrentDeviceProbe([](const MPIPAddress& host) { return isAddressOfAvailableCurrentDevice(host); });
        return made;
    }();
    return manager;
}

std::shared_ptr<MPDevicesManager> MPDevicesManager::initWithServiceType(std::optional<std::string> serviceType)
{
    // Built in two steps because setUp calls sharedSelf(), and shared_from_this() works only once
    // a shared_ptr owns the object. None of this could run in the constructor.
    auto manager = std::make_shared<MPDevicesManager>();
    manager->setUp(std::move(serviceType));
    return manager;
}

void MPDevicesManager::setUp(std::optional<std::string> serviceType)
{
    m_serviceType = serviceType.value_or(kMPDefaultDiscoveryServiceType);
    m_currentNetworkSSID = retrieveCurrentNetworkSSID();
    // Assigned directly, not through setCurrentDevice: restoring the remembered printer is not a
    // change, so nothing is saved again and no delegate is told. The two steps that a current
    // device always needs, didBecomeCurrent and the status subscription, are therefore repeated
    // here.
    m_currentDevice = lastUsedDeviceForSSID(m_currentNetworkSSID);
    if (m_currentDevice) {
        m_currentDevice->didBecomeCurrent();
        if (auto observer = currentDeviceStatusObserver())
            observer->subscribeDelegate(sharedSelf(), { kMPDeviceStatusInfoStatusKey });
    }
    // The e-mail-print devices first, then the current device.
    platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPDevicesManagerWendraDevicesKey);
    if (const platform::Data* data = stored.asData()) {
        auto decoded = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
        if (decoded && decoded.value().isArray())
            for (const auto& entry : *decoded.value().asArray())
                if (auto device = entry.as<MPDevice>())
                    m_wendraDevices.push_back(device);
    }
    // A stored device equal to the current one is skipped so that the current object itself gets
    // listed below. addDeviceItemForDevice returns the existing item for an equal device, so
    // adding the stored twin first would keep the current object out of the list, and its delegate
    // would not be set.
    for (const auto& device : m_wendraDevices)
        if (!(m_currentDevice && m_currentDevice->isEqual(*device)))
            addDeviceItemForDevice(device);
    if (m_currentDevice)
        addDeviceItemForDevice(m_currentDevice);
    // Needs the list filled above: it picks the registered devices out of devices() and overwrites
    // the stored list with them. Run on an empty list, it would store an empty one.
    synchronizeWendraDevices();
    MPReachability::sharedReachabilityForLocalWiFiConnection()->addDelegate(sharedSelf());
    // The notification blocks hold the manager weakly. A strong reference would keep it alive for
    // as long as it is observed, and the destructor that ends the observation would never run.
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    m_favoritesObservation = platform::NotificationCenter::defaultCenter().addObserver(this,
        kGBCPFavoritesBrowserDidUpdateServicesListNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->wendraDevicesListDidChange();
        });
    // cloudPrintServiceBrowserWillReset: the manager leaves the browser
    // that is being dropped. On the browsing thread, which owns what it
    // browses: that browser, which nobody else uses from now on, stops
    // there too. Ended by removeObserver(this) at destruction.
    (void)platform::NotificationCenter::defaultCenter().addObserver(this,
        kGBCPSharedFavoritesServiceBrowserWillResetNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->performOnBrowsingThread([](MPDevicesManager& manager) {
                    if (!manager.m_browsedFavorites)
                        return;
                    manager.m_browsedFavorites->stopBrowsing(&manager);
                    manager.m_browsedFavorites.reset();
                });
        });
    m_resignActiveObservation = platform::NotificationCenter::defaultCenter().addObserver(this,
        platform::kApplicationWillResignActiveNotification, nullptr, [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock())
                self->applicationWillResignActive();
        });
}

// Every removal here takes the plain this pointer, because sharedSelf() can no longer be used once
// destruction has begun.
MPDevicesManager::~MPDevicesManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    MPReachability::sharedReachabilityForLocalWiFiConnection()->removeDelegate(this);
    if (m_currentDeviceStatusObserver)
        m_currentDeviceStatusObserver->unsubscribeDelegate(this);
    for (const auto& item : m_deviceItems)
        item->device()->removeDelegate(this);
    auto& snapshot = devices_manager_detail::snapshot();
    std::lock_guard lock(snapshot.lock);
    // Another manager may have published since; its copy must survive this one's end.
    if (snapshot.publisher == this) {
        snapshot.publisher = nullptr;
        snapshot.available = false;
        snapshot.addresses.clear();
    }
}

// Returns a new vector, so a caller can keep looping over it while devices are added to or removed
// from the list.
std::vector<std::shared_ptr<MPDevice>> MPDevicesManager::devices() const
{
    std::vector<std::shared_ptr<MPDevice>> list;
    for (const auto& item : m_deviceItems)
        if (item->isDeviceSupported())
            list.push_back(item->device());
    return list;
}

std::vector<std::shared_ptr<MPDevice>> MPDevicesManager::unsupportedDevices() const
{
    std::vector<std::shared_ptr<MPDevice>> list;
    for (const auto& item : m_deviceItems)
        if (!item->isDeviceSupported())
            list.push_back(item->device());
    return list;
}

bool MPDevicesManager::isLocalWiFiReachable() const
{
    return MPReachability::sharedReachabilityForLocalWiFiConnection()->isReachableViaWiFi();
}

// Compares pointers, not isEqual: another object for the same printer does replace the current
// one, with all the notifications. Null is allowed and leaves no current device. The old device is
// handled last, when m_currentDevice already names the new one, since shouldRemoveDevice spares
// whatever is current.
void MPDevicesManager::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    m_threadAffinity.check();
    if (device == m_currentDevice)
        return;
    // Also drops the delayed check that updateForCurrentNetwork may have scheduled.
    platform::RunLoop::current()->cancelPerforms(this);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(kMPWendraEnabledForCurrentDeviceKey);
    // Must come before the new observer is asked for: currentDeviceStatusObserver returns its
    // cached observer without checking which device it was made for.
    resetStatusObserver();
    auto old = m_currentDevice;
    m_currentDevice = device;
    if (m_currentDevice) {
        m_currentDevice->didBecomeCurrent();
        if (auto observer = currentDeviceStatusObserver())
            observer->subscribeDelegate(sharedSelf(), { kMPDeviceStatusInfoStatusKey });
    }
    // A virtual device is neither remembered for the network nor allowed to alter the Tindle flag.
    // Null takes the other branch, where saving and flag update both return early, so the printer
    // remembered for this network stays stored and only m_virtualDeviceStarted is cleared.
    if (m_currentDevice && m_currentDevice->isVirtual()) {
        if (!isLocalWiFiReachable())
            stop();
    } else {
        setLastUsedDevice(m_currentDevice, m_currentNetworkSSID);
        updateTindleBlockFlag();
        m_virtualDeviceStarted = false;
    }
    // Published before the delegates run, so that whatever they set off on other threads is
    // already answered for the new device.
    publishCurrentDevice();
    m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidChangeCurrentDevice(*this); });
    if (m_currentDevice)
        trackCurrentPrinterChangedEvent();
    if (old) {
        old->didResignCurrent();
        // An old device that is real and still available stays listed; one that is unavailable and
        // not Wendra-activated leaves the list now, as nothing else holds it there.
        if (shouldRemoveDevice(old))
            if (auto index = indexOfDevice(old))
                removeDeviceAtIndex(*index);
    }
}

void MPDevicesManager::trackCurrentPrinterChangedEvent()
{
    if (!MPDevicesAnalytics::isEnabled())
        return;
    // Manager and device may both go away while the answer is pending, hence the weak references.
    // If the user switches from A to B before A's answer arrives, A's event is dropped and only
    // B's can be sent.
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    std::weak_ptr<MPDevice> weakDevice = m_currentDevice;
    auto loop = platform::RunLoop::current();
    MPDevicesAnalytics::retrieveUserConsentSourceForDevice(m_currentDevice, [weakSelf, weakDevice, loop](bool fromApplication) {
        // The answer is used on the manager's thread, and only for the device still current.
        loop->perform([weakSelf, weakDevice, fromApplication] {
            auto self = weakSelf.lock();
            auto device = weakDevice.lock();
            if (!self || !device || device != self->m_currentDevice)
                return;
            MPDevicesAnalytics::send(MPDevicesAnalytics::printerChangedEvent(*device, fromApplication,
                GBNetworkSettings::isCurrentNetworkVQDirectNetwork()));
        });
    });
}

void MPDevicesManager::addDevice(const std::shared_ptr<MPDevice>& device, bool makeCurrent)
{
    m_threadAffinity.check();
    if (!device || (!makeCurrent && !m_started))
        return;
    auto item = addDeviceItemForDevice(device);
    // Uses the item's device, not the argument: if an equal device was already listed, that object
    // becomes current, so the list and the current device keep sharing one object.
    setCurrentDevice(item->device());
    if (!m_started)
        item->device()->invalidate();
}

// Looks at all items, so an available but unsupported device counts too.
bool MPDevicesManager::isAvailableDevicePresent() const
{
    for (const auto& item : m_deviceItems)
        if (item->device()->isAvailable())
            return true;
    return false;
}

// Made on first request and then cached until resetStatusObserver. Null when there is no current
// device.
std::shared_ptr<MPStatusObserver> MPDevicesManager::currentDeviceStatusObserver()
{
    if (!m_currentDevice)
        return nullptr;
    if (!m_currentDeviceStatusObserver)
        m_currentDeviceStatusObserver = MPStatusObserver::statusObserverWithDevice(m_currentDevice);
    return m_currentDeviceStatusObserver;
}

std::shared_ptr<MPStatusObserver> MPDevicesManager::statusObserverWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // For the current device the cached observer is shared, so its subscribers all watch one
    // object; the test is on the pointer, so an equal copy of the device does not qualify.
    if (device && device == m_currentDevice)
        return currentDeviceStatusObserver();
    return MPStatusObserver::statusObserverWithDevice(device);
}

void MPDevicesManager::resetStatusObserver()
{
    if (m_currentDeviceStatusObserver) {
        m_currentDeviceStatusObserver->unsubscribeDelegate(this);
        m_currentDeviceStatusObserver.reset();
    }
}

void MPDevicesManager::updateForCurrentNetwork()
{
    m_threadAffinity.check();
    auto loop = platform::RunLoop::current();
    loop->cancelPerforms(this);
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    // Scheduled before the immediate check on purpose. If that check switches networks it cancels
    // this one, which is then not needed; if it finds no new name, the delayed one stays and looks
    // again.
    loop->performAfterDelay(devices_manager_detail::kNetworkRecheckDelay, this, [weakSelf] {
        if (auto self = weakSelf.lock()) {
            bool switched = self->checkNetworkChange();
            (void)switched; // the delayed check only catches a late network name
        }
    });
    bool switched = checkNetworkChange();
    (void)switched;
}

// Returns true only when the manager moved to another network. A missing name is not a change
// here: the old name and device stay, and the loss of Wi-Fi is dealt with in
// reachabilityDidChange.
bool MPDevicesManager::checkNetworkChange()
{
    m_threadAffinity.check();
    auto ssid = retrieveCurrentNetworkSSID();
    if (!ssid || ssid == m_currentNetworkSSID)
        return false;
    // With the virtual device started, discovery is started again but the current device and the
    // stored network name stay untouched.
    if (m_virtualDeviceStarted) {
        start();
        return false;
    }
    stop();
    platform::RunLoop::current()->cancelPerforms(this);
    // The name must change before setCurrentDevice, which saves the device under
    // m_currentNetworkSSID. Say network H remembers printer A and network O remembers B: on moving
    // to O, B is saved under O. With the old name still in place, B would overwrite A under H.
    m_currentNetworkSSID = ssid;
    auto remembered = lastUsedDeviceForSSID(ssid);
    if (m_currentDevice && remembered && m_currentDevice->isEqual(*remembered)) {
        // The same printer is remembered for both networks: the current object is kept, delegates
        // hear of no change, and only the entry for the new network is refreshed.
        setLastUsedDevice(m_currentDevice, ssid);
    } else {
        // The remembered device was just decoded from storage. If an equal one is listed, that
        // object is taken instead, since it is the one that already has this manager as its
        // delegate.
        if (remembered)
            if (auto index = indexOfDevice(remembered))
                remembered = m_deviceItems[*index]->device();
        // May be null for a network seen for the first time. Then deviceStateDidChange picks the
        // first supported device that reports a change.
        setCurrentDevice(remembered);
        // setCurrentDevice does not list the device, so a decoded one is added here; for a listed
        // one this does nothing.
        if (m_currentDevice)
            addDeviceItemForDevice(m_currentDevice);
    }
    start();
    return true;
}

// Tries the Wi-Fi name first. With Wi-Fi reachable but unnamed it asks once more and returns that
// answer, even if empty, so a Wi-Fi network never passes for a cellular one. Otherwise a reachable
// connection with at least one system address gets one fixed name, so all such connections share a
// single remembered device.
std::optional<std::string> MPDevicesManager::retrieveCurrentNetworkSSID() const
{
    if (auto ssid = GBNetworkSettings::currentWiFiSSID())
        return ssid;
    if (isLocalWiFiReachable())
        return GBNetworkSettings::currentWiFiSSID();
    if (MPReachability::reachabilityForInternetConnection()->isReachable() && !GBNetworkSettings::systemIPAddresses().empty())
        return std::string(kMP3GNetworkName);
    return std::nullopt;
}

// The whole dictionary, network name to archived device. Missing, undecodable or wrongly typed
// data all give a null value, which callers test with isDictionary().
platform::Value MPDevicesManager::lastUsedDevices() const
{
    platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPDevicesManagerLastUsedDevicesKey);
    const platform::Data* data = stored.asData();
    if (!data)
        return {};
    auto decoded = platform::KeyedUnarchiver::unarchiveValueWithData(*data);
    return decoded && decoded.value().isDictionary() ? decoded.value() : platform::Value();
}

void MPDevicesManager::setLastUsedDevice(const std::shared_ptr<MPDevice>& device, const std::optional<std::string>& ssid)
{
    if (!device || !ssid)
        return;
    // The dictionary is stored as one archive, so it is read, changed in one entry and written
    // back whole; this keeps the devices of the other networks.
    platform::Value devices = lastUsedDevices();
    if (!devices.isDictionary())
        devices = platform::Value::dictionary();
    devices.set(*ssid, platform::Value(std::static_pointer_cast<platform::Object>(device)));
    auto data = platform::KeyedArchiver::archivedDataWithRootValue(devices);
    if (!data)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(platform::Value(data.value()), kMPDevicesManagerLastUsedDevicesKey);
    bool written = defaults->synchronize();
    (void)written; // kept in memory; written again at exit
}

// Decodes the archive on each call, so the result is a separate object from any listed device.
// Compare it with isEqual or indexOfDevice, not by pointer.
std::shared_ptr<MPDevice> MPDevicesManager::lastUsedDeviceForSSID(const std::optional<std::string>& ssid) const
{
    if (!ssid)
        return nullptr;
    platform::Value devices = lastUsedDevices();
    return devices.isDictionary() ? devices[*ssid].as<MPDevice>() : nullptr;
}

void MPDevicesManager::applicationWillResignActive()
{
    // Archives the current device again, so that what it has learned since it was chosen is stored
    // as well.
    if (m_currentDevice && !m_currentDevice->isVirtual())
        setLastUsedDevice(m_currentDevice, m_currentNetworkSSID);
}

// The device must not be null. Equal devices share one item: for a duplicate the existing item
// comes back, and its device may be a different object from the argument, so callers should go on
// with item->device().
std::shared_ptr<MPDeviceItem> MPDevicesManager::addDeviceItemForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (auto index = indexOfDevice(device))
        return m_deviceItems[*index];
    auto item = std::make_shared<MPDeviceItem>(device);
    device->addDelegate(sharedSelf());
    item->setIsDeviceSupported(MPDeviceInfoManager::defaultManager().isDeviceSupportedForName(device->modelName()));
    m_deviceItems.push_back(item);
    if (!hasUnresolvedDevices())
        trackCountOfPrintersEvent();
    return item;
}

void MPDevicesManager::removeDeviceAtIndex(std::size_t index)
{
    if (index >= m_deviceItems.size())
        return;
    // This reference keeps the item and its device alive after the erase. Delegates are told last,
    // when the device is already gone from devices().
    auto item = m_deviceItems[index];
    item->device()->removeDelegate(this);
    m_deviceItems.erase(m_deviceItems.begin() + static_cast<std::ptrdiff_t>(index));
    if (!hasUnresolvedDevices())
        trackCountOfPrintersEvent();
    auto device = item->device();
    if (item->isDeviceSupported())
        m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidRemoveDevice(*this, device); });
    else
        m_delegateMultiplexer.makeDelegatesPerform(
            [&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidRemoveUnsupportedDevice(*this, device); });
}

void MPDevicesManager::postDidFindDevice(const std::shared_ptr<MPDeviceItem>& item)
{
    // Set before the delegates run: if one of them causes another deviceStateDidChange for this
    // device, the find is not announced twice.
    item->setDidFindIsPosted(true);
    auto device = item->device();
    if (item->isDeviceSupported())
        m_delegateMultiplexer.makeDelegatesPerform([&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidFindDevice(*this, device); });
    else
        m_delegateMultiplexer.makeDelegatesPerform(
            [&](MPDevicesManagerDelegate& delegate) { delegate.devicesManagerDidFindUnsupportedDevice(*this, device); });
    auto descriptor = discoveringDeviceDescriptor();
    if (descriptor && descriptor->isValid() && descriptor->describesDevice(*device)) {
        if (item->isDeviceSupported()) {
            {
                // The setup is over, so its descriptor is cleared before the device becomes
                // current. The lock covers only the reset; setCurrentDevice calls delegates, and
                // the mutex is not recursive, so a delegate that touched the descriptor would
                // block on it.
                std::lock_guard lock(m_sharedLock);
                m_discoveringDeviceDescriptor.reset();
            }
            setCurrentDevice(device);
        } else {
            failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotSupported);
        }
    }
}

std::optional<std::size_t> MPDevicesManager::indexOfDevice(const std::shared_ptr<MPDevice>& device) const
{
    if (!device)
        return std::nullopt;
    for (std::size_t i = 0; i < m_deviceItems.size(); ++i)
        if (m_deviceItems[i]->device()->isEqual(*device))
            return i;
    return std::nullopt;
}

// True only for a device that is not current, is either unavailable or virtual, and is not
// Wendra-activated. So an available real printer stays, an unreachable one stays if activated, and
// the virtual one may go even while available.
bool MPDevicesManager::shouldRemoveDevice(const std::shared_ptr<MPDevice>& device) const
{
    if (!device || device == m_currentDevice)
        return false;
    if (device->isAvailable() && !device->isVirtual())
        return false;
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier));
    return !(print && print->isWendraActivated());
}

void MPDevicesManager::deviceStateDidChange(MPDevice& device)
{
    m_threadAffinity.check();
    auto shared = std::static_pointer_cast<MPDevice>(device.shared_from_this());
    // Comes before the list lookup, because the current device's copy has to be refreshed even if
    // the device is not listed.
    if (shared == m_currentDevice)
        publishCurrentDevice();
    auto index = indexOfDevice(shared);
    if (!index)
        return;
    auto item = m_deviceItems[*index];
    if (device.isAvailable() && !item->didFindIsPosted())
        postDidFindDevice(item);
    // Checked after postDidFindDevice, which may already have chosen a current device. A pending
    // descriptor blocks this automatic choice, so that some other printer does not take the place
    // of the one being set up.
    if (!m_currentDevice && item->isDeviceSupported() && !discoveringDeviceDescriptor())
        setCurrentDevice(item->device());
}

void MPDevicesManager::reachabilityDidChange(MPReachability&)
{
    m_threadAffinity.check();
    if (isLocalWiFiReachable()) {
        bool switched = checkNetworkChange();
        (void)switched;
    } else {
        failCurrentDeviceSetup(kMPCurrentDeviceSetupPrinterNotFound);
        // Forgetting the name makes a return to the same network count as a change. If it were
        // kept, checkNetworkChange would find an equal name, return early and leave discovery
        // stopped.
        m_currentNetworkSSID.reset();
        stop();
    }
}

void MPDevicesManager::statusObserverDidFailRetreivingAttribute(MPStatusObserver&, const std::string&,
    const std::optional<platform::Error>& error)
{
    if (!error || error->domain() != platform::kURLErrorDomain || !m_currentDevice)
        return;
    // Only these URL error codes make the device check its availability again; any other failure
    // leaves its state alone.
    switch (error->code()) {
    case -1001:
    case -1003:
    case -1004:
    case -1005:
    case -1008:
        m_currentDevice->refreshAvailability();
        break;
    default:
        break;
    }
}

void MPDevicesManager::setPublishesCurrentDevice(bool value)
{
    m_publishesCurrentDevice = value;
    publishCurrentDevice();
}

void MPDevicesManager::publishCurrentDevice()
{
    if (!m_publishesCurrentDevice)
        return;
    std::vector<std::string> addresses;
    bool available = false;
    // With no current device an empty, unavailable copy is published, which replaces the previous
    // device's addresses. The device is read before the lock is taken, so the probe waits only for
    // three assignments.
    if (m_currentDevice) {
        available = m_currentDevice->isAvailable();
        for (const auto& address : m_currentDevice->IPAddresses())
            if (address)
                addresses.push_back(address->addressString());
    }
    auto& snapshot = devices_manager_detail::snapshot();
    std::lock_guard lock(snapshot.lock);
    snapshot.publisher = this;
    snapshot.available = available;
    snapshot.addresses = std::move(addresses);
}

// Touches nothing but the snapshot. An unavailable device or an empty host text gives false, even
// if the address would match.
bool MPDevicesManager::isAddressOfAvailableCurrentDevice(const MPIPAddress& host)
{
    std::string text = host.addressString();
    auto& snapshot = devices_manager_detail::snapshot();
    std::lock_guard lock(snapshot.lock);
    if (!snapshot.available || text.empty())
        return false;
    return std::find(snapshot.addresses.begin(), snapshot.addresses.end(), text) != snapshot.addresses.end();
}

void MPDevicesManager::updateTindleBlockFlag()
{
    if (!m_currentDevice)
        return;
    // Three outcomes: block, do not block, or no opinion. A printer of neither kind leaves the
    // stored flag alone: after a Rowlite device has stored true, switching to such a printer keeps
    // true, and isTindleSupportAvailable goes on answering false.
    std::optional<bool> block;
    if (m_currentDevice->isRowlite() || m_currentDevice->isYarrowinPro())
        block = true;
    else if (m_currentDevice->isTindleCompatible())
        block = false;
    if (!block)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    platform::Value stored = defaults->objectForKey(kMPDevicesManagerTindleBlockKey);
    // The null test tells "never stored" from "stored false". Without it, a first value of false
    // would look unchanged and would not be written.
    if (!stored.isNull() && stored.boolValue(false) == *block)
        return;
    defaults->setBool(*block, kMPDevicesManagerTindleBlockKey);
    bool written = defaults->synchronize();
    (void)written; // kept in memory; written again at exit
}

// The current device decides first, then the stored flag. Only when no flag was ever stored are
// the supported devices searched, and a single Rowlite or YarrowinPro among them is enough for
// false.
bool MPDevicesManager::isTindleSupportAvailable() const
{
    if (!m_currentDevice || m_currentDevice->isRowlite() || m_currentDevice->isYarrowinPro())
        return false;
    platform::Value stored = platform::UserDefaults::standardUserDefaults()->objectForKey(kMPDevicesManagerTindleBlockKey);
    if (!stored.isNull())
        return !stored.boolValue(false);
    for (const auto& device : devices())
        if (device->isRowlite() || device->isYarrowinPro())
            return false;
    return true;
}

void MPDevicesManager::GANTrackCurrentDeviceStatuses()
{
    auto observer = currentDeviceStatusObserver();
    if (!observer || observer->status().empty()) {
        // No status yet: the request is remembered, and statusObserverDidChangeAttribute calls
        // back here when one arrives.
        m_GANTrackOfCurrentPrinterStatusNeeded = true;
        return;
    }
    for (const auto& state : observer->status())
        if (state && state->name())
            MPDevicesAnalytics::send({ "Printer", "Printers-status", *state->name(), 0, {} });
}

void MPDevicesManager::statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute)
{
    if (!m_GANTrackOfCurrentPrinterStatusNeeded || &observer != m_currentDeviceStatusObserver.get() || attribute != kMPDeviceStatusInfoStatusKey
        || !m_currentDevice || !m_currentDevice->modelName())
        return;
    // Cleared before the call, because the call sets it again if the status is still empty, and
    // the request then waits for the next change.
    m_GANTrackOfCurrentPrinterStatusNeeded = false;
    GANTrackCurrentDeviceStatuses();
}

bool MPDevicesManager::hasCurrentDeviceEPathEnabled() const
{
    auto favorites = MPPrintInterface::cloudPrintFavorites();
    return favorites && m_currentDevice && m_currentDevice->serialNumber()
        && favorites->isPrinterRegisteredWithSerialNumber(*m_currentDevice->serialNumber());
}

void MPDevicesManager::wendraDevicesListDidChange()
{
    // The favourites browser may post on any thread.
    m_hasBackgroundActivityFlag = true;
    // The event reads m_currentDevice, which belongs to the owning thread; posted from elsewhere,
    // the notification sends no event.
    if (MPDevicesAnalytics::isEnabled() && m_threadAffinity.isOnOwningThread())
        MPDevicesAnalytics::send({ std::string(hasCurrentDeviceEPathEnabled() ? "Enabled" : "Disabled") + " Wendra path to printer",
            m_currentDevice ? m_currentDevice->name() : std::nullopt, std::nullopt, 0, {} });
    auto loop = platform::RunLoop::main();
    std::weak_ptr<MPDevicesManager> weakSelf = sharedSelf();
    loop->perform([weakSelf] {
        if (auto self = weakSelf.lock())
            self->synchronizeWendraDevices();
    });
}

void MPDevicesManager::releaseWendraDevicesAtExit()
{
    m_threadAffinity.check();
    m_wendraDevices.clear();
}

// Works out which supported devices are registered now, drops those that no longer are, then
// stores the new list. Suppose the last list was A and B and only B is still registered: A leaves
// the registry if it is unavailable, but if it is available it stays listed and only drops out of
// the stored list.
void MPDevicesManager::synchronizeWendraDevices()
{
    auto favorites = MPPrintInterface::cloudPrintFavorites();
    if (favorites)
        favorites->setResolvingEmail(true);
    std::vector<std::shared_ptr<MPDevice>> registered;
    if (favorites)
        for (const auto& device : devices())
            if (device->serialNumber() && favorites->isPrinterRegisteredWithSerialNumber(*device->serialNumber()))
                registered.push_back(device);
    for (const auto& previous : m_wendraDevices) {
        bool still = std::any_of(registered.begin(), registered.end(), [&](const auto& device) { return device->isEqual(*previous); });
        if (still)
            continue;
        // Looked up anew for each device, since an earlier removal shifts the indexes.
        if (auto index = indexOfDevice(previous))
            if (!m_deviceItems[*index]->device()->isAvailable())
                removeDeviceAtIndex(*index);
    }
    // Replaced only after the loop above, which needs the previous list for comparison.
    m_wendraDevices = std::move(registered);
    platform::Value list = platform::Value::array();
    for (const auto& device : m_wendraDevices)
        list.append(platform::Value(std::static_pointer_cast<platform::Object>(device)));
    if (auto data = platform::KeyedArchiver::archivedDataWithRootValue(list)) {
        auto defaults = platform::UserDefaults::standardUserDefaults();
        defaults->setObject(platform::Value(data.value()), kMPDevicesManagerWendraDevicesKey);
        // Written to disk off this thread: the first synchronisation runs
        // while the home screen is being set up, and a file flushed to disk
        // can take long on a busy device. Kept in memory meanwhile, and
        // written again at exit.
        platform::DispatchQueue::global()->async([defaults] {
            bool written = defaults->synchronize();
            (void)written; // a failed write is retried by the next one
        });
    }
    m_hasBackgroundActivityFlag = false;
}
