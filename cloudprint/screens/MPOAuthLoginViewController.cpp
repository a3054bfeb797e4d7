/*
 * Runs the portal's sign-in in a web view and turns its outcome into calls on the registered
 * listeners. Each appearance builds a fresh web view and loads the login form; shouldStartLoad()
 * then sees every requested address, stops at the callback scheme and passes on the code, or hides
 * the page behind the progress message until didFinishLoad() or didFailLoad(). A failure leads to
 * an alert, whose buttons reload the form or give up. The web view's and the alert's delegates are
 * cleared before either is dropped, so a late callback cannot report a second outcome. Listeners
 * are held weakly unless added as owned.
 */
#include "cloudprint/screens/MPOAuthLoginViewController.h"

#include <cstdio>

#include "cloudprint/account/MPOAuth2Center.h"
#include "cloudprint/account/MPOAuthCenter.h"
#include "core/http/NSURL+MPExtension.h"
#include "core/network/MPReachability.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ui/MPWebResourcesManager.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPOAuthLoginViewController);

namespace oauth_login {

// Neither iPhone nor iPod: the page's viewport is the web view's width and
// cannot be zoomed.
std::string viewportScript(double width)
{
    // "%f" writes six decimals, so a width of 768 gives "width=768.000000, user-scalable=no" in
    // the page's viewport tag.
    char number[32];
    std::snprintf(number, sizeof number, "%f", width);
    return std::string("if(!(navigator.userAgent.match(/iPhone/i)) && !(navigator.userAgent.match(/iPod/i))) "
                       "{$('meta[name=viewport]').attr('content','width=")
        + number + ", user-scalable=no');}";
}

} // namespace oauth_login

MPOAuthLoginViewController::MPOAuthLoginViewController()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        // The manager is handed a plain pointer to this screen, so the destructor has to take it
        // back; m_registered records that there was a manager to register with.
        manager->addModalActivityTask(this);
        m_registered = true;
    }
}

MPOAuthLoginViewController::~MPOAuthLoginViewController()
{
    // Web view and alert can outlive the screen if someone else still holds them, so both lose
    // their delegate here.
    invalidateWebView();
    if (m_alertView)
        m_alertView->setDelegate({});
    if (m_registered)
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
}

std::optional<platform::URL> MPOAuthLoginViewController::loginFormURL()
{
    return MPOAuth2Center::loginFormURL();
}

void MPOAuthLoginViewController::addDelegate(const std::shared_ptr<IMPBrowserLoginControllerDelegate>& delegate)
{
    if (delegate)
        m_delegates.push_back(delegate);
}

void MPOAuthLoginViewController::addOwnedDelegate(const std::shared_ptr<IMPBrowserLoginControllerDelegate>& delegate)
{
    if (!delegate)
        return;
    // The listener list holds weak references only. This second list keeps the listener alive
    // until the screen goes; removeDelegate() stops the calls to it but does not release it.
    m_ownedDelegates.push_back(delegate);
    addDelegate(delegate);
}

void MPOAuthLoginViewController::removeDelegate(const IMPBrowserLoginControllerDelegate* delegate)
{
    // Listeners that have already died are swept out in the same pass, whichever one was asked
    // for.
    std::erase_if(m_delegates, [&](const auto& held) {
        auto live = held.lock();
        return !live || live.get() == delegate;
    });
}

void MPOAuthLoginViewController::forEachDelegate(const std::function<void(IMPBrowserLoginControllerDelegate&)>& call)
{
    // Works on a copy, because a listener may add or remove listeners while it is being called,
    // which would invalidate the iteration. The lock keeps each listener alive for the length of
    // its call, and dead ones are skipped.
    auto listeners = m_delegates;
    for (const auto& held : listeners)
        if (auto live = held.lock())
            call(*live);
}

void MPOAuthLoginViewController::goBack()
{
    if (m_webView)
        m_webView->goBack();
}

bool MPOAuthLoginViewController::canGoBack() const
{
    return m_webView && m_webView->canGoBack();
}

void MPOAuthLoginViewController::goForward()
{
    if (m_webView)
        m_webView->goForward();
}

bool MPOAuthLoginViewController::canGoForward() const
{
    return m_webView && m_webView->canGoForward();
}

std::shared_ptr<MPProgressViewController> MPOAuthLoginViewController::progressViewController()
{
    // Built on first use and kept, so successive page loads show and dismiss the same controller.
    if (!m_progressViewController) {
        m_progressViewController = std::make_shared<MPProgressViewController>(2);
        m_progressViewController->setMessage(platform::localized("cConnectingToZarvoEllipsis"));
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            m_progressViewController->setTextFont(builder->regularCustomFontWithSize(20));
        m_progressViewController->setTextColor(platform::Color::black());
        m_progressViewController->setBackgroundColor(platform::Color::whiteColor());
        m_progressViewController->setShowsActivity(true);
    }
    return m_progressViewController;
}

