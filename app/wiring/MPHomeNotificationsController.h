#pragma once
// The notifications controller as the home screen sees it: the bell with its
// count, the first-time hint and the notifications list the bell opens. It
// follows the shown printer's status observer ("status" and "alerts") and
// hands the states to MPDeviceNotificationsController, which decides what
// counts. Main thread only.

#include <memory>
#include <optional>

#include "app/home/MPHomeScreenSeams.h"
#include "devices/MPDeviceEnvironment.h"
#include "devices/MPStatusObserver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/notifications/MPNotificationsViewController.h"
#include "supplies/notifications/MPDeviceNotificationsBadgeViewController.h"

class MPHomeNotificationsController : public IMPDeviceNotificationsController,
                                      public MPDeviceEnvironmentNotificationsController,
                                      public MPStatusObserverDelegate,
                                      public MPDeviceDelegate,
                                      public IMPNotificationsViewControllerDelegate,
                                      public std::enable_shared_from_this<MPHomeNotificationsController> {
public:
    [[nodiscard]] static std::shared_ptr<MPHomeNotificationsController> create();
    ~MPHomeNotificationsController() override;

    [[nodiscard]] std::shared_ptr<platform::View> badgeView() override;
    [[nodiscard]] bool hasAlerts() const override { return m_notifications.hasAlerts(); }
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
};
