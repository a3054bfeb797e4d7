#pragma once
// A device's capability (print, scan, scan by camera, composites), found by
// a short identifier. Interface classes enter MPInterfaceRegistry at load
// time; the device creates one interface per suitable class for its serial
// number, hands it its raw services and tells it when it becomes or stops
// being the current device. `object` is the facet behind the interface (a
// GBPrinter for printing, a scanner for scanning).
// Lives on the main thread, with its device.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "devices/MPDeviceTraits.h"
#include "discovery/service/MPRawService.h"
#include "platform/foundation/Object.h"

class MPInterface;

// Both operations optional.
class MPInterfaceDelegate {
public:
    virtual ~MPInterfaceDelegate() = default;
    virtual void interfaceDidBecomeAvailable(MPInterface& interface, bool available) { }
    virtual void interfaceDidResolve(MPInterface& interface) { }
};

// Listeners of interfaces that run jobs; every operation optional.
class MPJobInterfaceDelegate : public MPInterfaceDelegate {
public:
    virtual void interfaceDidStartJob(MPInterface& interface) { }
    virtual void interfaceDidChangeJobStateWithMessage(MPInterface& interface, const std::string& message) { }
    virtual void interfaceDidCompleteJob(MPInterface& interface) { }
};

// Adopted by interfaces that run jobs.
class MPJobInterface {
public:
    virtual ~MPJobInterface() = default;
    virtual void cancelCurrentJob() = 0;
    virtual void stopCurrentJob() = 0;
};

class MPInterface : public platform::Object {
    PLATFORM_CLASS(MPInterface, platform::Object)
public:
    using IPAddressList = std::vector<std::shared_ptr<MPIPAddress>>;

    // The identifiers of every registered class suitable for the traits, in registry order.
    static std::vector<std::string> interfaceIdentifiersWithDeviceTraits(const MPDeviceTraits& traits);
    // A new interface of the first registered class with that identifier;
    // null when none has it or there is no serial number.
    static std::shared_ptr<MPInterface> interfaceWithIdentifier(std::string_view identifier,
        const std::optional<std::string>& serialNumber);
    // New composites over the basic interfaces, or none (see the device model).
    static std::optional<std::vector<std::shared_ptr<MPInterface>>> compositeInterfacesWithBasicInterfaces(
        const std::vector<std::shared_ptr<MPInterface>>& basicInterfaces);

    MPInterface() = default;
    // False when there is no serial number (the interface is not made).
    bool initWithSerialNumber(const std::optional<std::string>& serialNumber);

    // The class's identifier and order: every concrete class gives both.
    virtual std::string identifier() const = 0;
    virtual unsigned order() const = 0;

    virtual std::optional<std::string> serialNumber() const { return m_predefinedSerialNumber; }
    virtual std::shared_ptr<platform::Object> object() const { return nullptr; }
    virtual bool isAvailable() const { return false; }
    virtual IPAddressList IPAddresses() const { return {}; }

    void addDelegate(const std::shared_ptr<MPInterfaceDelegate>& delegate) { m_delegateMultiplexer.addDelegate(delegate); }
    void removeDelegate(const MPInterfaceDelegate* delegate) { m_delegateMultiplexer.removeDelegate(delegate); }
    GBDelegateMultiplexer<MPInterfaceDelegate>& delegateMultiplexer() { return m_delegateMultiplexer; }

    virtual bool addService(const std::shared_ptr<MPService>& service) { return false; }
    virtual bool removeService(const std::shared_ptr<MPService>& service) { return false; }
    virtual void applyRawService(const std::shared_ptr<MPRawService>& rawService, const std::shared_ptr<MPDeviceTraits>& traits) { }
    virtual void cancelApplyingServices() { }
    virtual bool removeAllServicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const std::shared_ptr<MPDeviceTraits>& traits)
    {
        return false;
    }
    virtual void addDependedInterface(const std::shared_ptr<MPInterface>& interface) { }
    virtual std::vector<std::shared_ptr<MPInterface>> dependedInterfaces() const { return {}; }

    // Tells every listener the current availability.
    virtual void notifyAvailabilityChanged();
    virtual void invalidate() { }
    virtual void cancelJob() { }
    virtual void stopJob() { }
    virtual void deviceDidBecameCurrent() { }
    virtual void deviceDidResignCurrent() { }

    // Equal when the classes' identifiers are equal (the serial number plays no part).
    bool isEqual(const MPInterface& other) const { return this == &other || identifier() == other.identifier(); }
    std::size_t hash() const { return std::hash<std::string>()(identifier()); }

protected:
    // Calls `message` on every listener that is a job listener.
    template <class Message>
    void makeJobDelegatesPerform(Message&& message)
    {
        for (const auto& delegate : m_delegateMultiplexer.delegates())
            if (auto* jobDelegate = dynamic_cast<MPJobInterfaceDelegate*>(delegate.get()))
                message(*jobDelegate);
    }

private:
    GBDelegateMultiplexer<MPInterfaceDelegate> m_delegateMultiplexer;
    std::optional<std::string> m_predefinedSerialNumber;
};
