/*
 * Shows one page of a printer's web server in a web view, after an authentication check of that
 * host has passed. Each appearance builds a fresh web view and starts the check; a 200 loads the
 * page, while other results raise an alert whose buttons retry or give up through the delegate.
 * During the load a timer runs and the navigation callback filters requests, until the page's own
 * script reports its content by navigating to a special address. From then on m_pageLoaded sends
 * further navigations to the delegate. Disappearing cancels the check, timer, alert and web view
 * together.
 */
#include "tools/ews/MPEwsContentOnlyViewController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLError.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "ui/MPWebResourcesManager.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPEwsContentOnlyViewController);

namespace ews_content_only_view {

// Seconds to wait for the content, counted again from each navigation let through. It is a
// variable shared by all controllers, so that tests can shorten it.
double contentTimeout = 30;
// Shorter than the 30 s above, so a page request without an answer can fail as a bad connection,
// which offers a retry, before the content timer gives up.
constexpr double kPageTimeout = 20;
// Binds the page's own "loaded" event of its content pane to the address
// that tells the application the content is there.
constexpr const char* kHookScript = "$('#contentPane').bind('loaded', function() { window.location = 'vqajaxhandler://loaded'; });";

std::string lowercased(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Sets the page's viewport to the given width except on iPhone and iPod. %f prints six decimals,
// so 768 becomes "width=768.000000". The text takes about half of the buffer, and snprintf would
// cut a longer one rather than overrun it.
std::string viewportScript(double width)
{
    char script[320];
    std::snprintf(script, sizeof script,
        "if(!(navigator.userAgent.match(/iPhone/i)) && !(navigator.userAgent.match(/iPod/i))) "
        "{$('meta[name=viewport]').attr('content','width=%f, user-scalable=yes');}",
        width);
    return script;
}

} // namespace ews_content_only_view

MPEwsContentOnlyViewController::MPEwsContentOnlyViewController(std::string contentURL)
    : m_contentURL(std::move(contentURL))
{
    // The manager gets a plain pointer, so the destructor has to take it back. There may be no
    // manager, hence the test in both places.
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
}

MPEwsContentOnlyViewController::~MPEwsContentOnlyViewController()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
    if (m_webView) {
        // Delegates are cleared before the web view and the alert are taken down, so that neither
        // calls back into a half-destroyed controller.
        m_webView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
    }
    if (m_authChecker)
        m_authChecker->cancel();
    if (m_connectionAlert) {
        m_connectionAlert->setDelegate({});
        m_connectionAlert->dismissWithClickedButtonIndex(m_connectionAlert->cancelButtonIndex(), false);
    }
    stopContentTimer();
}

void MPEwsContentOnlyViewController::setContentTimeoutForTesting(double seconds)
{
    ews_content_only_view::contentTimeout = seconds;
}

bool MPEwsContentOnlyViewController::isIndicatorAnimating() const
{
    return m_activityIndicator && m_activityIndicator->isAnimating();
}

// Empty when the address does not parse or names no host. The check, the credential's protection
// space and the same-site test in shouldStartLoad all rest on this value.
std::string MPEwsContentOnlyViewController::host() const
{
    auto url = platform::URL::parse(m_contentURL);
    return url ? url->host().value_or("") : std::string();
}

void MPEwsContentOnlyViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::white(1));
    // Created here but added to the view by setupWebView. The loading and alert methods use it
    // without a null test, so they must not run before the view has loaded.
    m_activityIndicator = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    m_activityIndicator->setHidesWhenStopped(true);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPEwsContentOnlyViewController::viewWillAppear(bool animated)
{
    platform::ViewController::viewWillAppear(animated);
    // Loads again on every appearance, because viewWillDisappear discards the web view and the
    // checker.
    startLoadingNewContentPage(m_contentURL);
    if (m_hasCloseButton) {
        // The button belongs to this controller's navigation item; a strong capture would keep the
        // controller alive through its own button.
        std::weak_ptr<MPEwsContentOnlyViewController> weakSelf = std::static_pointer_cast<MPEwsContentOnlyViewController>(shared_from_this());
        navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(platform::localized("cClose"),
            platform::BarButtonItemStyle::Done, [weakSelf](platform::BarButtonItem&) {
                if (auto self = weakSelf.lock())
                    self->close();
            }));
    }
}

