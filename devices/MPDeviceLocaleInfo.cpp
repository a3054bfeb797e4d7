/*
 * Translates a printer's code into readable text or an ISO code by looking it up in a property
 * list. The base class does the lookup, and each subclass supplies its table through
 * deviceLocaleRepresentationsMap. Each table is read on first use and then kept.
 */
#include "devices/MPDeviceLocaleInfo.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

PLATFORM_DEFINE_CLASS(MPDeviceLocaleInfo);
PLATFORM_DEFINE_CLASS(MPDeviceLanguageInfo);
PLATFORM_DEFINE_CLASS(MPDeviceRegionInfo);

platform::Value MPDeviceLocaleInfo::loadTable(const char* resourceName)
{
    std::string path = platform::Bundle::mainBundle()->pathForResource(resourceName, "plist");
    if (path.empty())
        return {};
    // A missing, unreadable or non-dictionary file gives a null value, and every code then reads
    // as itself.
    auto table = platform::PropertyList::readFile(path);
    return table && table.value().isDictionary() ? table.value() : platform::Value();
}

std::string MPDeviceLocaleInfo::humanReadableRep() const
{
    platform::Value map = deviceLocaleRepresentationsMap();
    const std::string* key = map.isDictionary() ? map[m_deviceRep]["humanReadableFormat"].asString() : nullptr;
    return key ? platform::Bundle::mainBundle()->localizedString(*key, "") : m_deviceRep;
}

std::string MPDeviceLocaleInfo::ISOCodedRep() const
{
    platform::Value map = deviceLocaleRepresentationsMap();
    // The two fields fall back separately: "unitedKingdom" has a readable text but no ISOFormat,
    // so its ISO form stays "unitedKingdom".
    const std::string* code = map.isDictionary() ? map[m_deviceRep]["ISOFormat"].asString() : nullptr;
    return code ? *code : m_deviceRep;
}

std::shared_ptr<MPDeviceLanguageInfo> MPDeviceLanguageInfo::initWithDeviceLocaleRep(const std::optional<std::string>& code)
{
    return code ? std::make_shared<MPDeviceLanguageInfo>(*code) : nullptr;
}

platform::Value MPDeviceLanguageInfo::deviceLocaleRepresentationsMap() const
{
    // The static is initialised once, so a failed load is also kept until the process ends.
    static const platform::Value table = loadTable("Languages");
    return table;
}

std::shared_ptr<MPDeviceRegionInfo> MPDeviceRegionInfo::initWithDeviceLocaleRep(const std::optional<std::string>& code)
{
    return code ? std::make_shared<MPDeviceRegionInfo>(*code) : nullptr;
}

platform::Value MPDeviceRegionInfo::deviceLocaleRepresentationsMap() const
{
    static const platform::Value table = loadTable("CountriesAndRegions");
    return table;
}
