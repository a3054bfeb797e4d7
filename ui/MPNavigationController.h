#pragma once
// The application's navigation controller: rotation follows the top screen,
// a popover's corners are rounded, and on an old tablet system a presented
// one keeps its preferred size. Main thread only.

#include "platform/ui/NavigationController.h"

class MPNavigationController : public platform::NavigationController {
    PLATFORM_CLASS(MPNavigationController, platform::NavigationController)
public:
    using NavigationController::NavigationController;

    bool useCustomPrefferedSize() const { return m_useCustomPrefferedSize; }
    void setUseCustomPrefferedSize(bool flag) { m_useCustomPrefferedSize = flag; }
    [[nodiscard]] bool disablesAutomaticKeyboardDismissal() const { return false; }

    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    bool m_useCustomPrefferedSize { false };
};
