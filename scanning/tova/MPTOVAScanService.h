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

#include "scanning/MPTOVAResolvingScanService.h"
#include "scanning/tova/MPTOVAScanResources.h"


class MPTOVAScanService : public MPTOVAResolvingScanService {
    PLATFORM_CLASS(MPTOVAScanService, MPTOVAResolvingScanService)
public:
    static bool isAcceptableForService(const MPRawService& rawService, const MPDeviceTraits* traits);


    unsigned priority() const override { return kBasePriority - 5; }
    const std::shared_ptr<MPTOVAScanCaps>& scanCapabilities() const { return m_scanCapabilities; }
    void setScanCapabilities(std::shared_ptr<MPTOVAScanCaps> caps) { m_scanCapabilities = std::move(caps); }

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


protected:
    const platform::ClassObject& capabilitiesClass() const override;
    bool takeCapabilities(const std::shared_ptr<platform::Object>& object) override;
    void forgetCapabilities() override { m_scanCapabilities.reset(); }

private:
    std::shared_ptr<MPTOVAScanInputSourceCaps> capsFor(const std::string& inputSource) const;

    std::shared_ptr<MPTOVAScanCaps> m_scanCapabilities;
};
