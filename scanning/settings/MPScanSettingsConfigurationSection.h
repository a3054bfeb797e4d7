#pragma once
// The section base of the scan settings table: it turns the names of its
// settings into cells, once, and offers the value list of a list row. A
// setting the scan settings choose with a switch (selection type 2) gets
// a switcher cell that reports to the section's delegate; every other
// setting a disclosure cell. Subclasses name the settings and the footer.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/TableView.h"
#include "printui/settings/MPSettingsChangeNotifier.h"
#include "scanning/settings/MPScanSettingCell.h"
#include "scanning/settings/MPScannerConfigurationSection.h"

class MPScanInfo;

class MPScanSettingsConfigurationSection : public platform::Object, public MPScannerConfigurationSection {
    PLATFORM_CLASS(MPScanSettingsConfigurationSection, platform::Object)
public:
    // sectionWithScanInfo:tableView:settingsChangeNotifierDelegate: of the
    // class T; the delegate is held weakly.
    template <class T = MPScanSettingsConfigurationSection>
    [[nodiscard]] static std::shared_ptr<T> sectionWithScanInfo(std::shared_ptr<MPScanInfo> scanInfo,
        std::shared_ptr<platform::TableView> tableView, std::weak_ptr<MPSettingsChangeNotifierDelegate> delegate)
    {
        auto section = std::make_shared<T>();
        section->m_scanInfo = std::move(scanInfo);
        section->m_tableView = std::move(tableView);
        section->m_delegate = std::move(delegate);
        return section;
    }
    MPScanSettingsConfigurationSection() = default;

    [[nodiscard]] const std::shared_ptr<MPScanInfo>& scanInfo() const { return m_scanInfo; }
    [[nodiscard]] const std::shared_ptr<platform::TableView>& tableView() const { return m_tableView; }
    [[nodiscard]] std::shared_ptr<MPSettingsChangeNotifierDelegate> delegate() const { return m_delegate.lock(); }

    // The settings this section shows, in order; none here.
    [[nodiscard]] virtual std::vector<std::string> settingsNames() const { return {}; }
    // One per name of settingsNames, made on first use.
    [[nodiscard]] const std::vector<std::shared_ptr<MPScanSettingCell>>& cells();
    // A new cell for the setting.
    [[nodiscard]] std::shared_ptr<MPScanSettingCell> cellForSettingWithName(const std::string& name);

    // MPScannerConfigurationSection. Rows outside the section give no cell,
    // no list and no name.
    [[nodiscard]] std::optional<std::string> titleForFooter() override { return std::nullopt; }
    [[nodiscard]] int numberOfRows() override;
    // The row's cell, refreshed from the settings.
    [[nodiscard]] platform::TableViewCellRef cellForRowAtIndex(int row) override;
    // A list row's value list titled with the setting's localised name;
    // none for a switcher row.
    [[nodiscard]] std::shared_ptr<MPChangeableSettingsTableViewController> configurationControllerForRowAtIndex(int row) override;
    [[nodiscard]] std::optional<std::string> configurationControllerScanSettingNameForRowAtIndex(int row) override;

private:
    [[nodiscard]] std::shared_ptr<MPScanSettingCell> cellAt(int row);

    std::shared_ptr<MPScanInfo> m_scanInfo;
    std::shared_ptr<platform::TableView> m_tableView;
    std::weak_ptr<MPSettingsChangeNotifierDelegate> m_delegate;
    std::optional<std::vector<std::shared_ptr<MPScanSettingCell>>> m_cells;
};

// The type of document, input source, quality and colour rows, those the
// settings offer.
class MPScanSettingsConfigurationSectionGeneric : public MPScanSettingsConfigurationSection {
    PLATFORM_CLASS(MPScanSettingsConfigurationSectionGeneric, MPScanSettingsConfigurationSection)
public:
    [[nodiscard]] std::vector<std::string> settingsNames() const override;
};

// The background noise switch, when the settings offer it, with its
// explanation as the footer.
class MPScanSettingsConfigurationSectionRemoveNoise : public MPScanSettingsConfigurationSection {
    PLATFORM_CLASS(MPScanSettingsConfigurationSectionRemoveNoise, MPScanSettingsConfigurationSection)
public:
    [[nodiscard]] std::vector<std::string> settingsNames() const override;
    // The explanation while the row is there, else the empty text.
    [[nodiscard]] std::optional<std::string> titleForFooter() override;
};
