/*
 * Reads the printer's eSCL XML into objects and writes scan settings out as XML. Decoding starts
 * at the root object: its initWithXMLCoder takes its own fields and has the coder build the nested
 * objects in turn. Capabilities check their version before anything else and, once their input
 * sources are read, swap profile references for the shared profiles. When writing, the settings
 * object is itself the scan info: it wraps itself in a regions object, which builds one region
 * from it, and it gets the eSCL words from the capabilities matcher.
 */
#include "scanning/escl/MPTOVAUScanDocuments.h"

#include <charconv>
#include <cmath>

#include "core/xml/MPXMLCoder.h"
#include "scanning/MPScanConstants.h"
#include "scanning/escl/MPTOVAUScanCapabilitiesMatcher.h"
#include "tova/MPTOVANamespaces.h"

// These lines pair with PLATFORM_CLASS in the header, one for each document class declared there.
PLATFORM_DEFINE_CLASS(MPTOVAUScanRange);
PLATFORM_DEFINE_CLASS(MPTOVAUScanDiscreteResolution);
PLATFORM_DEFINE_CLASS(MPTOVAUScanResolutionRange);
PLATFORM_DEFINE_CLASS(MPTOVAUScanSupportedResolutions);
PLATFORM_DEFINE_CLASS(MPTOVAUScanSettingProfile);
PLATFORM_DEFINE_CLASS(MPTOVAUScanInputSourceCaps);
PLATFORM_DEFINE_CLASS(MPTOVAUScanJustification);
PLATFORM_DEFINE_CLASS(MPTOVAUScanAdfInputSourceCaps);
PLATFORM_DEFINE_CLASS(MPTOVAUScanCaps);
PLATFORM_DEFINE_CLASS(MPTOVAUScanJobInfo);
PLATFORM_DEFINE_CLASS(MPTOVAUScannerStatus);
PLATFORM_DEFINE_CLASS(MPTOVAUScanJobs);
PLATFORM_DEFINE_CLASS(MPTOVAUScanRegion);
PLATFORM_DEFINE_CLASS(MPTOVAUScanRegions);
PLATFORM_DEFINE_CLASS(MPTOVAUScanSettings);

