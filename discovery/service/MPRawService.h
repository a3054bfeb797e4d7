#pragma once
// The base of raw services: a printer's network endpoint with its
// addresses. Resolving reads the printer's product configuration through
// the data-model client, which installs itself as the resolver.

#include <cstdint>
#include <functional>

#include "discovery/service/MPService.h"
#include "discovery/snmp/GBSNMPRequest.h"

class MPRawService : public MPService, public IMPNetService {
    PLATFORM_CLASS(MPRawService, MPService)
public:
    // What resolving learns of the printer.
    struct ProductConfiguration {
        std::optional<std::string> makeAndModel;
        std::optional<std::string> serialNumber;
    };
    // Reads the product configuration of a raw service and calls `done` on
    // the calling thread with it, or with the error.
    using Resolver = std::function<void(MPRawService& service,
        std::function<void(std::optional<ProductConfiguration>, std::optional<platform::Error>)> done)>;
    static void setResolver(Resolver resolver);

    MPRawService() = default;
    explicit MPRawService(IPAddressList addresses) : m_IPAddresses(std::move(addresses)) { }

    IPAddressList IPAddresses() const override { return m_IPAddresses; }
    void setIPAddresses(IPAddressList addresses) { m_IPAddresses = std::move(addresses); }
    bool isResolving() const override { return m_resolving; }
    const std::optional<ProductConfiguration>& productConfig() const { return m_productConfig; }

    int type() const override { return 1; }
    std::optional<std::string> makeAndModelName() const override;
    std::optional<std::string> humanReadableName() const override;
    std::optional<std::string> serialNumber() const override;
    std::optional<std::string> suggestedDeviceName() const override { return name(); }
    bool attemptPersistentConnection() const override;
    void resolve() override;
    // Ends a running resolution (its answer is dropped) and forgets the
    // product configuration. A released service's answer is dropped too.
    void cancel();

    // IMPNetService.
    std::vector<platform::Data> dataRepresentationsOfAddresses() const override;
    std::optional<std::string> name() const override { return std::nullopt; }

protected:
    IPAddressList m_IPAddresses;
    bool m_resolving { false };
    std::optional<ProductConfiguration> m_productConfig;
    std::uint64_t m_resolution { 0 }; // which resolution an answer belongs to
};
