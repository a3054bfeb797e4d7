/*
 * Offers TOVA scanning as a service: it registers itself when the program loads, keeps the
 * printer's capabilities and answers questions about sizes, resolutions and colours from them. The
 * calls without an input source take it from the current job, or from the default if the job names
 * none, and pass it to the per-source calls, which look up the right block of limits. Until
 * takeCapabilities() has accepted a record, these answers are empty lists or default sizes. Jobs
 * are created, started and cancelled here, but the scan itself is carried out by MPTOVAScanJob.
 */
#include "scanning/tova/MPTOVAScanService.h"

#include <algorithm>

#include "devices/MPDeviceTraits.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanResolution.h"
#include "scanning/tova/MPTOVAScanJob.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVAScanService);

namespace tova_scan_service_detail {

// Registration happens as a side effect of initialising this constant, before any code here is
// called. The order of initialisation across source files is not fixed, so registerServiceClass
// must not rely on a global in another file being ready.
const bool kRegistered = [] {
    MPScanService::registerServiceClass({ &MPTOVAScanService::staticClass(), &MPTOVAScanService::isAcceptableForService,
        [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
            return MPServiceBase::initWithRawService<MPTOVAScanService>(raw);
        } });
    return true;
}();

// Translates a TOVA colour name, matched exactly, into the program's own. An unknown name gives no
// value, and supportedColorModesForInputSource drops it.
std::optional<std::string> programColor(const std::string& tova)
{
    if (tova == "K1")
        return kMPScanColorSpaceBlackAndWhite;
    if (tova == "Gray8")
        return kMPScanColorSpaceGray;
    if (tova == "Color8")
        return kMPScanColorSpaceColor;
    return std::nullopt;
}

bool contains(const std::vector<std::string>& list, const char* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace tova_scan_service_detail

bool MPTOVAScanService::isAcceptableForService(const MPRawService&, const MPDeviceTraits* traits)
{
    // The null test comes first because the traits arrive as a pointer; without traits the service
    // is not accepted.
    return traits && traits->isDeviceTraitSupported(kMPRESTScanDeviceTrait);
}

// Names the same class that takeCapabilities() casts to. If the two differ, the capabilities are
// refused.
const platform::ClassObject& MPTOVAScanService::capabilitiesClass() const { return MPTOVAScanCaps::staticClass(); }

bool MPTOVAScanService::takeCapabilities(const std::shared_ptr<platform::Object>& object)
{
    // An object of another class, or null, is refused and the capabilities already held stay in
    // place.
    auto caps = std::dynamic_pointer_cast<MPTOVAScanCaps>(object);
    if (!caps)
        return false;
    m_scanCapabilities = std::move(caps);
    return true;
}

// The source chosen in the current job wins over the default, so the answers of minSize(),
// maxSize() and the like can change when a job is set.
std::string MPTOVAScanService::inputSourceType() const
{
    auto job = scanJob();
    if (job && job->scanInfo())
        if (auto source = job->scanInfo()->inputSourceType())
            return *source;
    return defaultInputSourceType();
}

std::shared_ptr<MPTOVAScanInputSourceCaps> MPTOVAScanService::capsFor(const std::string& inputSource) const
{
    if (!m_scanCapabilities)
        return nullptr;
    // Any name other than the feeder's gets the platen's limits, including an unknown one. The
    // result may be null, and callers test for that.
    return inputSource == kMPScanInputSourceAdf ? m_scanCapabilities->adfInputSourceCaps : m_scanCapabilities->platenInputSourceCaps;
}

// Built from the blocks that are present, platen before feeder. Without capabilities the result is
// an empty list, not an absent one.
std::optional<MPScanService::StringList> MPTOVAScanService::inputSources() const
{
    StringList sources;
    if (m_scanCapabilities && m_scanCapabilities->platenInputSourceCaps)
        sources.push_back(kMPScanInputSourcePlaten);
    if (m_scanCapabilities && m_scanCapabilities->adfInputSourceCaps)
        sources.push_back(kMPScanInputSourceAdf);
    return sources;
}

// The duplex flag is ignored here and in the similar calls below, so one-sided and two-sided scans
// get the same limits.
platform::Size MPTOVAScanService::minSizeForInputSource(const std::string& inputSource, bool) const
{
    auto caps = capsFor(inputSource);
    return caps ? caps->minSize : platform::Size {};
}

platform::Size MPTOVAScanService::maxSizeForInputSource(const std::string& inputSource, bool) const
{
    auto caps = capsFor(inputSource);
    return caps ? caps->maxSize : platform::Size {};
}

platform::Size MPTOVAScanService::minResolutionForInputSource(const std::string& inputSource, bool) const
{
    auto caps = capsFor(inputSource);
    // The capabilities hold one minimum, used for both axes: 75 becomes 75 by 75.
    double dpi = caps ? caps->minResolution : 0;
    return { dpi, dpi };
}

std::optional<MPScanService::ResolutionList> MPTOVAScanService::supportedResolutionsForInputSource(const std::string& inputSource, bool) const
{
    ResolutionList list;
    // New objects are made on each call, so compare entries by their resolution and not by
    // pointer.
    if (auto caps = capsFor(inputSource))
        for (const auto& entry : caps->supportedResolutions)
            list.push_back(std::make_shared<MPScanResolution>(entry->resolution, entry->colorTypes));
    return list;
}

// Colour modes depend on a resolution. With a job it is the one set in the job; without one it is
// the default. For a job at 300 by 300 whose entry lists "K1" and "Color8", the result is black
// and white, then colour.
std::optional<MPScanService::StringList> MPTOVAScanService::supportedColorModesForInputSource(const std::string& inputSource, bool duplex) const
{
    auto list = supportedResolutionsForInputSource(inputSource, duplex).value_or(ResolutionList {});
    std::shared_ptr<MPScanResolution> chosen;
    auto job = scanJob();
    if (job && job->scanInfo()) {
        platform::Size wanted = job->scanInfo()->scanResolution();
        // Both axes must match exactly. If the job's resolution is not in the list, nothing is
        // chosen and the modes come back empty; the default is not tried.
        for (const auto& entry : list)
            if (entry->resolution() == wanted) {
                chosen = entry;
                break;
            }
    } else {
        chosen = defaultScanResolution();
    }
    StringList modes;
    if (chosen)
        for (const auto& type : chosen->colorTypes())
            if (auto mode = tova_scan_service_detail::programColor(type))
                modes.push_back(*mode);
    return modes;
}

platform::Size MPTOVAScanService::minSize() const
{
    return minSizeForInputSource(inputSourceType(), false);
}

platform::Size MPTOVAScanService::maxSize() const
{
    return maxSizeForInputSource(inputSourceType(), false);
}

platform::Size MPTOVAScanService::minResolution() const
{
    return minResolutionForInputSource(inputSourceType(), false);
}

std::optional<MPScanService::ResolutionList> MPTOVAScanService::supportedResolutions() const
{
    return supportedResolutionsForInputSource(inputSourceType(), false);
}

std::optional<MPScanService::StringList> MPTOVAScanService::supportedColorModes() const
{
    auto job = scanJob();
    return supportedColorModesForInputSource(inputSourceType(), job && job->scanInfo() && job->scanInfo()->duplex());
}

// Builds a starting set of settings from the capabilities and returns its attributes. The order
// matters: the resolution decides the colour, the colour selects the matching entry, and the entry
// decides format and image processing.
platform::Value MPTOVAScanService::defaultSettings() const
{
    using tova_scan_service_detail::contains;
    MPScanInfo info;
    auto resolution = defaultScanResolution();
    platform::Size dpi = resolution ? resolution->resolution() : platform::Size {};
    info.setScanResolution(dpi);
    // Quality follows from the resolution: with a minimum of 75 by 75, a default of 75 by 75 is
    // draft and 300 by 300 is normal.
    info.setQuality(dpi == minResolution() ? kMPScanQualityDraft : kMPScanQualityNormal);
    info.setStartPoint({ 0, 0 });
    info.setScannedAreaSize(maxSize());
    std::vector<std::string> types = resolution ? resolution->colorTypes() : std::vector<std::string> {};
    // Takes the richest colour the resolution offers, in the order colour, gray, black and white.
    // "K1" is also the result when there is no resolution or none of the names is known.
    const char* tovaColor = contains(types, "Color8") ? "Color8" : contains(types, "Gray8") ? "Gray8" : "K1";
    info.setColorSpace(tova_scan_service_detail::programColor(tovaColor));
    std::shared_ptr<MPTOVAScanColorEntry> entry;
    if (m_scanCapabilities)
        for (const auto& candidate : m_scanCapabilities->colorEntries)
            if (candidate->colorType == std::optional<std::string>(tovaColor)) {
                entry = candidate;
                break;
            }
    // Without a matching entry the choice falls back to raw data with sharpening and noise removal
    // at 0, so nothing is requested that the printer did not list.
    info.setFileFormat(entry && contains(entry->formats, "Jpeg") ? kMPScanFileFormatJpeg : kMPScanFileFormatRaw);
    info.setSharpeningLevel(entry && contains(entry->imageTransforms, "Sharpening") ? 128 : 0);
    info.setNoiseRemoval(entry && contains(entry->imageTransforms, "NoiseRemoval") ? 1 : 0);
    // The tone is set only if the entry lists the transform; otherwise the info keeps the tone it
    // was created with.
    if (entry && contains(entry->imageTransforms, "ToneMap"))
        info.setTone(platform::Value::dictionary({ { kMPScanToneMapGammaKey, 1 }, { kMPScanToneMapBrightnessKey, 1000 },
            { kMPScanToneMapContrastKey, 1000 }, { kMPScanToneMapHighliteKey, 1 }, { kMPScanToneMapShadowKey, 1 } }));
    info.setCompressionFactor(0);
    info.setBitDepth(8);
    info.setGrayRendering(kMPScanGrayRenderingNTSC);
    info.setContentType(kMPScanContentTypePhoto);
    info.setInputSourceType(defaultInputSourceType());
    return info.attributes();
}

std::shared_ptr<MPScanJob> MPTOVAScanService::newJobWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    // startScanJob() casts to this class, so a job of another type made here would not start.
    return std::make_shared<MPTOVAScanJob>(info);
}

void MPTOVAScanService::startScanJob()
{
    // Without a job, or with one of another class, the call does nothing. shared_from_this()
    // requires the service to be owned by a shared_ptr already.
    if (auto job = std::dynamic_pointer_cast<MPTOVAScanJob>(scanJob()))
        job->startJobWithScanService(std::static_pointer_cast<MPTOVAScanService>(shared_from_this()));
}

void MPTOVAScanService::cancelScanJob()
{
    // Works through the base class, so it reaches any kind of scan job. The job stays set on the
    // service here; with no job the call has no effect.
    if (auto job = scanJob())
        job->cancel();
}
