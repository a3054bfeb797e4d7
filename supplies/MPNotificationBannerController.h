#pragma once
// The learn-how-to-print banners: what is remembered of them across
// launches (whether a banner of a type was shown, and whether the user
// said he knows it), and one banner on screen. A banner slides over the
// top of its host's placeholder view with the banner's message, a
// "I know" button and a close button; it tells its delegate which of the
// two the user tapped and leaves hiding to the delegate. A tap on the
// message opens the banner's help page over the application and counts
// as "I know". Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/MPNotificationOverlayViewController.h"

class MPNotificationBannerController;

// A screen that hosts a banner.
class IMPBannerViewController {
public:
    virtual ~IMPBannerViewController() = default;
    // The view the banner is added to.
    [[nodiscard]] virtual std::shared_ptr<platform::View> bannerPlaceholderView() = 0;
    // Places the banner vertically; the banner spans the placeholder's width itself.
    virtual void addPositionConstraintsForView(const std::shared_ptr<platform::View>& view) = 0;
};

class IMPNotificationBannerControllerDelegate {
public:
    virtual ~IMPNotificationBannerControllerDelegate() = default;
    // The user closed the banner; `knowledge` is YES when he said he knows it.
    virtual void notificationBannerWantsToClose(MPNotificationBannerController&, bool /*knowledge*/) { }
};

class MPNotificationBannerController : public std::enable_shared_from_this<MPNotificationBannerController> {
public:
    static constexpr double kAnimationDuration = 0.3;

    // YES while the banner's "shown" flag is missing or NO.
    [[nodiscard]] static bool shouldShowBannerType(long type);
    static void shownBannerType(long type);
    // YES while the banner's "learned" flag is missing or NO.
    [[nodiscard]] static bool shouldBannerTypeLearned(long type);
    static void learnedBannerType(long type);

    // "com.vq.banner.<flag>.<type>".
    [[nodiscard]] static std::string defaultsKey(const std::string& flag, long type);

    // Null for a kind that has no banner.
    [[nodiscard]] static std::shared_ptr<MPNotificationBannerController> notificationBannerControllerWithKindType(long kind);
    // Shows the banner of `kind` over `host` unless that kind was shown before, and records it as shown once it
    // is on screen. The controller showing it, or null when nothing is shown.
    [[nodiscard]] static std::shared_ptr<MPNotificationBannerController> showOnceInViewController(
        long kind, IMPBannerViewController& host, std::weak_ptr<IMPNotificationBannerControllerDelegate> delegate);

    // Adds the banner to the host's placeholder and fades it in; `completion` runs when it is shown.
    void showInViewController(IMPBannerViewController& host, std::function<void()> completion);
    // Fades the banner out and removes it, then runs `completion`.
    void hideWithCompletion(std::function<void()> completion);
    // The user closed the banner over `hostView`: closed without "I know" it joins the device notifications;
    // the host takes no touches while it fades out. `hidden` runs once it is gone, if the host is still there.
    void closeOverHostView(bool knowledge, const std::shared_ptr<platform::View>& hostView, std::function<void()> hidden);

    [[nodiscard]] const MPBannerInfo& info() const { return m_info; }
    void setDelegate(std::weak_ptr<IMPNotificationBannerControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    // The banner's view controller (made with the controller).
    [[nodiscard]] const std::shared_ptr<MPNotificationOverlayViewController>& bannerViewController() const { return m_banner; }

private:
    explicit MPNotificationBannerController(MPBannerInfo info);
    void userClosed(bool knowledge);
    void userTapped();

    MPBannerInfo m_info;
    std::shared_ptr<MPNotificationOverlayViewController> m_banner;
    std::weak_ptr<IMPNotificationBannerControllerDelegate> m_delegate;
};
