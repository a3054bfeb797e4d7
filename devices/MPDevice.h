#pragma once
// One printer or multifunction device, identified by its serial number
// alone: the services it was found through (Bonjour, typed address, cloud
// e-mail print), its names and addresses, its traits and the interfaces
// built on them. Raw services become print and scan services only while
// the device is current; other devices keep them pending. Archived (names,
// serial number, traits) inside the devices manager's records.
//
// Not thread-safe: lives on the thread that started the devices manager
// (the main thread), where its finder and interfaces report too.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/MPDeviceTraits.h"
#include "devices/MPInterface.h"
#include "devices/MPInterfacesFinder.h"
#include "devices/MPServiceContainer.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/ThreadAffinity.h"

class MPDevice;

// One optional operation.
// Posted by a device (the sender) whenever its IP addresses change,
// whichever way: set, taken from a service, or lost with the last one.
inline constexpr const char* kMPDeviceIPAddressesDidChangeNotification = "MPDeviceIPAddressesDidChange";

class MPDeviceDelegate {
public:
    virtual ~MPDeviceDelegate() = default;
    virtual void deviceStateDidChange(MPDevice& device) { }
};

class MPDevice : public platform::Object, public platform::Coding, public MPInterfaceDelegate {
    PLATFORM_CLASS(MPDevice, platform::Object)
public:
    using IPAddressList = std::vector<std::shared_ptr<MPIPAddress>>;
    using InterfaceList = std::vector<std::shared_ptr<MPInterface>>;

    // Null without a serial number.
    static std::shared_ptr<MPDevice> initWithModelName(std::optional<std::string> modelName, std::optional<std::string> name,
        std::optional<std::string> serialNumber);
    // Null without a service or its serial number.
    static std::shared_ptr<MPDevice> initWithService(const std::shared_ptr<MPService>& service);

    MPDevice() = default;
    ~MPDevice() override;

    // Services.
    bool addService(const std::shared_ptr<MPService>& service);
    bool removeService(const std::shared_ptr<MPService>& service);
    void invalidate();
    void refreshAvailability();
    void cancelNetworkRequests();
    std::vector<std::shared_ptr<MPService>> services() const;
    const std::vector<std::shared_ptr<MPServiceContainer>>& serviceContainers() const { return m_serviceContainers; }

    // Traits and interfaces.
    void updateWithDeviceTraits(const std::shared_ptr<MPDeviceTraits>& traits);
    void applyServicesToInterfacesIfReady();
    std::shared_ptr<MPInterface> interfaceForIdentifier(std::string_view identifier) const;
    std::shared_ptr<MPInterface> unfilteredInterfaceForIdentifier(std::string_view identifier) const
    {
        return interfaceForIdentifier(identifier);
    }
    InterfaceList interfaces() const;
    InterfaceList unfilteredInterfaces() const { return interfaces(); }
    InterfaceList availableInterfaces() const;
    void addInterface(const std::shared_ptr<MPInterface>& interface);
    // Called by the devices manager only.
    void didBecomeCurrent();
    void didResignCurrent();

    // Delegates.
    void addDelegate(const std::shared_ptr<MPDeviceDelegate>& delegate) { m_delegateMultiplexer.addDelegate(delegate); }
    void removeDelegate(const MPDeviceDelegate* delegate) { m_delegateMultiplexer.removeDelegate(delegate); }
    void postDeviceStateDidChange();
    // MPInterfaceDelegate.
    void interfaceDidBecomeAvailable(MPInterface& interface, bool available) override;

    // Queries.
    bool isAvailable() const;
    bool isOnlyWendraActivated() const;
    bool isWendraAvailable() const;
    bool isWendraCapable() const { return m_isWendraCapable; }
    bool isRowlite() const;
    bool isYarrowinPro() const;
    bool isTindleCompatible() const;
    bool isZIZURCompatible() const;
    std::optional<std::string> VQModelName() const;
    std::optional<std::string> humanReadableAddressString() const;
    bool isVirtual() const { return m_isVirtual; }
    bool isDeviceTraitsUpdated() const { return m_isDeviceTraitsUpdated; }
    bool didBecomeCurrentFlag() const { return m_didBecomeCurrentFlag; }

