#pragma once
// The Wi-Fi networks the printer itself can see, for the wireless set-up
// wizard: a chain of four requests (discovery tree, IO management
// manifest, IO management capabilities, the Wi-Fi adapter's WifiNetworks)
// turned into one MPNetworkInfo record per network, with a derived
// authentication mode and an empty pass phrase bound to the printer's key
// capability. Its attribute "visibleWifiNetworksList" is posted as
// retrieved with no value; delegates read wifiNetworks().
//
// While the holder lives, the printer's addresses are exempt from HTTPS
// certificate evaluation (the printer's certificate is its own); the
// exemption ends with the holder.
//
// Lives on the thread that made it, whose run loop must run: the provider
// answers there.

#include <memory>
#include <vector>

#include "devices/MPDeviceNetworkInfo.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAIOManamegentManifest;
class MPTOVAIoMgmtCap;
class MPTOVAIOWifiNetworks;

class MPTOVAVisibleNetworksInfo : public MPDeviceNetworkInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAVisibleNetworksInfo, MPDeviceNetworkInfo)
public:
    static constexpr const char* kVisibleWifiNetworksListAttributeName = "visibleWifiNetworksList";

    // Null for no device.
    static std::shared_ptr<MPTOVAVisibleNetworksInfo> create(const std::shared_ptr<MPDevice>& device);
    MPTOVAVisibleNetworksInfo() = default;
    ~MPTOVAVisibleNetworksInfo() override;

    bool isLoading() const override { return m_loading; }
    const NetworkInfoList& wifiNetworks() const { return m_wifiNetworks; }
    // Made on first use from the device, with this holder as its delegate.
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    std::optional<AttributeNames> supportedAttributeNames() const override;
    // Starts the chain (again, even while one runs).
    void scheduleRetrievingAllAttributes() override;
    // Not mapped to a value: delegates read wifiNetworks().
    platform::Value attributeWithName(const std::optional<std::string>&) const override { return {}; }
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    // Only while loading: clears the list; no delegate is told.
    void cancelRetrievingAllAttributes() override;
    NetworkInfoList networkInfoList() const override { return {}; }

    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // The authentication mode of a network that does not state one.
    static std::optional<std::string> derivedAuthenticationMode(const std::optional<std::string>& encryption,
        const std::optional<std::string>& communicationMode);

private:
    NetworkInfoList recordsForNetworks(const MPTOVAIOWifiNetworks& networks) const;

    bool m_loading { false };
    bool m_awaitingDiscoveryTree { false };
    NetworkInfoList m_wifiNetworks;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::shared_ptr<const void> m_certificateExemption;
    std::shared_ptr<MPTOVAIOManamegentManifest> m_ioManifest;
    std::shared_ptr<MPTOVAIoMgmtCap> m_ioMgmtCap;
};