void MPOAuthLoginViewController::dismissProgress()
{
    if (m_progressViewController)
        m_progressViewController->dismiss();
}

void MPOAuthLoginViewController::viewDidLoad()
{
    view()->setFrame(platform::Screen::main().bounds());
    view()->setBackgroundColor(platform::Color::whiteColor());
    navigationItem().setTitle(platform::localized("cVQWendra"));
    setupBackItems();
    ViewController::viewDidLoad();
}

void MPOAuthLoginViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
    // The order matters: loadLoginForm() does nothing without a web view, and viewWillDisappear()
    // has removed the one from an earlier appearance.
    installWebView();
    loadLoginForm();
    if (navigationItem().leftBarButtonItems().empty() && !m_ZIZURWorkflow)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPOAuthLoginViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (m_webView)
        m_webView->setDelegate({});
    invalidateWebView();
    dismissProgress();
}

void MPOAuthLoginViewController::installWebView()
{
    // Drops a web view left from before, so there is at most one under the screen's view.
    invalidateWebView();
    m_webView = platform::makeView<platform::WebView>(view()->bounds());
    m_webView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // The callback comes as a redirect of the portal: those are asked too.
    m_webView->setAsksAboutRedirects(true);
    m_webView->setDelegate(std::dynamic_pointer_cast<platform::WebViewDelegate>(selfRef()));
    view()->addSubview(m_webView);
}

void MPOAuthLoginViewController::invalidateWebView()
{
    // Moving the pointer out empties m_webView first, so a repeated call returns at once and
    // anything called during the teardown already sees no web view. The local reference keeps the
    // view alive until it has left its superview.
    auto webView = std::move(m_webView);
    if (!webView)
        return;
    webView->setDelegate({});
    if (auto manager = MPWebResourcesManager::defaultManager())
        manager->resetWebResource(webView);
    webView->removeFromSuperview();
}

void MPOAuthLoginViewController::loadLoginForm()
{
    if (!m_webView)
        return;
    if (auto url = loginFormURL())
        m_webView->loadRequest(platform::WebRequest(url->absoluteString()));
}

void MPOAuthLoginViewController::cancel()
{
    // The web view goes before the listeners are told, so no page callback can follow the "no
    // code" report.
    invalidateWebView();
    forEachDelegate([this](IMPBrowserLoginControllerDelegate& d) { d.loginControllerDidFinishWithAuthCode(*this, std::nullopt); });
}

void MPOAuthLoginViewController::setupBackItems()
{
    std::vector<std::shared_ptr<platform::BarButtonItem>> left;
    // With no web view yet, as when viewDidLoad() calls this, there is no history and the list
    // stays empty, which outside the set-up leads to the standard back button. Once pages have
    // loaded, didFinishLoad() calls it again and the button steps back through the pages.
    if (canGoBack()) {
        if (!m_backButtonItem) {
            if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
                // The screen keeps the button and the button keeps this action, so a strong
                // reference here would form a cycle and the screen would never be freed.
                std::weak_ptr<MPOAuthLoginViewController> weak = std::static_pointer_cast<MPOAuthLoginViewController>(selfRef());
                m_backButtonItem = builder->backNavigationBarButtonItemWithTarget([weak] {
                    if (auto self = weak.lock())
                        self->goBack();
                });
            }
        }
        if (m_backButtonItem)
            left.push_back(m_backButtonItem);
    }
    navigationItem().setLeftBarButtonItems(left);
    if (navigationItem().leftBarButtonItems().empty() && !m_ZIZURWorkflow)
        UIViewController_UIAdditions::setupBackButtonItem(*this);
}

// ---- Page loads

bool MPOAuthLoginViewController::shouldStartLoad(platform::WebView& view, const platform::WebRequest& request,
    platform::WebViewNavigationType)
{
    auto url = platform::URL::parse(request.url);
    // Listeners can tell three results apart: "authcode=AC1" gives "AC1", "authcode=" gives an
    // empty string, and a query without the parameter gives no value.
    if (url && url->scheme() == kCallbackScheme) {
        // The code comes percent-encoded in the query; the centre encodes
        // what it sends once, so it gets the code itself (a bad escape
        // counts as no code).
        std::optional<std::string> code;
        if (auto written = NSURL_MPExtension::valueOfQueryParameter(*url, "authcode"))
            code = platform::percentDecode(*written);
        forEachDelegate([&](IMPBrowserLoginControllerDelegate& d) { d.loginControllerDidFinishWithAuthCode(*this, code); });
        MPOAuthAnalytics::sendEvent(workflowName() + " ZRV Login Performed");
        // The login is over for this web view: whatever it still reports about the refused load
        // must not raise an alert. Watching another login takes installWebView(), which sets the
        // delegate again.
        view.setDelegate({});
        dismissProgress();
        return false;
    }
    if (m_ZIZURWorkflow)
        MPOAuthAnalytics::sendScreenView("/zizur/login/zrv/connecting-to-zrv");
    progressViewController()->showInView(*this->view());
    view.setUserInteractionEnabled(false);
    // The page's own widget sits over the views of the window: the web view
    // stays hidden behind the progress message until the page is there.
    view.setHidden(true);
    // Redirects pass through here too, so this ends up as the last address asked for, which is
    // what didFinishLoad() reports. It is empty if the address could not be parsed, and then no
    // page is reported.
    m_currentURL = url;
    return true;
}

