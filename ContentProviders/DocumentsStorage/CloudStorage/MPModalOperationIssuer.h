#pragma once
// The screen or task that starts a cloud storage's sign-in or upload: it
// gives the controller that presents the storage's screens and hears how
// the operation goes. Every other operation is optional. Lives on the main
// thread.

#include <functional>
#include <memory>
#include <optional>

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
    // The presentation style of the storage's screens; none: the current context.
    [[nodiscard]] virtual std::optional<platform::ModalPresentationStyle> modalPresentationStyle() const { return std::nullopt; }
    // An issuer that presents and dismisses the storage's screens itself
    // answers true; the base answers false (not implemented).
    virtual bool presentContentViewController(const platform::ViewControllerRef& controller, bool animated, std::function<void()> completion) { return false; }
    virtual bool dismissContentViewController(bool animated, std::function<void()> completion) { return false; }
};
