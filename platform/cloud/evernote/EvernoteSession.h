#pragma once
// The Evernote client's one session for the process: the application's
// credentials, the OAuth 1.0 sign-in with the screens its host names, the
// sign-in callback, the authenticated state (the access credentials kept
// in the keychain survive restarts), and the stores of the signed-in
// account.
//
// Sign-in (authenticate): the loading screen shows while the session asks
// for temporary credentials (callback "en-<key>://response"); then either
// the Evernote application takes over, when it counts as installed (the
// delegate hears evernoteSessionWillStartAuthorizationByOpenUrl first, and
// the callback comes back through the application's URL handling to
// handleOpenURL), or the web screen shows the authorisation page and
// catches the callback itself. A callback is taken only for the running
// sign-in: its "oauth_token" must be the temporary token handed out;
// anything else is refused (handleOpenURL answers false). A callback
// without "oauth_verifier" (the user declined) ends the sign-in as
// cancelled. The verifier is traded for the access credentials, whose note
// store address must be on the service's host.
//
// Outcome, exactly once per sign-in: through the completion (nothing on
// success, kCancelledError when the user cancelled), but for a sign-in the
// application had taken over, whose failures (not a cancel) go to the
// delegate's evernoteSessionDidFailAuthorizationWithError instead. The
// session's screens are closed through the presenter before the
// completion runs.
//
// Main thread only (checked in Debug builds).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/evernote/EvernoteNoteStore.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/cloud/evernote/EvernoteSettings.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

namespace platform::cloud {
class CloudRequests;
class CloudRequestTask;
} // namespace platform::cloud

namespace platform::cloud::evernote {

class EvernoteLoadingViewController;
class EvernoteOAuthViewController;

// The host shows and hides the session's screens.
class LoginPresenter {
public:
    virtual ~LoginPresenter() = default;
    virtual void presentConnectController(const ViewControllerRef& controller, bool animated, std::function<void()> completion) = 0;
    virtual void dismissConnectController(const ViewControllerRef& controller, bool animated, std::function<void()> completion) = 0;
};

// Every operation optional.
class SessionDelegate {
public:
    virtual ~SessionDelegate() = default;
    virtual void evernoteSessionWillStartAuthorizationByOpenUrl(const URL&) { }
    virtual void evernoteSessionDidFailAuthorizationWithError(const Error&) { }
};

class Session {
public:
    using Completion = std::function<void(const std::optional<Error>&)>;

    // The application's credentials for the shared session, before its
    // first use; without them the settings' are taken. No host: the
    // session picks the edition's host by the locale.
    static void setSharedSessionConsumerKey(std::string key, std::string secret, std::optional<std::string> host = std::nullopt);
    [[nodiscard]] static std::shared_ptr<Session> sharedSession();
    // Tests: the next sharedSession() is a new one (the old one's sign-in
    // is dropped silently).
    static void resetSharedSessionForTesting();
    // Whether the Evernote application counts as installed.
    [[nodiscard]] static bool isEvernoteInstalled();

    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void setDelegate(std::weak_ptr<SessionDelegate> delegate) { m_delegate = std::move(delegate); }
    void setLoginPresenter(std::weak_ptr<LoginPresenter> presenter) { m_presenter = std::move(presenter); }

    [[nodiscard]] bool isAuthenticated();
    [[nodiscard]] bool isAuthenticating() const { return m_signIn != nullptr; }
    // `oauthScreen` and `loadingScreen` are classes of
    // EvernoteOAuthViewController and EvernoteLoadingViewController or of
    // subclasses. Registration is not offered (preferRegistration is
    // ignored: the service's page links to it).
    void authenticate(const ViewControllerRef& presenting, const ClassObject& oauthScreen, const ClassObject& loadingScreen,
        bool preferRegistration, Completion completion);
    // YES when `url` was the running sign-in's callback.
    [[nodiscard]] bool handleOpenURL(const URL& url);
    // Forgets the access credentials (and drops a running sign-in silently).
    void unauthenticate();

    // The signed-in account's stores; null while not authenticated.
    [[nodiscard]] std::shared_ptr<UserStore> userStore();
    [[nodiscard]] std::shared_ptr<NoteStore> primaryNoteStore();

    [[nodiscard]] const std::optional<ServiceEndpoints>& endpoints() const { return m_endpoints; }
    [[nodiscard]] bool isChinaEdition() const { return m_chinaEdition; }

private:
    struct SignIn;
    Session(std::string key, std::string secret, std::optional<std::string> host);
    [[nodiscard]] const std::optional<AccessCredentials>& credentials();
    void requestTemporaryCredentials();
    void didReceiveTemporaryCredentials(const std::string& token, const std::string& secret);
    void presentWebScreen();
    void requestAccessCredentials(const std::string& verifier);
    // A signed POST to the token address during the sign-in: `onForm` gets
    // the answer's text; a failure ends the sign-in.
    void askTokenEndpoint(const OAuthCredentials& credentials, const OAuthParameters& parameters, std::function<void(const std::string& form)> onForm);
    void finishSignIn(const std::optional<Error>& error);
    [[nodiscard]] OAuthCredentials oauthCredentials(const std::string& token = {}, const std::string& secret = {}) const;
    [[nodiscard]] std::string keychainAccount() const;

    std::string m_consumerKey;
    std::string m_consumerSecret;
    bool m_chinaEdition { false };
    std::optional<ServiceEndpoints> m_endpoints;
    std::weak_ptr<SessionDelegate> m_delegate;
    std::weak_ptr<LoginPresenter> m_presenter;
    bool m_credentialsLoaded { false };
    std::optional<AccessCredentials> m_credentials;
    std::shared_ptr<UserStore> m_userStore;
    std::shared_ptr<NoteStore> m_noteStore;
    std::unique_ptr<CloudRequests> m_requests;
    std::unique_ptr<SignIn> m_signIn;
    ThreadAffinity m_threadAffinity;
};

} // namespace platform::cloud::evernote
