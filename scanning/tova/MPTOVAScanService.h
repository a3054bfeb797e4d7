#pragma once
// The scan service of a printer that offers the TOVA scan resources in
// its data-model tree (device trait "kMPRESTScanDeviceTrait"), priority
// 95. It resolves by reading the product configuration and the scan
// capabilities, answers the capability questions from them, gives the
// default settings (with the image processing the capabilities allow),
// and makes and starts TOVA scan jobs.
// Lives on the main thread; the data-model answers arrive there.

#include <memory>
#include <optional>
#include <string>

#include "scanning/MPScanServiceBase.h"
#include "scanning/tova/MPTOVAScanResources.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAProductConfigDyn;

class MPTOVAScanService : public MPScanServiceBase, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAScanService, MPScanServiceBase)
public:
    static bool isAcceptableForService(const MPRawService& rawService, const MPDeviceTraits* traits);

    ~MPTOVAScanService() override;

    unsigned priority() const override { return kBasePriority - 5; }
    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    const std::shared_ptr<MPTOVAScanCaps>& scanCapabilities() const { return m_scanCapabilities; }
    void setScanCapabilities(std::shared_ptr<MPTOVAScanCaps> caps) { m_scanCapabilities = std::move(caps); }
    std::optional<std::string> humanReadableName() const override;
    std::optional<std::string> serialNumber() const override;
    bool attemptPersistentConnection() const override;
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    std::string inputSourceType() const;
    std::optional<StringList> inputSources() const override;
    platform::Size minSizeForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size maxSizeForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size minResolutionForInputSource(const std::string& inputSource, bool duplex) const override;
    std::optional<ResolutionList> supportedResolutionsForInputSource(const std::string& inputSource, bool duplex) const override;
    std::optional<StringList> supportedColorModesForInputSource(const std::string& inputSource, bool duplex) const override;
    platform::Size minSize() const override;
    platform::Size maxSize() const override;
    platform::Size minResolution() const override;
    std::optional<ResolutionList> supportedResolutions() const override;
    std::optional<StringList> supportedColorModes() const override;
    platform::Value defaultSettings() const override;

    std::shared_ptr<MPScanJob> newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) override;
    void startScanJob() override;
    void cancelScanJob() override;

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    std::shared_ptr<MPTOVAScanInputSourceCaps> capsFor(const std::string& inputSource) const;

    bool m_resolving { false };
    std::shared_ptr<MPTOVAScanCaps> m_scanCapabilities;
    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfig;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
};
