#pragma once
// The root table of the print settings: the paper and orientation, the
// document layout, and the print settings the current printer lets the
// user change, as the print screen's configuration options ask. Each row
// shows the current value; touching one pushes its value picker; the
// copies row counts in place and the orientation row switches in place.
// Every change goes straight into the print screen's print info; changes
// reported by the pickers and the orientation row are passed on to this
// table's delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"
#include "printui/GBPrinting.h"
#include "printui/settings/MPChangeableSettingsTableViewController.h"
#include "printui/settings/MPNumbersControlCell.h"

inline constexpr const char* kGBPageFormatSection = "PageFormatSection";
inline constexpr const char* kGBDocumentLayoutSection = "DocumentLayoutSection";
inline constexpr const char* kGBPrintSettingsSection = "PrintSettingsSection";
inline constexpr const char* kGBInvalidSection = "Invalid";

class GBConfigurationTableViewController : public MPChangeableSettingsTableViewController,
                                           public MPNumbersControlCellDelegate,
                                           public MPSettingsChangeNotifierDelegate,
                                           public GBPrintersManagerDelegate {
    PLATFORM_CLASS(GBConfigurationTableViewController, MPChangeableSettingsTableViewController)
public:
    // initWithController:style:
    GBConfigurationTableViewController(std::weak_ptr<GBPrinting> controller, platform::TableViewStyle style);
    ~GBConfigurationTableViewController() override;

    [[nodiscard]] std::shared_ptr<GBPrinting> controller() const { return m_controller.lock(); }
    void setController(std::weak_ptr<GBPrinting> controller) { m_controller = std::move(controller); }
    // The controller's print info and configuration options.
    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const;
    [[nodiscard]] GBConfigurationOptions options() const;

    // Built on first use; forgetting one makes the next use rebuild it.
    [[nodiscard]] const std::vector<std::string>& configurableSettingNames();
    void forgetConfigurableSettingNames() { m_configurableSettingNames.clear(); }
    [[nodiscard]] const std::vector<std::string>& sectionNames();
    void forgetSectionNames() { m_sectionNames.clear(); }
    // "Invalid" beyond the list.
    [[nodiscard]] std::string nameForSection(int section);
    [[nodiscard]] const std::optional<platform::IndexPath>& pageRangeCellIndexPath() const { return m_pageRangeCellIndexPath; }
    // The picker pushed last.
    [[nodiscard]] const std::shared_ptr<MPChangeableSettingsTableViewController>& settingsController() const { return m_settingsController; }
    void setSettingsController(std::shared_ptr<MPChangeableSettingsTableViewController> picker);

    // Row factories.
    [[nodiscard]] platform::TableViewCellRef paperCell();
    [[nodiscard]] platform::TableViewCellRef orientationCell();
    [[nodiscard]] platform::TableViewCellRef contentSizeCell();
    [[nodiscard]] platform::TableViewCellRef cellForSettingAtIndex(const platform::IndexPath& path);
    [[nodiscard]] std::shared_ptr<MPNumbersControlCell> numberOfCopiesCell();
    [[nodiscard]] platform::TableViewCellRef configurationCellWithTitle(const std::string& title, const std::string& identifier);
    [[nodiscard]] platform::TableViewCellRef configurationCellForSetting(const std::string& settingName, const platform::Value& currentValue,
        std::size_t availableValuesCount);
    static void setTextToConfigurationCell(const std::string& text, platform::TableViewCell& cell);

    // Picker factories; null when the setting offers no choice.
    [[nodiscard]] std::shared_ptr<MPChangeableSettingsTableViewController> viewControllerForSettingWithName(const std::optional<std::string>& name);
    [[nodiscard]] std::shared_ptr<MPChangeableSettingsTableViewController> viewControllerForSettingAtIndex(std::size_t index);
    [[nodiscard]] std::shared_ptr<MPChangeableSettingsTableViewController> contentCompositionsViewController();

    // Brings the page-range row up to date with the document's page count.
    void reloadPageRangeCell();
    [[nodiscard]] static std::optional<std::string> GANScreenNameForConfigurableSettingName(const std::string& name);
    [[nodiscard]] static std::string noPrintersLabelText();
    [[nodiscard]] std::shared_ptr<platform::View> noPrintersFooterView();
    [[nodiscard]] static bool isCurrentMobileDevicePad() { return isTablet(); }
    // The table's content plus the navigation bar.
    [[nodiscard]] platform::Size preferredPopoverContentSize() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& tableView, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::TableView&, int section) override;

    void numbersControllCellDidChangeValue(MPNumbersControlCell& cell, long value) override;
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& settingName,
        const platform::Value& from, const platform::Value& to) override;
    void printersManagerCurrentPrinterDidChange(GBPrintersManager& manager, const std::shared_ptr<GBPrinter>& printer, int reason) override;
    void printersManagerPrinterAvailabilityDidChange(GBPrintersManager& manager, const std::shared_ptr<GBPrinter>& printer, int kind) override;

private:
    [[nodiscard]] bool isPrinterAvailable() const;
    [[nodiscard]] bool isTopOfStack() const;
    void forgetNamesAndReload();
    // The table of the cell factories while a row is being made.
    [[nodiscard]] platform::TableView& table();

    std::weak_ptr<GBPrinting> m_controller;
    std::shared_ptr<MPNumbersControlCell> m_numberOfCopiesCell;
    std::vector<std::string> m_configurableSettingNames;
    std::vector<std::string> m_sectionNames;
    std::shared_ptr<MPChangeableSettingsTableViewController> m_settingsController;
    std::optional<platform::IndexPath> m_pageRangeCellIndexPath;
};
