#pragma once
// The resolution of each scan quality ("Draft", "Normal") per input source
// of one scanner. The table is built on first use and dropped when the
// scanner changes. Lives on the main thread, inside its scan settings.

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

class MPScanner;
class MPScanResolution;

class MPScanPresets {
public:
    // Null without a scanner.
    static std::shared_ptr<MPScanPresets> initWithScanner(const std::shared_ptr<MPScanner>& scanner);
    explicit MPScanPresets(std::shared_ptr<MPScanner> scanner) : m_scanner(std::move(scanner)) { }

    const std::shared_ptr<MPScanner>& scanner() const { return m_scanner; }
    void updateWithScanner(const std::shared_ptr<MPScanner>& scanner);

    // quality → input source → resolution text "{x, y}".
    const platform::Value& defaultPresets();
    // Zero when the quality or the source is not in the table.
    platform::Size scanResolutionForQuality(const std::string& quality, const std::string& inputSourceType);
    // The highest resolution up to 300 dpi, else the first; null for no list.
    std::shared_ptr<MPScanResolution> normalQualityScanResolutionForInputSource(const std::string& inputSource, bool duplex) const;

private:
    std::shared_ptr<MPScanner> m_scanner;
    platform::Value m_defaultPresets;
};
