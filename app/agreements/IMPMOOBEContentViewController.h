#pragma once
// What a step of the out-of-box printer set-up workflow and the workflow
// say to each other: the step reports that it finished or that the user
// wants to leave, and asks the workflow for its bar items. The set-up
// workflow implements the delegate; until it is built, the agreements
// set-up step (MPAgreementsSetupStep.h) does. Main thread only.

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

class IMPMOOBEContentViewControllerDelegate {
public:
    virtual ~IMPMOOBEContentViewControllerDelegate() = default;
    virtual void ZIZURContentViewControllerDidFinish(platform::ViewController& controller) = 0;
    virtual void ZIZURContentViewControllerWantsDismiss(platform::ViewController& controller, bool animated) = 0;
    [[nodiscard]] virtual platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) = 0;
    [[nodiscard]] virtual platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController& controller) = 0;
    // Optional.
    [[nodiscard]] virtual bool implementsCanContentViewControllerNavigateBack() const { return false; }
    [[nodiscard]] virtual bool canContentViewControllerNavigateBack(platform::ViewController&) { return false; }
    [[nodiscard]] virtual bool implementsZIZURContentViewControllerWantsNavigateBack() const { return false; }
    virtual void ZIZURContentViewControllerWantsNavigateBack(platform::ViewController&) { }
};

// The welcome page's owner also hears that the user wants to start.
class IMPMOOBEWelcomeViewControllerDelegate : public IMPMOOBEContentViewControllerDelegate {
public:
    virtual void welcomeControllerWantsSetup(platform::ViewController& controller) = 0;
};

class IMPMOOBEContentViewController {
public:
    virtual ~IMPMOOBEContentViewController() = default;
    [[nodiscard]] virtual std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) = 0;
};
