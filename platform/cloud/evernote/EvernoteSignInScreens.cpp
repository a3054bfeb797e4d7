/*
 * Drives the two sign-in screens, which report back only through handlers set from outside. The
 * web screen makes itself its web view's delegate, then loads the authorisation page;
 * shouldStartLoad lets ordinary addresses through and diverts the callback. The authorisation
 * address must be set before the view loads, or nothing is requested.
 */
#include "platform/cloud/evernote/EvernoteSignInScreens.h"

#include "platform/graphics/Color.h"

namespace platform::cloud::evernote {

PLATFORM_DEFINE_CLASS(EvernoteLoadingViewController);
PLATFORM_DEFINE_CLASS(EvernoteOAuthViewController);

void EvernoteLoadingViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::whiteColor());
    customizeAppearance();
    ViewController::viewDidLoad();
}

void EvernoteLoadingViewController::cancel()
{
    // Run from a local, so the closure outlives the member if it releases this screen.
    if (auto handler = std::move(m_cancelHandler))
        handler();
}

EvernoteOAuthViewController::~EvernoteOAuthViewController()
{
    if (m_webView)
        m_webView->setDelegate({});
}

void EvernoteOAuthViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::whiteColor());
    m_webView = makeView<WebView>(view()->bounds());
    m_webView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The service sends the user back to the callback by a redirect.
    m_webView->setAsksAboutRedirects(true);
    m_webView->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(selfRef()));
    view()->addSubview(m_webView);
    customizeAppearance();
    ViewController::viewDidLoad();
    // Last, so customizeAppearance has run before the first activity hook.
    loadAuthorizationPage();
}

void EvernoteOAuthViewController::loadAuthorizationPage()
{
    if (!m_webView || !m_authorizationURL)
        return;
    m_webView->loadRequest(WebRequest(m_authorizationURL->absoluteString()));
}

void EvernoteOAuthViewController::cancel()
{
    // Cleared before the load stops, so neither a late callback nor a failure report reaches a
    // cancelled screen.
    m_callbackHandler = nullptr;
    if (m_webView) {
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    if (auto handler = std::move(m_cancelHandler))
        handler();
}

bool EvernoteOAuthViewController::shouldStartLoad(WebView&, const WebRequest& request, WebViewNavigationType)
{
    auto url = URL::parse(request.url);
    if (!url || m_callbackScheme.empty() || url->scheme() != m_callbackScheme)
        return true;
    stopActivityIndicatorAnimation();
    // A copy keeps the running closure alive if it calls cancel(), which clears the member.
    if (auto handler = m_callbackHandler)
        handler(*url);
    return false;
}

void EvernoteOAuthViewController::didStartLoad(WebView&)
{
    startActivityIndicatorAnimation();
}

void EvernoteOAuthViewController::didFinishLoad(WebView&)
{
    stopActivityIndicatorAnimation();
}

void EvernoteOAuthViewController::didFailLoad(WebView&, const Error&)
{
    stopActivityIndicatorAnimation();
}

} // namespace platform::cloud::evernote
