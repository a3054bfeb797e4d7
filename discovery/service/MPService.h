#pragma once
// The root of all services: a raw service is a printer's network endpoint
// as discovery found it; print and scan services are built on a raw service.
// A service and its listeners are used on one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "core/network/MPIPAddress.h"
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

namespace platform {
class InputStream;
class OutputStream;
}

class MPService;

// Listeners of a service; both operations required.
class MPServiceDelegate {
public:
    virtual ~MPServiceDelegate() = default;
    virtual void serviceDidResolveAttributes(MPService& service) = 0;
    virtual void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) = 0;
};

class MPService : public platform::Object {
    PLATFORM_CLASS(MPService, platform::Object)
public:
    using IPAddressList = std::vector<std::shared_ptr<MPIPAddress>>;

    virtual std::optional<std::string> name() const { return std::nullopt; }
    virtual std::optional<std::string> humanReadableName() const { return std::nullopt; }
    virtual std::optional<std::string> makeAndModelName() const { return m_makeAndModelName; }
    virtual std::optional<std::string> suggestedDeviceName() const { return m_suggestedDeviceName; }
    virtual std::optional<std::string> serialNumber() const { return std::nullopt; }
    virtual std::optional<DiscoveryInfo> discoveryInfo() const { return std::nullopt; }
    virtual bool isVirtual() const { return false; }
    // 1 for a raw print channel and the services built on it, 2 for the
    // cloud e-mail print service.
    virtual int type() const { return 0; }
    virtual bool attemptPersistentConnection() const { return false; }
    virtual IPAddressList IPAddresses() const { return {}; }
    virtual bool isResolving() const { return false; }

    // Finds the service's attributes and ends with notifyDidResolve or
    // notifyDidNotResolve.
    virtual void resolve() = 0;
    // Asks the service to check that it still exists.
    virtual void refresh() { }
    // The print channel's streams; false when they cannot be made.
    virtual bool getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output) = 0;

    GBDelegateMultiplexer<MPServiceDelegate>& delegatesHolder() { return m_delegatesHolder; }
    void addDelegate(const std::shared_ptr<MPServiceDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const MPServiceDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    void notifyDidResolve();
    void notifyDidNotResolve(const std::optional<platform::Error>& error);

    virtual bool isEqual(const MPService& other) const { return this == &other; }
    virtual std::size_t hash() const { return std::hash<const void*>()(this); }

private:
    GBDelegateMultiplexer<MPServiceDelegate> m_delegatesHolder;
    std::optional<std::string> m_makeAndModelName;
    std::optional<std::string> m_suggestedDeviceName;
};

// A service and a count of attempts to resolve it.
class MPServiceResolveInfo {
public:
    explicit MPServiceResolveInfo(std::shared_ptr<MPService> service) : m_service(std::move(service)) { }
    const std::shared_ptr<MPService>& service() const { return m_service; }
    unsigned resolveCount() const { return m_resolveCount; }
    void setResolveCount(unsigned count) { m_resolveCount = count; }

private:
    std::shared_ptr<MPService> m_service;
    unsigned m_resolveCount { 0 };
};
