#pragma once
// The left pane of the tablet's printer settings: holds the tablet menu and
// passes the screen of a chosen row to the settings container, which shows
// it in the right pane.
// Main thread only.

#include <memory>

#include "app/settings/IMPiPadSettingsMaster.h"
#include "platform/ui/ViewController.h"
#include "tools/settings/MPPrinterSettingsTableViewController.h"

class MPiPadSettingsMasterViewController : public platform::ViewController,
                                           public IMPiPadSettingsMasterViewController,
                                           public IMPPrinterSettingsTableViewControllerDelegate,
                                           public IMPCompositeContentViewControllerDelegate,
                                           public MPURLHandler {
    PLATFORM_CLASS(MPiPadSettingsMasterViewController, platform::ViewController)
public:
    ~MPiPadSettingsMasterViewController() override;

    void setDelegate(std::weak_ptr<IMPiPadSettingsMasterViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    // Made on first use.
    const std::shared_ptr<MPiPadPrinterSettingsViewController>& contentViewController();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController& menu,
        const platform::ViewControllerRef& controller, bool animated) override;
    // The advanced settings (a composite screen in the left pane) show its
    // pages in the right pane.
    void compositeControllerWantsToShowController(platform::ViewController& composite, const platform::ViewControllerRef& controller,
        bool animated) override;
    void compositeControllerWantsToPushController(platform::ViewController& composite, const platform::ViewControllerRef& controller,
        bool animated) override;
    // MPURLHandler: the menu's.
    [[nodiscard]] bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

private:
    std::weak_ptr<IMPiPadSettingsMasterViewControllerDelegate> m_delegate;
    std::shared_ptr<MPiPadPrinterSettingsViewController> m_contentViewController;
};
