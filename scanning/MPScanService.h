#pragma once
// A way of scanning on one device over one protocol (eSCL, TOVA, WS-Scan).
// Its class is the family root of the scan service catalogue: concrete
// scan service classes register a descriptor at load time, and the
// catalogue makes one service per accepting class for a raw service.
// The capability operations answer the neutral value here (zero sizes,
// no lists, NO); concrete services give theirs. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/service/MPServiceBase.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class MPScanInfo;
class MPScanJob;
class MPScanResolution;

class MPScanService : public MPServiceBase {
    PLATFORM_CLASS(MPScanService, MPServiceBase)
public:
    using ResolutionList = std::vector<std::shared_ptr<MPScanResolution>>;
    using StringList = std::vector<std::string>;

    static MPServiceCatalog* serviceClassesCatalog();
    static void registerServiceClass(const MPServiceClassDescriptor& descriptor);
    static void unregisterServiceClass(const platform::ClassObject* serviceClass);
    static std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const MPDeviceTraits* traits);

    // A dictionary of scan-settings attributes, or null.
    virtual platform::Value defaultSettings() const { return {}; }
    // "Automatic" with glass and feeder, else the one there is, else "Platen".
    virtual std::string defaultInputSourceType() const;
    virtual std::shared_ptr<MPScanResolution> defaultScanResolution() const { return nullptr; }

    // Capabilities; sizes in three-hundredths of an inch, resolutions in dpi.
    virtual platform::Size minSize() const { return {}; }
    virtual platform::Size maxSize() const { return {}; }
    virtual platform::Size minResolution() const { return {}; }
    virtual std::optional<ResolutionList> supportedResolutions() const { return std::nullopt; }
    virtual std::optional<StringList> supportedColorModes() const { return std::nullopt; }
    virtual std::optional<StringList> inputSources() const { return std::nullopt; }
    virtual bool isAutoCropSupported() const { return false; }
    virtual bool isBackgroundNoiseRemovalSupported() const { return false; }
    virtual bool isLargeFormat() const { return false; }
    virtual platform::Size minResolutionForInputSource(const std::string& inputSource, bool duplex) const { return {}; }
    virtual std::optional<ResolutionList> supportedResolutionsForInputSource(const std::string& inputSource, bool duplex) const
    {
        return std::nullopt;
    }
    virtual platform::Size minSizeForInputSource(const std::string& inputSource, bool duplex) const { return {}; }
    virtual platform::Size maxSizeForInputSource(const std::string& inputSource, bool duplex) const { return {}; }
    virtual std::optional<StringList> supportedColorModesForInputSource(const std::string& inputSource, bool duplex) const
    {
        return std::nullopt;
    }

    // Jobs (MPScanServiceBase runs them).
    virtual bool isScanning() const { return false; }
    virtual std::shared_ptr<MPScanJob> startJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info) { return nullptr; }
    virtual void cancelJob() { }
    virtual void stopJob() { }

    // The raw service's serial number.
    std::optional<std::string> serialNumber() const override;
};
