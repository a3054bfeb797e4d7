/*
 * Puts one banner on a host's screen, remembers per type whether it was shown or learned, and
 * passes the user's choice on. The factory wires the overlay's three callbacks to the controller;
 * they lead to userClosed(), which stores the learned flag before it tells the delegate. Hiding is
 * then up to the delegate, and closeOverHostView() does it together with handing an unlearned
 * banner to the notifications. The callbacks hold the controller weakly, so the caller must keep
 * the returned pointer for the buttons to have any effect.
 */
#include "supplies/MPNotificationBannerController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDeviceEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/LayoutConstraint.h"
#include "supplies/MPNotificationHelpSeam.h"

std::string MPNotificationBannerController::defaultsKey(const std::string& flag, long type)
{
    return "com.vq.banner." + flag + "." + std::to_string(type);
}

bool MPNotificationBannerController::shouldShowBannerType(long type)
{
    return !platform::UserDefaults::standardUserDefaults()->boolForKey(defaultsKey("shown", type));
}

void MPNotificationBannerController::shownBannerType(long type)
{
    platform::UserDefaults::standardUserDefaults()->setBool(true, defaultsKey("shown", type));
}

// The stored flag is inverted: true means that the type is still to be learned.
bool MPNotificationBannerController::shouldBannerTypeLearned(long type)
{
    return !platform::UserDefaults::standardUserDefaults()->boolForKey(defaultsKey("learned", type));
}

void MPNotificationBannerController::learnedBannerType(long type)
{
    platform::UserDefaults::standardUserDefaults()->setBool(true, defaultsKey("learned", type));
}

void MPNotificationBannerController::closeOverHostView(bool knowledge, const std::shared_ptr<platform::View>& hostView,
    std::function<void()> hidden)
{
    // A notifications controller that is null or does not collect banners is passed over, and the
    // banner is hidden all the same.
    if (!knowledge)
        if (auto collector = std::dynamic_pointer_cast<IMPBannerInfoCollector>(MPDeviceEnvironment::environment()->notificationsController()))
            collector->addBannerInfo(m_info);
    // Touches must go off before the hide starts: for a banner that is not on screen the
    // completion runs inside the call, and the reverse order would leave the host disabled.
    hostView->setUserInteractionEnabled(false);
    // The fade does not keep the host alive. If the host is gone by then, `hidden` is skipped too,
    // so it must not carry work that has to happen.
    std::weak_ptr<platform::View> weakView = hostView;
    hideWithCompletion([weakView, hidden = std::move(hidden)] {
        auto view = weakView.lock();
        if (!view)
            return;
        view->setUserInteractionEnabled(true);
        if (hidden)
            hidden();
    });
}

std::shared_ptr<MPNotificationBannerController> MPNotificationBannerController::showOnceInViewController(
    long kind, IMPBannerViewController& host, std::weak_ptr<IMPNotificationBannerControllerDelegate> delegate)
{
    if (!shouldShowBannerType(kind))
        return nullptr;
    auto controller = notificationBannerControllerWithKindType(kind);
    if (!controller)
        return nullptr;
    controller->setDelegate(std::move(delegate));
    // The lambda captures only the kind, so the flag is stored even if the controller is released
    // during the fade.
    controller->showInViewController(host, [kind] { shownBannerType(kind); });
    return controller;
}

std::shared_ptr<MPNotificationBannerController> MPNotificationBannerController::notificationBannerControllerWithKindType(long kind)
{
    auto info = MPBannerInfo::bannerInfoWithKindType(kind);
    if (!info)
        return nullptr;
    // The constructor is private, which rules out std::make_shared here.
    auto controller = std::shared_ptr<MPNotificationBannerController>(new MPNotificationBannerController(*info));
    // The controller owns the banner and the banner keeps these callbacks, so a strong capture
    // would be a cycle that frees neither.
    std::weak_ptr<MPNotificationBannerController> weak = controller;
    controller->m_banner->setOnClose([weak] {
        // The locked pointer keeps the controller alive through the call, even if the delegate
        // drops its own reference while being told.
        auto self = weak.lock();
        if (!self)
            return;
        MPGANEnvironment::environment().trackEvent(std::string("How-to-print"), std::string("Close-button"), std::nullopt, 0);
        self->userClosed(false);
    });
    controller->m_banner->setOnTap([weak] {
        if (auto self = weak.lock())
            self->userTapped();
    });
    controller->m_banner->setOnKnow([weak] {
        if (auto self = weak.lock())
            self->userClosed(true);
    });
    return controller;
}

// m_info is declared before m_banner and so is initialized first; the overlay must be built from
// the member, as `info` has been moved from by then.
MPNotificationBannerController::MPNotificationBannerController(MPBannerInfo info)
    : m_info(std::move(info))
    , m_banner(std::make_shared<MPNotificationOverlayViewController>(m_info))
{
}

void MPNotificationBannerController::showInViewController(IMPBannerViewController& host, std::function<void()> completion)
{
    auto container = host.bannerPlaceholderView();
    if (!container) {
        if (completion)
            completion();
        return;
    }
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    auto view = m_banner->view();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAlpha(0);
    container->addSubview(view);
    platform::LayoutConstraint::activate({
        platform::LayoutConstraint::make(view, LayoutAttribute::Leading, LayoutRelation::Equal, container, LayoutAttribute::Leading),
        platform::LayoutConstraint::make(view, LayoutAttribute::Trailing, LayoutRelation::Equal, container, LayoutAttribute::Trailing),
        platform::LayoutConstraint::make(view, LayoutAttribute::Height, LayoutRelation::Equal, MPNotificationOverlayViewController::kBannerHeight),
    });
    // The constraints above fix the width and the height only; the vertical place comes from the
    // host, and the layout pass after it settles the frame so that the animation changes nothing
    // but the alpha.
    host.addPositionConstraintsForView(view);
    container->layoutIfNeeded();
    platform::View::animate(
        kAnimationDuration, [view] { view->setAlpha(1); },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

void MPNotificationBannerController::hideWithCompletion(std::function<void()> completion)
{
    // Asking for the view only if it is loaded avoids building one just to hide it. A banner not
    // on screen has nothing to fade, so the completion runs before this call returns.
    auto view = m_banner->viewIfLoaded();
    if (!view || !view->superview()) {
        if (completion)
            completion();
        return;
    }
    // The animation holds the view and not the controller, so the view is still removed if the
    // controller goes away during the fade.
    platform::View::animate(
        kAnimationDuration, [view] { view->setAlpha(0); },
        [view, completion = std::move(completion)](bool) {
            view->removeFromSuperview();
            if (completion)
                completion();
        });
}

// "I know" also records that the user learned it, so that the banner does
// not come back into the notifications list at the next launch.
// The help page opens over the whole application, so the banner's host
// plays no part in it.
void MPNotificationBannerController::userTapped()
{
    // Closing comes first, so the tap counts as learned and the delegate is told even when no help
    // opener is installed.
    userClosed(true);
    if (auto& show = MPNotificationHelpSeam::showDocument())
        show(m_info.identifier, MPNotificationHelpSeam::DocumentPresentation::Modal, *m_banner, [] { });
}

void MPNotificationBannerController::userClosed(bool knowledge)
{
    // Stored before the delegate is told, so that a delegate asking shouldBannerTypeLearned()
    // already gets the new answer.
    if (knowledge)
        learnedBannerType(m_info.kind);
    if (auto delegate = m_delegate.lock())
        delegate->notificationBannerWantsToClose(*this, knowledge);
}
