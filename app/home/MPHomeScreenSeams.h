#pragma once
// What the home screen takes from neighbours that are built elsewhere: the
// device information panel and the tablet's brief header (device model),
// the printer list (discovery), the notifications controller with its bell
// badge (supplies and notifications) and the application settings list.
// Each neighbour installs its maker at load time; without one the screen
// shows a plain panel in the panel's place and leaves the rest out.
// Main thread only.

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"

class MPDevice;
class MPDeviceNetworkInfo;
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
class IMPDeviceNotificationsController : public IMPBannerInfoCollector {
public:
    virtual ~IMPDeviceNotificationsController() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::View> badgeView() = 0;
    [[nodiscard]] virtual bool hasAlerts() const = 0;
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
    virtual void setDelegate(std::weak_ptr<IMPDeviceNotificationsControllerDelegate> delegate) = 0;
    // addBannerInfo: the banner joins the notifications list.
};

// The settings list's delegate (MPSettingsTableViewController reports here).
class MPSettingsTableViewControllerDelegate {
public:
    virtual ~MPSettingsTableViewControllerDelegate() = default;
    // Optional: the list opened one of its entries (`list` is the settings list).
    virtual void settingsControllerDidFinish(platform::ViewController& /*list*/) { }
};

// The settings list as its holder sees it.
class IMPSettingsTableViewController {
public:
    virtual ~IMPSettingsTableViewController() = default;
    virtual void setDelegate(std::weak_ptr<MPSettingsTableViewControllerDelegate> delegate) = 0;
};

// The home screen's answers to the printer list (the printer list's
// delegate operations, relayed by the binding the list's maker installs).
class IMPHomePrinterListDelegate {
public:
    virtual ~IMPHomePrinterListDelegate() = default;
    virtual void printerConnectionControllerDidFinish() = 0;
    virtual void printerConnectionControllerWantsToShowConnection() = 0;
    virtual void printerConnectionControllerRequestsToConnectDevice() = 0;
    virtual void printerConnectionControllerWantsNewPrinterSetup() = 0;
};

// A panel that shows one device (the device information panel, the brief header).
class IMPDevicePanel {
public:
    virtual ~IMPDevicePanel() = default;
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
};

// What the printer tools' network picture data says of the phone's
// connection to the printer (MPNetworkSchemeDataProvider).
struct MPNetworkScheme {
    // networkType of the record the phone is connected through: 1 wired, 2 Wi-Fi; none when unknown.
    std::optional<std::uint32_t> connectionNetworkType;
    // 3: the phone is joined to the printer's own wireless direct network.
    int wirelessDirectAvailability { 0 };
};

struct MPHomeScreenSeams {
    using NetworkSchemeProvider = std::function<MPNetworkScheme(const MPDeviceNetworkInfo& info)>;
    // The printer tools' reading of a device's network records; without
    // one the connection type is unknown (the event carries no action).
    static NetworkSchemeProvider& networkSchemeProvider();

    using ControllerMaker = std::function<platform::ViewControllerRef()>;

    // A screen that runs `tapped` when the user taps the printer it shows.
    using TappableControllerMaker = std::function<platform::ViewControllerRef(std::function<void()> tapped)>;
    // MPDeviceInfoViewController; it follows the current device by itself.
    static TappableControllerMaker& deviceInfoViewControllerMaker();
    // MPBriefDeviceInfoViewController (tablet title view) in its button
    // form; should adopt IMPDevicePanel.
    static TappableControllerMaker& briefDeviceInfoViewControllerMaker();
    // MPPrinterConnectionViewController.
    static ControllerMaker& printerConnectionViewControllerMaker();
    // Makes `delegate` hear the printer list's requests; the returned
    // binding relays them while the caller keeps it.
    using PrinterListBinder = std::function<std::shared_ptr<void>(const platform::ViewControllerRef& list,
        std::weak_ptr<IMPHomePrinterListDelegate> delegate)>;
    static PrinterListBinder& printerListBinder();
    // MPConnectDeviceViewController outside the first launch; `dismiss`
    // runs when the flow asks to be dismissed or fails.
    using ConnectDeviceMaker = std::function<platform::ViewControllerRef(std::function<void()> dismiss)>;
    static ConnectDeviceMaker& connectDeviceViewControllerMaker();
    // The current printer's connection screens: MPConnectionDetailedViewController
    // (tablet) and MPiPhonzAdadeerConnectionsViewController (phone).
    static ControllerMaker& connectionDetailedViewControllerMaker();
    static ControllerMaker& phoneConnectionsViewControllerMaker();
    // MPSettingsTableViewController; may adopt MPURLHandler and IMPSettingsTableViewController.
    static ControllerMaker& settingsViewControllerMaker();
    // The device environment's notifications controller, or null.
    static std::shared_ptr<IMPDeviceNotificationsController>& notificationsController();
};
