/*
 * Keeps scan settings as entries of one attribute dictionary and reads them back through typed
 * accessors that tolerate a missing key or a wrong type. Quality, input source and scanner are
 * linked: once a scanner is set, changing the source or the quality overwrites the stored
 * resolution with a preset. Code that wants its own resolution must therefore set it after those
 * two. The same scanner supplies the limits for the preferred resolution and decides which
 * settings have names to show.
 */
#include "scanning/MPScanInfo.h"

#include "platform/foundation/Coding.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScanGeometry.h"
#include "scanning/MPScanPresets.h"
#include "scanning/MPScanResolution.h"
#include "scanning/MPScanner.h"

PLATFORM_DEFINE_CLASS(MPScanInfo);
PLATFORM_DEFINE_CODABLE(MPScanInfo);

MPScanInfo::~MPScanInfo() = default;

// No scanner is set here, so neither the source nor the quality touches the resolution, which
// reads as zero.
std::shared_ptr<MPScanInfo> MPScanInfo::defaultScanInfo()
{
    auto info = std::make_shared<MPScanInfo>();
    info->setFileFormat(kMPScanFileFormatJpeg);
    info->setColorSpace(kMPScanColorSpaceColor);
    info->setContentType(kMPScanContentTypePhoto);
    info->setInputSourceType(kMPScanInputSourceAutomatic);
    info->setQuality(kMPScanQualityNormal);
    return info;
}

void MPScanInfo::setValueForAttribute(const platform::Value& value, const std::string& key)
{
    if (value.isNull())
        m_attributes.remove(key);
    else
        m_attributes.set(key, value);
}

