/*
 * Collects the services that share one serial number and turns them into working interfaces. The
 * first service of type 1 starts a finder; the traits it reports decide which interfaces are made,
 * and the waiting services are then applied to them. Raw services wait further, until the device
 * is current. Delegates hear of changes through postDeviceStateDidChange, while address changes
 * also go out as a notification. The device must be held by a shared pointer before interfaces are
 * added or a finder is started.
 */
#include "devices/MPDevice.h"

#include <algorithm>

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/NotificationCenter.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

PLATFORM_DEFINE_CLASS(MPDevice);
PLATFORM_DEFINE_CODABLE(MPDevice);

namespace device_detail {

// These keys name the fields in saved archives; after a rename, the field would no longer be found
// in archives already written.
constexpr const char* kModelNameKey = "modelName";
constexpr const char* kNameKey = "name";
constexpr const char* kSerialNumberKey = "serialNumber";
constexpr const char* kDeviceTraitsKey = "deviceTraits";

// Compares position by position, so the same addresses in another order count as a change. Two
// null entries match; a null and a real address do not.
bool sameAddresses(const MPDevice::IPAddressList& a, const MPDevice::IPAddressList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (a[i] && b[i] && a[i]->isEqual(*b[i]))))
            return false;
    return true;
}

} // namespace device_detail

std::shared_ptr<MPDevice> MPDevice::initWithModelName(std::optional<std::string> modelName, std::optional<std::string> name,
    std::optional<std::string> serialNumber)
{
    if (!serialNumber || serialNumber->empty())
        return nullptr;
    auto device = std::make_shared<MPDevice>();
    device->m_modelName = std::move(modelName);
    device->m_name = std::move(name);
    device->m_serialNumber = std::move(serialNumber);
    return device;
}

std::shared_ptr<MPDevice> MPDevice::initWithService(const std::shared_ptr<MPService>& service)
{
    if (!service)
        return nullptr;
    auto device = initWithModelName(service->humanReadableName(), service->name(), service->serialNumber());
    if (!device)
        return nullptr;
    bool added = device->addService(service);
    (void)added; // same serial number: always taken
    return device;
}

MPDevice::~MPDevice()
{
    // The finder's handler holds the device only weakly and would do nothing now, so the search is
    // stopped rather than left running.
    if (m_interfacesFinder)
        m_interfacesFinder->cancel();
    for (const auto& [identifier, interface] : m_interfaceStorage)
        interface->removeDelegate(this);
}

std::vector<std::shared_ptr<MPService>> MPDevice::services() const
{
    std::vector<std::shared_ptr<MPService>> services;
    for (const auto& container : m_serviceContainers)
        services.push_back(container->service());
    return services;
}

std::shared_ptr<MPServiceContainer> MPDevice::heldContainerForService(const std::shared_ptr<MPService>& service) const
{
    // Wraps the service in a temporary container so that the container's own equality decides,
    // which lets a different object for the same service match.
    MPServiceContainer probe(service);
    for (const auto& container : m_serviceContainers)
        if (container->isEqual(probe))
            return container;
    return nullptr;
}

bool MPDevice::addService(const std::shared_ptr<MPService>& service)
{
    m_threadAffinity.check();
    // The serial number is the device's identity, so a service with another one, or with none, is
    // refused by a device that has one.
    if (!service || service->serialNumber() != m_serialNumber)
        return false;
    // A service already held adds no second container, but its addresses and name are still taken
    // over below.
    if (!heldContainerForService(service))
        m_serviceContainers.push_back(std::make_shared<MPServiceContainer>(service));
    updatePropertiesFromService(*service);
    if (!m_interfacesFinder && service->type() == 1) {
        m_interfacesFinder = MPInterfacesFinder::initWithService(service);
        if (m_interfacesFinder) {
            // The device owns the finder and the finder keeps this handler; a strong capture would
            // tie them in a cycle.
            std::weak_ptr<MPDevice> weakSelf = sharedSelf();
            m_interfacesFinder->startWithCompletionHandler([weakSelf](MPInterfacesFinder&, const std::shared_ptr<MPDeviceTraits>& traits) {
                auto self = weakSelf.lock();
                if (!self)
                    return;
                self->updateWithDeviceTraits(traits);
                // Must be set before the next call, which returns at once while the flag is false.
                self->m_isDeviceTraitsUpdated = true;
                self->applyServicesToInterfacesIfReady();
            });
        }
        // Nothing is offered to the interfaces on this path: the container stays pending until the
        // handler applies it.
        return true;
    }
    if (!m_interfaceStorage.empty()) {
        for (const auto& interface : interfaces()) {
            bool taken = interface->addService(service);
            (void)taken; // each interface decides for itself
        }
        postDeviceStateDidChange();
    }
    return true;
}

