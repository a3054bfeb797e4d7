/*
 * Turns the setting names a subclass gives into table cells and builds the value list a row opens.
 * Names are first filtered against what the scan info offers, then each becomes a switcher or a
 * disclosure cell, kept for the life of the section. The cells hold no fresh values by themselves:
 * cellForRowAtIndex refreshes a cell from the scan info each time it is asked for.
 */
#include "scanning/settings/MPScanSettingsConfigurationSection.h"

#include "platform/foundation/Bundle.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "scanning/MPScanInfo.h"
#include "scanning/settings/MPScanSettingDisclosureCell.h"
#include "scanning/settings/MPScanSettingSwitcherCell.h"

PLATFORM_DEFINE_CLASS(MPScanSettingsConfigurationSection);
PLATFORM_DEFINE_CLASS(MPScanSettingsConfigurationSectionGeneric);
PLATFORM_DEFINE_CLASS(MPScanSettingsConfigurationSectionRemoveNoise);

namespace scan_settings_section_detail {

// How the scan settings choose a value: from a list, or with a switch.
constexpr long kSwitchSelection = 2;

// Those of `candidates` that the settings name, in the candidates' order.
std::vector<std::string> offeredNames(const std::shared_ptr<MPScanInfo>& scanInfo, std::initializer_list<const char*> candidates)
{
    std::vector<std::string> names;
    if (!scanInfo)
        return names;
    // Only the presence of the name counts here; the label stored under it is looked up later,
    // when a cell or list needs its title.
    const platform::Value offered = scanInfo->localizedSettingNames();
    for (const char* candidate : candidates)
        if (offered.contains(candidate))
            names.emplace_back(candidate);
    return names;
}

} // namespace scan_settings_section_detail

const std::vector<std::shared_ptr<MPScanSettingCell>>& MPScanSettingsConfigurationSection::cells()
{
    // The optional tells "not made yet" from "made, but no settings offered", so an empty section
    // is not built again on each call. The set of rows is then fixed: other scan info needs a new
    // section.
    if (!m_cells) {
        m_cells.emplace();
        for (const auto& name : settingsNames())
            m_cells->push_back(cellForSettingWithName(name));
    }
    return *m_cells;
}

std::shared_ptr<MPScanSettingCell> MPScanSettingsConfigurationSection::cellForSettingWithName(const std::string& name)
{
    std::shared_ptr<MPScanSettingCell> cell;
    // Without scan info, or with a selection type that is absent or not a number, the default 0
    // applies and the row becomes a disclosure cell.
    const bool isSwitch = m_scanInfo
        && m_scanInfo->settingSelectionTypes()[name].integerValue(0) == scan_settings_section_detail::kSwitchSelection;
    if (isSwitch) {
        auto switcher = platform::makeView<MPScanSettingSwitcherCell>();
        // Only the switcher reports changes itself, so only it gets the delegate; a disclosure
        // row's setting is edited in the list it opens.
        switcher->setDelegate(m_delegate);
        switcher->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell = switcher;
    } else {
        cell = platform::makeView<MPScanSettingDisclosureCell>();
    }
    cell->setHasMargins(false);
    // The cell finds its label and value by this name, so it has to be set before the first
    // updateWithScanInfo.
    cell->setSettingName(name);
    return cell;
}

std::shared_ptr<MPScanSettingCell> MPScanSettingsConfigurationSection::cellAt(int row)
{
    const auto& all = cells();
    // The negative test comes first because -1 cast to size_t would be a huge number.
    if (row < 0 || static_cast<std::size_t>(row) >= all.size())
        return nullptr;
    return all[static_cast<std::size_t>(row)];
}

int MPScanSettingsConfigurationSection::numberOfRows()
{
    return static_cast<int>(cells().size());
}

platform::TableViewCellRef MPScanSettingsConfigurationSection::cellForRowAtIndex(int row)
{
    auto cell = cellAt(row);
    if (cell)
        cell->updateWithScanInfo(m_scanInfo);
    return cell;
}

std::shared_ptr<MPChangeableSettingsTableViewController> MPScanSettingsConfigurationSection::configurationControllerForRowAtIndex(int row)
{
    // The cast fails for a switcher cell and for a row out of range alike, so both open no list.
    auto cell = std::dynamic_pointer_cast<MPScanSettingDisclosureCell>(cellAt(row));
    if (!cell || !m_scanInfo)
        return nullptr;
    const std::string& name = cell->settingName();
    const platform::Value labels = m_scanInfo->localizedSettingValues()[name];
    platform::Value values = platform::Value::array();
    GBSettingValues::ItemTitles titles;
    if (const auto* entries = labels.asDictionary())
        for (const auto& [value, key] : *entries) {
            // Each raw value goes in along with its title, for example "Gray" with "Black &
            // White". A value whose label is not a string is shown under its raw name.
            values.append(platform::Value(value));
            titles.emplace_back(platform::Value(value), key.isString() ? platform::localized(key.stringValue()) : value);
        }
    const auto style = m_tableView ? m_tableView->style() : platform::TableViewStyle::Grouped;
    auto picker = std::make_shared<GBSettingTableViewController>(m_scanInfo, name, values, titles, style);
    const platform::Value names = m_scanInfo->localizedSettingNames();
    if (const auto& title = names[name]; title.isString())
        picker->setTitle(platform::localized(title.stringValue()));
    return picker;
}

std::optional<std::string> MPScanSettingsConfigurationSection::configurationControllerScanSettingNameForRowAtIndex(int row)
{
    auto cell = cellAt(row);
    return cell ? std::optional<std::string>(cell->settingName()) : std::nullopt;
}

std::vector<std::string> MPScanSettingsConfigurationSectionGeneric::settingsNames() const
{
    return scan_settings_section_detail::offeredNames(scanInfo(), { "contentType", "inputSourceType", "quality", "colorSpace" });
}

std::vector<std::string> MPScanSettingsConfigurationSectionRemoveNoise::settingsNames() const
{
    return scan_settings_section_detail::offeredNames(scanInfo(), { "backgroundNoiseRemoval" });
}

std::optional<std::string> MPScanSettingsConfigurationSectionRemoveNoise::titleForFooter()
{
    // numberOfRows makes the cells if needed, so asking for the footer first is fine.
    return numberOfRows() > 0 ? platform::localized("cBackgroundRemovalDescription") : std::string();
}
