#pragma once
// The notifications controller as the home screen sees it: the bell with its
// count, the first-time hint and the notifications list the bell opens. It
// follows the shown printer's status observer ("status" and "alerts") and
// hands the states to MPDeviceNotificationsController, which decides what
// counts. It also asks the followed printer whether the online-help and
// the ink-subscription offers are allowed, and hands the answers to the
// notifications screen. Main thread only; the two availability flags are
// read and written under the controller's own lock.

#include <memory>
#include <mutex>
#include <optional>

#include "app/home/MPHomeScreenSeams.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "devices/MPStatusObserver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/notifications/MPNotificationsViewController.h"
#include "supplies/notifications/MPDeviceNotificationsBadgeViewController.h"
#include "supplies/notifications/MPNotificationViewController.h"

class MPHomeNotificationsController : public IMPDeviceNotificationsController,
                                      public MPDeviceEnvironmentNotificationsController,
                                      public MPStatusObserverDelegate,
                                      public MPDeviceDelegate,
                                      public IMPNotificationsViewControllerDelegate,
                                      public IMPNotificationViewControllerDelegate,
                                      public std::enable_shared_from_this<MPHomeNotificationsController> {
public:
    [[nodiscard]] static std::shared_ptr<MPHomeNotificationsController> create();
    ~MPHomeNotificationsController() override;

    [[nodiscard]] std::shared_ptr<platform::View> badgeView() override;
    [[nodiscard]] bool hasAlerts() const override { return m_notifications.hasAlerts(); }
    // Follows the printer (nothing changes when it is the one followed),
    // then asks it again about online help and the ink subscription.
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    void setDelegate(std::weak_ptr<IMPDeviceNotificationsControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;
    // A printer that cannot be reached, or is known only through cloud
    // e-mail printing, shows no count.
    void deviceStateDidChange(MPDevice& device) override;

    // The bell's action: opens the notifications screen unless it is already
    // up, and sends a "Printers-status" event for each state listed.
    void showNotifications();
    // The followed printer's addresses changed: without one the status
    // observer is left and the open screen empties; with one it is followed
    // again and its next answer refills the list.
    void deviceAddressesDidChange();

    void notificationsControllerWantsToDismiss(MPNotificationsViewController& screen) override;
    // The opened state no longer counts.
    void notificationsControllerDidKnowledgeWithStatusItem(MPNotificationsViewController& screen,
        const std::shared_ptr<MPDeviceStateInfo>& item) override;
    // The banner leaves the list and counts as learned, so that it does not
    // come back at the next launch.
    void notificationsControllerDidCloseBanner(MPNotificationsViewController& screen, const MPBannerInfo& banner) override;
    void addBannerInfo(const MPBannerInfo& info) override { m_notifications.addBannerInfo(info); }

    // The first-time hint: once shown it is never offered again; a tap on
    // it takes it away and opens the notifications screen.
    void notificationViewControllerDidShow(MPNotificationViewController& hint) override;
    void notificationViewControllerDidRequireMoreInfo(MPNotificationViewController& hint) override;

    // Whether the printer allows online help (its shop-for-supplies
    // setting) and the ink subscription (its allowed services): both on
    // until a printer says otherwise. A new answer goes to the open screen.
    [[nodiscard]] bool onlineHelpAvailability() const;
    [[nodiscard]] bool inkSubscriptionAvailability() const;
    void setOnlineHelpAvailability(bool available);
    void setInkSubscriptionAvailability(bool available);
    // Ask the followed printer; a printer without an address gives no
    // answer and the flag keeps its value.
    void updateOnlineHelpAvailability();
    void updateInkSubscriptionAvailability();

    [[nodiscard]] MPDeviceNotificationsController& notifications() { return m_notifications; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& bellButton() { (void)badgeView(); return m_badge->button; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& numberLabel() { (void)badgeView(); return m_badge->numberLabel; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& bellImageView() { (void)badgeView(); return m_badge->bellImage; }
    [[nodiscard]] const std::shared_ptr<MPDeviceNotificationsBadgeViewController>& badge() { (void)badgeView(); return m_badge; }
    // The notifications screen's navigation while it is presented, and the screen.
    [[nodiscard]] platform::ViewControllerRef listViewController() const { return m_listViewController.lock(); }
    [[nodiscard]] std::shared_ptr<MPNotificationsViewController> notificationsScreen() const { return m_screen.lock(); }

private:
    MPHomeNotificationsController() = default;
    void badgeCountChanged(int count);
    void presentHint(const std::optional<MPNotificationHint>& hint);
    void setDevice(const std::shared_ptr<MPDevice>& device);
    void leaveObserver();
    void followObserver();
    [[nodiscard]] MPDeviceNotificationsController::StateList shownStates() const;

    MPDeviceNotificationsController m_notifications;
    std::weak_ptr<IMPDeviceNotificationsControllerDelegate> m_delegate;
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPStatusObserver> m_statusObserver;
    std::optional<platform::NotificationCenter::ObserverToken> m_addressObservation;
    std::shared_ptr<MPDeviceNotificationsBadgeViewController> m_badge;
    std::weak_ptr<platform::ViewController> m_listViewController;
    std::weak_ptr<MPNotificationsViewController> m_screen;
    mutable std::mutex m_availabilityLock;
    bool m_onlineHelpAvailability { true };
    bool m_inkSubscriptionAvailability { true };
    std::shared_ptr<MPFeaturesAvailabilityManager> m_onlineHelpManager;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_inkSubscriptionManager;
};