namespace escl_documents_detail {

// Infinity and NaN become 0, like a missing element, so callers get finite values. Negative
// numbers pass through unchanged.
double realAt(const MPXMLCoder& coder, std::string_view key)
{
    double value = coder.decodeNumberForKey(key).realValue(0);
    return std::isfinite(value) ? value : 0;
}

// The two sides are read separately, so a missing height gives 0 and leaves the width as it was.
// Going through float rounds values with more than about seven significant digits.
platform::Size sizeAt(const MPXMLCoder& coder, std::string_view width, std::string_view height)
{
    return { static_cast<float>(realAt(coder, width)), static_cast<float>(realAt(coder, height)) };
}

unsigned unsignedAt(const MPXMLCoder& coder, std::string_view key)
{
    double value = realAt(coder, key);
    // Zero and negative numbers end here, since converting a negative double such as -5 to
    // unsigned is undefined.
    if (!(value > 0))
        return 0;
    // The limit is tested before the cast, because a double too large for the type has no defined
    // conversion. So 1e300 gives 4294967295, and 12.9 gives 12.
    return value >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(value);
}

// A list that could not be decoded and an empty one both come back as an empty vector, so callers
// can loop without a check.
template <class T>
std::vector<std::shared_ptr<T>> arrayAt(MPXMLCoder& coder, std::string_view key)
{
    return coder.decodeArrayOfObjects<T>(key).value_or(std::vector<std::shared_ptr<T>> {});
}

// Decimal text without rounding; whole values without a fraction.
std::string numberText(double value)
{
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, whatever the locale: 12.5 gives "12.5" and 3300 gives "3300". The buffer is larger
    // than that text can get.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The whole part of a resolution, fraction dropped.
std::string truncatedText(double value)
{
    // Written as a negated test so that NaN gives "0" too, along with zero and negative values.
    if (!(value > 0))
        return "0";
    // The cap at 1e15 keeps the conversion to an integer within range. 300.7 becomes "300".
    return std::to_string(static_cast<unsigned long long>(std::min(value, 1e15)));
}

} // namespace escl_documents_detail

bool MPTOVAUIsSupportedESCLVersion(const std::optional<std::string>& version)
{
    if (!version)
        return false;
    // The version is compared as one decimal number, not part by part: "2.63" passes, "1.0" does
    // not, and "2.10" counts as 2.1. Text that is no number is refused.
    platform::Value number = MPXMLCoder::numberFromString(*version);
    return number.isNumber() && number.realValue(0) >= 2.0;
}

bool MPTOVAUScanRange::initWithXMLCoder(MPXMLCoder& coder)
{
    // The values are stored as decoded, not turned into doubles, so a bound that is absent can
    // still be told from a real 0. Code that needs a number supplies its own fallback.
    min = coder.decodeNumberForKey("Min");
    max = coder.decodeNumberForKey("Max");
    normal = coder.decodeNumberForKey("Normal");
    step = coder.decodeNumberForKey("Step");
    return true;
}

bool MPTOVAUScanDiscreteResolution::initWithXMLCoder(MPXMLCoder& coder)
{
    resolution = escl_documents_detail::sizeAt(coder, "XResolution", "YResolution");
    return true;
}

bool MPTOVAUScanResolutionRange::initWithXMLCoder(MPXMLCoder& coder)
{
    xResolutionRange = coder.decodeObject<MPTOVAUScanRange>("XResolutionRange");
    yResolutionRange = coder.decodeObject<MPTOVAUScanRange>("YResolutionRange");
    return true;
}

bool MPTOVAUScanSupportedResolutions::initWithXMLCoder(MPXMLCoder& coder)
{
    discrete = escl_documents_detail::arrayAt<MPTOVAUScanDiscreteResolution>(coder, "DiscreteResolutions/DiscreteResolution");
    // The range is read just when no discrete entry was found, so decoding fills at most one of
    // the two. min() and resolutions() follow the same preference.
    if (discrete.empty())
        range = coder.decodeObject<MPTOVAUScanResolutionRange>("ResolutionRange");
    return true;
}

platform::Size MPTOVAUScanSupportedResolutions::min() const
{
    if (!discrete.empty()) {
        // Both directions must be smaller for an entry to take over, so order matters: with 300 ×
        // 600 first and 200 × 600 next, 300 × 600 stays because the heights are equal.
        platform::Size minimum = discrete.front()->resolution;
        for (const auto& entry : discrete)
            if (entry->resolution.width < minimum.width && entry->resolution.height < minimum.height)
                minimum = entry->resolution;
        return minimum;
    }
    // Each axis is looked up separately, and a missing range, axis or minimum counts as 0.
    double x = range && range->xResolutionRange ? range->xResolutionRange->min.realValue(0) : 0;
    double y = range && range->yResolutionRange ? range->yResolutionRange->min.realValue(0) : 0;
    return { x, y };
}

std::vector<platform::Size> MPTOVAUScanSupportedResolutions::resolutions() const
{
    std::vector<platform::Size> list;
    for (const auto& entry : discrete)
        list.push_back(entry->resolution);
    if (!list.empty())
        return list;
    // Gives the lower or the upper corner of the range, with 0 for whatever is missing. With no
    // range at all both corners are 0 × 0.
    auto bound = [&](bool minimum) {
        auto value = [&](const std::shared_ptr<MPTOVAUScanRange>& r) { return r ? (minimum ? r->min : r->max).realValue(0) : 0.0; };
        return platform::Size { range ? value(range->xResolutionRange) : 0, range ? value(range->yResolutionRange) : 0 };
    };
    list.push_back(bound(true));
    list.push_back(bound(false));
    // The list is not sorted: a range from 75 to 1200 on both axes gives 75, 1200 and then 300.
    list.push_back({ 300, 300 });
    return list;
}

bool MPTOVAUScanSettingProfile::initWithXMLCoder(MPXMLCoder& coder)
{
    // An attribute that is absent leaves its field without a value, which is different from empty
    // text. updateInputSourceCaps relies on this to tell a reference from a profile that stands by
    // itself.
    auto attributes = coder.decodeAttributes();
    if (auto found = attributes.find("name"); found != attributes.end())
        name = found->second;
    if (auto found = attributes.find("ref"); found != attributes.end())
        ref = found->second;
    // Modes and formats stay in their eSCL spelling here; the capabilities matcher turns them into
    // the program's words.
    colorModes = coder.decodeArrayOfStringsforKey("ColorModes/ColorMode");
    documentFormats = coder.decodeArrayOfStringsforKey("DocumentFormats/DocumentFormat");
    supportedResolutions = coder.decodeObject<MPTOVAUScanSupportedResolutions>("SupportedResolutions");
    return true;
}

bool MPTOVAUScanInputSourceCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    using namespace escl_documents_detail;
    minSize = sizeAt(coder, "MinWidth", "MinHeight");
    maxSize = sizeAt(coder, "MaxWidth", "MaxHeight");
    maxScanRegions = unsignedAt(coder, "MaxScanRegions");
    intents = coder.decodeArrayOfStringsforKey("SupportedIntents/Intent");
    edgeAutoDetection = coder.decodeArrayOfStringsforKey("EdgeAutoDetection");
    settingProfiles = arrayAt<MPTOVAUScanSettingProfile>(coder, "SettingProfiles/SettingProfile");
    maxPhysicalDimension = sizeAt(coder, "MaxPhysicalWidth", "MaxPhysicalHeight");
    return true;
}

