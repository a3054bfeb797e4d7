/*
 * Answers what a printer's eSCL scanner can do and hands scans to MPTOVAUScanJob. The class
 * registers itself during static initialization and accepts devices that carry the eSCL trait.
 * takeCapabilities stores the capabilities, and the size, resolution and colour queries then look
 * up the caps of one input source through inputSourceCapsForType. Queries without a source
 * argument take the source and duplex flag of the current job, or the defaults when there is none.
 * Until capabilities are stored, the answers are empty lists, zero sizes or no value.
 */
#include "scanning/escl/MPTOVAUScanService.h"

#include <algorithm>

#include "devices/MPDeviceTraits.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanGeometry.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanResolution.h"
#include "scanning/escl/MPTOVAUScanCapabilitiesMatcher.h"
#include "scanning/escl/MPTOVAUScanJob.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVAUScanService);

namespace escl_scan_service_detail {

// The constant exists for the side effect of its initializer, which registers the class without a
// call from elsewhere. If this file sits in a static library and nothing refers to it, the linker
// may drop it and the service is never offered.
const bool kRegistered = [] {
    MPScanService::registerServiceClass({ &MPTOVAUScanService::staticClass(), &MPTOVAUScanService::isAcceptableForService,
        [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
            return MPServiceBase::initWithRawService<MPTOVAUScanService>(raw);
        } });
    return true;
}();

// Gives null for missing caps as well as for an empty profile list, so callers need a single
// check.
std::shared_ptr<MPTOVAUScanSettingProfile> lastProfile(const std::shared_ptr<MPTOVAUScanInputSourceCaps>& caps)
{
    return caps && !caps->settingProfiles.empty() ? caps->settingProfiles.back() : nullptr;
}

} // namespace escl_scan_service_detail

bool MPTOVAUScanService::isAcceptableForService(const MPRawService&, const MPDeviceTraits* traits)
{
    // Missing traits count as not supported. The raw service itself plays no part in the decision.
    return traits && traits->isDeviceTraitSupported(kMPESCLScanDeviceTrait);
}

const platform::ClassObject& MPTOVAUScanService::capabilitiesClass() const { return MPTOVAUScanCaps::staticClass(); }

bool MPTOVAUScanService::takeCapabilities(const std::shared_ptr<platform::Object>& object)
{
    // An object of another class is refused and the capabilities stored before stay as they are.
    auto caps = std::dynamic_pointer_cast<MPTOVAUScanCaps>(object);
    if (!caps)
        return false;
    m_scanCapabilities = std::move(caps);
    return true;
}

std::optional<std::string> MPTOVAUScanService::version() const
{
    return m_scanCapabilities ? m_scanCapabilities->version : std::nullopt;
}

std::optional<std::string> MPTOVAUScanService::modelName() const
{
    return m_scanCapabilities ? m_scanCapabilities->modelName : std::nullopt;
}

bool MPTOVAUScanService::jobDuplex() const
{
    auto job = scanJob();
    return job && job->scanInfo() && job->scanInfo()->duplex();
}

// The job's own source comes first; without a job, its scan info or a source in it, the default is
// used.
std::string MPTOVAUScanService::inputSourceType() const
{
    auto job = scanJob();
    if (job && job->scanInfo())
        if (auto source = job->scanInfo()->inputSourceType())
            return *source;
    return defaultInputSourceType();
}

// May return null even with capabilities loaded, for instance for a duplex scan on a feeder
// without duplex caps. Callers turn that into zero sizes or empty lists.
std::shared_ptr<MPTOVAUScanInputSourceCaps> MPTOVAUScanService::inputSourceCapsForType(const std::optional<std::string>& type,
    bool duplex) const
{
    if (!m_scanCapabilities)
        return nullptr;
    if (type == std::optional<std::string>(kMPScanInputSourceAdf)) {
        const auto& adf = m_scanCapabilities->adfInputCaps;
        if (!adf)
            return nullptr;
        return duplex ? adf->duplexCaps : adf->simplexCaps;
    }
    if (type == std::optional<std::string>(kMPScanInputSourceCamera))
        return m_scanCapabilities->cameraInputCaps;
    // Everything that is neither feeder nor camera ends here, including "Automatic" and an empty
    // type. The default settings are therefore worked out from the platen.
    return m_scanCapabilities->platenInputCaps;
}

std::optional<MPScanService::StringList> MPTOVAUScanService::inputSources() const
{
    // Always returns a list, empty before the capabilities arrive. The order is fixed: platen,
    // camera, feeder.
    StringList sources;
    if (m_scanCapabilities) {
        if (m_scanCapabilities->platenInputCaps)
            sources.push_back(kMPScanInputSourcePlaten);
        if (m_scanCapabilities->cameraInputCaps)
            sources.push_back(kMPScanInputSourceCamera);
        if (m_scanCapabilities->adfInputCaps)
            sources.push_back(kMPScanInputSourceAdf);
    }
    return sources;
}

platform::Size MPTOVAUScanService::minSizeForInputSource(const std::string& inputSource, bool duplex) const
{
    auto caps = inputSourceCapsForType(inputSource, duplex);
    return caps ? caps->minSize : platform::Size {};
}

platform::Size MPTOVAUScanService::maxSizeForInputSource(const std::string& inputSource, bool duplex) const
{
    auto caps = inputSourceCapsForType(inputSource, duplex);
    return caps ? caps->maxSize : platform::Size {};
}

platform::Size MPTOVAUScanService::minResolutionForInputSource(const std::string& inputSource, bool duplex) const
{
    auto profile = escl_scan_service_detail::lastProfile(inputSourceCapsForType(inputSource, duplex));
    return profile && profile->supportedResolutions ? profile->supportedResolutions->min() : platform::Size {};
}

