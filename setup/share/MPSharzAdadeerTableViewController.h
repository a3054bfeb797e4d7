#pragma once
// The share-printer screen of the application settings: two rows, e-mail
// and text message, each sending the printer invitation for the printer
// named at creation (MPSharzAdadeerManager); a footer says what the
// invitation is for. A failed invitation says so in an alert; a sent or
// cancelled one leaves the screen as it was. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"
#include "setup/share/MPSharzAdadeerManager.h"
#include "ui/MPHeaderFooterTableView.h"

class MPSharzAdadeerTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPSharzAdadeerTableViewController, platform::TableViewController)
public:
    MPSharzAdadeerTableViewController() : MPSharzAdadeerTableViewController(std::nullopt) { }
    // initWithDeviceName:.
    explicit MPSharzAdadeerTableViewController(std::optional<std::string> deviceName);

    const std::optional<std::string>& deviceName() const { return m_deviceName; }
    // The rows: dictionaries with "ItemName", "ItemIconName",
    // "ItemPressedIconName" and "ItemAction"; made on first use.
    const std::vector<platform::Value>& items();
    const std::shared_ptr<MPHeaderFooterTableView>& footerView();
    const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }
    const std::shared_ptr<MPSharzAdadeerManager>& sharzAdadeerManager() const { return m_sharzAdadeerManager; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void sendEmail() { performSharzAdadeerActionWithType(MPSharzAdadeerActionTypeEmail); }
    void sendSMS() { performSharzAdadeerActionWithType(MPSharzAdadeerActionTypeMessage); }
    void performSharzAdadeerActionWithType(unsigned type);
    // Not stacked: while the last alert shows, nothing happens.
    void showAlertWithTitle(const std::string& title, const std::string& message);

    int numberOfSections(platform::TableView&) override { return 1; }
    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(items().size()); }
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    std::optional<std::string> m_deviceName;
    std::vector<platform::Value> m_items;
    std::shared_ptr<MPHeaderFooterTableView> m_footerView;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::shared_ptr<MPSharzAdadeerManager> m_sharzAdadeerManager;
};
