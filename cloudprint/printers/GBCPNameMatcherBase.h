#pragma once
// The cloud print name matcher with its tables: print-setting names to
// cloud setting names, and per setting a value table from each print value
// to its cloud values in order of preference. The tables are made when the
// matcher is made (the tray table is the one of the matcher's own class)
// and never change, so one matcher serves every thread at once.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloudprint/printers/GBCPNameMatcher.h"

class GBCPNameMatcherBase : public GBCPNameMatcher {
    PLATFORM_CLASS(GBCPNameMatcherBase, GBCPNameMatcher)
public:
    // One print value with its cloud values, most preferred first.
    using ValueEntry = std::pair<platform::Value, CPValues>;
    using ValueTable = std::vector<ValueEntry>;
    using NameTable = std::vector<std::pair<std::string, std::string>>; // print setting, cloud setting
    using SettingTables = std::vector<std::pair<std::string, ValueTable>>;

    GBCPNameMatcherBase();

    [[nodiscard]] std::optional<Values> applicapableValuesForSetting(std::string_view setting) const override;
    [[nodiscard]] std::optional<std::string> matchedCPValueForSettingName(std::string_view setting, const platform::Value& value,
        const std::optional<CPValues>& availableCPValues) const override;
    [[nodiscard]] platform::Value matchedValueForCPSettingName(std::string_view cpSetting, std::string_view cpValue,
        const std::optional<Values>& availableValues) const override;

    // The value table of a print setting, or none.
    [[nodiscard]] const ValueTable* matchForSettingName(std::string_view setting) const;
    [[nodiscard]] std::optional<std::string> matchedCPSettingNameForSettingName(std::string_view setting) const;
    [[nodiscard]] std::optional<std::string> matchedSettingNameForCPSettingName(std::string_view cpSetting) const;
    // The cloud values of a print value, or none.
    [[nodiscard]] std::optional<CPValues> matchedCPValuesForSettingName(std::string_view setting, const platform::Value& value) const;
    // Every print value whose cloud values hold the cloud value; none when there is none.
    [[nodiscard]] std::optional<Values> matchedValuesForCPSettingName(std::string_view cpSetting, std::string_view cpValue) const;
    // The fallback when no cloud value matched: for "selectedTray" "main-tray"
    // the first available cloud value; nothing otherwise.
    [[nodiscard]] std::optional<std::string> defaultCPValueForSettingName(std::string_view setting, const platform::Value& value,
        const std::optional<CPValues>& availableCPValues) const;

    // The tables, each made anew at each call.
    [[nodiscard]] static ValueTable mediaTypeMatch();
    [[nodiscard]] static ValueTable paperMatch();
    [[nodiscard]] static ValueTable colorMatch();
    [[nodiscard]] static ValueTable qualityMatch();
    [[nodiscard]] static ValueTable orientationMatch();
    [[nodiscard]] static ValueTable plexModeMatch();
    [[nodiscard]] virtual ValueTable inputBinMatch() const;

    // Made when the matcher is made and kept.
    const NameTable& settingNamesMatch() const { return m_settingNamesMatch; }
    const SettingTables& settingsMatchMap() const { return m_settingsMatchMap; }

protected:
    // A subclass hands over its own tray table (its inputBinMatch), since a
    // constructor cannot ask the subclass.
    explicit GBCPNameMatcherBase(ValueTable inputBinTable);

private:
    NameTable m_settingNamesMatch;
    SettingTables m_settingsMatchMap;
};
