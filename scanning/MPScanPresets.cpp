/*
 * Builds a table from quality and input source to a resolution, stored as text, by asking the
 * scanner's current service about each source, one-sided. Draft takes the service's minimum and
 * normal a choice from its list of supported resolutions. Lookups go through the cached table,
 * which a change of scanner clears.
 */
#include "scanning/MPScanPresets.h"

#include "scanning/MPScanConstants.h"
#include "scanning/MPScanGeometry.h"
#include "scanning/MPScanResolution.h"
#include "scanning/MPScanService.h"
#include "scanning/MPScanner.h"

std::shared_ptr<MPScanPresets> MPScanPresets::initWithScanner(const std::shared_ptr<MPScanner>& scanner)
{
    return scanner ? std::make_shared<MPScanPresets>(scanner) : nullptr;
}

void MPScanPresets::updateWithScanner(const std::shared_ptr<MPScanner>& scanner)
{
    // The same scanner object keeps its table, so nothing is asked of the service again.
    if (scanner == m_scanner)
        return;
    m_scanner = scanner;
    // A null value marks the table as not built; the next lookup builds it for the new scanner.
    m_defaultPresets = {};
}

const platform::Value& MPScanPresets::defaultPresets()
{
    // A built table is a dictionary even when the scanner has no sources, so it does not count as
    // null and is not built twice.
    if (!m_defaultPresets.isNull())
        return m_defaultPresets;
    platform::Value draft = platform::Value::dictionary();
    platform::Value normal = platform::Value::dictionary();
    auto service = m_scanner ? m_scanner->scanService() : nullptr;
    auto sources = m_scanner ? m_scanner->inputSources() : std::nullopt;
    for (const auto& source : sources.value_or(std::vector<std::string> {})) {
        platform::Size minimum = service ? service->minResolutionForInputSource(source, false) : platform::Size {};
        draft.set(source, MPScanGeometry::stringFromSize(minimum));
        // A source without a resolution list gets no normal entry, while its draft entry is set
        // all the same.
        if (auto entry = normalQualityScanResolutionForInputSource(source, false))
            normal.set(source, MPScanGeometry::stringFromSize(entry->resolution()));
    }
    m_defaultPresets = platform::Value::dictionary({ { kMPScanQualityDraft, draft }, { kMPScanQualityNormal, normal } });
    return m_defaultPresets;
}

platform::Size MPScanPresets::scanResolutionForQuality(const std::string& quality, const std::string& inputSourceType)
{
    const platform::Value& byQuality = defaultPresets()[quality];
    if (!byQuality.isDictionary())
        return {};
    return MPScanGeometry::sizeFromValue(byQuality[inputSourceType]);
}

std::shared_ptr<MPScanResolution> MPScanPresets::normalQualityScanResolutionForInputSource(const std::string& inputSource, bool duplex) const
{
    auto service = m_scanner ? m_scanner->scanService() : nullptr;
    if (!service)
        return nullptr;
    auto list = service->supportedResolutionsForInputSource(inputSource, duplex);
    if (!list || list->empty())
        return nullptr;
    // Relies on a list sorted by rising width, as it stops at the first entry above 300: 100, 200,
    // 300, 600 gives 300, and 600, 1200 gives 600. With nothing above 300, as in 75, 150, the last
    // entry is taken.
    for (std::size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i] && (*list)[i]->resolution().width > 300)
            return i == 0 ? (*list)[0] : (*list)[i - 1];
    }
    return list->back();
}
