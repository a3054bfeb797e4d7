#pragma once
// The scan settings table: the type of document, input source, quality and
// colour rows that the scanner offers, then the background noise switch
// with its explanation. A list row pushes its value list; every change
// (from a list or the switch) is written into the settings at once and
// passed on to this table's delegate (its navigation controller).
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printui/settings/MPChangeableSettingsTableViewController.h"
#include "scanning/settings/MPScannerConfigurationSection.h"

class MPScanInfo;

class MPScannerConfigurationTableViewController : public MPChangeableSettingsTableViewController,
                                                  public MPSettingsChangeNotifierDelegate {
    PLATFORM_CLASS(MPScannerConfigurationTableViewController, MPChangeableSettingsTableViewController)
public:
    // initWithScanInfo:options: a grouped table titled "cScanSettings".
    MPScannerConfigurationTableViewController(std::shared_ptr<MPScanInfo> scanInfo, std::int32_t options);
    ~MPScannerConfigurationTableViewController() override;

    [[nodiscard]] const std::shared_ptr<MPScanInfo>& scanInfo() const { return m_scanInfo; }
    // Kept as given; nothing reads them.
    [[nodiscard]] std::int32_t configOptions() const { return m_configOptions; }
    // Takes the new settings, drops the sections and reloads.
    void updateWithScanInfo(std::shared_ptr<MPScanInfo> scanInfo);

    // The generic then the noise section, built on first use.
    [[nodiscard]] const std::vector<std::shared_ptr<MPScannerConfigurationSection>>& configSections();
    // The value list pushed last (its delegate is this table while held).
    [[nodiscard]] const std::shared_ptr<MPChangeableSettingsTableViewController>& settingsViewController() const
    {
        return m_settingsViewController;
    }
    void setSettingsViewController(std::shared_ptr<MPChangeableSettingsTableViewController> controller);

    // The screen view a setting's value list sends; none for other settings.
    [[nodiscard]] static std::optional<std::string> screenViewForSettingName(const std::string& name);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    std::optional<std::string> titleForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView& tableView, int section) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

    // Writes the new value into the settings (into the attribute
    // dictionary for a key the settings do not know), then tells the delegate.
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& settingName,
        const platform::Value& from, const platform::Value& to) override;

private:
    [[nodiscard]] std::shared_ptr<MPScannerConfigurationSection> sectionAt(int section);

    std::shared_ptr<MPScanInfo> m_scanInfo;
    std::int32_t m_configOptions { 0 };
    std::vector<std::shared_ptr<MPScannerConfigurationSection>> m_configSections;
    std::shared_ptr<MPChangeableSettingsTableViewController> m_settingsViewController;
};