bool MPTOVAUScanJustification::initWithXMLCoder(MPXMLCoder& coder)
{
    xImagePosition = coder.decodeStringForKey("XImagePosition");
    yImagePosition = coder.decodeStringForKey("YImagePosition");
    return true;
}

bool MPTOVAUScanAdfInputSourceCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    duplexCaps = coder.decodeObject<MPTOVAUScanInputSourceCaps>("AdfDuplexInputCaps");
    simplexCaps = coder.decodeObject<MPTOVAUScanInputSourceCaps>("AdfSimplexInputCaps");
    feederCapacity = escl_documents_detail::unsignedAt(coder, "FeederCapacity");
    justification = coder.decodeObject<MPTOVAUScanJustification>("Justification");
    options = coder.decodeArrayOfStringsforKey("AdfOptions/AdfOption");
    return true;
}

bool MPTOVAUScanCaps::initWithXMLCoder(MPXMLCoder& coder)
{
    version = coder.decodeStringForKey("Version");
    // Checked before the rest so that an unsupported or missing version refuses the whole document
    // instead of giving half-filled capabilities.
    if (!MPTOVAUIsSupportedESCLVersion(version))
        return false;
    modelName = coder.decodeStringForKey("MakeAndModel");
    platenInputCaps = coder.decodeObject<MPTOVAUScanInputSourceCaps>("Platen/PlatenInputCaps");
    adfInputCaps = coder.decodeObject<MPTOVAUScanAdfInputSourceCaps>("Adf");
    cameraInputCaps = coder.decodeObject<MPTOVAUScanInputSourceCaps>("Camera/CameraInputCaps");
    brightnessSupport = coder.decodeObject<MPTOVAUScanRange>("BrightnessSupport");
    compressionFactorSupport = coder.decodeObject<MPTOVAUScanRange>("CompressionFactorSupport");
    contrastSupport = coder.decodeObject<MPTOVAUScanRange>("ContrastSupport");
    gammaSupport = coder.decodeObject<MPTOVAUScanRange>("GammaSupport");
    highlightSupport = coder.decodeObject<MPTOVAUScanRange>("HighlightSupport");
    noiseRemovalSupport = coder.decodeObject<MPTOVAUScanRange>("NoiseRemovalSupport");
    shadowSupport = coder.decodeObject<MPTOVAUScanRange>("ShadowSupport");
    sharpenSupport = coder.decodeObject<MPTOVAUScanRange>("SharpenSupport");
    threshouldSupport = coder.decodeObject<MPTOVAUScanRange>("ThresholdSupport");
    // Just the exact text "true" switches these three flags on; a missing element or other text
    // leaves them false.
    autoCropSupported = coder.decodeStringForKey("AutoCropSupport") == std::optional<std::string>("true");
    backgroundNoiseRemovalSupported = coder.decodeStringForKey("BackgroundNoiseRemovalSupport") == std::optional<std::string>("true");
    autoDeskewSupported = coder.decodeStringForKey("AutoDeskewSupport") == std::optional<std::string>("true");
    // This has to follow the decoding of the input sources, because it rewrites the profile lists
    // they hold. Without top-level profiles the references stay as they were read.
    auto profiles = escl_documents_detail::arrayAt<MPTOVAUScanSettingProfile>(coder, "SettingProfiles/SettingProfile");
    if (!profiles.empty()) {
        updateInputSourceCaps(platenInputCaps.get(), profiles);
        // The feeder needs its own null check since its two members are reached through it. The
        // other pointers can be passed as null, which updateInputSourceCaps ignores.
        if (adfInputCaps) {
            updateInputSourceCaps(adfInputCaps->duplexCaps.get(), profiles);
            updateInputSourceCaps(adfInputCaps->simplexCaps.get(), profiles);
        }
        updateInputSourceCaps(cameraInputCaps.get(), profiles);
    }
    return true;
}

