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

#include "scanning/MPTOVAResolvingScanService.h"
#include "scanning/escl/MPTOVAUScanDocuments.h"


class MPTOVAUScanService : public MPTOVAResolvingScanService {
    PLATFORM_CLASS(MPTOVAUScanService, MPTOVAResolvingScanService)
public:
    static bool isAcceptableForService(const MPRawService& rawService, const MPDeviceTraits* traits);


    const std::shared_ptr<MPTOVAUScanCaps>& scanCapabilities() const { return m_scanCapabilities; }
    // For tests and the demo printer: capabilities known without asking.
    void setScanCapabilities(std::shared_ptr<MPTOVAUScanCaps> caps) { m_scanCapabilities = std::move(caps); }
    std::optional<std::string> version() const;
    std::optional<std::string> modelName() const;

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


protected:
    const platform::ClassObject& capabilitiesClass() const override;
    bool takeCapabilities(const std::shared_ptr<platform::Object>& object) override;
    void forgetCapabilities() override { m_scanCapabilities.reset(); }

private:
    bool jobDuplex() const;

    std::shared_ptr<MPTOVAUScanCaps> m_scanCapabilities;
};
