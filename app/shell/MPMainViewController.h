#pragma once
// The window's root controller: the one place screens present, push and
// dismiss through (MPMainController, MPMainToolbarController). This first
// form hosts the root navigation and installs the default theme builder;
// the home screen, set-up container, URL handling and shake observing grow
// here. Main thread only.

#include <memory>

#include "platform/ui/NavigationController.h"
#include "ui/shell/MPMainController.h"

class MPMainViewController : public platform::ViewController, public MPMainController, public MPMainToolbarController {
    PLATFORM_CLASS(MPMainViewController, platform::ViewController)
public:
    // init: the platform's, then setupUIBuilder.
    MPMainViewController();

    // Makes an MPUIScreenBuilder the default builder unless one is registered for that class.
    static void setupUIBuilder();
    // Made on first read around a plain home screen; its root never changes.
    std::shared_ptr<platform::NavigationController> rootNavigation();

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

    bool handleURL(const platform::URL& url) override;
    void startDeviceSetup() override { }

    void showModalController(const platform::ViewControllerRef& controller, bool animated, Completion completion) override;
    // Nothing presented: the completion runs at once.
    void hideModalViewControllerAnimated(bool animated, Completion completion) override;
    // Part of the protocol; this controller has no overlay and runs no completion.
    void showOverlayViewControllerAnimated(bool, Completion) override { }
    void hideOverlayViewControllerAnimated(bool, Completion) override { }
    // A controller already on the stack is popped back to, not pushed twice.
    void pushController(const platform::ViewControllerRef& controller, bool animated) override;
    void setController(const platform::ViewControllerRef& controller, bool animated) override;
    void popControllerAnimated(bool animated) override;
    void popToRootControllerAnimated(bool animated) override;

private:
    std::shared_ptr<platform::NavigationController> m_rootNavigation;
};