void MPEwsContentOnlyViewController::viewWillDisappear(bool animated)
{
    platform::ViewController::viewWillDisappear(animated);
    // The check is cancelled first, so no late result can load a page or raise an alert on a view
    // that is going away. m_password is kept, so a later appearance still checks with the password
    // entered.
    if (m_authChecker)
        m_authChecker->cancel();
    m_authChecker.reset();
    stopContentTimer();
    setConnectionAlert(nullptr);
    if (m_webView) {
        m_webView->setDelegate({});
        m_webView->stopLoading();
        MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
        m_webView->removeFromSuperview();
        m_webView.reset();
    }
}

void MPEwsContentOnlyViewController::close()
{
    if (auto delegate = m_delegate.lock())
        delegate->contentOnlyViewControllerWantsToClose(*this);
}

void MPEwsContentOnlyViewController::back()
{
    if (auto delegate = m_delegate.lock())
        delegate->contentOnlyViewControllerWillNavigateBack(*this);
}

void MPEwsContentOnlyViewController::startLoadingNewContentPage(const std::string& url)
{
    // Must be cleared before the new load, or shouldStartLoad would hand the page's first request
    // to the delegate instead of letting it through.
    m_pageLoaded = false;
    // viewWillAppear passes m_contentURL itself here; assigning a string to itself leaves it
    // unchanged.
    m_contentURL = url;
    if (m_webView) {
        m_webView->setDelegate({});
        MPWebResourcesManager::defaultManager()->resetWebResource(m_webView);
        m_webView->removeFromSuperview();
    }
    setupWebView();
    m_activityIndicator->startAnimating();
    startAuthCheckerForHost(host());
}

void MPEwsContentOnlyViewController::setupWebView()
{
    auto bounds = view()->bounds();
    const double top = platform::isPadIdiom() ? 26 : 0;
    // On a pad the top 26 points stay free: bounds 748 high give a web view at y 26, 722 high. The
    // maximum keeps the height from going negative in a view lower than that.
    m_webView = std::make_shared<platform::WebView>(platform::Rect { 0, top, bounds.size.width, std::max(0.0, bounds.size.height - top) });
    m_webView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so this cannot
    // run from the constructor.
    m_webView->setDelegate(std::dynamic_pointer_cast<platform::WebViewDelegate>(shared_from_this()));
    m_webView->setScalesPageToFit(true);
    // Out of sight until the check lets the page load: the engine's widget
    // lies over the window and would take the clicks meant for an alert.
    m_webView->setHidden(true);
    view()->addSubview(m_webView);
    m_activityIndicator->setCenter(m_webView->center());
    m_activityIndicator->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin
        | platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin);
    // Added after the web view so that it lies above it.
    view()->addSubview(m_activityIndicator);
}

void MPEwsContentOnlyViewController::startAuthCheckerForHost(const std::string& host)
{
    // Retries reuse the checker; after a disappearance a new one is made.
    if (!m_authChecker)
        m_authChecker = MPEwsAuthChecker::authChecker();
    // Until the user has typed a password, the check uses the protection space's default
    // credential; afterwards it uses the one stored for the administrator. An empty entry counts
    // as typed, since the optional then has a value.
    m_authChecker->setShouldUseDefaultCredentials(!m_password.has_value());
    m_authChecker->setPrinterIdentity(m_printerIdentity);
    std::weak_ptr<MPEwsContentOnlyViewController> weakSelf = std::static_pointer_cast<MPEwsContentOnlyViewController>(shared_from_this());
    m_authChecker->checkAuthenticationAccessForHost(host, [weakSelf](long status, const std::optional<platform::Error>& error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The error is looked at before the status, because a failed check comes with status 400
        // whatever the cause: a wrong stored password and a timeout differ in the error alone.
        if (error)
            self->handleAuthCheckerError(error);
        else
            self->handleProcessedStatusCode(status);
    });
}

