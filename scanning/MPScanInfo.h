#pragma once
// The settings of one scan: resolution, scan area, file format, colour,
// input source, quality, image adjustments and a few flags. The attributes
// live in the record's dictionary (archived under "attributes"); the
// scanner, its presets and the flags are fields that are not archived.
// Sizes and points are kept in their text form "{w, h}"; the scan area is
// in three-hundredths of an inch, resolutions in dots per inch.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "platform/graphics/Geometry.h"

class MPScanner;
class MPScanPresets;

class MPScanInfo : public MPServiceInfo {
    PLATFORM_CLASS(MPScanInfo, MPServiceInfo)
public:
    MPScanInfo() = default;
    ~MPScanInfo() override;

    // "Jpeg", "Color", "Photo", "Automatic", "Normal"; no scanner.
    static std::shared_ptr<MPScanInfo> defaultScanInfo();

    // Stores the value, or removes the key for a null value.
    void setValueForAttribute(const platform::Value& value, const std::string& key);

    platform::Size scanResolution() const;
    void setScanResolution(platform::Size resolution);
    platform::Point startPoint() const;
    void setStartPoint(platform::Point point);
    platform::Size scannedAreaSize() const;
    void setScannedAreaSize(platform::Size size);
    std::optional<std::string> fileFormat() const { return stringAttribute("fileFormat"); }
    void setFileFormat(std::optional<std::string> value) { setStringAttribute("fileFormat", value); }
    unsigned compressionFactor() const { return unsignedAttribute("compressionFactor"); }
    void setCompressionFactor(unsigned value) { m_attributes.set("compressionFactor", value); }
    std::optional<std::string> colorSpace() const { return stringAttribute("colorSpace"); }
    void setColorSpace(std::optional<std::string> value) { setStringAttribute("colorSpace", value); }
    unsigned bitDepth() const { return unsignedAttribute("bitDepth"); }
    void setBitDepth(unsigned value) { m_attributes.set("bitDepth", value); }
    std::optional<std::string> inputSourceType() const { return stringAttribute("inputSourceType"); }
    // Then re-applies the quality, so the resolution follows the new source.
    void setInputSourceType(std::optional<std::string> value);
    std::optional<std::vector<std::string>> adfOptions() const;
    void setAdfOptions(const std::optional<std::vector<std::string>>& options);
    std::optional<std::string> grayRendering() const { return stringAttribute("grayRendering"); }
    void setGrayRendering(std::optional<std::string> value) { setStringAttribute("grayRendering", value); }
    std::optional<std::string> contentType() const { return stringAttribute("contentType"); }
    void setContentType(std::optional<std::string> value) { setStringAttribute("contentType", value); }
    // A dictionary of numbers under the tone keys, or null.
    platform::Value tone() const;
    void setTone(const platform::Value& tone) { setValueForAttribute(tone, "tone"); }
    unsigned sharpeningLevel() const { return unsignedAttribute("sharpeningLevel"); }
    void setSharpeningLevel(unsigned value) { m_attributes.set("sharpeningLevel", value); }
    std::optional<bool> backgroundNoiseRemoval() const { return boolAttribute("backgroundNoiseRemoval"); }
    void setBackgroundNoiseRemoval(std::optional<bool> value);
    std::optional<bool> autoDeskew() const { return boolAttribute("autoDeskew"); }
    void setAutoDeskew(std::optional<bool> value);
    unsigned noiseRemoval() const { return unsignedAttribute("noiseRemoval"); }
    void setNoiseRemoval(unsigned value) { m_attributes.set("noiseRemoval", value); }
    std::optional<std::string> quality() const { return stringAttribute("quality"); }
    // With a scanner, first sets the resolution to the quality's preset for
    // the current input source (zero when there is none).
    void setQuality(std::optional<std::string> quality);

    const std::shared_ptr<MPScanner>& scanner() const { return m_scanner; }
    void setScanner(std::shared_ptr<MPScanner> scanner);
    // Made on first need for the scanner; null without one.
    std::shared_ptr<MPScanPresets> scanPresets();
    bool shouldUsePreferredResolutionForScan() const { return m_shouldUsePreferredResolutionForScan; }
    void setShouldUsePreferredResolutionForScan(bool value) { m_shouldUsePreferredResolutionForScan = value; }
    bool duplex() const { return m_duplex; }
    void setDuplex(bool value) { m_duplex = value; }
    bool isPreview() const { return m_preview; }
    void setPreview(bool value) { m_preview = value; }
    bool detectScanAreaAutomatically() const { return m_detectScanAreaAutomatically; }
    void setDetectScanAreaAutomatically(bool value) { m_detectScanAreaAutomatically = value; }

    // The resolution at which the scan area gives about as many pixels as
    // the whole bed at scanResolution.
    platform::Size preferredScanResolution() const;

    platform::Value localizedSettingNames() const override;
    platform::Value localizedSettingValues() const override;
    platform::Value settingSelectionTypes() const override;

    // A record of the same class with the attributes and every field but
    // the presets (made afresh for the copy's scanner).
    std::shared_ptr<MPServiceInfo> copy() const override;
    std::shared_ptr<MPScanInfo> copyScanInfo() const;

private:
    std::optional<std::string> stringAttribute(const char* key) const;
    void setStringAttribute(const char* key, const std::optional<std::string>& value);
    unsigned unsignedAttribute(const char* key) const;
    std::optional<bool> boolAttribute(const char* key) const;

    std::shared_ptr<MPScanner> m_scanner;
    std::shared_ptr<MPScanPresets> m_scanPresets;
    bool m_shouldUsePreferredResolutionForScan { false };
    bool m_duplex { false };
    bool m_preview { false };
    bool m_detectScanAreaAutomatically { false };
};
