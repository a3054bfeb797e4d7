/*
 * Runs the registration flow for e-mail printing: it chooses the first screen from the state of
 * the default MPOAuthCenter, pushes further screens on request, and shows progress and alerts as
 * the center reports. m_rootViewController is set while a flow exists and reset when it closes,
 * and other steps test it to learn whether one is under way. The controller is a delegate of one
 * center at a time and joins the new default after the old one is invalidated. Service errors come
 * in by notification and can raise an alert that offers to register again.
 */
#include "cloudprint/screens/MPWendraRegistrationController.h"

#include <cstdint>
#include <string>

#include "app/analytics/MPGANEnvironment.h"
#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "cloudprint/screens/MPCompleteVerificationViewController.h"
#include "cloudprint/screens/MPEmailRegistrationViewController.h"
#include "cloudprint/screens/MPEmailReregistrationViewController.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace wendra_registration {

// One opener is shared by all controllers. It is made on first use, handed out by reference so
// setEntryOpener() can replace it, and empty until then, so callers must test it before calling.
MPWendraRegistrationController::EntryOpener& entryOpener()
{
    static MPWendraRegistrationController::EntryOpener opener;
    return opener;
}

// The analytics categories name where the sign-in ran.
std::string category(const char* pattern)
{
    // The place name fills the "%@" of the pattern: "%@ ZRV Autorization Failed" becomes
    // "Non-ZIZUR ZRV Autorization Failed".
    return cloudprint_screens::format(pattern, { "Non-ZIZUR" });
}

// The errors that mean the registration was lost, and their messages.
const char* lostRegistrationMessage(const std::string& domain, std::int64_t code)
{
    // The codes count only within these two domains; the same number from another domain gives
    // null, meaning no message. In NSURLErrorDomain, -1000 is a bad URL, -1002 an unsupported URL
    // and -1013 a request for authentication. The result is a key that the caller still has to
    // localize.
    if (domain != kMPOAuthCenterErrorDomain && domain != "NSURLErrorDomain")
        return nullptr;
    switch (code) {
    case -1002:
    case -1000:
        return "cYourPreviousRegistration_Message";
    case -1013:
        return "cCouldNotUseTheVQWendra_Message";
    default:
        return nullptr;
    }
}

} // namespace wendra_registration

std::shared_ptr<MPWendraRegistrationController> MPWendraRegistrationController::create()
{
    auto controller = std::shared_ptr<MPWendraRegistrationController>(new MPWendraRegistrationController());
    // start() uses weak_from_this() and shared_from_this(), which work only after the shared_ptr
    // above owns the object, so it cannot move into the constructor.
    controller->start();
    return controller;
}

void MPWendraRegistrationController::setEntryOpener(EntryOpener opener)
{
    wendra_registration::entryOpener() = std::move(opener);
}

void MPWendraRegistrationController::start()
{
    // The observer holds the controller weakly; a strong reference would keep it alive for as long
    // as it is registered.
    std::weak_ptr<MPWendraRegistrationController> weak = weak_from_this();
    m_errorObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kGBGBCloudPrintServiceManagerDidGetErrorNotification, nullptr, [weak](const platform::Notification& n) {
            // The manager may post from its browsing thread.
            platform::Value info = n.userInfo;
            // Captures its own copy of the user info, because the notification may be gone by the
            // time the main run loop gets to this.
            auto deliver = [weak, info] {
                if (auto self = weak.lock())
                    self->handleOAuthError(info);
            };
            // On the main thread the error is handled within the post, elsewhere it is queued.
            // Either way the alert and the screens are touched on the main thread only.
            if (platform::RunLoop::isMainThread())
                deliver();
            else
                platform::RunLoop::main()->perform(deliver);
        });
    joinDefaultCenter();
}

