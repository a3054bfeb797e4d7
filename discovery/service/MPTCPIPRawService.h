#pragma once
// The raw service of a printer added by its address: one typed address with
// the port of its service type (9100). It has no discovery information; its
// name is the make and model once resolved. Its print channel is a TCP
// connection to the first address at that address's port.
// Used on one thread at a time, like every service (MPService.h).

#include <cstddef>

#include "discovery/service/MPRawService.h"

class MPTCPIPRawService : public MPRawService {
    PLATFORM_CLASS(MPTCPIPRawService, MPRawService)
public:
    MPTCPIPRawService() = default;
    explicit MPTCPIPRawService(IPAddressList addresses) : MPRawService(std::move(addresses)) { }
    static std::shared_ptr<MPTCPIPRawService> initWithIPAddresses(IPAddressList addresses)
    {
        return std::make_shared<MPTCPIPRawService>(std::move(addresses));
    }

    std::optional<std::string> name() const override { return makeAndModelName(); }
    std::optional<DiscoveryInfo> discoveryInfo() const override { return std::nullopt; }
    bool isVirtual() const override { return false; }
    // The base rule once the make and model is known; true before.
    bool attemptPersistentConnection() const override;
    bool getInputStream(std::shared_ptr<platform::InputStream>* input,
        std::shared_ptr<platform::OutputStream>* output) override;

    // The same object, or another typed-address service with the same
    // addresses in the same order, however far either has resolved.
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override;
    std::string description() const override;
};
