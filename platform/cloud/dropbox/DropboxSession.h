#pragma once
// The Dropbox client library's session: the application's key, secret and
// access root, the users linked on this device (their tokens in the
// keychain through the OAuth 2 client, one item per user id) and the
// sign-in. One session serves the process (sharedSession).
//
// Signing in (linkFromController):
// - When the Dropbox application counts as installed (a setting; tests
//   install an opener playing it), the session tells its delegate
//   (sessionWillStartAuthorizationByOpenURL), presents the activity screen
//   when a factory is given, and asks the system to open the application's
//   address, kDropboxApplicationScheme "://authorize?url=" and the escaped
//   sign-in page address (with a fresh state). The application answers with
//   the redirect address ("db-<key>://2/token?code=...&state=...", the
//   settings' redirect URL) or "db-<key>://1/cancel", which reach
//   handleOpenURL. Should the
//   application come back to the foreground without a callback, the
//   sign-in ends with kNotLinkedErrorCode.
// - Otherwise it presents its web sign-in screen (made by the factory)
//   through the presenter; the page's redirect finishes the sign-in.
// Either way the delegate hears sessionDidFinishAuthorization once: no
// error when the user is linked (and becomes the current user), code
// kCancelledLinkErrorCode when the user cancelled, another error else. A
// callback with another or no state, or one that comes while no sign-in
// runs, is refused (the running sign-in goes on).
//
// Main thread only (checked in Debug).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

namespace platform::cloud {
class CloudAuthorizer;
class OAuth2Client;
}

namespace platform::dropbox {

class DropboxSession;

inline constexpr const char* kDropboxApplicationScheme = "dropbox-app";
// The full-Dropbox access root (not an application folder).
inline constexpr const char* kDropboxRootDropbox = "dropbox";
// The sign-in through the application ended without a callback.
inline constexpr std::int64_t kNotLinkedErrorCode = -2;

// Every operation is optional.
class DropboxSessionDelegate {
public:
    virtual ~DropboxSessionDelegate() = default;
    virtual void sessionWillStartAuthorizationByOpenURL(DropboxSession& session, const std::string& url) { }
    virtual void sessionDidFinishAuthorization(DropboxSession& session, const std::optional<Error>& error) { }
    // The user left the web sign-in screen with its Cancel button.
    virtual void sessionDidCancelLinking(DropboxSession& session) { }
    // A request of the user was refused (401).
    virtual void sessionDidReceiveAuthorizationFailure(DropboxSession& session, const std::optional<std::string>& userId) { }
};

// The host that shows and hides the library's screens.
class DropboxConnectPresenter {
public:
    virtual ~DropboxConnectPresenter() = default;
    virtual void presentConnectController(const ViewControllerRef& controller, bool animated, std::function<void()> completion) = 0;
    virtual void dismissConnectController(const ViewControllerRef& controller, bool animated, std::function<void()> completion) = 0;
};

class DropboxSession : public std::enable_shared_from_this<DropboxSession> {
public:
    // Screens are made per sign-in by these.
    using ScreenFactory = std::function<ViewControllerRef(const std::shared_ptr<DropboxSession>& session)>;

    [[nodiscard]] static std::shared_ptr<DropboxSession> create(std::string appKey, std::string appSecret, std::string root);
    ~DropboxSession();

    [[nodiscard]] static std::shared_ptr<DropboxSession> sharedSession();
    static void setSharedSession(std::shared_ptr<DropboxSession> session);

    [[nodiscard]] const std::string& appKey() const { return m_appKey; }
    [[nodiscard]] const std::string& root() const { return m_root; }
    // "db-" and the app key.
    [[nodiscard]] std::string callbackScheme() const;
    // "db-<key>://1/cancel": what the screens hand to the application when
    // the user cancels.
    [[nodiscard]] std::string cancelURL() const;

    [[nodiscard]] std::shared_ptr<DropboxSessionDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DropboxSessionDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] std::shared_ptr<DropboxConnectPresenter> presenter() const { return m_presenter.lock(); }
    void setPresenter(const std::shared_ptr<DropboxConnectPresenter>& presenter) { m_presenter = presenter; }

    // ---- Linked users
    [[nodiscard]] bool isLinked() const;
    [[nodiscard]] std::vector<std::string> userIds() const;
    void unlinkAll();
    void unlinkUserId(const std::string& userId);
    // The user the last sign-in linked (or set).
    [[nodiscard]] std::optional<std::string> currentUserId() const;
    // What signs a user's requests; none: the current user's.
    [[nodiscard]] std::shared_ptr<cloud::CloudAuthorizer> authorizerForUserId(const std::optional<std::string>& userId);
    [[nodiscard]] const std::shared_ptr<cloud::OAuth2Client>& oauthClient() const { return m_oauth; }

    // ---- Sign-in
    [[nodiscard]] static bool isDropboxAppInstalled();
    // `activity` may be empty (no activity screen).
    void linkFromController(const ViewControllerRef& rootController, ScreenFactory connect, ScreenFactory activity);
    [[nodiscard]] bool isLinking() const { return m_linking; }
    // Takes the sign-in callbacks (the redirect address, "db-<key>://1/cancel");
    // no for any other URL.
    bool handleOpenURL(const URL& url);

    // ---- From the library's screens and REST clients
    // The web screen reached its redirect address.
    void webSignInReachedRedirect(const std::string& url);
    // The web screen's Cancel: the delegate hears sessionDidCancelLinking,
    // the screen is dismissed and the cancel URL goes to the application.
    void connectControllerDidCancel(const ViewControllerRef& controller);
    // The activity screen's Cancel: dismissed, and the cancel URL handed on.
    void activityControllerDidCancel(const ViewControllerRef& controller);
    void requestDidReceiveUnauthorized(const std::optional<std::string>& userId);

private:
    DropboxSession(std::string appKey, std::string appSecret, std::string root);
    void finishLinking(const std::optional<Error>& error);
    void applicationDidBecomeActive();
    // Dismisses the screens this sign-in showed, then the completion.
    void dismissScreens(std::function<void()> completion);
    // A Cancel's end: the screen dismissed, then the cancel URL handed to
    // the application.
    void dismissHandingOnCancelURL(const ViewControllerRef& controller);

    ThreadAffinity m_thread;
    std::string m_appKey;
    std::string m_appSecret;
    std::string m_root;
    std::shared_ptr<cloud::OAuth2Client> m_oauth;
    std::weak_ptr<DropboxSessionDelegate> m_delegate;
    std::weak_ptr<DropboxConnectPresenter> m_presenter;
    bool m_linking { false };
    // The sign-in went to the Dropbox application and no callback came yet.
    bool m_waitingForApplication { false };
    ViewControllerRef m_activityScreen;
    ViewControllerRef m_connectScreen;
    bool m_observingActivation { false };
};

} // namespace platform::dropbox
