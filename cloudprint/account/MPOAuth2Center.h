#pragma once
// The account portal sign-in (OAuth 2, RFC 6749 section 4.1): the portal's
// login form (shown by the login screen) sends the browser to the program's
// callback with an authorisation code; the centre trades it for tokens
// (client authentication with HTTP Basic, section 2.3.1), asks who the user
// is and fetches the user's e-mail address and names. Every cloud print
// request then carries the access token as a bearer token (RFC 6750).
// Signing out forgets the account and ends the web session at the portal.
//
// Stages: 0 idle, 1 probing the form for a still valid web sign-in, 2 code
// for tokens, 3 user id, 4 user data, 5 signing out at the portal, 6
// refreshing the access token. A stage that gets no usable answer within
// `stageTimeout` seconds fails. A request the service turns away as no
// longer authorised (401) has the access token refreshed once.
//
// Tokens live in the keychain. Main thread only (checked in Debug).

#include <memory>
#include <optional>
#include <string>

#include "cloudprint/account/MPOAuthCenter.h"
#include "core/http/IMPURLSessionTaskDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"

class MPURLSession;

class MPOAuth2Center : public MPOAuthCenter, public IMPURLSessionDataTaskDelegate {
public:
    enum Stage { kIdle = 0, kProbing = 1, kTokens = 2, kUserID = 3, kUserInfo = 4, kSigningOut = 5, kRefreshing = 6 };
    static constexpr const char* kCallback = "tp-idhybeuox-ulgxk6://geryhgtq";

    // The process's portal centre, made once.
    [[nodiscard]] static std::shared_ptr<MPOAuth2Center> ZRVDefaultCenter();
    [[nodiscard]] static std::shared_ptr<MPOAuth2Center> center();
    ~MPOAuth2Center() override;

    double stageTimeout { 30.0 };
    // How long after the portal's sign-out redirect the sign-out counts as done.
    double signOutDelay { 2.0 };

    [[nodiscard]] std::uint32_t version() const override { return 20000; }
    [[nodiscard]] std::string userDefaultsKey() const override { return "OAuth2"; }
    [[nodiscard]] bool isWebLoginSupported() const override { return true; }
    [[nodiscard]] bool isAuthorized() const override;
    [[nodiscard]] bool isAuthorizing() const { return m_stage != kIdle && m_stage != kSigningOut && m_stage != kRefreshing; }
    [[nodiscard]] Stage authorizationStage() const { return m_stage; }
    void signRequest(platform::URLRequest& request) override;

    [[nodiscard]] std::optional<std::string> accessToken() const;
    [[nodiscard]] std::optional<std::string> refreshToken() const;

    // Probes the login form for a web sign-in that still counts.
    void initiateAutomaticAuthorization() override;
    // The portal's login screen, made on first use by the installed maker
    // (the screen lives above this library) and held until it answers.
    using LoginScreenMaker = std::function<platform::ViewControllerRef(MPOAuth2Center&)>;
    static void setLoginScreenMaker(LoginScreenMaker maker);
    [[nodiscard]] platform::ViewControllerRef loginViewController() override;
    // The login screen's answer: a code starts the sign-in, none dismisses it.
    void loginControllerDidFinishWithAuthCode(const std::optional<std::string>& code);
    void initiateAuthorizationWithAuthCode(const std::string& code);
    // Forgets the account here, then signs out at the portal.
    void discardAuthorization() override;
    // Trades the refresh token for a new access token.
    void refreshAccessToken();

    // Addresses, from the portal parameters (MPMOOBEStackProvider).
    [[nodiscard]] static std::optional<platform::URL> loginFormURL();
    [[nodiscard]] static std::optional<platform::URL> tokenURLWithAuthCode(const std::string& code);
    [[nodiscard]] static std::optional<platform::URL> refreshAccessTokenURLWithRefreshToken(const std::string& token);
    [[nodiscard]] static std::optional<platform::URL> userValidationURL();
    [[nodiscard]] static std::optional<platform::URL> userInfoURLWithUID(const std::string& uid);
    [[nodiscard]] static std::optional<platform::URL> invalidationURL();

    // Session events.
    void willPerformHTTPRedirection(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::HTTPURLResponse>&,
        const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override;
    void didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession&, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    MPOAuth2Center();
    void setStage(Stage stage);
    void queue(const std::shared_ptr<platform::URLRequest>& request);
    void invalidateSession();
    void requestTokenWithAuthCode(const std::string& code);
    void configureTokenRequest(platform::URLRequest& request);
    void requestUserUID();
    void requestUserInfo();
    void readTokens(const platform::Data& body);
    void readUserXML(const platform::Data& body);
    void authorizationStageDidFinishWithError(const std::optional<platform::Error>& error);
    void onStageTimeout();
    void observeServiceFailures();
    void onAuthorizationDidFinish2();

    Stage m_stage { kIdle };
    std::shared_ptr<MPURLSession> m_session;
    std::optional<platform::Data> m_responseData;
    std::shared_ptr<platform::Timer> m_stageTimer;
    platform::NotificationCenter::ObserverToken m_failureObserver;
    bool m_refreshFailed { false };
    platform::ViewControllerRef m_loginViewController;
};