std::optional<MPScanService::ResolutionList> MPTOVAUScanService::supportedResolutionsForInputSource(const std::string& inputSource,
    bool duplex) const
{
    ResolutionList list;
    auto profile = escl_scan_service_detail::lastProfile(inputSourceCapsForType(inputSource, duplex));
    if (!profile || !profile->supportedResolutions)
        return list;
    // The colour modes belong to the profile, not to a single resolution, so each resolution in
    // the list gets the same colour types.
    auto colorTypes = MPTOVAUScanCapabilitiesMatcher::defaultMatcher().colorModesFromTOVAValues(profile->colorModes);
    for (const auto& resolution : profile->supportedResolutions->resolutions())
        list.push_back(std::make_shared<MPScanResolution>(resolution, colorTypes));
    return list;
}

std::optional<MPScanService::StringList> MPTOVAUScanService::supportedColorModesForInputSource(const std::string& inputSource,
    bool duplex) const
{
    auto caps = inputSourceCapsForType(inputSource, duplex);
    if (!caps || caps->settingProfiles.empty())
        return StringList {};
    // Reads the first profile, while resolutions and file formats are taken from the last one.
    // With a single profile both are the same.
    return MPTOVAUScanCapabilitiesMatcher::defaultMatcher().colorModesFromTOVAValues(caps->settingProfiles.front()->colorModes);
}

// This and the other queries without arguments depend on the current job, so their answers can
// change when a job is set or removed.
platform::Size MPTOVAUScanService::minSize() const
{
    return minSizeForInputSource(inputSourceType(), jobDuplex());
}

platform::Size MPTOVAUScanService::maxSize() const
{
    return maxSizeForInputSource(inputSourceType(), jobDuplex());
}

platform::Size MPTOVAUScanService::minResolution() const
{
    return minResolutionForInputSource(inputSourceType(), jobDuplex());
}

std::optional<MPScanService::ResolutionList> MPTOVAUScanService::supportedResolutions() const
{
    return supportedResolutionsForInputSource(inputSourceType(), jobDuplex());
}

std::optional<MPScanService::StringList> MPTOVAUScanService::supportedColorModes() const
{
    return supportedColorModesForInputSource(inputSourceType(), jobDuplex());
}

bool MPTOVAUScanService::isAutoCropSupported() const
{
    return m_scanCapabilities && m_scanCapabilities->autoCropSupported;
}

bool MPTOVAUScanService::isBackgroundNoiseRemovalSupported() const
{
    return m_scanCapabilities && m_scanCapabilities->backgroundNoiseRemovalSupported;
}

platform::Value MPTOVAUScanService::defaultSettings() const
{
    MPScanInfo info;
    auto resolution = defaultScanResolution();
    platform::Size dpi = resolution ? resolution->resolution() : platform::Size {};
    info.setScanResolution(dpi);
    // Draft means that the default resolution is already the lowest one. With a default of 300 and
    // a minimum of 75 the result is Normal; with no capabilities and no default resolution both
    // sides are an empty size and the result is Draft.
    info.setQuality(dpi == minResolution() ? kMPScanQualityDraft : kMPScanQualityNormal);
    info.setStartPoint({ 0, 0 });
    info.setScannedAreaSize(maxSize());
    std::vector<std::string> colorTypes = resolution ? resolution->colorTypes() : std::vector<std::string> {};
    auto has = [](const std::vector<std::string>& list, const char* value) { return std::find(list.begin(), list.end(), value) != list.end(); };
    // Colour is preferred, then gray. Black and white is also the answer when the list of colour
    // types is empty.
    info.setColorSpace(has(colorTypes, kMPScanColorSpaceColor) ? kMPScanColorSpaceColor
            : has(colorTypes, kMPScanColorSpaceGray)           ? kMPScanColorSpaceGray
                                                               : kMPScanColorSpaceBlackAndWhite);
    auto profile = escl_scan_service_detail::lastProfile(inputSourceCapsForType(inputSourceType(), jobDuplex()));
    auto formats = profile ? MPTOVAUScanCapabilitiesMatcher::defaultMatcher().fileFormatsFromTOVAValues(profile->documentFormats)
                           : std::vector<std::string> {};
    // Raw is the fallback when Jpeg is not among the formats and also when there is no profile to
    // read them from.
    info.setFileFormat(has(formats, kMPScanFileFormatJpeg) ? kMPScanFileFormatJpeg : kMPScanFileFormatRaw);
    info.setCompressionFactor(0);
    info.setBitDepth(8);
    info.setContentType(isLargeFormat() ? kMPScanContentTypeDocument : kMPScanContentTypePhoto);
    info.setInputSourceType(defaultInputSourceType());
    // Set only when the printer supports it; otherwise the settings hold no value for it from
    // here, rather than false.
    if (m_scanCapabilities && m_scanCapabilities->autoDeskewSupported)
        info.setAutoDeskew(true);
    return info.attributes();
}

std::shared_ptr<MPScanJob> MPTOVAUScanService::newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    // Only creates the job. startScanJob works on the job that scanJob() returns, so the new one
    // has to be set on the service before it can start.
    return std::make_shared<MPTOVAUScanJob>(info);
}

void MPTOVAUScanService::startScanJob()
{
    // Does nothing when there is no job or the job is of another class. shared_from_this requires
    // that the service is owned by a shared_ptr, and the cast brings the base pointer back to this
    // class.
    if (auto job = std::dynamic_pointer_cast<MPTOVAUScanJob>(scanJob()))
        job->startJobWithScanService(std::static_pointer_cast<MPTOVAUScanService>(shared_from_this()));
}

void MPTOVAUScanService::cancelScanJob()
{
    if (auto job = scanJob())
        job->cancel();
}