std::optional<std::string> MPScanInfo::stringAttribute(const char* key) const
{
    const std::string* text = m_attributes[key].asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// An absent value becomes a null Value, which makes setValueForAttribute remove the key instead of
// storing an empty entry.
void MPScanInfo::setStringAttribute(const char* key, const std::optional<std::string>& value)
{
    setValueForAttribute(value ? platform::Value(*value) : platform::Value(), key);
}

unsigned MPScanInfo::unsignedAttribute(const char* key) const
{
    return static_cast<unsigned>(m_attributes[key].integerValue(0));
}

// Keeps "not set" apart from false: a missing key or a value that is not a number gives nullopt.
std::optional<bool> MPScanInfo::boolAttribute(const char* key) const
{
    const platform::Value& value = m_attributes[key];
    if (!value.isNumber())
        return std::nullopt;
    return value.boolValue();
}

platform::Size MPScanInfo::scanResolution() const
{
    return MPScanGeometry::sizeFromValue(m_attributes["scanResolution"]);
}

// A zero size is stored as the text "{0, 0}"; the key is not removed.
void MPScanInfo::setScanResolution(platform::Size resolution)
{
    m_attributes.set("scanResolution", MPScanGeometry::stringFromSize(resolution));
}

platform::Point MPScanInfo::startPoint() const
{
    const std::string* text = m_attributes["startPoint"].asString();
    return text ? MPScanGeometry::pointFromString(*text) : platform::Point {};
}

void MPScanInfo::setStartPoint(platform::Point point)
{
    m_attributes.set("startPoint", MPScanGeometry::stringFromPoint(point));
}

platform::Size MPScanInfo::scannedAreaSize() const
{
    return MPScanGeometry::sizeFromValue(m_attributes["scannedAreaSize"]);
}

void MPScanInfo::setScannedAreaSize(platform::Size size)
{
    m_attributes.set("scannedAreaSize", MPScanGeometry::stringFromSize(size));
}

void MPScanInfo::setInputSourceType(std::optional<std::string> value)
{
    setStringAttribute("inputSourceType", value);
    // Looks redundant, but setQuality also looks up the preset for the source just stored, so this
    // must come after the line above.
    setQuality(quality());
}

std::optional<std::vector<std::string>> MPScanInfo::adfOptions() const
{
    const platform::Value::Array* items = m_attributes["adfOptions"].asArray();
    if (!items)
        return std::nullopt;
    std::vector<std::string> options;
    // Items that are not strings are skipped, so the result can be shorter than the stored array.
    for (const auto& item : *items)
        if (const std::string* text = item.asString())
            options.push_back(*text);
    return options;
}

// nullopt removes the key, while an empty list is stored as an empty array, so adfOptions can tell
// the two apart.
void MPScanInfo::setAdfOptions(const std::optional<std::vector<std::string>>& options)
{
    if (!options) {
        setValueForAttribute({}, "adfOptions");
        return;
    }
    platform::Value::Array items;
    for (const auto& option : *options)
        items.emplace_back(option);
    setValueForAttribute(platform::Value(std::move(items)), "adfOptions");
}

platform::Value MPScanInfo::tone() const
{
    const platform::Value& value = m_attributes["tone"];
    return value.isDictionary() ? value : platform::Value();
}

void MPScanInfo::setBackgroundNoiseRemoval(std::optional<bool> value)
{
    setValueForAttribute(value ? platform::Value(*value) : platform::Value(), "backgroundNoiseRemoval");
}

void MPScanInfo::setAutoDeskew(std::optional<bool> value)
{
    setValueForAttribute(value ? platform::Value(*value) : platform::Value(), "autoDeskew");
}

void MPScanInfo::setQuality(std::optional<std::string> quality)
{
    if (m_scanner) {
        auto presets = scanPresets();
        // Stays zero when there is no quality or no presets, and that zero replaces the earlier
        // resolution.
        platform::Size resolution;
        if (presets && quality)
            resolution = presets->scanResolutionForQuality(*quality, inputSourceType().value_or(""));
        setScanResolution(resolution);
    }
    setStringAttribute("quality", quality);
}

// Presets already made are updated for the new scanner; otherwise scanPresets makes them later.
// The stored resolution does not change until the quality or the source is set again.
void MPScanInfo::setScanner(std::shared_ptr<MPScanner> scanner)
{
    m_scanner = std::move(scanner);
    if (m_scanPresets)
        m_scanPresets->updateWithScanner(m_scanner);
}

std::shared_ptr<MPScanPresets> MPScanInfo::scanPresets()
{
    if (!m_scanPresets)
        m_scanPresets = MPScanPresets::initWithScanner(m_scanner);
    return m_scanPresets;
}

// Scales the resolution by how many times the area fits into the bed, then picks a supported
// resolution near that target. With a bed of 2550 by 3508, an area of 1275 by 1754 and 300 dpi,
// the factor is 2 and the target 600. Only widths are compared.
platform::Size MPScanInfo::preferredScanResolution() const
{
    platform::Size result = scanResolution();
    platform::Size area = scannedAreaSize();
    if (!m_scanner || area.width <= 0 || area.height <= 0)
        return result;
    platform::Size maxSize = m_scanner->maxSize();
    // The smaller ratio wins, so the scaled area exceeds the bed in neither direction.
    double factor = std::min(maxSize.width / area.width, maxSize.height / area.height);
    // An area within about a tenth of the bed size keeps the plain resolution.
    if (!(factor > 1.1))
        return result;
    double target = factor * result.width;
    auto resolutions = m_scanner->supportedResolutions();
    if (!resolutions)
        return result;
    // Relies on ascending order: each entry below the target replaces the result, and the first
    // one at or above it ends the search. If all lie below the target, the last one is returned.
    for (const auto& entry : *resolutions) {
        if (!entry)
            continue;
        platform::Size candidate = entry->resolution();
        if (candidate.width < target) {
            result = candidate;
            continue;
        }
        // The upper neighbour must be strictly closer, so a tie keeps the lower one. For target
        // 450 between 300 and 600, both differ by 150 and 300 stays.
        if (candidate.width - target < target - result.width)
            result = candidate;
        break;
    }
    return result;
}

platform::Value MPScanInfo::localizedSettingNames() const
{
    if (!m_scanner || !m_scanner->isAvailable())
        return {};
    platform::Value names = platform::Value::dictionary({
        { "quality", "cQuality" },
        { "colorSpace", "cScanColorTitle" },
        { "contentType", "cInputType" },
    });
    auto sources = m_scanner->inputSources();
    // A choice of source is offered only when the scanner has more than one.
    if (sources && sources->size() > 1)
        names.set("inputSourceType", "cInputSource");
    if (m_scanner->isBackgroundNoiseRemovalSupported())
        names.set("backgroundNoiseRemoval", "cBackgroundRemoval");
    return names;
}

// The outer keys are attribute names and the inner keys are the values stored under them, so both
// must match what the setters store.
platform::Value MPScanInfo::localizedSettingValues() const
{
    return platform::Value::dictionary({
        { "colorSpace", platform::Value::dictionary({ { "Color", "cColor" }, { "Gray", "cScanColorBlack" } }) },
        { "quality", platform::Value::dictionary({ { "Normal", "cNormal" }, { "Draft", "cDraft" } }) },
        { "contentType", platform::Value::dictionary({ { "Photo", "cImage" }, { "Document", "cDocument" } }) },
        { "inputSourceType",
            platform::Value::dictionary({ { "Automatic", "cAutomatic" }, { "Platen", "cScannerGlass" }, { "Adf", "cDocumentFeeder" } }) },
    });
}

platform::Value MPScanInfo::settingSelectionTypes() const
{
    return platform::Value::dictionary({
        { "quality", 1 },
        { "colorSpace", 1 },
        { "contentType", 1 },
        { "inputSourceType", 1 },
        { "backgroundNoiseRemoval", 2 },
    });
}

std::shared_ptr<MPServiceInfo> MPScanInfo::copy() const
{
    return copyScanInfo();
}

// Takes over all attributes first, then passes most settings through their setters. The numeric
// setters store a value even where the original has no key, so the copy can hold zeros that the
// original lacks.
std::shared_ptr<MPScanInfo> MPScanInfo::copyScanInfo() const
{
    // Instantiates the runtime class, so a subclass is copied as itself; the plain record is the
    // fallback.
    auto instance = objectClass().instantiate();
    auto info = std::dynamic_pointer_cast<MPScanInfo>(instance);
    if (!info)
        info = std::make_shared<MPScanInfo>();
    info->addEntries(m_attributes);
    info->setScanner(m_scanner);
    info->setShouldUsePreferredResolutionForScan(m_shouldUsePreferredResolutionForScan);
    info->setStartPoint(startPoint());
    info->setScannedAreaSize(scannedAreaSize());
    info->setFileFormat(fileFormat());
    info->setCompressionFactor(compressionFactor());
    info->setColorSpace(colorSpace());
    info->setBitDepth(bitDepth());
    info->setInputSourceType(inputSourceType());
    info->setAdfOptions(adfOptions());
    info->setGrayRendering(grayRendering());
    info->setContentType(contentType());
    info->setTone(tone());
    info->setSharpeningLevel(sharpeningLevel());
    info->setNoiseRemoval(noiseRemoval());
    info->setBackgroundNoiseRemoval(backgroundNoiseRemoval());
    info->setQuality(quality());
    info->setDuplex(m_duplex);
    info->setPreview(m_preview);
    info->setDetectScanAreaAutomatically(m_detectScanAreaAutomatically);
    // Must stay last: with a scanner set, setInputSourceType and setQuality above have replaced
    // the resolution with a preset.
    info->setScanResolution(scanResolution());
    return info;
}