void MPEwsContentOnlyViewController::handleProcessedStatusCode(long status)
{
    switch (status) {
    case 200: {
        // The web view is gone once the controller has disappeared.
        if (!m_webView)
            return;
        platform::WebRequest request(m_contentURL);
        request.timeout = ews_content_only_view::kPageTimeout;
        // The indicator keeps turning after the 200: it stops when the page reports its content,
        // the load fails or this timer fires.
        restartContentTimer();
        m_webView->setHidden(false);
        m_webView->loadRequest(request);
        return;
    }
    case 401:
        m_activityIndicator->stopAnimating();
        showAlert(PasswordAlert);
        return;
    case 403:
        m_activityIndicator->stopAnimating();
        showAlert(ForbiddenAlert);
        return;
    default:
        // A server that answers neither way (a redirection, a server
        // error) cannot show the page: offer a retry rather than turning
        // the indicator for ever.
        m_activityIndicator->stopAnimating();
        showAlert(BadConnectionAlert);
        return;
    }
}

void MPEwsContentOnlyViewController::handleAuthCheckerError(const std::optional<platform::Error>& error)
{
    if (!error || error->is(platform::kURLErrorDomain, platform::kURLErrorCancelled))
        return;
    m_activityIndicator->stopAnimating();
    // The checker cancels a second challenge, so this error means that the stored password was
    // refused and the user is asked again. Others, such as a timeout, offer a retry.
    showAlert(error->is(platform::kURLErrorDomain, platform::kURLErrorUserCancelledAuthentication) ? PasswordAlert : BadConnectionAlert);
}

// Decides in order: other web sites, the loaded signal, navigations after the content is there,
// and last the page's own loading steps. Only those last ones return true.
bool MPEwsContentOnlyViewController::shouldStartLoad(platform::WebView& view, const platform::WebRequest& request, platform::WebViewNavigationType type)
{
    auto url = platform::URL::parse(request.url);
    const std::string scheme = url ? ews_content_only_view::lowercased(url->scheme()) : std::string();
    const std::string requestHost = url ? ews_content_only_view::lowercased(url->host().value_or("")) : std::string();
    if ((scheme == "http" || scheme == "https") && requestHost != ews_content_only_view::lowercased(host())) {
        // Another site leaves for the browser only when the user tapped its link.
        if (type == platform::WebViewNavigationType::LinkClicked)
            platform::Application::sharedApplication()->openURL(request.url);
        return false;
    }
    // A signal and not a page, so it is refused each time and the web view stays where it is. Only
    // the first one counts; repeats, as from a hook bound twice, change nothing.
    if (scheme == kLoadedScheme) {
        if (!m_pageLoaded) {
            (void)view.stringByEvaluatingJavaScript(ews_content_only_view::viewportScript(view.frame().size.width));
            m_activityIndicator->stopAnimating();
            m_pageLoaded = true;
            stopContentTimer();
        }
        return false;
    }
    // The web view keeps showing its one page; the delegate decides what becomes of the new
    // address.
    if (m_pageLoaded) {
        if (auto delegate = m_delegate.lock())
            delegate->contentOnlyViewControllerWantsOpenURL(*this, request.url);
        return false;
    }
    // Each step allowed before the content is there, such as a redirection on the same host, gets
    // the full time again, so the limit applies to a step and not to the whole load.
    restartContentTimer();
    return true;
}

void MPEwsContentOnlyViewController::didFinishLoad(platform::WebView& view)
{
    // Runs after each finished load until the content is reported. If the event does not come, the
    // content timer ends the wait.
    if (!m_pageLoaded)
        (void)view.stringByEvaluatingJavaScript(ews_content_only_view::kHookScript);
}

void MPEwsContentOnlyViewController::didFailLoad(platform::WebView&, const platform::Error& error)
{
    // A cancelled load is no failure to show: it can come from contentTimerFire stopping the web
    // view, which raises its own alert. Errors after the content has appeared leave the page in
    // place.
    if (error.is(platform::kURLErrorDomain, platform::kURLErrorCancelled) || m_pageLoaded)
        return;
    stopContentTimer();
    m_activityIndicator->stopAnimating();
    showAlert(BadConnectionAlert);
}

void MPEwsContentOnlyViewController::restartContentTimer()
{
    stopContentTimer();
    // Weak, so that a pending timer does not keep the controller alive.
    std::weak_ptr<MPEwsContentOnlyViewController> weakSelf = std::static_pointer_cast<MPEwsContentOnlyViewController>(shared_from_this());
    m_contentTimer = platform::Timer::scheduled(ews_content_only_view::contentTimeout, false, [weakSelf](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->contentTimerFire();
    });
}

void MPEwsContentOnlyViewController::stopContentTimer()
{
    if (m_contentTimer)
        m_contentTimer->invalidate();
    m_contentTimer.reset();
}

