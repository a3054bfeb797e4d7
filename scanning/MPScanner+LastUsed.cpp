// The scanner's last-used settings and their merge with the defaults.

#include "scanning/MPScanner.h"

#include <algorithm>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "scanning/MPScanInfo.h"

// Goes down level by level: the stored dictionary, the entry for this serial number, the archived
// data, the settings. A level that is missing or of the wrong type gives null, and without a
// serial number there is no key to look under.
std::shared_ptr<MPScanInfo> MPScanner::lastUsedScanInfo() const
{
    if (!m_serialNumber || m_serialNumber->empty())
        return nullptr;
    platform::Value all = platform::UserDefaults::standardUserDefaults()->objectForKey(kLastUsedSettingsDefault);
    if (!all.isDictionary())
        return nullptr;
    const platform::Value& entry = all[*m_serialNumber];
    if (!entry.isDictionary())
        return nullptr;
    const platform::Data* data = entry[kLastUsedScanInfoKey].asData();
    if (!data)
        return nullptr;
    // The result is a wrapper around the pointer, so it is tested before it is opened; data that
    // cannot be unarchived ends as null.
    auto info = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPScanInfo>(*data);
    return info ? *info : nullptr;
}

void MPScanner::saveScanInfoAsLastUsed(const MPScanInfo& info)
{
    if (!m_serialNumber || m_serialNumber->empty())
        return;
    // The attributes are copied into a new MPScanInfo, the class lastUsedScanInfo asks for when it
    // unarchives.
    auto record = std::make_shared<MPScanInfo>();
    record->addEntries(info.attributes());
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(record);
    if (!data)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // All scanners share one dictionary, so it is read, changed for this serial number and written
    // back whole; starting from an empty one each time would lose the other scanners' entries.
    platform::Value all = defaults->objectForKey(kLastUsedSettingsDefault);
    if (!all.isDictionary())
        all = platform::Value::dictionary();
    all.set(*m_serialNumber, platform::Value::dictionary({ { kLastUsedScanInfoKey, *data } }));
    if (!defaults->setObject(all, kLastUsedSettingsDefault))
        return;
    // A failed write keeps the record in memory; the defaults write again at exit.
    (void)defaults->synchronize();
}

// The last-used attributes go in after the service's defaults, and the checks come after both, so
// they judge the merged settings.
void MPScanner::mergeScanInfoWithLastUsed(MPScanInfo& info) const
{
    auto service = scanService();
    platform::Value defaults = service ? service->defaultSettings() : platform::Value();
    if (defaults.isDictionary())
        info.addEntries(defaults);
    if (auto lastUsed = lastUsedScanInfo())
        info.addEntries(lastUsed->attributes());
    if (service) {
        auto sources = service->inputSources().value_or(MPScanService::StringList {});
        auto current = info.inputSourceType();
        // Remembered settings can name a source the scanner does not offer now. The service's
        // default source then takes its place, or none if the defaults hold no text for it. With
        // no source list at all, whatever is set counts as not offered.
        if (!current || std::find(sources.begin(), sources.end(), *current) == sources.end()) {
            const std::string* fallback = defaults.isDictionary() ? defaults["inputSourceType"].asString() : nullptr;
            info.setInputSourceType(fallback ? std::optional<std::string>(*fallback) : std::nullopt);
        }
    }
    platform::Size resolution = info.scanResolution();
    // One side near zero is enough to count as unset: both 0 x 0 and 300 x 0 become 300 x 300.
    if (resolution.width < 0.001 || resolution.height < 0.001)
        info.setScanResolution({ 300, 300 });
    // Done last, so that a stored preference cannot turn it on again for a large-format scanner.
    if (isLargeFormatScanner())
        info.setShouldUsePreferredResolutionForScan(false);
}
