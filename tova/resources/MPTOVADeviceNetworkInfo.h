#pragma once
// The network information holder for printers that speak the data model:
// one retrieval of "networkInfoList" walks the printer's network resources
// (discovery tree, IO management capabilities and manifest, adapters, per
// adapter its protocols and active profile, the IO configuration, the
// network applications), folds the answers into one MPNetworkInfo record
// per adapter, applies the final corrections and tells the delegates. The
// whole retrieval is bounded by 15 seconds. The capabilities and the
// manifest are asked for by the first retrieval that gets them; later
// retrievals of the holder reuse them. A caller that has read the manifest
// already hands it over (setIOManagementManifest), and no retrieval asks for
// it. Resources the manifest lists are asked for at the paths it gives.
//
// Lives on the thread that made it, whose run loop must run: the provider
// answers there and the time-out is a delayed perform there.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDeviceNetworkInfo.h"
#include "tova/MPTOVAProvider.h"
#include "tova/resources/IMPCapability.h"

class MPTOVADiscoveryTree;
class MPTOVAIOManamegentManifest;
class MPTOVAIoMgmtCap;
class MPTOVAIOAdapters;
class MPTOVAIOProtocols;
class MPTOVAIOProfile;
class MPTOVAIOConfigDyn;

class MPTOVADeviceNetworkInfo : public MPDeviceNetworkInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVADeviceNetworkInfo, MPDeviceNetworkInfo)
public:
    static constexpr double kRetrievalTimeout = 15.0;

    // Null for no device.
    static std::shared_ptr<MPTOVADeviceNetworkInfo> create(const std::shared_ptr<MPDevice>& device);
    MPTOVADeviceNetworkInfo() = default;
    ~MPTOVADeviceNetworkInfo() override;

    // "EthernetAdapter" 1, "WifiAdapter" 2, "AccessPointAdapter" 3, else 0.
    static std::uint32_t typeOfAdapterFromString(const std::optional<std::string>& type);
    // "WEP" 1, "WPA_PSK" 2, "WPA2" 3, else 0.
    static std::int32_t typeOfEncryptionFromString(const std::optional<std::string>& type);

    bool isLoading() const override { return m_loading; }
    bool finishedAllRequests() const { return m_finishedAllRequests; }
    // Made again from the device, with this holder as its delegate, when missing.
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    // The printer's IO management manifest as the caller read it (the
    // wireless set-up reads it before it asks for the addresses): kept and
    // used as this holder's own. Ignored during a retrieval.
    void setIOManagementManifest(std::shared_ptr<MPTOVAIOManamegentManifest> manifest);

    // Starts a retrieval of a supported name unless one is running.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    // No delegate is told.
    void cancelRetrievingAllAttributes() override;
    NetworkInfoList networkInfoList() const override;

    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    void schedule(const platform::ClassObject& cls, std::optional<std::string> url = std::nullopt);
    // At the path the kept manifest gives for the class, else located by
    // the data model.
    void scheduleListed(const platform::ClassObject& cls);
    void timeoutDidExpire();
    void endRetrieval();
    std::shared_ptr<MPNetworkInfo> recordNamed(const std::optional<std::string>& name) const;
    std::optional<std::string> adapterNameForRequestPath(const std::optional<std::string>& path) const;
    bool treeHasIOConfigDyn() const;
    // The manifest is at hand (answered, or kept from an earlier
    // retrieval): records per adapter, then the adapters' and network
    // applications' requests.
    void didObtainIOManagementManifest();
    void processTOVAIOManagementManifest();
    void processTOVAIOAdapters(const MPTOVAIOAdapters& adapters);
    void processTOVAIOProtocols(const MPTOVAIOProtocols& protocols, const std::optional<std::string>& adapterName);
    void processTOVAIOProfile(const MPTOVAIOProfile& profile, const std::optional<std::string>& adapterName);
    void processTOVAIOConfigDyn(const MPTOVAIOConfigDyn& config);
    void TOVAResponsePostProcessing();

    bool m_loading { false };
    bool m_finishedAllRequests { false };
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::map<std::string, std::shared_ptr<MPNetworkInfo>> m_networkInfos;
    int m_requests { 0 };
    // A tree is taken only as the answer to this holder's own tree request.
    bool m_awaitingDiscoveryTree { false };
    std::shared_ptr<MPTOVADiscoveryTree> m_discoveryTree;
    std::shared_ptr<MPTOVAIOManamegentManifest> m_ioManifest;
    std::shared_ptr<MPTOVAIoMgmtCap> m_ioMgmtCap;
    std::shared_ptr<IMPStringCapability> m_appServiceNameCap;
    std::shared_ptr<IMPStringValue> m_appServiceNameValue;
};
