#pragma once
// The raw service of a Bonjour service.
// Used on one thread at a time, like every service (MPService.h).

#include "discovery/service/MPRawService.h"
#include "platform/net/NetService.h"

class MPNetRawService : public MPRawService {
    PLATFORM_CLASS(MPNetRawService, MPRawService)
public:
    static std::shared_ptr<MPNetRawService> rawServiceWithNetService(std::shared_ptr<platform::NetService> netService);
    MPNetRawService() = default;
    explicit MPNetRawService(std::shared_ptr<platform::NetService> netService);

    // Host-name address first when there is a host name, then IPv6, then IPv4.
    static IPAddressList IPAddressesForNetService(const platform::NetService& netService);

    const std::shared_ptr<platform::NetService>& netService() const { return m_netService; }
    void setNetService(std::shared_ptr<platform::NetService> netService) { m_netService = std::move(netService); }

    std::optional<std::string> name() const override;
    // The TXT record as strings, read once and kept.
    std::optional<DiscoveryInfo> discoveryInfo() const override;
    bool isVirtual() const override { return false; }
    void refresh() override;
    bool getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output) override;

    // Same class or a subclass, same service type and name.
    bool isEqual(const MPService& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    std::shared_ptr<platform::NetService> m_netService;
    mutable std::optional<DiscoveryInfo> m_discoveryInfo;
};
