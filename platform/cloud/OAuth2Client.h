#pragma once
// The OAuth 2 authorization-code sign-in (RFC 6749 section 4.1) of one
// cloud service, with PKCE (RFC 7636, S256) and a random "state" that the
// callback must bring back:
//
//   beginAuthorization() -> the authorize page's address (shown in a web
//   sign-in screen) ... the service sends the browser to the redirect
//   address -> finishAuthorization(callback) checks the state, trades the
//   code for tokens at the token endpoint and keeps them in the keychain
//   under the service and the account the answer names.
//
// A callback with another or no state, or one that comes while no sign-in
// runs, is refused (kCloudServiceErrorForgedCallback) and the running
// sign-in, if any, stays as it was; a callback with "error" ends the sign-in
// (kCloudServiceErrorAccessDenied). Tokens: refresh (grant_type
// refresh_token; a refresh token the answer leaves out is kept), expiry
// (from "expires_in"; a token within `expiryMargin` of its end counts as
// expired), revocation (RFC 7009; the tokens are forgotten whatever the
// service answers).
//
// Client authentication at the token endpoint: HTTP Basic (RFC 6749
// section 2.3.1) or the client id and secret in the form, as the service
// wants. Tokens are never logged and never in user defaults.
//
// Lives on the thread that made it (checked in Debug), whose run loop must
// turn: the session calls back there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/CloudAuthorizer.h"
#include "platform/cloud/CloudRequests.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/OAuth2Tokens.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform {
class URLRequest;
}

namespace platform::cloud {

struct OAuth2Configuration {
    // Names the keychain items ("Dropbox", ...) and the errors.
    std::string serviceName;
    std::string authorizeURL;
    std::string tokenURL;
    std::string revokeURL; // empty: the service has none; revocation only forgets
    std::string redirectURL;
    std::string clientId;
    std::string clientSecret;
    std::string scope; // empty: none sent
    enum class ClientAuthentication { Basic, Form };
    ClientAuthentication clientAuthentication { ClientAuthentication::Basic };
    // Further authorize-page parameters a service wants (in order).
    std::vector<std::pair<std::string, std::string>> extraAuthorizeParameters;
    // The token answer's entry naming the account ("account_id", "uid",
    // "user_id"); empty or missing in the answer: kDefaultAccount.
    std::string accountIdKey;
    // Seconds before the end of a token at which it is refreshed already.
    double expiryMargin { 60 };
    // Longest answer of the token endpoint read.
    std::size_t maximumAnswerBytes { 64 * 1024 };

    // From the service's settings (authorize, token, revoke, redirect,
    // client id and secret, scope).
    [[nodiscard]] static OAuth2Configuration fromSettings(CloudService service);
};

class OAuth2Client : public CloudAuthorizer, public std::enable_shared_from_this<OAuth2Client> {
public:
    using TokensCompletion = std::function<void(const Result<OAuth2Tokens>&)>;
    using StatusCompletion = std::function<void(const Status&)>;

    [[nodiscard]] static std::shared_ptr<OAuth2Client> create(OAuth2Configuration configuration);
    ~OAuth2Client() override;

    [[nodiscard]] const OAuth2Configuration& configuration() const { return m_configuration; }

    // ---- Sign-in
    // Starts a sign-in (a running one is dropped): a new state and code
    // verifier; the authorize page's address.
    [[nodiscard]] std::string beginAuthorization();
    [[nodiscard]] bool isAuthorizing() const { return m_pendingState.has_value(); }
    // Whether `url` is the redirect address (scheme, host, port and path
    // match; the query is the callback's).
    [[nodiscard]] bool isRedirect(const std::string& url) const;
    // The callback the web page reached. A forged one answers at once
    // (the running sign-in goes on); otherwise the sign-in ends: the code
    // is traded for tokens, which are kept and become the current account.
    void finishAuthorization(const std::string& callbackURL, TokensCompletion completion);
    // Drops the running sign-in (a token exchange under way is cancelled;
    // its completion hears kURLErrorCancelled).
    void cancelAuthorization();

    // ---- Accounts and tokens
    // The account requests are signed for; the last signed-in one unless set.
    [[nodiscard]] std::optional<std::string> currentAccount() const { return m_currentAccount; }
    void setCurrentAccount(std::optional<std::string> account) { m_currentAccount = std::move(account); }
    // Accounts with tokens in the keychain.
    [[nodiscard]] std::vector<std::string> accounts() const;
    [[nodiscard]] std::optional<OAuth2Tokens> tokens(const std::string& account) const;
    [[nodiscard]] bool isLinked(const std::string& account) const { return tokens(account).has_value(); }
    // Trades the refresh token for a new access token (kept); without one,
    // kCloudServiceErrorNotSignedIn. A refused refresh (400, 401) forgets
    // the account's tokens.
    void refresh(const std::string& account, TokensCompletion completion);
    // The tokens, refreshed first when expired.
    void validTokens(const std::string& account, TokensCompletion completion);
    // Revokes at the service (refresh token, else access token) and forgets
    // the tokens here whatever the answer.
    void revoke(const std::string& account, StatusCompletion completion);
    // Forgets the tokens without asking the service.
    void forget(const std::string& account);

    // ---- CloudAuthorizer: the current account's bearer token (refreshed
    // first when expired).
    void prepare(std::function<void(const Status&)> completion) override;
    void authorize(URLRequest& request) override;
    [[nodiscard]] bool canRefresh() const override;
    void refreshAfterUnauthorized(std::function<void(const Status&)> completion) override;

    // The keychain service the tokens are kept under ("cloud.<service>").
    [[nodiscard]] std::string keychainService() const;

private:
    explicit OAuth2Client(OAuth2Configuration configuration);
    using Form = std::vector<std::pair<std::string, std::string>>;
    // POSTs the form to `address` with the client's authentication.
    std::shared_ptr<CloudRequestTask> post(const std::string& address, Form form,
        std::function<void(const Result<Data>&, int status)> completion);
    void exchangeCode(const std::string& code, const std::string& verifier, TokensCompletion completion);
    void store(const OAuth2Tokens& tokens);

    ThreadAffinity m_thread;
    OAuth2Configuration m_configuration;
    std::unique_ptr<CloudRequests> m_requests;
    std::optional<std::string> m_pendingState;
    std::string m_codeVerifier;
    std::optional<std::string> m_currentAccount;
    std::shared_ptr<CloudRequestTask> m_exchangeTask;
    TokensCompletion m_exchangeCompletion;
    // Completions waiting for a refresh under way, by account.
    std::map<std::string, std::vector<TokensCompletion>> m_refreshWaiters;
};

// PKCE's S256 challenge of a verifier (RFC 7636 section 4.2): base64url of
// its SHA-256, without padding.
[[nodiscard]] std::string pkceChallenge(const std::string& verifier);
// RFC 3986 unreserved characters stay, every other byte %XX (upper case):
// the form and query encoding of the OAuth requests.
[[nodiscard]] std::string formEncoded(std::string_view text);
[[nodiscard]] std::string formBody(const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace platform::cloud
