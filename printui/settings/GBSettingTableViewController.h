#pragma once
// The general value picker: one section listing the values a setting can
// take by their titles, the current value ticked. Touching a value stores
// it in the service info at once (print or scan settings alike), lets the
// info re-validate what depends on it, moves the tick and tells the
// delegate. The picker stays on screen; the back button leaves it.
// Main thread only.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Settings/MPServiceInfo.h"
#include "printui/settings/GBSettingValues.h"
#include "printui/settings/MPChangeableSettingsTableViewController.h"

inline constexpr const char* kGBConfigurationCellID = "GBConfigurationCellID";

class GBSettingTableViewController : public MPChangeableSettingsTableViewController {
    PLATFORM_CLASS(GBSettingTableViewController, MPChangeableSettingsTableViewController)
public:
    // initWithServiceInfo:settingName:values:itemTitles:style:
    GBSettingTableViewController(const std::shared_ptr<MPServiceInfo>& serviceInfo, std::string settingName,
        platform::Value values, GBSettingValues::ItemTitles itemTitles, platform::TableViewStyle style);

    [[nodiscard]] std::shared_ptr<MPServiceInfo> serviceInfo() const { return m_serviceInfo.lock(); }
    [[nodiscard]] const std::string& settingName() const { return m_settingName; }
    // An array, in display order.
    [[nodiscard]] const platform::Value& values() const { return m_values; }
    [[nodiscard]] const GBSettingValues::ItemTitles& itemTitles() const { return m_itemTitles; }
    // The value at `row`, or null outside the list.
    [[nodiscard]] platform::Value valueAtRow(int row) const;

    // The service info's value of the setting (null without an info).
    [[nodiscard]] virtual platform::Value currentValue() const;

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;

protected:
    // The value row: its title, ticked when it is the current value.
    [[nodiscard]] platform::TableViewCellRef valueCellForRow(platform::TableView& tableView, const platform::IndexPath& path);
    // The chosen row gets the tick, every other visible row none.
    void markChosenRow(platform::TableView& tableView, int chosenRow);

private:
    std::weak_ptr<MPServiceInfo> m_serviceInfo;
    std::string m_settingName;
    platform::Value m_values;
    GBSettingValues::ItemTitles m_itemTitles;
};

namespace GBSettingTicks {
// The tick image view a chosen row shows.
[[nodiscard]] std::shared_ptr<platform::View> tickView();
// Gives the cell the tick or takes it away.
void setTicked(platform::TableViewCell& cell, bool ticked);
} // namespace GBSettingTicks
