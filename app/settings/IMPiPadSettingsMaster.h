#pragma once
// What the tablet printer-settings container and the printer-settings
// screens say to each other: the master asks the container to show or push
// screens, and a screen that is itself a list of screens (a composite) is
// driven by the master. The printer-settings screens implement these and
// install their master's maker; until then the container's left pane holds
// an empty placeholder master. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

class IMPiPadSettingsMasterViewControllerDelegate {
public:
    virtual ~IMPiPadSettingsMasterViewControllerDelegate() = default;
    // settingsMasterViewController:wantsToShowController:animated:
    virtual void settingsMasterViewControllerWantsToShowControllerAnimated(
        platform::ViewController& master, const platform::ViewControllerRef& controller, bool animated) = 0;
    // settingsMasterViewController:wantsToPushController:animated:
    virtual void settingsMasterViewControllerWantsToPushControllerAnimated(
        platform::ViewController& master, const platform::ViewControllerRef& controller, bool animated) = 0;
};

// The master of the left pane (MPiPadSettingsMasterViewController); it may
// also adopt MPURLHandler.
class IMPiPadSettingsMasterViewController {
public:
    virtual ~IMPiPadSettingsMasterViewController() = default;
    virtual void setDelegate(std::weak_ptr<IMPiPadSettingsMasterViewControllerDelegate> delegate) = 0;
};

// A settings screen that is itself a list of further screens.
class IMPCompositeContentViewController {
public:
    virtual ~IMPCompositeContentViewController() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::ViewController> compositeDelegate() const = 0;
    // setDelegate: the master that drives it.
    virtual void setCompositeDelegate(std::weak_ptr<platform::ViewController> master) = 0;
};

struct MPiPadSettingsSeams {
    // Makes the tablet printer-settings master (a view controller adopting
    // IMPiPadSettingsMasterViewController).
    using MasterMaker = std::function<platform::ViewControllerRef()>;
    static MasterMaker& masterMaker();
};
