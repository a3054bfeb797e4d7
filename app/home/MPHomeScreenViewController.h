#pragma once
// The root screen of the root navigation: for the devices manager's current
// device it shows the device information panel, the main toolbar of task
// tiles and the bell of the notifications controller with its alerts hint,
// and a button that opens the application settings. It follows the current
// device and its availability, reports the printer's connection type to
// analytics, and takes the URLs the root controller passes down (the
// printer list for itself, else the toolbar, else the settings list). Once
// per screen, and until it has been shown once, the learn-how-to-print
// banner comes over the top of the screen.
// Two forms by idiom: MPiPhoneHomeScreenViewController and
// MPiPadHomeScreenViewController. It is the shell's home screen
// (MPHomeScreen), installed on the root controller at launch.
// Main thread only.

#include <memory>

#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPMainToolbarCollectionViewController.h"
#include "app/shell/MPShellScreens.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceNetworkInfo.h"
#include "devices/MPDevicesManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPNotificationBannerController.h"
#include "ui/MPHintController.h"
#include "ui/shell/MPURLHandler.h"

class MPHomeScreenViewController : public MPHomeScreen,
                                   public MPDevicesManagerDelegate,
                                   public MPDeviceDelegate,
                                   public IMPDeviceNotificationsControllerDelegate,
                                   public MPInfoDelegate,
                                   public MPSettingsTableViewControllerDelegate,
                                   public IMPNotificationBannerControllerDelegate,
                                   public IMPBannerViewController,
                                   public IMPHomePrinterListDelegate,
                                   public MPURLHandler {
    PLATFORM_CLASS(MPHomeScreenViewController, platform::ViewController)
public:
    // The tablet form on the tablet idiom, else the phone form.
    [[nodiscard]] static std::shared_ptr<MPHomeScreenViewController> homeScreenViewController();
    ~MPHomeScreenViewController() override;

    // In a window, presenting nothing, allowed to present, and appeared.
    [[nodiscard]] virtual bool isVisible() const;
    [[nodiscard]] bool canPresentPopover() const override { return m_canPresentPopover; }
    void setCanPresentPopover(bool can) override;
    void allowPresentingPopover() override { setCanPresentPopover(true); }

    [[nodiscard]] const std::shared_ptr<MPMainToolbarCollectionViewController>& toolbarViewController();
    [[nodiscard]] const std::shared_ptr<MPDevice>& device() const { return m_device; }
    [[nodiscard]] const platform::ViewControllerRef& deviceInfoViewController() const { return m_deviceInfoViewController; }
    [[nodiscard]] const std::shared_ptr<MPHintController>& hintController() const { return m_hintController; }
    [[nodiscard]] bool shouldPresentHint() const { return m_shouldPresentHint; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& appSettingsButton() const { return m_appSettingsButton; }
    [[nodiscard]] const std::shared_ptr<platform::View>& notificationBadgeView() const { return m_notificationBadgeView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& toolbarHolderView() const { return m_toolbarHolderView; }
    // Made on first use by the installed maker; null without one.
    [[nodiscard]] const platform::ViewControllerRef& appSettingsController();

    [[nodiscard]] bool canHandleURLByItself(const platform::URL& url) const;
    bool handleURLByItself(const platform::URL& url);
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    // Each form shows the printer list and the settings its own way.
    virtual void showAvailablePrintersList(platform::Object* sender) = 0;
    // A tap on the printer in the device panel; the phone opens the
    // printer list (the tablet's title header does that there).
    virtual void devicePanelTapped() { }
    void tapAppSettingsDetail(platform::Object* sender) { presentAppSettingsController(sender); }
    virtual void presentAppSettingsController(platform::Object* sender) = 0;
    virtual void dismissAppSettingsControllerAnimated(bool animated) = 0;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void deviceStateDidChange(MPDevice& device) override;
    void deviceNotificationsControllerWantsToPresentController(IMPDeviceNotificationsController&,
        const platform::ViewControllerRef& content) override;
    void deviceNotificationsControllerIssuesResolved(IMPDeviceNotificationsController&) override;
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    [[nodiscard]] const std::shared_ptr<MPDeviceNetworkInfo>& deviceNetworkInfo() const { return m_deviceNetworkInfo; }

    // The settings list opened an entry: it closes at once.
    void settingsControllerDidFinish(platform::ViewController& list) override;

    // The banner: made and shown at most once per screen.
    [[nodiscard]] bool bannerShown() const { return m_bannerShown; }
    [[nodiscard]] const std::shared_ptr<MPNotificationBannerController>& bannerController() const { return m_bannerController; }
    void notificationBannerWantsToClose(MPNotificationBannerController& banner, bool knowledge) override;
    [[nodiscard]] std::shared_ptr<platform::View> bannerPlaceholderView() override { return view(); }
    void addPositionConstraintsForView(const std::shared_ptr<platform::View>& view) override;

    // The connect-a-printer flow as the printer list opens it; the flow
    // hides the modal screen when it ends or fails. Null without a maker.
    [[nodiscard]] platform::ViewControllerRef makeConnectDeviceViewController();

    // At launch: the banner of `kind` joins the notifications list when it
    // was shown before and the user has not learned it yet.
    static void addTrackingBannerKindTypeIfAny(long kind);

protected:
    MPHomeScreenViewController() = default;

    void setDevice(const std::shared_ptr<MPDevice>& device);
    virtual void handleCurrentDeviceDidChange();
    void presentPopoverIfNeeded();
    void presentBannerIfNeeded();
    // The printer list made by the installed maker, with this screen hearing its requests.
    [[nodiscard]] platform::ViewControllerRef makePrinterList();
    // The settings table is reloaded when the availability changed while it is on screen.
    void reloadSettingsListIfAvailabilityChanged(bool available);
    void presentHint(bool sendEvent);
    void dropHint(bool animated);
    void sendConnectionInfoForCurrentDevice(const std::shared_ptr<MPDevice>& device);
    void setDeviceNetworkInfo(const std::shared_ptr<MPDeviceNetworkInfo>& info);
    void sendRetrievedNetworkInfo(MPDeviceNetworkInfo& info);
    // The forms resize their settings container when the list changes.
    virtual void settingsListDidChange() { }

    std::shared_ptr<platform::View> m_infoHolderView;
    std::shared_ptr<platform::View> m_toolbarHolderView;
    std::shared_ptr<platform::View> m_leftBarItemsView;
    std::shared_ptr<platform::View> m_rightBarItemsView;
    std::shared_ptr<platform::View> m_notificationBadgeView;
    std::shared_ptr<platform::Button> m_appSettingsButton;
    std::shared_ptr<platform::Label> m_appNameLabel;

private:
    bool m_visible { false };
    bool m_canPresentPopover { true };
    bool m_shouldPresentHint { false };
    bool m_savedDeviceAvailableState { false };
    bool m_bannerShown { false };
    std::shared_ptr<MPNotificationBannerController> m_bannerController;
    std::shared_ptr<void> m_printerListBinding;
    std::shared_ptr<MPMainToolbarCollectionViewController> m_toolbarViewController;
    std::shared_ptr<MPDevice> m_device;
    platform::ViewControllerRef m_deviceInfoViewController;
    platform::ViewControllerRef m_appSettingsController;
    std::shared_ptr<MPHintController> m_hintController;
    std::shared_ptr<MPDeviceNetworkInfo> m_deviceNetworkInfo;
    std::shared_ptr<MPDevice> m_networkInfoDevice;
};
