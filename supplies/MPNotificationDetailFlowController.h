#pragma once
// A detail flow helps the user with one printer alert. The factory picks
// the presentation: the alert style (a system alert view with the alert's
// title and details) for a non-zero mode, the modal style (a details
// screen shown by the main toolbar controller) for mode 0. The print
// progress opens the alert style for a paper-size mismatch and closes it
// when the job moves on.
//
// The base offers the actions the alert allows (the printer's accepted
// answers, the cancel of the print job that blocks a size mismatch, the
// application's own actions) and carries out the one picked: it answers
// the printer through the ask resolver, cancels the blocking job, or opens
// the ink subscription or the printer's tray settings; then the flow
// closes. The modal style's details screen offers them as its buttons.
// Lives on the main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/network/MPReachability.h"
#include "devices/MPDeviceStateInfo.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/shell/MPModalActivityTask.h"
#include "supplies/notifications/MPNotificationDetailsViewController.h"

class IMPJob;
class MPDeviceAskResolver;
class MPDeviceJobsManager;
class MPMerrowSession;
class MPNotificationDetailFlowController;
class MPNavigationController;

namespace platform {
class NavigationController;
}

class IMPNotificationDetailFlowControllerDelegate {
public:
    virtual ~IMPNotificationDetailFlowControllerDelegate() = default;
    // The flow wants to close: YES when the delegate closes it (and what
    // holds it) at once itself; NO lets the flow dismiss itself.
    virtual bool notificationDetailFlowControllerWantsToDismissImediatelly(MPNotificationDetailFlowController&) { return false; }
    virtual void notificationDetailFlowControllerDidDismiss(MPNotificationDetailFlowController&) { }
};

class MPNotificationDetailFlowController : public platform::Object {
    PLATFORM_CLASS(MPNotificationDetailFlowController, platform::Object)
public:
    using Completion = std::function<void()>;
    // An array of {"type": action type, "index": position in the alert's
    // actions, or in its accepted answers when it has no actions}.
    using ListCompletion = std::function<void(const platform::Value& list)>;

    // A "Processing…" dialog still up goes with the flow.
    ~MPNotificationDetailFlowController() override;

    // Alert style for a non-zero mode, modal style for 0; null without an alert.
    [[nodiscard]] static std::shared_ptr<MPNotificationDetailFlowController> notificationDetailFlowControllerWithAlertInfo(
        const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, int mode);
    // The modal style pushing its details onto `navigation` (an external
    // owner); null without an alert.
    [[nodiscard]] static std::shared_ptr<MPNotificationDetailFlowController> notificationDetailFlowControllerWithAlertInfo(
        const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, const std::shared_ptr<platform::NavigationController>& navigation);

    void setDelegate(std::weak_ptr<IMPNotificationDetailFlowControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPNotificationDetailFlowControllerDelegate> delegate() const { return m_delegate.lock(); }
    // The stack the details are pushed onto when the flow has an external owner.
    [[nodiscard]] std::shared_ptr<platform::NavigationController> navigationController() const { return m_navigationController.lock(); }
    [[nodiscard]] bool externalOwner() const { return m_externalOwner; }

    [[nodiscard]] const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo() const { return m_alertInfo; }
    // Completion or nil.
    virtual void showAnimated(bool animated, Completion completion) = 0;
    virtual void dismissAnimated(bool animated, Completion completion) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;

    // The offered actions: at once, or once the printer's job list came
    // when a size mismatch's blocking job is looked for.
    void userActionListWithCompletion(ListCompletion completion);
    // The user picked the entry with this index.
    void handleUserActionIndex(long index);
    // Answers the printer with an action of this type, or cancels the
    // blocking job of a size mismatch; then the flow closes.
    void handleUserActionType(int type);
    // The application's own actions ("cBuyNow", "cGoToVQTindle", "cChangeSettings").
    void handleCustomUserActionTitle(const std::string& title);
    [[nodiscard]] virtual bool shouldAnimateResolving() const { return false; }

    // Both yes at creation; the host sets them from the printer's features.
    bool onlineHelpAvailability { true };
    bool inkSubscriptionAvailability { true };
    const std::shared_ptr<IMPJob>& jobToCancel() const { return m_jobToCancel; }
    const std::shared_ptr<MPDeviceAskResolver>& askResolver() const { return m_askResolver; }
    // The re-ordering session "cBuyNow" started, while it lives.
    [[nodiscard]] const std::shared_ptr<MPMerrowSession>& merrowSession() const { return m_merrowSession; }
    // The connection error alert while it is up (buy-now without the printer).
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& connectionErrorAlert() const { return m_alert; }
    // The feature-disabled alert's manager, once an offer was refused.
    [[nodiscard]] const std::shared_ptr<MPFeaturesAvailabilityManager>& featuresManager() const { return m_featuresManager; }
    // The "Processing…" dialog while it is up: while the printer is being
    // answered (when the style animates resolving) or a page is asked for.
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressController() const { return m_progressController; }

protected:
    explicit MPNotificationDetailFlowController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo) : m_alertInfo(std::move(alertInfo)) { }
    // The source of the list's indexes: the alert's actions when it has
    // any, else its accepted answers.
    [[nodiscard]] platform::Value actionSource() const;
    [[nodiscard]] static std::optional<std::string> titleOfSourceItem(const platform::Value& item);
    void showProgress();
    void dismissProgress();
    // The current printer's availability manager, made on first need.
    void showFeatureDisabledAlert();

private:
    void finishResolving();
    void buyNow();
    void showConnectionErrorAlert();