void MPDevice::updatePropertiesFromService(const MPService& service)
{
    bool changed = false;
    auto addresses = service.IPAddresses();
    // An empty list from the service does not wipe out addresses already known.
    if (!addresses.empty() && !device_detail::sameAddresses(addresses, m_IPAddresses)) {
        setIPAddresses(std::move(addresses));
        changed = true;
    }
    auto suggested = service.suggestedDeviceName();
    if (suggested && suggested != m_name) {
        setName(suggested);
        changed = true;
    }
    if (service.isVirtual())
        m_isVirtual = true;
    // setIPAddresses posts only the notification, so delegates learn of new addresses from this
    // call.
    if (changed)
        postDeviceStateDidChange();
}

bool MPDevice::removeService(const std::shared_ptr<MPService>& service)
{
    m_threadAffinity.check();
    if (!service)
        return false;
    auto container = heldContainerForService(service);
    if (!container)
        return false;
    if (container->isApplied()) {
        // The held object may differ from the one passed in, and it is the one the interfaces were
        // given.
        auto held = container->service();
        // A raw service reaches the interfaces through applyRawService together with the traits,
        // so what came of it is removed by naming the raw service and the traits again.
        if (auto raw = std::dynamic_pointer_cast<MPRawService>(held)) {
            for (const auto& interface : interfaces()) {
                bool removed = interface->removeAllServicesForRawService(raw, m_deviceTraits);
                (void)removed;
            }
        } else {
            for (const auto& interface : interfaces()) {
                bool removed = interface->removeService(held);
                (void)removed;
            }
        }
    }
    std::erase(m_serviceContainers, container);
    // Comes after the interfaces have let go of the service, because the addresses are taken from
    // those still available.
    recomputeAddressesAfterRemoval();
    postDeviceStateDidChange();
    return true;
}

void MPDevice::invalidate()
{
    m_threadAffinity.check();
    m_serviceContainers.clear();
    for (const auto& interface : interfaces())
        interface->invalidate();
    recomputeAddressesAfterRemoval();
    postDeviceStateDidChange();
}

// Takes the addresses of the first available interface that has any, in interface order, without
// merging lists. If the first has none and the second has two, the device gets those two. When no
// interface has any, the device loses its addresses and its pending work is cancelled.
void MPDevice::recomputeAddressesAfterRemoval()
{
    for (const auto& interface : availableInterfaces()) {
        auto addresses = interface->IPAddresses();
        if (!addresses.empty()) {
            setIPAddresses(std::move(addresses));
            return;
        }
    }
    setIPAddresses({});
    cancelNetworkRequests();
}

void MPDevice::refreshAvailability()
{
    for (const auto& container : m_serviceContainers)
        container->service()->refresh();
}

void MPDevice::cancelNetworkRequests()
{
    for (const auto& interface : interfaces())
        interface->cancelApplyingServices();
    if (m_interfacesFinder) {
        m_interfacesFinder->cancel();
        // Clearing the pointer matters as much as cancelling: addService starts a new search only
        // while there is no finder, so a device that comes back can be examined again.
        m_interfacesFinder.reset();
    }
}

void MPDevice::updateWithDeviceTraits(const std::shared_ptr<MPDeviceTraits>& traits)
{
    m_threadAffinity.check();
    // Missing or unchanged traits end here, so no interface is made and no delegate is called.
    if (!traits || (m_deviceTraits && m_deviceTraits->isEqual(*traits)))
        return;
    m_deviceTraits = m_deviceTraits ? m_deviceTraits->traitsCombinedWithTraits(*traits) : traits;
    // Certain model names are ruled out even when the traits claim support; without a model name
    // the traits alone decide.
    m_isWendraCapable = traits->isWendraSupported() && !(m_modelName && NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*m_modelName));
    for (const auto& identifier : MPInterface::interfaceIdentifiersWithDeviceTraits(*m_deviceTraits)) {
        // Interfaces already present are kept with their services and delegates. New traits can
        // add interfaces here but take none away.
        if (m_interfaceStorage.contains(identifier))
            continue;
        auto interface = MPInterface::interfaceWithIdentifier(identifier, m_serialNumber);
        if (!interface)
            continue;
        addInterface(interface);
        // An interface made now has missed any earlier didBecomeCurrent call, so it is told the
        // present state at once.
        if (m_didBecomeCurrentFlag)
            interface->deviceDidBecameCurrent();
        else
            interface->deviceDidResignCurrent();
    }
    // Composites are built from the basic interfaces, so those must all be stored first.
    if (auto composites = MPInterface::compositeInterfacesWithBasicInterfaces(interfaces())) {
        for (const auto& composite : *composites)
            if (!m_interfaceStorage.contains(composite->identifier()))
                addInterface(composite);
    }
    // Observers hear of the new interfaces here, before the finder's handler goes on to apply
    // services to them, so they can subscribe in time.
    postDeviceStateDidChange();
}