void MPTOVAUScanCaps::updateInputSourceCaps(MPTOVAUScanInputSourceCaps* caps,
    const std::vector<std::shared_ptr<MPTOVAUScanSettingProfile>>& profiles)
{
    if (!caps)
        return;
    std::vector<std::shared_ptr<MPTOVAUScanSettingProfile>> resolved;
    for (const auto& own : caps->settingProfiles) {
        // A reference that matches no shared profile keeps its own entry, so the list keeps its
        // length and order.
        std::shared_ptr<MPTOVAUScanSettingProfile> replacement = own;
        // Without this test a profile lacking a ref would match a shared profile lacking a name,
        // because two empty optionals compare equal.
        if (own->ref)
            for (const auto& shared : profiles)
                if (shared->name == own->ref)
                    replacement = shared;
        resolved.push_back(replacement);
    }
    caps->settingProfiles = std::move(resolved);
}

bool MPTOVAUScanJobInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    jobURI = coder.decodeStringForKey("JobUri");
    jobState = coder.decodeStringForKey("JobState");
    return true;
}

bool MPTOVAUScannerStatus::initWithXMLCoder(MPXMLCoder& coder)
{
    state = coder.decodeStringForKey("State");
    adfState = coder.decodeStringForKey("AdfState");
    auto list = coder.decodeArrayOfObjects<MPTOVAUScanJobInfo>("Jobs/JobInfo");
    // An empty list is treated like a missing one, so a jobs value, once decoded, holds at least
    // one entry.
    if (list && !list->empty())
        jobs = std::move(list);
    return true;
}

bool MPTOVAUScanRegion::initWithXMLCoder(MPXMLCoder& coder)
{
    scannedAreaSize = escl_documents_detail::sizeAt(coder, "Width", "Height");
    offset = { escl_documents_detail::realAt(coder, "XOffset"), escl_documents_detail::realAt(coder, "YOffset") };
    return true;
}

void MPTOVAUScanRegion::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    using escl_documents_detail::numberText;
    // The element order here is part of the output. Sizes and offsets keep their fraction, unlike
    // resolutions, and the units text states what the numbers are measured in.
    coder.encodeString(numberText(scannedAreaSize.height), "pwg:Height");
    coder.encodeString("escl:ThreeHundredthsOfInches", "pwg:ContentRegionUnits");
    coder.encodeString(numberText(scannedAreaSize.width), "pwg:Width");
    coder.encodeString(numberText(offset.x), "pwg:XOffset");
    coder.encodeString(numberText(offset.y), "pwg:YOffset");
}

std::shared_ptr<MPTOVAUScanRegions> MPTOVAUScanRegions::tovaScanRegionsWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    if (!info)
        return nullptr;
    auto regions = std::make_shared<MPTOVAUScanRegions>();
    // Keeps a pointer to the info instead of copying its area, so the values written are those it
    // holds at encoding time.
    regions->scanInfo = info;
    return regions;
}

bool MPTOVAUScanRegions::initWithXMLCoder(MPXMLCoder& coder)
{
    // Decoding fills this list, whereas encoding works from scanInfo. A regions object that was
    // only decoded therefore writes nothing.
    regions = escl_documents_detail::arrayAt<MPTOVAUScanRegion>(coder, "ScanRegion");
    return true;
}

void MPTOVAUScanRegions::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (!scanInfo)
        return;
    MPTOVAUScanRegion region;
    region.offset = scanInfo->startPoint();
    region.scannedAreaSize = scanInfo->scannedAreaSize();
    coder.encodeObject(&region, "pwg:ScanRegion");
}

std::string MPTOVAUScanSettings::eSCLNamespace()
{
    // A namespace URI is an identifier compared character by character, so changing this text
    // would put the elements in another namespace.
    return std::string(kMPTOVASchemaHost) + "/imaging/escl/2011/05/03";
}

// The PWG semantic model's namespace is a published one, not a schema of
// the printer's own.
std::string MPTOVAUScanSettings::PWGNamespace()
{
    return "http://www.pwg.org/schemas/2010/12/sm";
}

