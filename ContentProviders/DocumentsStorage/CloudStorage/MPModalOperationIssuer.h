#pragma once
// The screen or task that starts a cloud storage's sign-in or upload: it
// gives the controller that presents the storage's screens and hears how
// the operation goes. Every notice is optional. Lives on the main thread.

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
};