void MPEwsContentOnlyViewController::contentTimerFire()
{
    m_contentTimer.reset();
    if (m_webView)
        m_webView->stopLoading();
    m_activityIndicator->stopAnimating();
    showAlert(NotCompleteAlert);
}

// The button titles matter to clickedButtonAtIndex: "cOk" as another button may retry, while as
// the cancel button, in NotCompleteAlert, it ends the page. ForbiddenAlert has no cancel title,
// and its "cOk" ends the page through the tag.
void MPEwsContentOnlyViewController::showAlert(AlertTag tag)
{
    auto self = std::dynamic_pointer_cast<platform::AlertViewDelegate>(shared_from_this());
    auto text = [](const char* key) { return platform::localized(key); };
    std::shared_ptr<platform::AlertView> alert;
    switch (tag) {
    case PasswordAlert:
        alert = std::make_shared<platform::AlertView>(text("cEnterPassword"), text("cEnterPrinterServer_Message"), self, text("cCancel"),
            std::vector<std::string> { text("cOk") });
        alert->setAlertViewStyle(platform::AlertViewStyle::SecureTextInput);
        break;
    case BadConnectionAlert:
        alert = std::make_shared<platform::AlertView>(text("cConnectionError"), text("cRepead_Message"), self, text("cCancel"),
            std::vector<std::string> { text("cOk") });
        break;
    case ForbiddenAlert:
        alert = std::make_shared<platform::AlertView>(text("cInvalidPassword"), text("cSessionIsLocked_Message"), self, std::string(),
            std::vector<std::string> { text("cOk") });
        break;
    case NotCompleteAlert:
        alert = std::make_shared<platform::AlertView>(text("cOperationCannotBePerformed"), std::string(), self, text("cOk"));
        break;
    }
    alert->setTag(tag);
    // Hidden again for the reason given in setupWebView; the next 200 brings it back.
    if (m_webView)
        m_webView->setHidden(true);
    setConnectionAlert(alert);
    alert->show();
}

void MPEwsContentOnlyViewController::setConnectionAlert(std::shared_ptr<platform::AlertView> alert)
{
    // Without this test, setting the current alert again would dismiss it.
    if (alert == m_connectionAlert)
        return;
    if (auto old = std::move(m_connectionAlert)) {
        // Without a delegate the dismissal cannot pass for the user's Cancel, which would tell the
        // controller's delegate that the page failed.
        old->setDelegate({});
        if (old->isVisible())
            old->dismissWithClickedButtonIndex(old->cancelButtonIndex(), true);
    }
    m_connectionAlert = std::move(alert);
}

// Keeps the web view, still hidden, and repeats only the check; a 200 then loads m_contentURL into
// it.
void MPEwsContentOnlyViewController::retryCheck()
{
    m_activityIndicator->startAnimating();
    startAuthCheckerForHost(host());
}

void MPEwsContentOnlyViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The delegate may drop its last reference to the controller during the call below; this one
    // keeps it alive until the method returns.
    auto keep = shared_from_this();
    // Tag, button and text are read before m_connectionAlert is reset, since that may release the
    // alert; it is not touched afterwards.
    const int tag = alert.tag();
    const bool ok = index != alert.cancelButtonIndex() && alert.buttonTitleAtIndex(index) == platform::localized("cOk");
    std::string entered;
    if (tag == PasswordAlert && ok)
        if (auto* field = alert.textFieldAtIndex(0))
            entered = field->text();
    if (m_connectionAlert.get() == &alert)
        m_connectionAlert.reset();
    if (tag == PasswordAlert && ok) {
        m_password = entered;
        auto space = MPEwsAuthChecker::administratorProtectionSpace(host());
        // Stored before the retry, because the checker takes its password from this store and not
        // from m_password.
        platform::URLCredentialStorage::shared().setDefaultCredential(
            platform::URLCredential::withUser(MPEwsAuthChecker::kAdministrator, entered, platform::URLCredentialPersistence::ForSession), space);
        retryCheck();
        return;
    }
    if (tag == BadConnectionAlert && ok) {
        retryCheck();
        return;
    }
    // Reached by Cancel in the password and connection alerts and by any button of the other two:
    // the page is given up.
    if (auto delegate = m_delegate.lock())
        delegate->contentOnlyViewControllerDidFail(*this);
}