MPWendraRegistrationController::~MPWendraRegistrationController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_errorObserver);
    if (auto center = m_center.lock())
        center->removeDelegate(this);
    // The progress view and the alert may still be on screen, so the one is taken down and the
    // other loses its delegate.
    if (m_progressController)
        m_progressController->dismiss();
    if (m_alertView)
        m_alertView->setDelegate({});
}

// Can be called any number of times: with no default center, or with the one already joined, it
// does nothing, so the delegate is never added twice. A center that has since been destroyed locks
// to null and counts as a different one.
void MPWendraRegistrationController::joinDefaultCenter()
{
    auto center = MPOAuthCenter::defaultCenter();
    if (!center || center == m_center.lock())
        return;
    if (auto old = m_center.lock())
        old->removeDelegate(this);
    center->addDelegate(shared_from_this());
    m_center = center;
}

platform::ViewControllerRef MPWendraRegistrationController::contentViewController()
{
    // Not a plain getter: each call chooses and builds the first screen anew and replaces the one
    // held before.
    setupRootWendraController();
    return m_rootViewController;
}

bool MPWendraRegistrationController::canHandleURL(const platform::URL& url)
{
    // The cast gives null both when no flow exists and when the first screen takes no URLs, and
    // the answer is then false.
    auto* handler = dynamic_cast<MPURLHandler*>(m_rootViewController.get());
    return handler && handler->canHandleURL(url);
}

bool MPWendraRegistrationController::handleURL(const platform::URL& url)
{
    auto* handler = dynamic_cast<MPURLHandler*>(m_rootViewController.get());
    return handler && handler->canHandleURL(url) && handler->handleURL(url);
}

void MPWendraRegistrationController::setupRootWendraController()
{
    joinDefaultCenter();
    auto center = MPOAuthCenter::defaultCenter();
    std::shared_ptr<MPRegistrationViewController> screen;
    // The order decides: a pending verification comes before an existing authorization, and the
    // web login is offered only when neither applies. E-mail registration is what is left, also
    // when there is no center at all.
    if (center && center->isVerificationNeeded()) {
        screen = std::make_shared<MPCompleteVerificationViewController>();
    } else if (center && center->isAuthorized()) {
        screen = std::make_shared<MPEmailReregistrationViewController>();
    } else if (center && center->isWebLoginSupported()) {
        auto login = center->loginViewController();
        // The center may supply another kind of login screen, so the setting is made only when the
        // type matches.
        if (auto* portal = dynamic_cast<MPOAuthLoginViewController*>(login.get()))
            portal->setZIZURWorkflow(false);
        m_rootViewController = login;
        // Leaves early because the login screen comes from the center and is not an
        // MPRegistrationViewController, so it has no registration delegate to set here.
        return;
    } else {
        screen = std::make_shared<MPEmailRegistrationViewController>();
    }
    screen->setDelegate(weak_from_this());
    m_rootViewController = screen;
}

void MPWendraRegistrationController::resetToRootViewController()
{
    // The navigation controller is found through the old first screen, so it must be read before
    // setupRootWendraController() replaces that screen. The strong reference below keeps it alive
    // in the meantime.
    auto* navigation = m_rootViewController ? m_rootViewController->navigationController() : nullptr;
    std::shared_ptr<platform::ViewController> keep = navigation ? navigation->selfRef() : nullptr;
    setupRootWendraController();
    if (!navigation || !m_rootViewController)
        return;
    auto* stack = static_cast<platform::NavigationController*>(navigation);
    std::vector<platform::ViewControllerRef> controllers;
    // Keeps the bottom screen and puts the new first screen right above it: a stack of A, old
    // first screen, B becomes A, new first screen.
    if (!stack->viewControllers().empty())
        controllers.push_back(stack->viewControllers().front());
    controllers.push_back(m_rootViewController);
    stack->setViewControllers(controllers, true);
}

void MPWendraRegistrationController::closeWendraControllerAnimated(bool animated)
{
    if (m_rootViewController)
        if (auto* navigation = m_rootViewController->navigationController())
            navigation->popToRootViewController(animated);
    // Reset even when the screen was in no navigation stack. handleOAuthError() stays silent while
    // this pointer is set, so clearing it lets a lost registration be reported again.
    m_rootViewController.reset();
}

