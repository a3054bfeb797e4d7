// The printer's constraints and its last-used print settings.

#include "PrintKit/PrintService/Printer/GBPrinter.h"

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"

namespace gb_printer_settings_detail {

// One dictionary under this user default holds the records of different printers and categories:
// record key to an entry with the archived print info and its date. These strings are the stored
// format, so changing one leaves existing records unread.
constexpr const char* kLastUsedSettingsDefault = "printers-last-used-settings";
constexpr const char* kLastUsedPrintInfoKey = "last-used-print-info";
constexpr const char* kLastUsedDateKey = "last-used-date";

// A missing and an empty category both become "general" and so share one record. Applying it twice
// is harmless, which matters because callers normalize before the key is built and the key builder
// does so again.
std::string categoryOf(const std::optional<std::string>& category)
{
    return category && !category->empty() ? *category : std::string("general");
}

} // namespace gb_printer_settings_detail

// A missing service and a null answer from the service both end in the empty constraints, so
// callers need no separate case for either.
std::shared_ptr<GBPrintSettingsConstrains> GBPrinter::printSettingsConstrainsForPrintInfo(const GBPrintInfo& info)
{
    auto service = currentPrintService();
    auto constrains = service ? service->printSettingsConstrainsForPrintInfo(info) : nullptr;
    return constrains ? constrains : GBPrintSettingsConstrains::emptyConstrains();
}

std::shared_ptr<GBPrintSettingsConstrains> GBPrinter::printModesConstrainsForPrintInfo(const GBPrintInfo& info)
{
    auto service = currentPrintService();
    auto constrains = service ? service->printModesConstrainsForPrintInfo(info) : nullptr;
    return constrains ? constrains : GBPrintSettingsConstrains::emptyConstrains();
}

bool GBPrinter::selectsNoPage(const GBPrintInfo& info)
{
    return info.selectedPageCount() == 0;
}

std::optional<std::string> GBPrinter::lastUsedSettingsKeyForCategory(const std::string& category) const
{
    // The serial number is the printer's identity. A printer without one is
    // known by its name, so that two such printers keep records of their
    // own; a printer with neither keeps no record.
    std::string identity;
    if (m_serialNumber)
        identity = *m_serialNumber;
    else if (auto printerName = name())
        identity = "name:" + *printerName;
    else
        return std::nullopt;
    // Serial "A1" with an empty category gives "A1-saved-settings-for-general-preset". Without a
    // serial, the name "Den" gives "name:Den-saved-settings-for-general-preset", and the prefix
    // keeps it apart from a printer whose serial is "Den". Renaming such a printer starts a new
    // record.
    return identity + "-saved-settings-for-" + gb_printer_settings_detail::categoryOf(category) + "-preset";
}

std::shared_ptr<GBPrintInfo> GBPrinter::lastUsedPrintInfoForCategory(const std::string& category) const
{
    auto key = lastUsedSettingsKeyForCategory(category);
    if (!key)
        return nullptr;
    // The data pointer taken below points into this local value, so it must stay alive until the
    // unarchiving is done.
    platform::Value all = platform::UserDefaults::standardUserDefaults()->objectForKey(gb_printer_settings_detail::kLastUsedSettingsDefault);
    if (!all.isDictionary())
        return nullptr;
    const platform::Value& entry = all[*key];
    if (!entry.isDictionary())
        return nullptr;
    const platform::Data* data = entry[gb_printer_settings_detail::kLastUsedPrintInfoKey].asData();
    if (!data)
        return nullptr;
    auto info = platform::KeyedUnarchiver::unarchiveObjectOfClass<GBPrintInfo>(*data);
    return info ? *info : nullptr;
}

void GBPrinter::savzAdadeInfoAsLastUsed(const GBPrintInfo& info)
{
    m_threadAffinity.check();
    auto copy = info.copyPrintInfo();
    if (!copy)
        return;
    // The category comes from the caller's info, and the same string serves the key and the lookup
    // of the stored orientation.
    std::string category = gb_printer_settings_detail::categoryOf(info.originatedPresetCategory());
    auto key = lastUsedSettingsKeyForCategory(category);
    if (!key)
        return;
    copy->resetDocumentSpecificSettings();
    // With the orientation following the document, the document's own
    // orientation must not replace the one the user chose last time.
    if (info.printOrientationMode() == 0) {
        // This must read the old record before it is replaced below. If the stored orientation is
        // 1 and the document's is 2, the new record keeps 1; with no record yet, the copy keeps
        // its own orientation.
        if (auto stored = lastUsedPrintInfoForCategory(category))
            copy->setPrintOrientation(stored->printOrientation());
    }
    // Archiving comes before the defaults are touched, so a failure here leaves the previous
    // record as it was.
    auto data = platform::KeyedArchiver::archivedDataWithRootObject(copy);
    if (!data)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The whole dictionary is read, changed in one key and written back; writing only the new
    // entry would drop the records of other printers and categories.
    platform::Value all = defaults->objectForKey(gb_printer_settings_detail::kLastUsedSettingsDefault);
    if (!all.isDictionary())
        all = platform::Value::dictionary();
    platform::Value entry = platform::Value::dictionary();
    entry.set(gb_printer_settings_detail::kLastUsedPrintInfoKey, *data);
    entry.set(gb_printer_settings_detail::kLastUsedDateKey, platform::Date::now());
    all.set(*key, entry);
    if (!defaults->setObject(all, gb_printer_settings_detail::kLastUsedSettingsDefault))
        return;
    // A failed write keeps the record in memory; the defaults write again at exit.
    (void)defaults->synchronize();
}

void GBPrinter::mergzAdadeInfoWithLastUsed(GBPrintInfo& info)
{
    m_threadAffinity.check();
    platform::Value defaults = defaultSettings();
    if (defaults.isDictionary())
        info.addEntries(defaults);
    // This comes before the early return, so the constraints are cleared even when no record
    // exists.
    info.setPrintSettingsConstrains(nullptr);
    auto stored = lastUsedPrintInfoForCategory(gb_printer_settings_detail::categoryOf(info.originatedPresetCategory()));
    if (!stored)
        return;
    // Read after the defaults are added but before the stored entries, which may carry an
    // orientation of their own.
    unsigned orientation = info.printOrientation();
    unsigned orientationMode = info.printOrientationMode();
    platform::Value storedAttributes = stored->attributes();
    info.addEntries(storedAttributes);
    // In the order of the stored dictionary's keys.
    if (const platform::Value::Dictionary* entries = storedAttributes.asDictionary())
        for (const auto& entry : *entries)
            info.validateValueForKey(entry.first);
    info.setPaper(stored->paper());
    // In mode 0 the orientation read above wins: with 1 in the info and 2 in the record, the info
    // ends at 1 and stays in mode 0. In another mode the merged result stands.
    if (orientationMode == 0) {
        info.setPrintOrientation(orientation);
        info.setPrintOrientationMode(0);
    }
}