// Called both when the finder finishes and when the device becomes current, as either can come
// first. Take one plain and one raw service on a device that is not current: the first pass
// applies the plain one and leaves the raw one pending, and didBecomeCurrent later applies just
// the raw one.
void MPDevice::applyServicesToInterfacesIfReady()
{
    m_threadAffinity.check();
    if (m_interfaceStorage.empty() || !m_isDeviceTraitsUpdated)
        return;
    auto containers = m_serviceContainers; // interfaces may call back into the device
    for (const auto& container : containers) {
        if (container->isApplied())
            continue;
        auto service = container->service();
        auto raw = std::dynamic_pointer_cast<MPRawService>(service);
        if (!raw) {
            for (const auto& interface : interfaces()) {
                bool taken = interface->addService(service);
                (void)taken;
            }
            postDeviceStateDidChange();
            container->setApplied(true);
        } else if (m_didBecomeCurrentFlag) {
            for (const auto& interface : interfaces())
                interface->applyRawService(raw, m_deviceTraits);
            container->setApplied(true);
        }
    }
}

std::shared_ptr<MPInterface> MPDevice::interfaceForIdentifier(std::string_view identifier) const
{
    auto found = m_interfaceStorage.find(std::string(identifier));
    return found == m_interfaceStorage.end() ? nullptr : found->second;
}

// The map yields interfaces by identifier and the stable sort keeps that order among equals.
// Identifiers a, b, c with orders 2, 1, 2 come out as b, a, c. The list is a copy, so callers can
// loop over it while the storage changes.
MPDevice::InterfaceList MPDevice::interfaces() const
{
    InterfaceList list;
    for (const auto& [identifier, interface] : m_interfaceStorage)
        list.push_back(interface);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->order() < b->order(); });
    return list;
}

MPDevice::InterfaceList MPDevice::availableInterfaces() const
{
    InterfaceList list;
    for (const auto& interface : interfaces())
        if (interface->isAvailable())
            list.push_back(interface);
    return list;
}

void MPDevice::addInterface(const std::shared_ptr<MPInterface>& interface)
{
    if (!interface)
        return;
    auto& slot = m_interfaceStorage[interface->identifier()];
    // Detaches whatever held this identifier before. Adding the same interface again is harmless:
    // it is removed as delegate source and then registered afresh.
    if (slot)
        slot->removeDelegate(this);
    slot = interface;
    interface->addDelegate(sharedSelf());
}

void MPDevice::didBecomeCurrent()
{
    m_threadAffinity.check();
    // The flag goes first because applying raw services depends on it.
    m_didBecomeCurrentFlag = true;
    applyServicesToInterfacesIfReady();
    for (const auto& interface : interfaces())
        interface->deviceDidBecameCurrent();
}

void MPDevice::didResignCurrent()
{
    m_threadAffinity.check();
    m_didBecomeCurrentFlag = false;
    for (const auto& interface : interfaces())
        interface->deviceDidResignCurrent();
}

void MPDevice::postDeviceStateDidChange()
{
    m_delegateMultiplexer.makeDelegatesPerform([&](MPDeviceDelegate& delegate) { delegate.deviceStateDidChange(*this); });
}

// Posts for a gain and a loss alike; availability is not stored but worked out from the interfaces
// when asked.
void MPDevice::interfaceDidBecomeAvailable(MPInterface&, bool)
{
    postDeviceStateDidChange();
}

bool MPDevice::isAvailable() const
{
    return !m_IPAddresses.empty() || !availableInterfaces().empty();
}

bool MPDevice::isOnlyWendraActivated() const
{
    // True for exactly one service of type 2; a second service of whatever type makes it false.
    return m_serviceContainers.size() == 1 && m_serviceContainers.front()->service()->type() == 2;
}

bool MPDevice::isWendraAvailable() const
{
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(interfaceForIdentifier(MPPrintInterface::kIdentifier));
    return print && print->isWendraAvailable();
}

