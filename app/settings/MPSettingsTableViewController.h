#pragma once
// The application settings list shown from the home screen (a popover on a
// tablet, a drop-down on a phone): settings, share printer, tour, resource
// hub, help, about and send feedback. Entries whose state leaves them out
// are not listed; disabled ones show their disabled icon and take no tap.
// Choosing an entry closes the list and presents the entry's screen.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "app/home/MPContentSource.h"
#include "app/home/MPHomeScreenSeams.h"
#include "platform/ui/TableViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPSettingsTableViewController : public platform::TableViewController, public MPURLHandler, public IMPSettingsTableViewController {
    PLATFORM_CLASS(MPSettingsTableViewController, platform::TableViewController)

public:
    using Entries = std::vector<std::shared_ptr<MPContentSource>>;

    MPSettingsTableViewController();

    std::shared_ptr<MPSettingsTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPSettingsTableViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    const Entries& settings();
    // Made afresh on every call.
    [[nodiscard]] Entries availableSettings();
    void presentSettingAtIndex(std::size_t index, bool animated);
    [[nodiscard]] std::optional<std::size_t> indexOfItemCanHandleURL(const platform::URL& url);
    // The popover size for the entries available now; also stored as the
    // controller's preferred content size.
    [[nodiscard]] platform::Size computePreferredContentSize();
    void notifyDidFinish();

    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 42; }
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override;
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    [[nodiscard]] bool isUsable(const platform::IndexPath& path);

    std::weak_ptr<MPSettingsTableViewControllerDelegate> m_delegate;
    Entries m_settings;
};