void MPWendraRegistrationController::finishWebLoginSessionAnimated(bool)
{
    closeWendraControllerAnimated(true);
}

void MPWendraRegistrationController::dismissProgress()
{
    // Moving the pointer out empties the member before the view is dismissed, so the next
    // authorization builds a new one with the message that suits it.
    if (auto progress = std::move(m_progressController))
        progress->dismiss();
}

// Shared by success and failure. The progress goes in both sign-in modes, but the screens are
// closed only for the web login; in the e-mail flow they stay where they are.
void MPWendraRegistrationController::onFinishRegistration()
{
    dismissProgress();
    auto center = MPOAuthCenter::defaultCenter();
    if (center && center->isWebLoginSupported())
        finishWebLoginSessionAnimated(true);
}

void MPWendraRegistrationController::cancelAuthorization()
{
    if (auto center = MPOAuthCenter::defaultCenter())
        center->cancel();
}

void MPWendraRegistrationController::validateNewOAuthCenter()
{
    joinDefaultCenter();
}

// ---- Screens

void MPWendraRegistrationController::registrationControllerDidFinish(MPRegistrationViewController&, bool animated)
{
    finishWebLoginSessionAnimated(animated);
}

void MPWendraRegistrationController::registrationControllerRequiresToShowViewController(MPRegistrationViewController&,
    const platform::ViewControllerRef& next)
{
    auto* navigation = m_rootViewController ? m_rootViewController->navigationController() : nullptr;
    // A screen already on top is not pushed a second time, and a missing screen or navigation
    // stack makes the request a no-op.
    if (!navigation || !next || navigation->topViewController() == next.get())
        return;
    navigation->pushViewController(next, true);
}

void MPWendraRegistrationController::registrationControllerRequiresRestartRegistration(MPRegistrationViewController&)
{
    resetToRootViewController();
}

// ---- Centre

void MPWendraRegistrationController::OAuthCenterWantsLoginControllerToDismiss(MPOAuthCenter&)
{
    finishWebLoginSessionAnimated(true);
}

void MPWendraRegistrationController::OAuthCenterWillInitiateAuthorization(MPOAuthCenter&)
{
    auto center = MPOAuthCenter::defaultCenter();
    const bool webLogin = center && center->isWebLoginSupported();
    // A phone in the e-mail flow gets no progress view; an iPad gets one in either mode, and the
    // web login on any device.
    if (!cloudprint_screens::isPad() && !webLogin)
        return;
    // The message is chosen when the view is made. A repeated call before dismissProgress() shows
    // the same view again instead of stacking another.
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized(webLogin ? "cProcessingEllipsis" : "cSendingEmailEllipsis"));
        m_progressController->setAnimating(true);
    }
    m_progressController->show();
}

void MPWendraRegistrationController::OAuthCenterRequiredVerificationCode(MPOAuthCenter&)
{
    // The user has to enter the code next, so the progress view must not stay over the screen.
    dismissProgress();
}

void MPWendraRegistrationController::OAuthCenterDidFinishAuthorization(MPOAuthCenter& center)
{
    onFinishRegistration();
    if (center.isWebLoginSupported())
        MPGANEnvironment::environment().trackEvent(wendra_registration::category("%@ ZRV Autorization Performed"),
            std::nullopt, std::nullopt, 0);
}

void MPWendraRegistrationController::OAuthCenterDidFailWithError(MPOAuthCenter&, const platform::Error&)
{
    // Only one alert at a time: m_alertView is set from the moment an alert is made until it has
    // been dismissed.
    if (m_alertView)
        return;
    onFinishRegistration();
    auto center = MPOAuthCenter::defaultCenter();
    // Reached after the progress and any web login screens are gone. In the e-mail flow the
    // controller adds no alert of its own.
    if (!center || !center->isWebLoginSupported())
        return;
    m_alertView = std::make_shared<platform::AlertView>(platform::localized("cConnectionError"),
        platform::localized("cCheckYourNetworkSettingsDot"), weak_from_this(), platform::localized("cOk"));
    m_alertView->setTag(kConnectionErrorAlertTag);
    m_alertView->show();
}

