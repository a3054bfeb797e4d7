/*
 * Works out which values one setting can still take once others are fixed. Modes and trays are
 * appended first; a value set then becomes the requirements a mode must meet, the modes are
 * filtered by them, and the distinct values under the asked key are collected. Requirements and
 * filtered modes are computed on first use and kept until a different value set arrives, so modes
 * belong in before the first query.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintSettingsConstrains.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(TRUXPrintSettingsConstrains);

namespace trux_constrains_detail {

void addOnce(platform::Value::Array& values, const platform::Value& value)
{
    if (std::find(values.begin(), values.end(), value) == values.end())
        values.push_back(value);
}

} // namespace trux_constrains_detail

const platform::Value& TRUXPrintSettingsConstrains::duplexModesForAllowedDuplexPrinting()
{
    static const platform::Value modes = platform::Value::array({ "off", "short-edge-binding", "long-edge-binding" });
    return modes;
}

const platform::Value& TRUXPrintSettingsConstrains::duplexModesForDisallowedDuplexPrinting()
{
    static const platform::Value modes = platform::Value::array({ "off" });
    return modes;
}

void TRUXPrintSettingsConstrains::setCurrentValueSet(const platform::Value& values)
{
    if (values == m_currentValueSet)
        return;
    m_currentValueSet = values;
    m_requiredValueSet.reset();
    m_filteredPrintModes.reset();
}

void TRUXPrintSettingsConstrains::appendPrintMode(const std::optional<std::string>& quality,
    const std::optional<std::string>& mediaType, const std::optional<std::string>& colorMode, bool duplexCapable)
{
    // The record holds a boolean under the key where the value set holds a binding name;
    // requiredValueSet() converts the name so that the two can be compared.
    platform::Value record = platform::Value::dictionary({ { "duplex-mode", duplexCapable } });
    if (quality)
        record.set("quality", *quality);
    if (mediaType)
        record.set("media", *mediaType);
    if (colorMode)
        record.set("colorMode", *colorMode);
    m_printModes.push_back(std::move(record));
}

void TRUXPrintSettingsConstrains::appendPaperTray(const std::optional<std::string>& tray)
{
    if (tray && std::find(m_paperTrays.begin(), m_paperTrays.end(), *tray) == m_paperTrays.end())
        m_paperTrays.push_back(*tray);
}

const platform::Value& TRUXPrintSettingsConstrains::requiredValueSet() const
{
    if (!m_requiredValueSet) {
        const auto* current = m_currentValueSet.asDictionary();
        // Without a duplex setting there is nothing to translate, so the value set serves as it
        // is, even when it is not a dictionary.
        if (!current || !current->contains("duplex-mode")) {
            m_requiredValueSet = m_currentValueSet;
        } else {
            // Any two-sided setting, whatever its binding, needs a mode that
            // prints on both sides; "off" needs nothing.
            platform::Value::Dictionary required = *current;
            // For example, photo-paper with long-edge-binding becomes photo-paper with true, which
            // a one-sided photo mode fails. With "off" the key goes away, so modes of both kinds
            // pass.
            if (m_currentValueSet["duplex-mode"].stringValue() == "off")
                required.erase("duplex-mode");
            else
                required["duplex-mode"] = true;
            m_requiredValueSet = platform::Value(std::move(required));
        }
    }
    return *m_requiredValueSet;
}

bool TRUXPrintSettingsConstrains::printModeMatchesCurrentValueSet(const platform::Value& printMode) const
{
    const auto* required = requiredValueSet().asDictionary();
    if (!required)
        return true;
    for (const auto& [key, value] : *required) {
        // A key the mode lacks cannot rule it out: numberOfCopies excludes nothing, and a mode
        // recorded without a quality fits any quality.
        if (printMode.contains(key) && printMode[key] != value)
            return false;
    }
    return true;
}

const std::vector<platform::Value>& TRUXPrintSettingsConstrains::filteredPrintModes() const
{
    if (!m_filteredPrintModes) {
        std::vector<platform::Value> filtered;
        for (const auto& mode : m_printModes) {
            if (!m_currentValueSet.count() || printModeMatchesCurrentValueSet(mode))
                filtered.push_back(mode);
        }
        m_filteredPrintModes = std::move(filtered);
    }
    return *m_filteredPrintModes;
}

platform::Value TRUXPrintSettingsConstrains::availableValuesForSetting(std::string_view key) const
{
    // An empty key gives a null value, while an unknown key falls through to an empty array.
    if (key.empty())
        return {};
    platform::Value::Array values;
    if (key == "selectedTray") {
        for (const auto& tray : m_paperTrays)
            values.emplace_back(tray);
        return platform::Value(std::move(values));
    }
    // A fixed value for the asked key itself filters too, so a caller wanting the alternatives
    // leaves that key out of the value set.
    for (const auto& mode : filteredPrintModes()) {
        if (mode.contains(key))
            trux_constrains_detail::addOnce(values, mode[key]);
    }
    if (key == "duplex-mode") {
        // The collected values are booleans here and are swapped for binding names. If no mode
        // survived the filter, true is not found and the answer is just "off".
        const bool allowed = std::find(values.begin(), values.end(), platform::Value(true)) != values.end();
        return allowed ? duplexModesForAllowedDuplexPrinting() : duplexModesForDisallowedDuplexPrinting();
    }
    return platform::Value(std::move(values));
}
