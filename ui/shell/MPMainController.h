#pragma once
// What the shared screens know of the root controller: the two protocols it
// adopts, and how they find it (the application delegate's
// "mainViewController"). The application shell implements them; screens only
// look them up (UIViewController+UIAdditions.h). Main thread only.

#include <functional>
#include <memory>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

class MPMainController {
public:
    virtual ~MPMainController() = default;
    virtual bool handleURL(const platform::URL& url) = 0;
    virtual void startDeviceSetup() = 0;
};

// The selectors are spelled "completition" in the design; the C++ names take
// their first keyword.
class MPMainToolbarController {
public:
    using Completion = std::function<void()>;
    virtual ~MPMainToolbarController() = default;
    virtual void showModalController(const platform::ViewControllerRef& controller, bool animated, Completion completion) = 0;
    virtual void hideModalViewControllerAnimated(bool animated, Completion completion) = 0;
    virtual void showOverlayViewControllerAnimated(bool animated, Completion completion) = 0;
    virtual void hideOverlayViewControllerAnimated(bool animated, Completion completion) = 0;
    virtual void pushController(const platform::ViewControllerRef& controller, bool animated) = 0;
    virtual void setController(const platform::ViewControllerRef& controller, bool animated) = 0;
    virtual void popControllerAnimated(bool animated) = 0;
    virtual void popToRootControllerAnimated(bool animated) = 0;
};

// The application delegate's answer to the key "mainViewController".
class MPMainViewControllerOwner {
public:
    virtual ~MPMainViewControllerOwner() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::Object> mainViewController() const = 0;
};

// The application delegate's one main window (`window`), which full-window
// dialogs cover.
class MPApplicationWindowOwner {
public:
    virtual ~MPApplicationWindowOwner() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::View> window() const = 0;
};
