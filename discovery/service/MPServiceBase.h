#pragma once
// The base of every service built on a raw service (print services, scan
// services), and the class catalogue a family root keeps: each catalogued
// class says whether it accepts a raw service on a device with given traits
// and builds its service; the catalogue builds one service per accepting
// class, highest priority first.
// Services are used on one thread at a time (MPService.h); catalogues are
// filled at load time and read from any thread after.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "discovery/service/MPRawService.h"

class MPDeviceTraits; // the device model's traits

class MPServiceBase;

// How a catalogue reaches one service class.
struct MPServiceClassDescriptor {
    const platform::ClassObject* serviceClass { nullptr };
    bool (*isAcceptableForService)(const MPRawService& rawService, const MPDeviceTraits* traits) { nullptr };
    std::shared_ptr<MPServiceBase> (*initWithRawService)(const std::shared_ptr<MPRawService>& rawService) { nullptr };
};

// The catalogue of one family of service classes (print or scan). Filled at
// load time, read afterwards; guarded anyway.
class MPServiceCatalog {
public:
    void registerServiceClass(const MPServiceClassDescriptor& descriptor);
    void unregisterServiceClass(const platform::ClassObject* serviceClass);
    std::size_t count() const;
    bool contains(const platform::ClassObject* serviceClass) const;
    // One service per accepting class, by priority, highest first.
    std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const MPDeviceTraits* traits) const;

private:
    mutable std::mutex m_mutex;
    std::map<const platform::ClassObject*, MPServiceClassDescriptor> m_classes;
};

class MPServiceBase : public MPService {
    PLATFORM_CLASS(MPServiceBase, MPService)
public:
    static constexpr unsigned kBasePriority = 100;

    // The base keeps no catalogue: registering here does nothing and it
    // builds no services.
    static MPServiceCatalog* serviceClassesCatalog() { return nullptr; }
    static void registerServiceClass(const MPServiceClassDescriptor&) { }
    static void unregisterServiceClass(const platform::ClassObject*) { }
    static bool isAcceptableForService(const MPRawService&, const MPDeviceTraits*) { return false; }
    static std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>&, const MPDeviceTraits*)
    {
        return {};
    }

    // Null when the raw service has no name.
    template <class T>
    static std::shared_ptr<T> initWithRawService(const std::shared_ptr<MPRawService>& rawService)
    {
        if (!rawService || !rawService->name())
            return nullptr;
        auto service = std::make_shared<T>();
        service->setRawService(rawService);
        return service;
    }

    const std::shared_ptr<MPRawService>& rawService() const { return m_rawService; }
    void setRawService(std::shared_ptr<MPRawService> rawService) { m_rawService = std::move(rawService); }
    virtual unsigned priority() const { return kBasePriority; }

    std::optional<std::string> name() const override { return m_rawService->name(); }
    IPAddressList IPAddresses() const override { return m_rawService->IPAddresses(); }
    bool attemptPersistentConnection() const override { return m_rawService->attemptPersistentConnection(); }
    std::optional<DiscoveryInfo> discoveryInfo() const override { return m_rawService->discoveryInfo(); }
    std::optional<std::string> humanReadableName() const override { return m_rawService->humanReadableName(); }
    bool getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output) override
    {
        return m_rawService->getInputStream(input, output);
    }
    bool isVirtual() const override { return m_rawService->isVirtual(); }
    int type() const override { return m_rawService->type(); }
    std::optional<std::string> suggestedDeviceName() const override { return name(); }
    std::optional<std::string> serialNumber() const override { return std::nullopt; }

    // Same class or a subclass, built on an equal raw service.
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override { return m_rawService->hash(); }
    std::string description() const override;

private:
    std::shared_ptr<MPRawService> m_rawService;
};
