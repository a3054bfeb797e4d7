#pragma once
// What the home screen takes from neighbours that are built elsewhere: the
// device information panel and the tablet's brief header (device model),
// the printer list (discovery), the notifications controller with its bell
// badge (supplies and notifications) and the application settings list.
// Each neighbour installs its maker at load time; without one the screen
// shows a plain panel in the panel's place and leaves the rest out.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class MPDevice;
class IMPDeviceNotificationsController;

class IMPDeviceNotificationsControllerDelegate {
public:
    virtual ~IMPDeviceNotificationsControllerDelegate() = default;
    // Show `content` over the bell (null: only present a waiting hint).
    virtual void deviceNotificationsControllerWantsToPresentController(IMPDeviceNotificationsController&,
        const platform::ViewControllerRef& content) = 0;
    virtual void deviceNotificationsControllerIssuesResolved(IMPDeviceNotificationsController&) = 0;
};

// The notifications controller of the device environment, as the home screen uses it.
class IMPDeviceNotificationsController {
public:
    virtual ~IMPDeviceNotificationsController() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::View> badgeView() = 0;
    [[nodiscard]] virtual bool hasAlerts() const = 0;
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
    virtual void setDelegate(std::weak_ptr<IMPDeviceNotificationsControllerDelegate> delegate) = 0;
};

// A panel that shows one device (the device information panel, the brief header).
class IMPDevicePanel {
public:
    virtual ~IMPDevicePanel() = default;
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
};

struct MPHomeScreenSeams {
    using ControllerMaker = std::function<platform::ViewControllerRef()>;

    // MPDeviceInfoViewController; it follows the current device by itself.
    static ControllerMaker& deviceInfoViewControllerMaker();
    // MPBriefDeviceInfoViewController (tablet title view); should adopt IMPDevicePanel.
    static ControllerMaker& briefDeviceInfoViewControllerMaker();
    // MPPrinterConnectionViewController.
    static ControllerMaker& printerConnectionViewControllerMaker();
    // MPSettingsTableViewController; may adopt MPURLHandler.
    static ControllerMaker& settingsViewControllerMaker();
    // The device environment's notifications controller, or null.
    static std::shared_ptr<IMPDeviceNotificationsController>& notificationsController();
};