    const std::optional<std::string>& modelName() const { return m_modelName; }
    const std::optional<std::string>& name() const { return m_name; }
    const IPAddressList& IPAddresses() const { return m_IPAddresses; }
    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
    const std::shared_ptr<MPInterfacesFinder>& interfacesFinder() const { return m_interfacesFinder; }
    const std::shared_ptr<MPDeviceTraits>& deviceTraits() const { return m_deviceTraits; }

    // Store only, except setName, which posts when the name changes, and
    // setIPAddresses, which posts kMPDeviceIPAddressesDidChangeNotification
    // when the addresses change.
    void setModelName(std::optional<std::string> value) { m_modelName = std::move(value); }
    void setName(std::optional<std::string> value);
    void setIPAddresses(IPAddressList value);
    void setSerialNumber(std::optional<std::string> value) { m_serialNumber = std::move(value); }
    void setIsVirtual(bool value) { m_isVirtual = value; }
    void setIsWendraCapable(bool value) { m_isWendraCapable = value; }
    void setInterfacesFinder(std::shared_ptr<MPInterfacesFinder> value) { m_interfacesFinder = std::move(value); }
    void setDeviceTraits(std::shared_ptr<MPDeviceTraits> value) { m_deviceTraits = std::move(value); }
    void setIsDeviceTraitsUpdated(bool value) { m_isDeviceTraitsUpdated = value; }
    void setDidBecomeCurrentFlag(bool value) { m_didBecomeCurrentFlag = value; }

    // By serial number; a device without one equals only itself.
    bool isEqual(const MPDevice& other) const;
    std::size_t hash() const;
    std::string description() const override;

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

private:
    std::shared_ptr<MPDevice> sharedSelf() { return std::static_pointer_cast<MPDevice>(shared_from_this()); }
    void updatePropertiesFromService(const MPService& service);
    void recomputeAddressesAfterRemoval();
    std::shared_ptr<MPServiceContainer> heldContainerForService(const std::shared_ptr<MPService>& service) const;

    bool m_isVirtual { false };
    bool m_isWendraCapable { false };
    bool m_isDeviceTraitsUpdated { false };
    bool m_didBecomeCurrentFlag { false };
    GBDelegateMultiplexer<MPDeviceDelegate> m_delegateMultiplexer;
    std::map<std::string, std::shared_ptr<MPInterface>> m_interfaceStorage;
    std::vector<std::shared_ptr<MPServiceContainer>> m_serviceContainers;
    std::optional<std::string> m_modelName;
    std::optional<std::string> m_name;
    IPAddressList m_IPAddresses;
    std::optional<std::string> m_serialNumber;
    std::shared_ptr<MPInterfacesFinder> m_interfacesFinder;
    std::shared_ptr<MPDeviceTraits> m_deviceTraits;
    platform::ThreadAffinity m_threadAffinity;
};

// The devices manager's entry for one device.
class MPDeviceItem {
public:
    MPDeviceItem() = default;
    explicit MPDeviceItem(std::shared_ptr<MPDevice> device) : m_device(std::move(device)) { }

    bool didFindIsPosted() const { return m_didFindIsPosted; }
    void setDidFindIsPosted(bool value) { m_didFindIsPosted = value; }
    bool isDeviceSupported() const { return m_isDeviceSupported; }
    void setIsDeviceSupported(bool value) { m_isDeviceSupported = value; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    void setDevice(std::shared_ptr<MPDevice> device) { m_device = std::move(device); }

    std::optional<std::string> serialNumber() const { return m_device ? m_device->serialNumber() : std::nullopt; }
    MPDevice::IPAddressList IPAddresses() const { return m_device ? m_device->IPAddresses() : MPDevice::IPAddressList(); }
    bool isEqual(const MPDeviceItem& other) const
    {
        return this == &other || (m_device && other.m_device && m_device->isEqual(*other.m_device));
    }

private:
    bool m_didFindIsPosted { false };
    bool m_isDeviceSupported { true };
    std::shared_ptr<MPDevice> m_device;
};