bool MPDevice::isRowlite() const
{
    return m_modelName && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*m_modelName);
}

bool MPDevice::isYarrowinPro() const
{
    return m_modelName && NSString_NSStringModelNameExtension::isYarrowinProDeviceModelName(*m_modelName);
}

bool MPDevice::isTindleCompatible() const
{
    return m_deviceTraits && m_deviceTraits->isConsumableSubscriptionSupported();
}

bool MPDevice::isZIZURCompatible() const
{
    auto info = GBModelInfoManager::defaultManager().modelInfoForName(m_modelName);
    if (!info)
        return false;
    const platform::Value& value = info->deviceCapabilities()["ZIZURCompatible"];
    // Anything but a number under this key counts as not compatible, as does an unknown model.
    return value.isNumber() && value.boolValue(false);
}

// "Laser 5" becomes "VQ Laser 5", while a name that already starts with "VQ" is returned as it is.
// A missing name stays missing and an empty one stays empty.
std::optional<std::string> MPDevice::VQModelName() const
{
    if (!m_modelName || m_modelName->empty() || m_modelName->starts_with("VQ"))
        return m_modelName;
    return "VQ " + *m_modelName;
}

// Prefers the first IPv4 address wherever it stands in the list: an IPv6 address followed by an
// IPv4 one gives the IPv4 text. Only without an IPv4 address does the first entry serve.
std::optional<std::string> MPDevice::humanReadableAddressString() const
{
    for (const auto& address : m_IPAddresses)
        if (address && address->isIPv4Address())
            return address->canonicalIPAddressRepresentation();
    if (!m_IPAddresses.empty() && m_IPAddresses.front())
        return m_IPAddresses.front()->canonicalIPAddressRepresentation();
    return std::nullopt;
}

void MPDevice::setName(std::optional<std::string> value)
{
    // Compared before the move, which replaces the old name.
    bool changed = value != m_name;
    m_name = std::move(value);
    if (changed)
        postDeviceStateDidChange();
}

void MPDevice::setIPAddresses(IPAddressList value)
{
    if (device_detail::sameAddresses(value, m_IPAddresses))
        return;
    m_IPAddresses = std::move(value);
    platform::NotificationCenter::defaultCenter().post(kMPDeviceIPAddressesDidChangeNotification, static_cast<const void*>(this));
}

bool MPDevice::isEqual(const MPDevice& other) const
{
    if (this == &other)
        return true;
    return m_serialNumber && other.m_serialNumber && *m_serialNumber == *other.m_serialNumber;
}

// Matches isEqual: equal serial numbers give equal hashes, and a device without one is hashed by
// its address. Changing the serial number changes the hash, so it must not happen while the device
// is a key in a hashed container.
std::size_t MPDevice::hash() const
{
    return m_serialNumber ? std::hash<std::string>()(*m_serialNumber) : std::hash<const void*>()(this);
}

std::string MPDevice::description() const
{
    return platform::Object::description() + " {name: " + m_name.value_or("(null)") + ", model: " + m_modelName.value_or("(null)")
        + ", serial number: " + m_serialNumber.value_or("(null)") + "}";
}

// Absent strings are left out. Services, addresses and interfaces are not written: interfaces are
// rebuilt from the traits on decoding, and services have to be found again.
void MPDevice::encode(platform::Coder& coder) const
{
    if (m_modelName)
        coder.encodeString(*m_modelName, device_detail::kModelNameKey);
    if (m_name)
        coder.encodeString(*m_name, device_detail::kNameKey);
    if (m_serialNumber)
        coder.encodeString(*m_serialNumber, device_detail::kSerialNumberKey);
    coder.encodeObject(m_deviceTraits, device_detail::kDeviceTraitsKey);
}

bool MPDevice::decode(platform::Decoder& decoder)
{
    m_modelName = decoder.decodeString(device_detail::kModelNameKey);
    m_name = decoder.decodeString(device_detail::kNameKey);
    m_serialNumber = decoder.decodeString(device_detail::kSerialNumberKey);
    // Restored traits bring the interfaces back but do not set m_isDeviceTraitsUpdated, so
    // applyServicesToInterfacesIfReady still holds services back until a finder has reported.
    auto traits = decoder.decodeObjectOfClass<MPDeviceTraits>(device_detail::kDeviceTraitsKey);
    // Interfaces are made here, so the device must already be shared: the
    // unarchiver holds decoded objects in shared pointers before decode().
    updateWithDeviceTraits(traits);
    return true;
}
