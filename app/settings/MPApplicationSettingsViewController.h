#pragma once
// The application settings screen ("cAppSettings"): the cloud storage
// accounts, e-mail printing and sharing sections in a grouped table. A
// chosen row's screen is pushed and its analytics screen recorded; URLs go
// to the sections that take them. Registered with the modal-activity
// manager while it lives (it never blocks an interruption).
// Lives on the main thread.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "ui/MPTableViewSection.h"
#include "ui/shell/MPModalActivityTask.h"
#include "ui/shell/MPURLHandler.h"

class MPApplicationSettingsViewController : public platform::TableViewController,
                                            public MPTableViewSectionDelegate,
                                            public MPURLHandler,
                                            public MPModalActivityTask {
    PLATFORM_CLASS(MPApplicationSettingsViewController, platform::TableViewController)

public:
    MPApplicationSettingsViewController();
    ~MPApplicationSettingsViewController() override;

    const std::vector<std::shared_ptr<MPTableViewSection>>& sections();
    const std::optional<platform::IndexPath>& currentItemPath() const { return m_currentItemPath; }
    void handleSettingItemAtIndexPath(const platform::IndexPath& path);
    void presentContentController(const platform::ViewControllerRef& controller);
    [[nodiscard]] static std::optional<std::string> GANScreenNameForApplicationSettingName(const std::string& className);
    [[nodiscard]] double calculateHeigthForCell(platform::TableViewCell& cell);
    // Sections start their modal operations from here.
    [[nodiscard]] platform::ViewControllerRef rootViewControllerForModalOperationInterface() { return selfRef(); }

    bool hasModalActivity() const override { return false; }
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfSections(platform::TableView&) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int) override { return std::string(" "); }
    std::optional<std::string> titleForFooter(platform::TableView&, int) override { return std::string(" "); }
    // The builder's header and footer views of those titles.
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForFooter(platform::TableView& table, int section) override;
    double heightForHeader(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool shouldHighlightRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void tableViewSectionNeedsReload(MPTableViewSection& section) override;
    bool implementsNeedsReload() const override { return true; }

private:
    [[nodiscard]] MPTableViewSection* sectionAt(int index);

    std::vector<std::shared_ptr<MPTableViewSection>> m_sections;
    std::optional<platform::IndexPath> m_currentItemPath;
    bool m_registered { false };
    // The navigation this screen last pushed a screen onto: coming back
    // there is a return, not a new showing.
    std::weak_ptr<platform::ViewController> m_pushedFrom;
};
