#pragma once
// The e-mail sign-in: the user gives an address, the account service mails
// a link with a verification code, and the code (typed, or taken from the
// link when it opens the program) is traded for the access token that
// signs every cloud print request with OAuth 1.0 (PLAINTEXT, over TLS).
//
// States: signed out → e-mail request running → waiting for the code (a
// request token is kept) → verification running → signed in (an access
// token is kept). Tokens and the last code live in the keychain.
//
// Its requests go only to HTTPS endpoints (the PLAINTEXT signature carries
// the secrets); another address fails the step without sending.
//
// Main thread only (checked in Debug): the session calls back on the main
// run loop. One request at a time: a new one cancels the running one.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/account/MPOAuthSignatureProvider.h"
#include "cloudprint/account/MPOAuthToken.h"
#include "core/http/IMPURLSessionTaskDelegate.h"

class MPURLSession;

namespace MPOAuth1Settings {
// Keys of the application's defaults.
inline constexpr const char* kConsumerKey = "OAuthConsumerKey";
inline constexpr const char* kConsumerSecret = "OAuthConsumerSecret";
// Off: the program counts as signed in without a token (test set-ups).
inline constexpr const char* kCloudPrintAuthorization = "CloudPrintAuthorization";
} // namespace MPOAuth1Settings

class MPOAuth1Center : public MPOAuthCenter, public IMPURLSessionDataTaskDelegate {
public:
    [[nodiscard]] static std::shared_ptr<MPOAuth1Center> center();
    ~MPOAuth1Center() override;

    [[nodiscard]] std::uint32_t version() const override { return 10000; }
    [[nodiscard]] std::string userDefaultsKey() const override { return "OAuth"; }
    [[nodiscard]] bool isWebLoginSupported() const override { return false; }
    [[nodiscard]] bool isAuthorized() const override;
    // A request token is kept: the code is awaited.
    [[nodiscard]] bool isVerificationNeeded() const override { return requestToken().has_value(); }
    [[nodiscard]] bool isUnderVerification() const override { return m_verificationRequestSent; }
    [[nodiscard]] bool isActive() const { return m_session != nullptr; }

    void initiateAuthorizationWithEmail(const std::string& address) override;
    // The code as the user or the link gave it, decoded.
    void continueAuthorizationWithVerificationCode(const std::string& code) override;
    // With the last code; nothing when none is kept.
    void continueAuthorizationWithLastVerificationCode() override;
    // Cancels the running request without telling anyone.
    void cancel() override;
    void discardAuthorization() override;
    void signRequest(platform::URLRequest& request) override { signRequest(request, true); }
    void signRequest(platform::URLRequest& request, bool useToken);

    [[nodiscard]] std::optional<MPOAuthToken> requestToken() const;
    [[nodiscard]] std::optional<MPOAuthToken> accessToken() const;
    [[nodiscard]] std::optional<std::string> verificationCode() const;
    [[nodiscard]] const MPOAuthServiceProvider& serviceProvider() const { return m_provider; }
    // The language the token request asks the mail in ("en", "zhcn", "zhtw", ...).
    [[nodiscard]] static std::string preferredLanguage(const std::vector<std::string>& localizations);

    // Session events.
    void didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession&, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    MPOAuth1Center();
    void sendRequest(const std::shared_ptr<platform::URLRequest>& request, bool useToken);
    void setSession(std::shared_ptr<MPURLSession> session);
    void fail(const platform::Error& error);
    void storeToken(const char* kept, const char* dropped, const MPOAuthToken& token);

    MPOAuthConsumer m_consumer;
    MPOAuthServiceProvider m_provider;
    std::shared_ptr<MPURLSession> m_session;
    std::optional<std::string> m_emailVerificationAddress;
    platform::Data m_responseData;
    std::shared_ptr<platform::URLResponse> m_response;
    // Read by signRequest() on any thread.
    std::atomic<bool> m_verificationRequestSent { false };
    bool m_challengeFailed { false };
    // The answer's status was turned away: the step fails as cancelled.
    bool m_refused { false };
};
