#pragma once
// The base of raw services: a printer's network endpoint with its
// addresses. Resolving reads the printer's product configuration through
// the data-model client, which installs itself as the resolver. A service
// is used on one thread at a time; a resolution stays on the thread that
// started it.

#include <cstdint>
#include <functional>

#include "discovery/service/MPService.h"
#include "discovery/snmp/GBSNMPRequest.h"
#include "platform/foundation/ThreadAffinity.h"

class MPRawService : public MPService, public IMPNetService {
    PLATFORM_CLASS(MPRawService, MPService)
public:
    // What resolving learns of the printer.
    struct ProductConfiguration {
        std::optional<std::string> makeAndModel;
        std::optional<std::string> serialNumber;
    };
    // Stops a resolution under way: its requests are withdrawn (so they no
    // longer hold the printer) and `done` is not called.
    using ResolutionCanceller = std::function<void()>;
    // Reads the product configuration of a raw service and calls `done` on
    // the calling thread with it, or with the error. Returns how to stop it
    // (may be empty when there is nothing to stop).
    using Resolver = std::function<ResolutionCanceller(MPRawService& service,
        std::function<void(std::optional<ProductConfiguration>, std::optional<platform::Error>)> done)>;
    static void setResolver(Resolver resolver);

    MPRawService() = default;
    explicit MPRawService(IPAddressList addresses) : m_IPAddresses(std::move(addresses)) { }
    // A released service stops its resolution.
    ~MPRawService() override;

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
    // Ends a running resolution (its request is withdrawn, no delegate
    // hears of it) and forgets the product configuration.
    void cancel();

    // IMPNetService.
    std::vector<platform::Data> dataRepresentationsOfAddresses() const override;
    std::optional<std::string> name() const override { return std::nullopt; }

protected:
    IPAddressList m_IPAddresses;
    bool m_resolving { false };
    std::optional<ProductConfiguration> m_productConfig;
    std::uint64_t m_resolution { 0 }; // which resolution an answer belongs to
    ResolutionCanceller m_cancelResolution; // of the resolution under way
    // The thread of the resolution under way: resolve(), its answer and
    // cancel() happen there (Debug builds check).
    platform::ThreadAffinity m_resolutionAffinity;
};