void MPOAuthLoginViewController::didFinishLoad(platform::WebView& view)
{
    dismissProgress();
    view.setUserInteractionEnabled(true);
    view.setHidden(false);
    auto reachability = MPReachability::sharedReachabilityForInternetConnection();
    // A finished load is not taken as proof of a connection: without reachability the listeners
    // hear nothing and the network alert comes up instead.
    if (reachability && reachability->isReachable()) {
        (void)view.stringByEvaluatingJavaScript(oauth_login::viewportScript(view.bounds().size.width));
        if (m_currentURL)
            forEachDelegate([this](IMPBrowserLoginControllerDelegate& d) { d.loginControllerDidFinishLoadURL(*this, *m_currentURL); });
        setupBackItems();
        return;
    }
    showNetworkLostAlert();
}

void MPOAuthLoginViewController::showNetworkLostAlert()
{
    if (m_ZIZURWorkflow) {
        MPOAuthAnalytics::saveView("/zizur/error-wifi-network-lost");
        MPOAuthAnalytics::sendEvent("Zizur", std::string("ZRV-login"), std::string("Internet-failure"));
    }
    showAlert(platform::localized("cWifiNetworkLost"), platform::localized("cAWifiConnectionIsRequired_Message"),
        platform::localized("cExitSetup"));
}

void MPOAuthLoginViewController::didFailLoad(platform::WebView& view, const platform::Error&)
{
    dismissProgress();
    if (m_ZIZURWorkflow) {
        auto wifi = MPReachability::sharedReachabilityForLocalWiFiConnection();
        // Inside the set-up the Wi-Fi state picks the message: with Wi-Fi up the server is named
        // as unreachable, otherwise the lost network is. Outside it the server message is used
        // without checking.
        if (wifi && wifi->isReachable()) {
            MPOAuthAnalytics::sendScreenView("/zizur/error-unable-connect-zrv");
            MPOAuthAnalytics::sendScreenView("/zizur/error-cannot-reach-zrv");
            showAlert(platform::localized("cCannotReachTheZarvoServer"), std::nullopt, platform::localized("cExitSetup"));
        } else {
            showNetworkLostAlert();
        }
    } else {
        showAlert(platform::localized("cCannotReachTheZarvoServer"), std::nullopt, platform::localized("cCancel"));
    }
    // Nothing to show: the page stays hidden (its widget would also sit
    // over the alert).
    view.setUserInteractionEnabled(true);
}

// ---- Alerts

void MPOAuthLoginViewController::showAlert(const std::string& title, const std::optional<std::string>& message,
    const std::string& cancelTitle)
{
    // An alert being replaced must not answer any more, or its button would act on top of the new
    // alert's.
    if (m_alertView)
        m_alertView->setDelegate({});
    m_alertView = std::make_shared<platform::AlertView>(title, message.value_or(""),
        std::dynamic_pointer_cast<platform::AlertViewDelegate>(selfRef()), cancelTitle,
        std::vector<std::string> { platform::localized("cTryAgain") });
    m_alertView->show();
}

void MPOAuthLoginViewController::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // Every index other than the cancel button counts as "Try again", which starts over at the
    // login form and not at the page that failed. Giving up inside the set-up only asks the
    // listeners to quit and leaves the web view in place; outside it, cancel() removes the web
    // view and reports no code.
    const bool cancelled = index == alert.cancelButtonIndex();
    MPOAuthAnalytics::sendEvent(workflowName() + " ZRV Login Failed", std::string(cancelled ? "Exit" : "Try again"));
    if (!cancelled)
        loadLoginForm();
    else if (m_ZIZURWorkflow)
        forEachDelegate([this](IMPBrowserLoginControllerDelegate& d) { d.loginControllerWantsQuit(*this); });
    else
        cancel();
}

void MPOAuthLoginViewController::interruptModalActivity()
{
    // Emptying m_alertView makes hasModalActivity() false before the alert is dismissed. The
    // delegate is cleared first because the dismissal uses the cancel index and could otherwise be
    // handled as the user giving up.
    auto alert = std::move(m_alertView);
    if (!alert)
        return;
    alert->setDelegate({});
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
}