std::shared_ptr<MPTOVAUScanSettings> MPTOVAUScanSettings::initWithVersion(const std::optional<std::string>& version)
{
    if (!MPTOVAUIsSupportedESCLVersion(version))
        return nullptr;
    // The object must be owned by a shared_ptr, because encodeWithXMLCoder calls shared_from_this
    // on it.
    auto settings = std::make_shared<MPTOVAUScanSettings>();
    settings->m_version = version;
    return settings;
}

bool MPTOVAUScanSettings::initWithXMLCoder(MPXMLCoder& coder)
{
    m_version = coder.decodeStringForKey("Version");
    // The emptiness check protects back(). When several regions are given the last one counts;
    // when there is none, offset and size are reset to zero.
    if (auto regions = coder.decodeObject<MPTOVAUScanRegions>("ScanRegions"); regions && !regions->regions.empty()) {
        setStartPoint(regions->regions.back()->offset);
        setScannedAreaSize(regions->regions.back()->scannedAreaSize);
    } else {
        setStartPoint({});
        setScannedAreaSize({});
    }
    const auto& matcher = MPTOVAUScanCapabilitiesMatcher::defaultMatcher();
    std::optional<std::string> colorSpace;
    if (auto mode = coder.decodeStringForKey("ColorMode"); mode) {
        auto mapped = matcher.colorModesFromTOVAValues({ *mode });
        if (!mapped.empty())
            colorSpace = mapped.front();
    }
    // Set even when the mode is missing or unknown to the matcher, so that the colour space then
    // has no value.
    setColorSpace(colorSpace);
    if (coder.decodeStringForKey("AutoCrop") == std::optional<std::string>("true"))
        setDetectScanAreaAutomatically(true);
    return true;
}

void MPTOVAUScanSettings::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    const auto& matcher = MPTOVAUScanCapabilitiesMatcher::defaultMatcher();
    // The data-model client writes the root bare: the settings declare
    // their namespaces themselves.
    coder.encodeAttribute(eSCLNamespace(), "xmlns:escl");
    coder.encodeAttribute(PWGNamespace(), "xmlns:pwg");
    // The scan and escl prefixes are bound to the same URI, so scan:AutoCrop and escl:ColorMode
    // belong to one namespace.
    coder.encodeAttribute(eSCLNamespace(), "xmlns:scan");
    coder.encodeString(m_version, "pwg:Version");
    // The regions object holds a non-const pointer, hence the const cast; encoding only reads
    // through it.
    auto self = std::static_pointer_cast<MPScanInfo>(std::const_pointer_cast<platform::Object>(shared_from_this()));
    auto regions = MPTOVAUScanRegions::tovaScanRegionsWithScanInfo(self);
    GBXMLAttributes regionAttributes;
    // Only the feeder gets this attribute, and its value is the opposite of automatic detection:
    // with detection on, the given area need not be honoured.
    if (inputSourceType() == std::optional<std::string>(kMPScanInputSourceAdf))
        regionAttributes.emplace_back("pwg:MustHonor", detectScanAreaAutomatically() ? "false" : "true");
    coder.encodeObject(regions.get(), "pwg:ScanRegions", regionAttributes);
    if (detectScanAreaAutomatically())
        coder.encodeString("true", "scan:AutoCrop");
    coder.encodeString(matcher.TOVAFileFormatFromValue(fileFormat()), "pwg:DocumentFormat");
    // The matcher has no eSCL word for some program values, such as "Automatic", and then returns
    // no value; the element is left out of the document.
    coder.encodeString(matcher.TOVAInputSourceTypeFromValue(inputSourceType()), "pwg:InputSource");
    platform::Size resolution = scanResolution();
    coder.encodeString(escl_documents_detail::truncatedText(resolution.width), "escl:XResolution");
    coder.encodeString(escl_documents_detail::truncatedText(resolution.height), "escl:YResolution");
    coder.encodeString(matcher.TOVAColorModeFromValue(colorSpace()), "escl:ColorMode");
    // The condition tests whether a choice was made, not what it is. An unset switch writes
    // nothing, while one set to false writes "false".
    if (auto removal = backgroundNoiseRemoval())
        coder.encodeString(*removal ? "true" : "false", "scan:BackgroundNoiseRemoval");
    if (auto deskew = autoDeskew())
        coder.encodeString(*deskew ? "true" : "false", "scan:AutoDeskew");
}

std::optional<platform::Data> MPTOVAUScanSettings::serializedDocument() const
{
    // The escl prefix of the root name is declared by the attributes that encodeWithXMLCoder adds.
    return MPXMLCoder().serializeRootObject(*this, "escl:ScanSettings");
}
