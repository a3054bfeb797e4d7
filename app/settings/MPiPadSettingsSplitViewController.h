#pragma once
// The tablet printer settings: the printer-settings list and its sub-lists
// in the left pane, the chosen setting's screen in the right. The master
// decides what is shown; the container only places screens in the panes.
// Lives on the main thread.

#include <memory>

#include "app/settings/IMPiPadSettingsMaster.h"
#include "ui/MPContainers.h"
#include "ui/MPNavigationController.h"
#include "ui/shell/MPURLHandler.h"

class MPiPadSettingsSplitViewController : public MPSplitViewController,
                                          public IMPiPadSettingsMasterViewControllerDelegate,
                                          public MPURLHandler {
    PLATFORM_CLASS(MPiPadSettingsSplitViewController, MPSplitViewController)

public:
    [[nodiscard]] static std::shared_ptr<MPiPadSettingsSplitViewController> create();
    ~MPiPadSettingsSplitViewController() override;

    const platform::ViewControllerRef& masterController() const { return m_master; }
    const std::shared_ptr<MPNavigationController>& masterNavigationController() const { return m_masterNavigation; }
    const std::shared_ptr<MPNavigationController>& detailNavigationController() const { return m_detailNavigation; }

    void settingsMasterViewControllerWantsToShowControllerAnimated(
        platform::ViewController& master, const platform::ViewControllerRef& controller, bool animated) override;
    void settingsMasterViewControllerWantsToPushControllerAnimated(
        platform::ViewController& master, const platform::ViewControllerRef& controller, bool animated) override;
    void onBackButton();

    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    MPiPadSettingsSplitViewController() = default;

    platform::ViewControllerRef m_master;
    std::shared_ptr<MPNavigationController> m_masterNavigation;
    std::shared_ptr<MPNavigationController> m_detailNavigation;
    // The navigation that holds this container, while it is shown.
    std::weak_ptr<platform::ViewController> m_outerNavigation;
};
