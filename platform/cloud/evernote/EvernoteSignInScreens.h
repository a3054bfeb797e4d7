#pragma once
// The Evernote client's own sign-in screens, made by the session from the
// classes its host names (subclasses that dress them) and shown through
// the host's login presenter:
// - EvernoteLoadingViewController, shown while the session asks the service for
//   temporary credentials;
// - EvernoteOAuthViewController, a web screen on the service's authorisation page.
//   Navigations and server redirects are asked of it; one to the sign-in
//   callback ("en-<key>:…") is not loaded but handed to the session, which
//   finishes the sign-in.
// `cancel()` on either ends the sign-in as cancelled (kCancelledError).
//
// Hooks for subclasses: customizeAppearance (while the view loads), the
// activity hooks around each page load, and the web view's delegate
// operations. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform::cloud::evernote {

class EvernoteLoadingViewController : public ViewController {
    PLATFORM_CLASS(EvernoteLoadingViewController, ViewController)
public:
    EvernoteLoadingViewController() = default;

    void viewDidLoad() override;
    // Subclasses dress the screen here.
    virtual void customizeAppearance() { }
    virtual void cancel();

    // Set by the session.
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }

private:
    std::function<void()> m_cancelHandler;
};

class EvernoteOAuthViewController : public ViewController, public WebViewDelegate {
    PLATFORM_CLASS(EvernoteOAuthViewController, ViewController)
public:
    EvernoteOAuthViewController() = default;
    ~EvernoteOAuthViewController() override;

    void viewDidLoad() override;
    virtual void customizeAppearance() { }
    virtual void startActivityIndicatorAnimation() { }
    virtual void stopActivityIndicatorAnimation() { }
    virtual void cancel();

    [[nodiscard]] const std::shared_ptr<WebView>& webView() const { return m_webView; }
    // The authorisation page.
    [[nodiscard]] const std::optional<URL>& authorizationURL() const { return m_authorizationURL; }
    // Loads the authorisation page (again).
    void loadAuthorizationPage();

    // Set by the session before the screen shows.
    void setAuthorizationURL(std::optional<URL> url) { m_authorizationURL = std::move(url); }
    void setCallbackScheme(std::string scheme) { m_callbackScheme = std::move(scheme); }
    void setCallbackHandler(std::function<void(const URL&)> handler) { m_callbackHandler = std::move(handler); }
    void setCancelHandler(std::function<void()> handler) { m_cancelHandler = std::move(handler); }

    // WebViewDelegate.
    bool shouldStartLoad(WebView& view, const WebRequest& request, WebViewNavigationType type) override;
    void didStartLoad(WebView& view) override;
    void didFinishLoad(WebView& view) override;
    void didFailLoad(WebView& view, const Error& error) override;

private:
    std::shared_ptr<WebView> m_webView;
    std::optional<URL> m_authorizationURL;
    std::string m_callbackScheme;
    std::function<void(const URL&)> m_callbackHandler;
    std::function<void()> m_cancelHandler;
};

} // namespace platform::cloud::evernote
