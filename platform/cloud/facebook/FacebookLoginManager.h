#pragma once
// The Facebook sign-in: asks for read or publish permissions through the
// service's web sign-in page (OAuth 2 code flow with a checked "state",
// platform/cloud/OAuth2Client.h), shown in a sign-in screen presented from
// the given controller with a Cancel button. The token answer names the
// user ("user_id"); the permissions granted are then read from the Graph
// API ("me/permissions"). Token and permissions are kept in the keychain
// and the token becomes the current access token. Logging out forgets
// them.
//
// The handler runs once on the main thread with a result (cancelled, or the
// token with the permissions granted) or an error: the user's Cancel and a
// refusal on the page are a cancelled result; any other failure (a sign-in
// page that cannot load, in the URL loading system's codes; the token
// exchange; the permissions' read) comes as the error, and the screen
// closes. Starting a login while one runs cancels the first.
//
// Lives on the main thread (checked in Debug builds).

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/CloudSignInViewController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/ui/ViewController.h"

namespace platform::facebook {

class AccessToken;
class GraphRequestConnection;

// The sign-in page's screen: a load failure ends the sign-in.
class FacebookSignInViewController : public cloud::CloudSignInViewController {
public:
    FacebookSignInViewController(std::shared_ptr<cloud::OAuth2Client> client, Completion completion, std::function<void(const Error&)> loadFailed);

protected:
    void failedToLoad(const Error& error) override
    {
        if (m_loadFailed)
            m_loadFailed(error);
    }

private:
    std::function<void(const Error&)> m_loadFailed;
};

// How a login reaches the user. Only the web page exists here; the
// behaviours are kept as set.
enum class LoginBehavior { Native = 0, Browser = 1, SystemAccount = 2, Web = 3 };

struct LoginManagerLoginResult {
    std::shared_ptr<const AccessToken> token;
    bool isCancelled { false };
    std::set<std::string> grantedPermissions;
};

class LoginManager : public std::enable_shared_from_this<LoginManager> {
public:
    using Handler = std::function<void(const std::optional<LoginManagerLoginResult>& result, const std::optional<Error>& error)>;

    [[nodiscard]] static std::shared_ptr<LoginManager> create();
    ~LoginManager();

    [[nodiscard]] LoginBehavior loginBehavior() const { return m_loginBehavior; }
    void setLoginBehavior(LoginBehavior behavior) { m_loginBehavior = behavior; }

    void logInWithReadPermissions(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler);
    void logInWithPublishPermissions(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler);
    // Forgets the current token (here and in the keychain).
    void logOut();

    // The sign-in screen while a login runs (inside its navigation
    // controller); tests drive it.
    [[nodiscard]] const std::shared_ptr<cloud::CloudSignInViewController>& signInViewController() const { return m_screen; }
    [[nodiscard]] bool isLoggingIn() const { return m_handler != nullptr; }

    // ---- The application's hooks (installed by the storage at launch)
    // The kept sign-in becomes the current token (an expired one is
    // forgotten).
    static void restoreSignIn();
    // Takes the sign-in's redirect address when it arrives from outside
    // (another browser): a running login finishes with it (its state
    // checked); without one it is refused. Other URLs are not taken.
    static bool handleOpenURL(const URL& url);
    // The application became active: an expired current token is dropped.
    static void applicationDidBecomeActive();

private:
    LoginManager() = default;
    void logIn(const std::vector<std::string>& permissions, const ViewControllerRef& from, Handler handler);
    // The tokens came: the permissions granted are read ("me/permissions").
    void completeSignIn(const cloud::OAuth2Tokens& tokens);
    void finish(const std::optional<LoginManagerLoginResult>& result, const std::optional<Error>& error);

    ThreadAffinity m_threadAffinity;
    LoginBehavior m_loginBehavior { LoginBehavior::Native };
    unsigned m_logins { 0 };
    Handler m_handler;
    std::shared_ptr<cloud::OAuth2Client> m_client;
    std::shared_ptr<cloud::CloudSignInViewController> m_screen;
    std::shared_ptr<GraphRequestConnection> m_permissionsRequest;
    ViewControllerRef m_presented;
};

} // namespace platform::facebook