void MPWendraRegistrationController::OAuthCenterDidInvalidate(MPOAuthCenter& center)
{
    center.removeDelegate(this);
    m_center.reset();
    std::weak_ptr<MPWendraRegistrationController> weak = weak_from_this();
    // Joining waits for a later turn of the main run loop, after the invalidated center has
    // finished this call. The weak reference lets the controller go away before then.
    platform::RunLoop::main()->perform([weak] {
        if (auto self = weak.lock())
            self->validateNewOAuthCenter();
    });
}

// ---- Lost registration

void MPWendraRegistrationController::handleOAuthError(const platform::Value& userInfo)
{
    const platform::Value error = userInfo[kGBCloudPrintRequestErrorKey];
    auto center = MPOAuthCenter::defaultCenter();
    // Without an authorization there is no registration to lose, so the error is ignored.
    if (!center || !center->isAuthorized())
        return;
    const char* message = wendra_registration::lostRegistrationMessage(error["domain"].stringValue(), error["code"].integerValue());
    // Quiet for other errors, while an alert is up and while a flow is open. For example, -1013 in
    // NSURLErrorDomain with no flow open raises the alert, while -1009 gives no message and ends
    // here.
    if (!message || m_alertView || m_rootViewController)
        return;
    m_alertView = std::make_shared<platform::AlertView>("", platform::localized(message), weak_from_this(),
        platform::localized("cCancel"), std::vector<std::string> { platform::localized("cRegister") });
    m_alertView->setTag(kPreviousRegistrationAlertTag);
    // Touches on the key window are turned off while the question is open. Each way out of the
    // alert must turn them on again, or the application stays unresponsive.
    setWindowInteractionEnabled(false);
    m_alertView->show();
}

void MPWendraRegistrationController::setWindowInteractionEnabled(bool enabled)
{
    if (auto window = std::dynamic_pointer_cast<platform::View>(platform::Application::sharedApplication()->keyWindow()))
        window->setUserInteractionEnabled(enabled);
}

void MPWendraRegistrationController::clickedButtonAtIndex(platform::AlertView&, int)
{
    // Either button gives the window back at once, before the dismissal is reported.
    setWindowInteractionEnabled(true);
}

void MPWendraRegistrationController::didDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    // An alert other than the current one must not clear m_alertView or start a registration.
    if (&alert != m_alertView.get())
        return;
    // Emptying the member first allows the steps below to raise a new alert, while the local
    // pointer keeps this one alive until its delegate is cleared at the end.
    auto keep = std::move(m_alertView);
    // Done here as well, for an alert that is dismissed without a click being reported.
    if (alert.tag() == kPreviousRegistrationAlertTag)
        setWindowInteractionEnabled(true);
    if (alert.tag() == kConnectionErrorAlertTag)
        MPGANEnvironment::environment().trackEvent(wendra_registration::category("%@ ZRV Autorization Failed"),
            std::string("Ok"), std::nullopt, 0);
    // Only the register button of the lost-registration alert goes on. If a flow is on a
    // navigation stack by now, it is restarted in place; otherwise the opener is used, provided
    // one has been set.
    if (index != alert.cancelButtonIndex() && alert.tag() == kPreviousRegistrationAlertTag) {
        if (m_rootViewController && m_rootViewController->navigationController())
            resetToRootViewController();
        else if (const auto& opener = wendra_registration::entryOpener())
            // No flow on screen: the settings open on the e-mail printing entry.
            opener(*platform::URL::parse(kHandledURL));
    }
    keep->setDelegate({});
}
