#pragma once
// The common core of the cloud service simulators, on the printer
// simulator's HTTP and TLS server (HTTPS on a loopback address, a
// certificate of its own that only the test trusts):
//
// - the OAuth 2 sign-in: GET kAuthorizePath shows an HTML form (user and
//   password fields, approve and deny buttons, the query's parameters
//   kept in hidden fields); POST kAuthorizePath with the right user and
//   password and "approve" redirects (302) to the redirect address with
//   "code" and the "state" it was given, "deny" with
//   "error=access_denied" and the state. client_id, redirect_uri and
//   response_type=code are checked; a PKCE challenge is kept with the
//   code when one came (required when Options::requirePKCE).
// - the token endpoint (kTokenPath, form POST): grant_type
//   authorization_code (the code once, with its redirect_uri and
//   code_verifier) and refresh_token; the client authenticates with HTTP
//   Basic or in the form, as Options say. Answers JSON (RFC 6749 section
//   5.1/5.2): access_token, token_type "bearer", expires_in, refresh_token,
//   and the account id under Options::accountIdKey.
// - revocation (kRevokePath, RFC 7009): the token (access or refresh) and
//   everything issued with it stop counting.
// - bearer-checked API routes the service simulators add (addRoute):
//   a missing, unknown, expired or revoked access token answers 401.
// - scripted faults per path through server() (status, stall, cut body,
//   dropped connection), and the request log (requests()).
//
// Thread-safe: the server answers on its own threads.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport::cloud {

using Request = PrinterSimulator::Request;
using Reply = PrinterSimulator::ScriptedAnswer;

class CloudServiceSimulator {
public:
    static constexpr const char* kAuthorizePath = "/oauth2/authorize";
    static constexpr const char* kTokenPath = "/oauth2/token";
    static constexpr const char* kRevokePath = "/oauth2/revoke";

    enum class ClientAuthentication { Basic, Form };

    struct Options {
        std::string address { "127.0.0.60" };
        std::string clientId { "exampleclientid" };
        std::string clientSecret { "exampleclientsecret" };
        std::string redirectURL { "steward-test://oauth2/callback" };
        std::string user { "reader@example.com" };
        std::string password { "correct horse" };
        std::string accountId { "account-0001" };
        std::string accountIdKey { "account_id" };
        ClientAuthentication clientAuthentication { ClientAuthentication::Basic };
        bool requirePKCE { true };
        // Seconds an access token counts; 0: the answer has no expires_in
        // and tokens never expire.
        long long tokenLifetime { 3600 };
        // Whether a refresh issues a new refresh token too.
        bool rotateRefreshTokens { false };
    };

    // An API route's view of the request: the account its token belongs to.
    struct Caller {
        std::string accountId;
        std::string accessToken;
    };
    using Route = std::function<Reply(const Request& request, const Caller& caller)>;

    CloudServiceSimulator();
    explicit CloudServiceSimulator(Options options);
    ~CloudServiceSimulator();
    CloudServiceSimulator(const CloudServiceSimulator&) = delete;
    CloudServiceSimulator& operator=(const CloudServiceSimulator&) = delete;

    bool start();
    void stop();

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] std::string baseURL() const;
    [[nodiscard]] std::string authorizeURL() const { return baseURL() + kAuthorizePath; }
    [[nodiscard]] std::string tokenURL() const { return baseURL() + kTokenPath; }
    [[nodiscard]] std::string revokeURL() const { return baseURL() + kRevokePath; }
    [[nodiscard]] std::string certificatePEM() const;
    // The server underneath: faults (setFault), scripted answers
    // (queueAnswers, which come before routes), its log.
    [[nodiscard]] PrinterSimulator& server() { return *m_server; }

    // An API route: requests whose method matches (empty: any) and whose
    // path starts with `pathPrefix` reach `route` once their bearer token
    // counts (else 401 with a JSON error body). The longest prefix wins.
    void addRoute(const std::string& method, const std::string& pathPrefix, Route route);
    // A route without the bearer check (uploads signed otherwise, pages).
    void addOpenRoute(const std::string& method, const std::string& pathPrefix,
        std::function<Reply(const Request& request)> route);

    // ---- The sign-in without a browser: what the form's buttons do for
    // the authorize page's address. The redirect address with its query,
    // or none when the authorize request itself is refused.
    [[nodiscard]] std::optional<std::string> approve(const std::string& authorizeURL);
    [[nodiscard]] std::optional<std::string> deny(const std::string& authorizeURL);

    // ---- Tokens
    // Tokens issued straight (as if signed in), for API tests.
    struct IssuedTokens {
        std::string accessToken;
        std::string refreshToken;
    };
    [[nodiscard]] IssuedTokens issueTokens();
    // Every access token issued so far stops counting (they expire).
    void expireAccessTokens();
    // Every token stops counting (the user revoked the application).
    void revokeAll();
    [[nodiscard]] bool isValidAccessToken(const std::string& token) const;
    // How many codes, refreshes and revocations the token endpoints took.
    [[nodiscard]] int codeExchanges() const;
    [[nodiscard]] int refreshes() const;
    [[nodiscard]] int revocations() const;

    // ---- The log
    [[nodiscard]] std::vector<Request> requests() const { return m_server->requests(); }
    [[nodiscard]] std::size_t requestCount(const std::string& path) const { return m_server->requestCount(path); }

    // JSON answers and errors in the services' common shape.
    [[nodiscard]] static Reply jsonReply(int status, const std::string& json);
    [[nodiscard]] static Reply htmlReply(int status, const std::string& html);
    [[nodiscard]] static std::string jsonString(const std::string& text);

    struct State; // internal

private:
    std::optional<Reply> handle(const Request& request);

    Options m_options;
    std::unique_ptr<PrinterSimulator> m_server;
    std::shared_ptr<State> m_state;
};

// Points a service's settings (user defaults) at the simulator: API,
// content, authorize, token, revoke addresses, the redirect address and the
// client credentials; `service` is the settings' name ("Dropbox", "Box",
// "Google", "Facebook", "Evernote"). Returns the keys set, for clearing.
std::vector<std::string> pointSettingsAt(const std::string& service, const CloudServiceSimulator& simulator);
void clearSettings(const std::vector<std::string>& keys);

} // namespace testsupport::cloud
