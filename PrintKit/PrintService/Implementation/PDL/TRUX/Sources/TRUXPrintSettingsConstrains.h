#pragma once
// Which combinations of settings a raster printer takes for one print
// info: the trays the kit accepts for the paper, and the print modes, each
// a quality, media and colour mode with whether it can print on both
// sides. Given the fixed values of the other settings, answers the values
// that remain possible for one setting. Sets are answered as arrays
// without repeats, in the order the values first occur.
// Filled by the print context, then read on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"

class TRUXPrintSettingsConstrains : public GBPrintSettingsConstrains {
    PLATFORM_CLASS(TRUXPrintSettingsConstrains, GBPrintSettingsConstrains)
public:
    TRUXPrintSettingsConstrains() = default;

    static const platform::Value& duplexModesForAllowedDuplexPrinting();
    static const platform::Value& duplexModesForDisallowedDuplexPrinting();

    bool isEmpty() const override { return false; }
    platform::Value currentValueSet() const override { return m_currentValueSet; }
    // A different value set drops the derived values.
    void setCurrentValueSet(const platform::Value& values) override;
    platform::Value availableValuesForSetting(std::string_view key) const override;

    // A name left out is not part of the record.
    void appendPrintMode(const std::optional<std::string>& quality, const std::optional<std::string>& mediaType,
        const std::optional<std::string>& colorMode, bool duplexCapable);
    void appendPaperTray(const std::optional<std::string>& tray);

    const std::vector<platform::Value>& printModes() const { return m_printModes; }
    const std::vector<std::string>& paperTrays() const { return m_paperTrays; }
    const platform::Value& requiredValueSet() const;
    const std::vector<platform::Value>& filteredPrintModes() const;
    [[nodiscard]] bool printModeMatchesCurrentValueSet(const platform::Value& printMode) const;

private:
    platform::Value m_currentValueSet;
    std::vector<platform::Value> m_printModes;
    std::vector<std::string> m_paperTrays;
    mutable std::optional<platform::Value> m_requiredValueSet;
    mutable std::optional<std::vector<platform::Value>> m_filteredPrintModes;
};