    std::shared_ptr<IMPDeviceAlertInfo> m_alertInfo;
    std::weak_ptr<IMPNotificationDetailFlowControllerDelegate> m_delegate;
    std::weak_ptr<platform::NavigationController> m_navigationController;
    bool m_externalOwner { false };
    std::shared_ptr<MPDeviceJobsManager> m_jobManager;
    std::shared_ptr<IMPJob> m_jobToCancel;
    std::shared_ptr<MPDeviceAskResolver> m_askResolver;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<MPMerrowSession> m_merrowSession;
    std::shared_ptr<platform::AlertView> m_alert;
    std::shared_ptr<MPFeaturesAvailabilityManager> m_featuresManager;
};

class MPNotificationDetailFlowAlertController final : public MPNotificationDetailFlowController, public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPNotificationDetailFlowAlertController, MPNotificationDetailFlowController)
public:
    explicit MPNotificationDetailFlowAlertController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo)
        : MPNotificationDetailFlowController(std::move(alertInfo))
    {
    }
    ~MPNotificationDetailFlowAlertController() override;

    // The completion is not called.
    void showAnimated(bool animated, Completion completion) override;
    // Closes the alert view with its cancel button (no button tap is
    // reported); the completion runs once it has gone, or at once.
    void dismissAnimated(bool animated, Completion completion) override;
    [[nodiscard]] bool isVisible() const override { return m_alertView && m_alertView->isVisible(); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    void clickedButtonAtIndex(platform::AlertView& alertView, int index) override;
    void didDismissWithButtonIndex(platform::AlertView& alertView, int index) override;
    // Alert-view button index to the list's index.
    [[nodiscard]] const std::map<int, long>& indexMap() const { return m_indexMap; }

private:
    void notifyCompletion();
    void showWithList(const platform::Value& list);

    std::shared_ptr<platform::AlertView> m_alertView;
    std::map<int, long> m_indexMap;
    Completion m_dismissCompletionBlock;
};

class MPNotificationDetailFlowModalController final : public MPNotificationDetailFlowController,
                                                      public IMPNotificationDetailsViewControllerDelegate,
                                                      public MPReachabilityDelegate,
                                                      public MPDevicesManagerDelegate,
                                                      public MPModalActivityTask {
    PLATFORM_CLASS(MPNotificationDetailFlowModalController, MPNotificationDetailFlowController)
public:
    // How long a printer may be without an address before the flow gives up.
    static constexpr double kReconnectTimeInterval = 10;

    // Registers with the modal activity manager until it goes away.
    explicit MPNotificationDetailFlowModalController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo);
    ~MPNotificationDetailFlowModalController() override;
    // Follows the devices manager's current printer and its addresses (the
    // factory calls it once the flow is owned).
    void followCurrentDevice();

    // Pushed onto the external owner's stack (the completion 0.1 s later),
    // else handed to the main toolbar controller's modal presentation (the
    // completion once it has finished).
    void showAnimated(bool animated, Completion completion) override;
    void dismissAnimated(bool animated, Completion completion) override;
    [[nodiscard]] bool isVisible() const override { return m_visibility; }
    // The details screen, made with the flow.
    [[nodiscard]] const std::shared_ptr<MPNotificationDetailsViewController>& detailsController() const { return m_detailsController; }
    // The details screen's close: the delegate's immediate dismissal when it
    // takes it, else the flow dismisses itself.
    void detailsWantToClose() { notificationDetailsControllerWantsToClose(*m_detailsController); }

    void notificationDetailsControllerDidTapButtonAtIndex(MPNotificationDetailsViewController& details, long index) override;
    void notificationDetailsControllerWantsToClose(MPNotificationDetailsViewController& details) override;
    void notificationDetailsControllerMoreHelpItem(MPNotificationDetailsViewController& details, const std::string& helpItem) override;
    void notificationDetailsControllerDidDismiss(MPNotificationDetailsViewController& details) override;
    [[nodiscard]] bool shouldAnimateResolving() const override { return true; }

    // An incoming request closes modal work: the flow counts as gone and
    // its no-internet alert is put away.
    [[nodiscard]] bool hasModalActivity() const override { return isVisible(); }
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool canInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

    // The no-internet alert goes once the internet is back.
    void reachabilityDidChange(MPReachability& tracker) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    // The followed printer's addresses changed: losing the last one shows
    // the reconnecting dialog, which goes when one comes back; after
    // kReconnectTimeInterval without one the flow closes.
    void deviceAddressesDidChange();
    [[nodiscard]] const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    // The "reconnecting" dialog while the printer has no address.
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& reconnectProgress() const { return m_reconnectProgress; }
    // The no-internet alert (or the alert of a failed help request) while it is up.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }
    // The flow's own navigation when no other stack holds the details.
    [[nodiscard]] const std::shared_ptr<MPNavigationController>& ownedNavigation() const { return m_ownedNavigation; }

private:
    void presentDetails(bool animated, Completion completion);
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);
    void endReconnecting();
    void invalidateReconnectingTimer();
    void didFailReconnecting();
    void setRegisteredForModalActivity(bool registered);
    void showNoInternetAlert();
    void helpPageArrived(const std::string& helpReference, const std::optional<platform::URL>& page, const std::optional<platform::Error>& error);

    std::shared_ptr<MPNotificationDetailsViewController> m_detailsController;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::shared_ptr<MPNavigationController> m_ownedNavigation;
    std::shared_ptr<MPDevice> m_currentDevice;
    std::optional<platform::NotificationCenter::ObserverToken> m_addressObservation;
    std::shared_ptr<MPDecoratedProgressViewController> m_reconnectProgress;
    // The reconnection's deadline is pending (performed through the
    // platform clock, so tests pass the 10 s at once).
    bool m_reconnectingTimerValid { false };
    bool m_visibility { false };
    bool m_registeredForModalActivity { false };
};
