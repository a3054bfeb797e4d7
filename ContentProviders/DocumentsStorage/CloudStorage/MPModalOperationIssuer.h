#pragma once
// The screen or task that starts a cloud storage's sign-in or upload: it
// gives the controller that presents the storage's screens and hears how
// the operation goes. Every notice is optional. Lives on the main thread.

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

class MPModalOperationIssuer {
public:
    virtual ~MPModalOperationIssuer() = default;
    virtual std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() = 0;
    // May the storage close its sign-in screen (absent means yes).
    virtual bool modalOperationShouldDismissOnFinish() { return true; }
    virtual bool modalOperationShouldDismissOnCancel() { return true; }
    virtual void modalOperationWillStart() { }
    virtual void modalOperationDidFinish() { }
    virtual void modalOperationDidCancel() { }
    virtual void modalOperationDidPause() { }
    virtual void modalOperationWillContinue() { }
    // Optional: the presentation style of the operation's screens.
    [[nodiscard]] virtual bool implementsModalPresentationStyle() const { return false; }
    [[nodiscard]] virtual platform::ModalPresentationStyle modalPresentationStyle() const { return platform::ModalPresentationStyle::FullScreen; }
    // Optional: the issuer presents and dismisses the operation's screens itself.
    [[nodiscard]] virtual bool implementsPresentContentViewController() const { return false; }
    virtual void presentContentViewController(const platform::ViewControllerRef&, bool /*animated*/, std::function<void()> /*completion*/) { }
    [[nodiscard]] virtual bool implementsDismissContentViewController() const { return false; }
    virtual void dismissContentViewController(bool /*animated*/, std::function<void()> /*completion*/) { }
};
