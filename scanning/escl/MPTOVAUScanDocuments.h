#pragma once
// The eSCL documents a printer serves from its data-model tree (manifest
// "eSCL:eSclManifest"): the scanner's capabilities, its status with the
// job list, the jobs collection a scan job is posted to, and the scan
// settings document the program writes. Decoding goes by local element
// names; a missing element leaves its field empty (nil, empty list, 0).
// Sizes and offsets in three-hundredths of an inch, resolutions in dpi.
// Decoded on the data-model thread and handed whole to the caller's
// thread; not changed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "scanning/MPScanInfo.h"
#include "tova/MPTOVATree.h"

inline constexpr const char* kMPESCLManifestType = "eSCL:eSclManifest";

// min, max, step and normal, each a number or null.
class MPTOVAUScanRange : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanRange, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    platform::Value min, max, step, normal;
};

class MPTOVAUScanDiscreteResolution : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanDiscreteResolution, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    platform::Size resolution;
};

class MPTOVAUScanResolutionRange : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanResolutionRange, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::shared_ptr<MPTOVAUScanRange> xResolutionRange;
    std::shared_ptr<MPTOVAUScanRange> yResolutionRange;
};

class MPTOVAUScanSupportedResolutions : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanSupportedResolutions, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The first discrete resolution, replaced by a later one smaller in
    // both directions; without discrete ones, the ranges' minimums.
    platform::Size min() const;
    // The discrete resolutions in order; without them the range's
    // minimum, maximum and 300 × 300.
    std::vector<platform::Size> resolutions() const;

    std::vector<std::shared_ptr<MPTOVAUScanDiscreteResolution>> discrete;
    std::shared_ptr<MPTOVAUScanResolutionRange> range;
};

class MPTOVAUScanSettingProfile : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanSettingProfile, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> name;
    std::optional<std::string> ref;
    std::vector<std::string> colorModes;
    std::vector<std::string> documentFormats;
    std::shared_ptr<MPTOVAUScanSupportedResolutions> supportedResolutions;
};

class MPTOVAUScanInputSourceCaps : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanInputSourceCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    platform::Size minSize;
    platform::Size maxSize;
    unsigned maxScanRegions { 0 };
    std::vector<std::string> intents;
    std::vector<std::string> edgeAutoDetection;
    std::vector<std::shared_ptr<MPTOVAUScanSettingProfile>> settingProfiles;
    platform::Size maxPhysicalDimension;
};

class MPTOVAUScanJustification : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanJustification, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> xImagePosition;
    std::optional<std::string> yImagePosition;
};

class MPTOVAUScanAdfInputSourceCaps : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanAdfInputSourceCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::shared_ptr<MPTOVAUScanInputSourceCaps> duplexCaps;
    std::shared_ptr<MPTOVAUScanInputSourceCaps> simplexCaps;
    unsigned feederCapacity { 0 };
    std::shared_ptr<MPTOVAUScanJustification> justification;
    std::vector<std::string> options;
};

// "ScannerCapabilities"; refused (decodes to nothing) below version 2.0.
class MPTOVAUScanCaps : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAUScanCaps, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> manifestResourceType() const override { return kMPESCLManifestType; }
    std::optional<std::string> resourceType() const override { return "ScannerCapabilities"; }
    std::optional<std::string> name() const override { return "ScannerCapabilities"; }

    // Replaces each profile that names a top-level profile by that profile.
    static void updateInputSourceCaps(MPTOVAUScanInputSourceCaps* caps,
        const std::vector<std::shared_ptr<MPTOVAUScanSettingProfile>>& profiles);

    std::optional<std::string> version;
    std::optional<std::string> modelName;
    std::shared_ptr<MPTOVAUScanInputSourceCaps> platenInputCaps;
    std::shared_ptr<MPTOVAUScanAdfInputSourceCaps> adfInputCaps;
    std::shared_ptr<MPTOVAUScanInputSourceCaps> cameraInputCaps;
    std::shared_ptr<MPTOVAUScanRange> brightnessSupport, compressionFactorSupport, contrastSupport, gammaSupport, highlightSupport,
        noiseRemovalSupport, shadowSupport, sharpenSupport, threshouldSupport;
    bool autoCropSupported { false };
    bool backgroundNoiseRemovalSupported { false };
    bool autoDeskewSupported { false };
};

class MPTOVAUScanJobInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanJobInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> jobURI;
    std::optional<std::string> jobState;
};

class MPTOVAUScannerStatus : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAUScannerStatus, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::optional<std::string> manifestResourceType() const override { return kMPESCLManifestType; }
    std::optional<std::string> resourceType() const override { return "ScannerStatus"; }
    std::optional<std::string> name() const override { return "ScannerStatus"; }

    std::optional<std::string> state;
    std::optional<std::string> adfState;
    std::optional<std::vector<std::shared_ptr<MPTOVAUScanJobInfo>>> jobs;
};

// Only its path is used: a job is made by posting settings to it.
class MPTOVAUScanJobs : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAUScanJobs, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder&) override { return true; }
    std::optional<std::string> manifestResourceType() const override { return kMPESCLManifestType; }
    std::optional<std::string> resourceType() const override { return "ScanJobs"; }
    std::optional<std::string> name() const override { return "ScanJobs"; }
};

class MPTOVAUScanRegion : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanRegion, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    platform::Point offset;
    platform::Size scannedAreaSize;
};

class MPTOVAUScanRegions : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAUScanRegions, platform::Object)
public:
    // Null without settings.
    static std::shared_ptr<MPTOVAUScanRegions> tovaScanRegionsWithScanInfo(const std::shared_ptr<MPScanInfo>& info);
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    bool mustHonor { false };
    std::vector<std::shared_ptr<MPTOVAUScanRegion>> regions;
    std::shared_ptr<MPScanInfo> scanInfo;
};

// "escl:ScanSettings", posted to the jobs path.
class MPTOVAUScanSettings : public MPScanInfo, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAUScanSettings, MPScanInfo)
public:
    // The eSCL namespace URIs the document declares.
    static std::string eSCLNamespace();
    static std::string PWGNamespace();

    // Null below version 2.0 or without a version.
    static std::shared_ptr<MPTOVAUScanSettings> initWithVersion(const std::optional<std::string>& version);
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    // The whole document, as the data-model client posts it.
    std::optional<platform::Data> serializedDocument() const;

    std::optional<std::string> manifestResourceType() const override { return kMPESCLManifestType; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return "escl:ScanSettings"; }

    const std::optional<std::string>& version() const { return m_version; }

private:
    std::optional<std::string> m_version;
};

// Whether an eSCL version text reads as 2.0 or more.
bool MPTOVAUIsSupportedESCLVersion(const std::optional<std::string>& version);
