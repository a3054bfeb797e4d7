#pragma once
// The notifications screen the bell opens: the banners on top, the
// printer's states below (or "no notifications" where they would be), and
// Close. A tapped alert opens its detail flow on the screen's own
// navigation stack; any tapped state counts as opened. A banner closed
// here leaves the list and counts as learned. The notifications
// controller makes the screen, is its delegate and hands it every new
// state list while it is up; the screen never dismisses itself.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "supplies/notifications/MPBannerListViewController.h"
#include "supplies/notifications/MPNotificationsListViewController.h"

class MPNotificationsViewController;

class IMPNotificationsViewControllerDelegate {
public:
    virtual ~IMPNotificationsViewControllerDelegate() = default;
    virtual void notificationsControllerWantsToDismiss(MPNotificationsViewController& screen) = 0;
    // The user opened this state.
    virtual void notificationsControllerDidKnowledgeWithStatusItem(MPNotificationsViewController& screen,
        const std::shared_ptr<MPDeviceStateInfo>& item)
        = 0;
    // The user closed this banner in the list.
    virtual void notificationsControllerDidCloseBanner(MPNotificationsViewController& screen, const MPBannerInfo& banner) = 0;
};

class MPNotificationsViewController : public platform::ViewController,
                                      public IMPNotificationsListViewControllerDelegate,
                                      public IMPBannerListViewControllerDelegate,
                                      public IMPNotificationDetailFlowControllerDelegate {
    PLATFORM_CLASS(MPNotificationsViewController, platform::ViewController)
public:
    using StateList = MPNotificationsListViewController::StateList;

    MPNotificationsViewController(std::vector<MPBannerInfo> banners, StateList statusInfo);

    void setDelegate(std::weak_ptr<IMPNotificationsViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    void updateWithStatusInfo(StateList statusInfo);
    void updateWithOnlineHelpAvailabilityState(bool available);
    void updateWithInkSubscriptionAvailabilityState(bool available);
    // The close button: asks the delegate to dismiss.
    void dismiss();

    [[nodiscard]] const std::shared_ptr<MPNotificationsListViewController>& notificationsListController() const { return m_list; }
    [[nodiscard]] const std::shared_ptr<MPBannerListViewController>& bannerListController() const { return m_bannerList; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& placeholderTitleLabel() { view(); return m_placeholder; }
    [[nodiscard]] const std::shared_ptr<MPNotificationDetailFlowController>& detailFlowController() const { return m_detailFlow; }
    [[nodiscard]] bool onlineHelpAvailability() const { return m_onlineHelpAvailability; }
    [[nodiscard]] bool inkSubscriptionAvailability() const { return m_inkSubscriptionAvailability; }
    // The height of the states' area: the list's, or the placeholder's while
    // the screen was built without states.
    [[nodiscard]] double notificationsAreaHeight() const { return m_notificationsHeight; }

    void loadView() override;
    void viewDidLoad() override;
    // The sheet's bar keeps the look it had when the screen first
    // appeared: a page pushed over the screen (a help page) restyles the
    // shared bar, and the screen puts its own look back when it returns.
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void notificationsListControllerWantsToShowDetailAlertInfo(MPNotificationsListViewController& list,
        const std::shared_ptr<MPDeviceStateInfo>& info) override;
    void bannerListControllerDidCloseBanner(MPBannerListViewController& list, const MPBannerInfo& banner) override;
    void bannerListControllerUpdated(MPBannerListViewController& list) override;
    bool notificationDetailFlowControllerWantsToDismissImediatelly(MPNotificationDetailFlowController& flow) override;
    void notificationDetailFlowControllerDidDismiss(MPNotificationDetailFlowController& flow) override;

private:
    static constexpr double kNoNotificationsHeight = 88;
    struct BarLook {
        platform::Font titleFont;
        platform::Color titleColor;
        std::shared_ptr<platform::Image> background;
        std::optional<platform::Color> tint;
        bool translucent { true };
    };
    std::optional<BarLook> m_barLook;
    void layoutAreas();

    std::shared_ptr<MPBannerListViewController> m_bannerList;
    std::shared_ptr<MPNotificationsListViewController> m_list;
    std::shared_ptr<MPNotificationDetailFlowController> m_detailFlow;
    std::weak_ptr<IMPNotificationsViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::View> m_bannersContainer;
    std::shared_ptr<platform::View> m_notificationsContainer;
    std::shared_ptr<platform::Label> m_placeholder;
    double m_notificationsHeight { 0 };
    bool m_showsPlaceholder { false };
    bool m_onlineHelpAvailability { true };
    bool m_inkSubscriptionAvailability { true };
};
