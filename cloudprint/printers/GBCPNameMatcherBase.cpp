/*
 * Translates setting names and values in both directions by linear search through small ordered
 * tables filled in the constructor. A print value goes out by finding its setting's table, then
 * its entry, then the first of that entry's cloud values the printer offers. On the way back the
 * cloud setting name is turned into the print one, the entries listing the cloud value are
 * collected, and the first allowed one is returned. Table order therefore decides the result
 * whenever several values fit.
 */
#include "cloudprint/printers/GBCPNameMatcherBase.h"

#include <algorithm>

#include "core/values/NSArray+DerivingNewArray.h"

PLATFORM_DEFINE_CLASS(GBCPNameMatcherBase);

namespace {

bool contains(const std::vector<std::string>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A free function, so the default constructor can pass the table on before any member of the
// object exists.
GBCPNameMatcherBase::ValueTable baseInputBinMatch()
{
    return {
        { "auto-tray-selection", { "AutoSelect" } },
        { "photo-tray", { "PhotoTray" } },
        { "main-tray", { "Tray1", "Main" } },
    };
}

} // namespace

GBCPNameMatcherBase::GBCPNameMatcherBase()
    : GBCPNameMatcherBase(baseInputBinMatch())
{
}

// "numberOfCopies" has a name pair but no value table: its name translates, while value lookups
// for it give nullopt or null.
GBCPNameMatcherBase::GBCPNameMatcherBase(ValueTable inputBinTable)
    : m_settingNamesMatch {
        { "media", "mediatype" },
        { "quality", "quality" },
        { "colorMode", "color" },
        { "selectedTray", "inputbin" },
        { "duplex-mode", "plex" },
        { "paper-option", "mediasize" },
        { "orientationMode", "orientation" },
        { "numberOfCopies", "numberOfCopies" },
    }
    , m_settingsMatchMap {
        { "media", mediaTypeMatch() },
        { "paper-option", paperMatch() },
        { "colorMode", colorMatch() },
        { "quality", qualityMatch() },
        { "selectedTray", std::move(inputBinTable) },
        { "duplex-mode", plexModeMatch() },
        { "orientationMode", orientationMatch() },
    }
{
}

GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::mediaTypeMatch()
{
    return {
        { "plain-paper", { "Plain" } },
        { "photo-paper", { "LightGlossy", "GlossyBrochure", "VQGlossy220" } },
    };
}

// "photo-l-35x5" has two cloud names: a printer offering only "oe_photo-l_3.5x5in" still matches,
// and one offering both gets "OmPhoto_89x127mm".
GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::paperMatch()
{
    return {
        { "na-letter", { "NaLetter_8.5x11in" } },
        { "iso-a4", { "IsoA4_210x297mm" } },
        { "na-legal", { "NaLegal_8.5x14in" } },
        { "photo-4x6-10x15", { "NaIndex_4x6_4x6in" } },
        { "photo-5x7-13x18", { "Na_5x7_5x7in" } },
        { "photo-l-35x5", { "OmPhoto_89x127mm", "oe_photo-l_3.5x5in" } },
    };
}

GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::colorMatch()
{
    return {
        { "black-and-white", { "Grey_K" } },
        { "grayscale", { "Grey_CMY" } },
        { "color", { "Color" } },
    };
}

GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::qualityMatch()
{
    return {
        { "normal", { "Normal" } },
        { "draft", { "FastDraft" } },
    };
}

// The print values are numbers here, where the other tables use texts.
GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::orientationMatch()
{
    return {
        { 0, { "Portrait" } },
        { 1, { "Landscape" } },
    };
}

GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::plexModeMatch()
{
    return {
        { "off", { "None" } },
        { "on", { "Duplex" } },
    };
}

GBCPNameMatcherBase::ValueTable GBCPNameMatcherBase::inputBinMatch() const
{
    return baseInputBinMatch();
}

// The returned pointer leads into m_settingsMatchMap, so it is valid only as long as the matcher
// lives.
const GBCPNameMatcherBase::ValueTable* GBCPNameMatcherBase::matchForSettingName(std::string_view setting) const
{
    for (const auto& [name, table] : m_settingsMatchMap) {
        if (name == setting)
            return &table;
    }
    return nullptr;
}

std::optional<std::string> GBCPNameMatcherBase::matchedCPSettingNameForSettingName(std::string_view setting) const
{
    for (const auto& [name, cpName] : m_settingNamesMatch) {
        if (name == setting)
            return cpName;
    }
    return std::nullopt;
}

// Reads the same pairs backwards, which is unambiguous because no cloud name occurs twice in the
// table.
std::optional<std::string> GBCPNameMatcherBase::matchedSettingNameForCPSettingName(std::string_view cpSetting) const
{
    for (const auto& [name, cpName] : m_settingNamesMatch) {
        if (cpName == cpSetting)
            return name;
    }
    return std::nullopt;
}

std::optional<GBCPNameMatcher::Values> GBCPNameMatcherBase::applicapableValuesForSetting(std::string_view setting) const
{
    const ValueTable* table = matchForSettingName(setting);
    if (!table)
        return std::nullopt;
    Values values;
    for (const auto& [value, cpValues] : *table)
        values.push_back(value);
    return values;
}

std::optional<GBCPNameMatcher::CPValues> GBCPNameMatcherBase::matchedCPValuesForSettingName(std::string_view setting,
    const platform::Value& value) const
{
    const ValueTable* table = matchForSettingName(setting);
    if (!table)
        return std::nullopt;
    for (const auto& [printValue, cpValues] : *table) {
        if (printValue == value)
            return cpValues;
    }
    return std::nullopt;
}

std::optional<GBCPNameMatcher::Values> GBCPNameMatcherBase::matchedValuesForCPSettingName(std::string_view cpSetting,
    std::string_view cpValue) const
{
    auto setting = matchedSettingNameForCPSettingName(cpSetting);
    // An unknown cloud setting and a setting without a value table both end up as a null table.
    const ValueTable* table = setting ? matchForSettingName(*setting) : nullptr;
    if (!table)
        return std::nullopt;
    Values values;
    for (const auto& [printValue, cpValues] : *table) {
        // One cloud value may stand under several print values, so the scan goes on after a hit
        // and keeps table order.
        if (contains(cpValues, cpValue))
            values.push_back(printValue);
    }
    if (values.empty())
        return std::nullopt;
    return values;
}

std::optional<std::string> GBCPNameMatcherBase::defaultCPValueForSettingName(std::string_view setting, const platform::Value& value,
    const std::optional<CPValues>& availableCPValues) const
{
    // An absent list means any value will do but has no first entry to take, so the fallback needs
    // a list that is present and not empty: "Upper", "Lower" gives "Upper".
    if (setting == "selectedTray" && value == platform::Value("main-tray") && availableCPValues && !availableCPValues->empty())
        return availableCPValues->front();
    return std::nullopt;
}

std::optional<std::string> GBCPNameMatcherBase::matchedCPValueForSettingName(std::string_view setting, const platform::Value& value,
    const std::optional<CPValues>& availableCPValues) const
{
    if (auto cpValues = matchedCPValuesForSettingName(setting, value)) {
        // The table's order of preference wins over the printer's order.
        auto offered = NSArray_DerivingNewArray::arrayByFilteringObjectsFromArray(*cpValues, availableCPValues);
        if (!offered.empty())
            return offered.front();
    }
    // Reached both when the value has no table entry and when the printer offers none of its cloud
    // values.
    return defaultCPValueForSettingName(setting, value, availableCPValues);
}

platform::Value GBCPNameMatcherBase::matchedValueForCPSettingName(std::string_view cpSetting, std::string_view cpValue,
    const std::optional<Values>& availableValues) const
{
    auto values = matchedValuesForCPSettingName(cpSetting, cpValue);
    if (!values)
        return {};
    // Walks the matched values, not the available list, so the table's order decides between
    // several allowed ones. If "na-legal" matched but only "na-letter" is allowed, the loop runs
    // out and the answer is null.
    for (const auto& value : *values) {
        if (!availableValues || std::find(availableValues->begin(), availableValues->end(), value) != availableValues->end())
            return value;
    }
    return {};
}
