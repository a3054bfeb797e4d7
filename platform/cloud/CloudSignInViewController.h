#pragma once
// The base of the cloud services' web sign-in screens: a web view that
// starts at the service's sign-in page and watches every navigation, server
// redirects included (WebView::setAsksAboutRedirects). A navigation to the
// redirect address is not loaded: the screen stops there and hands the
// address on (OAuth 2: to the OAuth2Client, which checks the state and
// trades the code; another flow overrides didReachRedirect).
//
// Load failures reach failedToLoad in the URL loading system's codes the
// screens test (platform::webLoadErrorInURLCodes): -1009 not connected,
// -1005 connection lost, -1001 timed out, -1004 cannot connect, -999
// cancelled, and 102 of "WebKitErrorDomain" for an interrupted frame load.
// Subclasses (each service's screen) decide the alerts.
//
// A screen whose bar items a service library makes (not an adapter) takes
// its Cancel from makeCancelItem: the application installs its own bar
// button style there (setCancelItemMaker), so that every sign-in screen's
// Cancel looks like the rest of the application's; without one it is the
// system's Cancel item.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/OAuth2Client.h"
#include "platform/foundation/Error.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/WebView.h"

namespace platform::cloud {

class CloudSignInViewController : public ViewController, public WebViewDelegate {
    PLATFORM_CLASS(CloudSignInViewController, ViewController)
public:
    using Completion = std::function<void(const Result<OAuth2Tokens>&)>;
    // Makes a bar item that runs `cancel` when tapped.
    using CancelItemMaker = std::function<std::shared_ptr<BarButtonItem>(std::function<void()> cancel)>;

    // The application's Cancel item for the screens the libraries dress;
    // null puts the system's back.
    static void setCancelItemMaker(CancelItemMaker maker);
    [[nodiscard]] static std::shared_ptr<BarButtonItem> makeCancelItem(std::function<void()> cancel);

    // An OAuth 2 sign-in through `client`; `completion` hears its outcome
    // once (tokens, the client's error, or kURLErrorCancelled after cancel()).
    CloudSignInViewController(std::shared_ptr<OAuth2Client> client, Completion completion);
    // Another flow: the page to start at and the redirect address (a
    // navigation whose address starts with it is caught); the subclass
    // overrides didReachRedirect.
    CloudSignInViewController(std::string startURL, std::string redirectPrefix);
    ~CloudSignInViewController() override;

    [[nodiscard]] const std::shared_ptr<WebView>& webView() const { return m_webView; }
    [[nodiscard]] const std::string& startURL() const { return m_startURL; }
    [[nodiscard]] bool isFinished() const { return m_finished; }

    // Loads the sign-in page again (a new state for OAuth 2).
    void reload();
    // The user gave up: the load stops, the sign-in ends with
    // kURLErrorCancelled.
    virtual void cancel();

    void loadView() override;
    void viewDidLoad() override;

    // WebViewDelegate.
    bool shouldStartLoad(WebView& view, const WebRequest& request, WebViewNavigationType type) override;
    void didStartLoad(WebView& view) override;
    void didFinishLoad(WebView& view) override;
    void didFailLoad(WebView& view, const Error& error) override;

protected:
    // Whether `url` is the redirect address.
    [[nodiscard]] virtual bool isRedirect(const std::string& url) const;
    // The page reached the redirect address (not loaded). By default the
    // OAuth 2 client finishes the sign-in and the completion hears it.
    virtual void didReachRedirect(const std::string& url);
    // Hooks for the services' screens; nothing by default.
    virtual void startedLoading() { }
    virtual void finishedLoading() { }
    // A load failed, in the codes above (an interrupted frame load after
    // the redirect was caught is not reported).
    virtual void failedToLoad(const Error& error) { }
    // The OAuth 2 outcome, before the completion hears it.
    virtual void signInDidFinish(const Result<OAuth2Tokens>& outcome) { }
    void finish(const Result<OAuth2Tokens>& outcome);

private:
    void loadStartPage();

    std::shared_ptr<OAuth2Client> m_client;
    Completion m_completion;
    std::string m_startURL;
    std::string m_redirectPrefix;
    std::shared_ptr<WebView> m_webView;
    bool m_caughtRedirect { false };
    bool m_finished { false };
};

} // namespace platform::cloud
