/*
 * Runs a web sign-in from its first page to a single outcome. Loading the view creates the web
 * view and opens the start page, which for OAuth 2 comes from the client along with a new
 * authorization. Each navigation is then compared with the redirect address; a match is refused to
 * the web view and passed on, and the client's answer ends in finish. Cancelling reaches finish
 * too, and m_finished makes whichever comes first the only outcome. Screens without a client share
 * the navigation handling but must act on the redirect themselves.
 */
#include "platform/cloud/CloudSignInViewController.h"

#include "platform/cloud/CloudError.h"
#include "platform/net/URLError.h"
#include "platform/ui/WebKitWebViewEngine.h"

namespace platform::cloud {

PLATFORM_DEFINE_CLASS(CloudSignInViewController);

namespace cloud_sign_in_detail {

std::string withoutQuery(std::string_view url)
{
    return std::string(url.substr(0, url.find_first_of("?#")));
}

CloudSignInViewController::CancelItemMaker& cancelItemMaker()
{
    // Created on first use, so a maker can be installed at any point of start-up.
    static CloudSignInViewController::CancelItemMaker maker;
    return maker;
}

} // namespace cloud_sign_in_detail

void CloudSignInViewController::setCancelItemMaker(CancelItemMaker maker)
{
    cloud_sign_in_detail::cancelItemMaker() = std::move(maker);
}

// The system item is the fallback both when no maker is installed and when the maker returns null.
// The maker gets a copy of `cancel`, which leaves the original intact for that fallback.
std::shared_ptr<BarButtonItem> CloudSignInViewController::makeCancelItem(std::function<void()> cancel)
{
    if (const auto& maker = cloud_sign_in_detail::cancelItemMaker())
        if (auto item = maker(cancel))
            return item;
    return std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [cancel = std::move(cancel)](BarButtonItem&) {
        if (cancel)
            cancel();
    });
}

CloudSignInViewController::CloudSignInViewController(std::shared_ptr<OAuth2Client> client, Completion completion)
    : m_client(std::move(client)), m_completion(std::move(completion))
{
}

CloudSignInViewController::CloudSignInViewController(std::string startURL, std::string redirectPrefix)
    : m_startURL(std::move(startURL)), m_redirectPrefix(std::move(redirectPrefix))
{
}

// The web view is shared and may outlive the screen, so it must lose its delegate. An unfinished
// authorization is cancelled in the client, but the completion is not called from here.
CloudSignInViewController::~CloudSignInViewController()
{
    if (m_webView)
        m_webView->setDelegate({});
    if (m_client && !m_finished)
        m_client->cancelAuthorization();
}

void CloudSignInViewController::loadView()
{
    ViewController::loadView();
    m_webView = makeView<WebView>(view()->bounds());
    m_webView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The redirect to the callback address is a server redirect.
    m_webView->setAsksAboutRedirects(true);
    m_webView->setDelegate(std::dynamic_pointer_cast<WebViewDelegate>(selfRef()));
    view()->addSubview(m_webView);
}

void CloudSignInViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    loadStartPage();
}

void CloudSignInViewController::reload()
{
    if (!isViewLoaded() || m_finished)
        return;
    loadStartPage();
}

void CloudSignInViewController::loadStartPage()
{
    // A reload starts afresh: an earlier catch must not hide a failure of the new load. With a
    // client the start address is replaced by that of the new authorization; without one the
    // constructor's address is used again.
    m_caughtRedirect = false;
    if (m_client)
        m_startURL = m_client->beginAuthorization();
    if (m_webView && !m_startURL.empty())
        m_webView->loadRequest(WebRequest(m_startURL));
}

void CloudSignInViewController::cancel()
{
    if (m_finished)
        return;
    if (m_webView) {
        // The delegate goes first, so that stopping the load is not reported back to this screen
        // as a failure.
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    if (m_client)
        m_client->cancelAuthorization();
    finish(urlError(kURLErrorCancelled, "The sign-in was cancelled."));
}

bool CloudSignInViewController::isRedirect(const std::string& url) const
{
    if (m_client)
        return m_client->isRedirect(url);
    // The empty check matters: an empty prefix is found at position 0 of every address, and the
    // first page would already count as the redirect.
    return !m_redirectPrefix.empty() && url.rfind(m_redirectPrefix, 0) == 0;
}

bool CloudSignInViewController::shouldStartLoad(WebView&, const WebRequest& request, WebViewNavigationType)
{
    if (m_finished)
        return false;
    if (!isRedirect(request.url))
        return true;
    // Not loaded: the sign-in ends here.
    m_caughtRedirect = true;
    // Handling the redirect can end the sign-in and make the owner drop the screen; this reference
    // keeps it alive until the method returns.
    auto keep = selfRef();
    didReachRedirect(request.url);
    return false;
}

void CloudSignInViewController::didStartLoad(WebView&)
{
    startedLoading();
}

void CloudSignInViewController::didFinishLoad(WebView&)
{
    finishedLoading();
}

// Errors are mapped before they are compared, so both filters and the subclasses see the same
// codes. Two are expected and dropped: the interruption caused by refusing the redirect, and a
// cancelled load after the sign-in has ended.
void CloudSignInViewController::didFailLoad(WebView&, const Error& error)
{
    const Error mapped = webLoadErrorInURLCodes(error);
    // The load this screen stopped at the redirect address.
    if (m_caughtRedirect && mapped.domain() == kWebKitErrorDomain && mapped.code() == kWebKitErrorFrameLoadInterrupted)
        return;
    if (m_finished && mapped.domain() == kURLErrorDomain && mapped.code() == kURLErrorCancelled)
        return;
    failedToLoad(mapped);
}

void CloudSignInViewController::didReachRedirect(const std::string& url)
{
    if (!m_client)
        return;
    // The client's callback holds the screen weakly, so a pending exchange does not keep a closed
    // screen alive; its late outcome is ignored.
    std::weak_ptr<CloudSignInViewController> weak = std::static_pointer_cast<CloudSignInViewController>(selfRef());
    m_client->finishAuthorization(url, [weak](const Result<OAuth2Tokens>& outcome) {
        auto self = weak.lock();
        if (!self)
            return;
        // A forged callback leaves the running sign-in (and the page) as it was.
        if (!outcome.ok() && isCloudError(outcome.error(), kCloudServiceErrorForgedCallback) && self->m_client->isAuthorizing()) {
            // The refused load is over, so later interruptions are reported again. m_finished
            // stays false and the genuine redirect can still be caught.
            self->m_caughtRedirect = false;
            return;
        }
        self->finish(outcome);
    });
}

// The flag is set before anything is called, so a cancel() from the hook or the completion does
// nothing. The hook runs first, then the completion, which is moved out of the member so that it
// and what it captured are released after the call. The local reference covers an owner that lets
// go of the screen meanwhile.
void CloudSignInViewController::finish(const Result<OAuth2Tokens>& outcome)
{
    if (m_finished)
        return;
    m_finished = true;
    auto keep = selfRef();
    signInDidFinish(outcome);
    if (auto done = std::move(m_completion))
        done(outcome);
}

} // namespace platform::cloud
