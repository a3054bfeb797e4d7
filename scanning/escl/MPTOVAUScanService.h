#pragma once
// The scan service of a printer that offers eSCL through its data-model
// tree (device trait "kMPESCLScanDeviceTrait"), priority 100. It resolves
// by reading the product configuration and the eSCL capabilities, answers
// the scan framework's capability questions from them, gives the default
// settings, and makes and starts eSCL scan jobs.
// Lives on the main thread; the data-model answers arrive there.

#include <memory>
#include <optional>
#include <string>

#include "scanning/MPScanServiceBase.h"
#include "scanning/escl/MPTOVAUScanDocuments.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAProductConfigDyn;

class MPTOVAUScanService : public MPScanServiceBase, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAUScanService, MPScanServiceBase)
public:
    static bool isAcceptableForService(const MPRawService& rawService, const MPDeviceTraits* traits);

    ~MPTOVAUScanService() override;

    void resolve() override;
    bool isResolving() const override { return m_resolving; }
    const std::shared_ptr<MPTOVAUScanCaps>& scanCapabilities() const { return m_scanCapabilities; }
    // For tests and the demo printer: capabilities known without asking.
    void setScanCapabilities(std::shared_ptr<MPTOVAUScanCaps> caps) { m_scanCapabilities = std::move(caps); }
    std::optional<std::string> version() const;
    std::optional<std::string> modelName() const;
    std::optional<std::string> humanReadableName() const override;
    std::optional<std::string> serialNumber() const override;
    bool attemptPersistentConnection() const override;
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();

    // The running job's input source, else the default one.
    std::string inputSourceType() const;
    std::shared_ptr<MPTOVAUScanInputSourceCaps> inputSourceCapsForType(const std::optional<std::string>& type, bool duplex) const;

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
    bool isAutoCropSupported() const override;
    bool isBackgroundNoiseRemovalSupported() const override;
    platform::Value defaultSettings() const override;

    std::shared_ptr<MPScanJob> newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) override;
    void startScanJob() override;
    void cancelScanJob() override;

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    bool jobDuplex() const;

    bool m_resolving { false };
    std::shared_ptr<MPTOVAUScanCaps> m_scanCapabilities;
    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfig;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
};
