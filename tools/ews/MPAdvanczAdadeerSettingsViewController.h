#pragma once
// The advanced settings: the printer's embedded web pages the page
// template lists and the printer has, in sections. Choosing a row checks
// the printer's address and availability and asks the screen's composite
// delegate (the phone's menu, the tablet's settings master) to show a
// content-only view of that page; links followed inside it are pushed as
// further views, and the chain is dropped when the screen leaves. The
// application address "wexmoor://EWS/?EWS_page=<page>&presentation_style=0"
// opens a page directly, with a close button.
// Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/settings/IMPiPadSettingsMaster.h"
#include "platform/foundation/URL.h"
#include "platform/ui/TableViewController.h"
#include "tools/ews/MPAdvanczAdadeerSettingsDataSource.h"
#include "tools/ews/MPEwsContentOnlyViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPErrorStatusViewController;

// What the container of a composite settings screen does for it.
class IMPCompositeContentViewControllerDelegate {
public:
    virtual ~IMPCompositeContentViewControllerDelegate() = default;
    virtual void compositeControllerWantsToShowController(platform::ViewController& composite,
        const platform::ViewControllerRef& controller, bool animated) = 0;
    virtual void compositeControllerWantsToPushController(platform::ViewController& composite,
        const platform::ViewControllerRef& controller, bool animated) = 0;
};

class MPAdvanczAdadeerSettingsViewController : public platform::TableViewController,
                                               public IMPEWSContentOnlyViewControllerDelegate,
                                               public IMPCompositeContentViewController,
                                               public MPURLHandler {
    PLATFORM_CLASS(MPAdvanczAdadeerSettingsViewController, platform::TableViewController)
public:
    MPAdvanczAdadeerSettingsViewController(std::optional<std::set<std::string>> pages, bool useDynamicFilter, bool WSAvailable);
    ~MPAdvanczAdadeerSettingsViewController() override;

    const MPAdvanczAdadeerSettingsDataSource& dataSource() const { return m_dataSource; }
    const std::vector<std::shared_ptr<MPEwsContentOnlyViewController>>& presentedContentViewControllers() const { return m_chain; }
    bool hasCloseButton() const { return m_hasCloseButton; }
    const std::shared_ptr<MPErrorStatusViewController>& errorController();

    void onSelectIndexPath(const platform::IndexPath& path);
    void highlightRowAtIndexPath(const platform::IndexPath& path);

    // IMPCompositeContentViewController.
    [[nodiscard]] std::shared_ptr<platform::ViewController> compositeDelegate() const override { return m_compositeDelegate.lock(); }
    void setCompositeDelegate(std::weak_ptr<platform::ViewController> delegate) override { m_compositeDelegate = std::move(delegate); }
    // MPURLHandler.
    [[nodiscard]] bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<std::string> titleForHeader(platform::TableView& table, int section) override;
    std::optional<std::string> titleForFooter(platform::TableView& table, int section) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // IMPEWSContentOnlyViewControllerDelegate.
    void contentOnlyViewControllerWantsToClose(MPEwsContentOnlyViewController& sender) override;
    void contentOnlyViewControllerWantsOpenURL(MPEwsContentOnlyViewController& sender, const std::string& url) override;
    void contentOnlyViewControllerWillNavigateBack(MPEwsContentOnlyViewController& sender) override;
    void contentOnlyViewControllerDidFail(MPEwsContentOnlyViewController& sender) override;

private:
    std::shared_ptr<MPEwsContentOnlyViewController> makeContentView(const std::string& url, const std::string& title);
    void dropChain();
    IMPCompositeContentViewControllerDelegate* compositeListener() const;

    MPAdvanczAdadeerSettingsDataSource m_dataSource;
    std::weak_ptr<platform::ViewController> m_compositeDelegate;
    std::shared_ptr<MPErrorStatusViewController> m_errorController;
    std::vector<std::shared_ptr<MPEwsContentOnlyViewController>> m_chain;
    std::optional<platform::URL> m_handledUrl;
    bool m_hasCloseButton { false };
};
