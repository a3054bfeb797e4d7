/*
 * Plays an OAuth 2 authorization server and the web service behind it, on an HTTPS
 * PrinterSimulator. A sign-in form or approve() leads through decide() to a one-time code, the
 * token path trades the code for an access and a refresh token, and the added routes are then
 * reached with the access token. Codes, tokens, routes and counters live in one State behind one
 * mutex, which is not recursive, so code that holds it must not call a method that locks it again.
 * The settings helpers at the end write the simulator's addresses and client into the user
 * defaults and remove them again.
 */
#include "tests/support/cloud/CloudServiceSimulator.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/foundation/UserDefaults.h"
#include "tests/support/cloud-print-simulator/OAuthWire.h"

namespace testsupport::cloud {

namespace simulator_detail {

using Parameters = std::map<std::string, std::string>;

// Seconds since the epoch with fractions, on the same scale as AccessToken::expiresAt.
double now()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Gives two digits a byte, so 16 bytes make 32 characters. A failing random source ends the
// process, so no predictable code or token is handed out.
std::string randomHex(std::size_t bytes)
{
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        std::abort();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : buffer) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// RFC 7636 section 4.2, S256: base64url of the verifier's SHA-256, no padding.
std::string s256(const std::string& verifier)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    // The 32-byte digest becomes 44 characters and a closing zero, which fit in 64. One of the 44
    // is "=", so 43 remain after the trimming below.
    unsigned char encoded[64];
    const int length = EVP_EncodeBlock(encoded, digest, sizeof digest);
    std::string text(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    for (char& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

std::optional<std::string> base64Decoded(const std::string& text)
{
    std::vector<unsigned char> out(text.size() + 3);
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // For "YTo=" the decoder reports 3 bytes, "a:" and a zero. The one "=" takes the size down to
    // 2, so the zero does not end up in the client secret.
    std::size_t size = static_cast<std::size_t>(length);
    // EVP_DecodeBlock counts the padding's bytes as zeros.
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && size > 0; ++it)
        --size;
    return std::string(reinterpret_cast<const char*>(out.data()), size);
}

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again. Quotes are covered because the results also go into attribute values.
std::string htmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string withQuery(const std::string& address, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out = address;
    char separator = address.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : pairs) {
        out += separator;
        separator = '&';
        out += oauth_wire::percentEncoded(name);
        out += '=';
        out += oauth_wire::percentEncoded(value);
    }
    return out;
}

Reply redirect(const std::string& location)
{
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/html";
    reply.headers.emplace_back("Location", location);
    return reply;
}

Reply oauthError(int status, const std::string& code)
{
    // The code goes in unescaped, so it must not hold a quote or a backslash.
    std::string body = "{\"error\":\"";
    body += code;
    body += "\"}";
    return CloudServiceSimulator::jsonReply(status, body);
}

// A missing parameter and an empty one look the same to the caller. Where the difference matters,
// as for "state" in decide(), the map itself is asked.
std::string value(const Parameters& parameters, const std::string& name)
{
    auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

} // namespace simulator_detail

using namespace simulator_detail;

struct CloudServiceSimulator::State {
    // What an authorization code is bound to when it is given out. The exchange must repeat the
    // redirect address and, unless the challenge is empty, prove it with the verifier. A used code
    // stays in the map and is refused from then on.
    struct Code {
        std::string redirectURI;
        std::string challenge;
        bool used { false };
    };
    struct AccessToken {
        std::string refreshToken; // the grant it came from
        double expiresAt { 0 }; // 0: never
        bool valid { true };
    };
    // One of the two functions is set and the other is null: addRoute() fills `route`,
    // addOpenRoute() fills `open`. handle() tells the kinds apart by testing `open`.
    struct RouteEntry {
        std::string method;
        std::string prefix;
        Route route;
        std::function<Reply(const Request&)> open;
    };

    // Guards all the members below, which the request handler and the test's own calls both reach.
    mutable std::mutex mutex;
    std::map<std::string, Code> codes;
    std::map<std::string, AccessToken> accessTokens;
    std::map<std::string, bool> refreshTokens; // valid or not
    std::vector<RouteEntry> routes;
    int codeExchanges { 0 };
    int refreshes { 0 };
    // Counts the revoke requests that passed client authentication, also those naming an unknown
    // token.
    int revocations { 0 };
};

CloudServiceSimulator::CloudServiceSimulator() : CloudServiceSimulator(Options {}) { }

CloudServiceSimulator::CloudServiceSimulator(Options options)
    : m_options(std::move(options)), m_state(std::make_shared<State>())
{
    PrinterSimulator::Options serverOptions;
    serverOptions.address = m_options.address;
    serverOptions.https = true;
    m_server = std::make_unique<PrinterSimulator>(serverOptions);
    // The handler keeps a pointer to this object, so the simulator must stay at its address while
    // the server can still call it.
    m_server->setRequestHandler([this](const Request& request, const std::function<bool(double)>&) -> std::optional<Reply> {
        // Scripted answers queued for the path come first.
        if (m_server->pendingScriptedAnswers(request.path) > 0)
            return std::nullopt;
        return handle(request);
    });
}

CloudServiceSimulator::~CloudServiceSimulator()
{
    // Stopped before the members go away, because the handler uses m_options and m_state through
    // `this`.
    m_server->stop();
}

bool CloudServiceSimulator::start()
{
    return m_server->start();
}

void CloudServiceSimulator::stop()
{
    m_server->stop();
}

std::string CloudServiceSimulator::baseURL() const
{
    return m_server->baseURL();
}

std::string CloudServiceSimulator::certificatePEM() const
{
    return m_server->certificatePEM();
}

// An empty method matches any method. The route is called only for a request with a valid access
// token; handle() answers 401 itself otherwise.
void CloudServiceSimulator::addRoute(const std::string& method, const std::string& pathPrefix, Route route)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->routes.push_back({ method, pathPrefix, std::move(route), nullptr });
}

// Like addRoute(), but the handler is called without a look at the Authorization header and gets
// no Caller.
void CloudServiceSimulator::addOpenRoute(const std::string& method, const std::string& pathPrefix,
    std::function<Reply(const Request&)> route)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->routes.push_back({ method, pathPrefix, nullptr, std::move(route) });
}

namespace simulator_detail {

// Carries the authorize request's parameters along as hidden fields, so that the posted form alone
// gives decide() all it needs: client, redirect address, challenge and state.
std::string signInPage(const Parameters& parameters, const std::string& notice)
{
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width\"><title>Sign in</title></head>\n<body>\n"
                       "<h1>Sign in</h1>\n";
    if (!notice.empty()) {
        html += "<p id=\"notice\">";
        html += htmlEscaped(notice);
        html += "</p>\n";
    }
    html += "<form id=\"signin\" method=\"post\" action=\"";
    html += CloudServiceSimulator::kAuthorizePath;
    html += "\">\n";
    for (const auto& [name, text] : parameters) {
        // On a second try these come from the form posted before. Leaving them out keeps the old
        // password out of the page and lets the new input stand alone.
        if (name == "user" || name == "password" || name == "decision")
            continue;
        html += "<input type=\"hidden\" name=\"";
        html += htmlEscaped(name);
        html += "\" value=\"";
        html += htmlEscaped(text);
        html += "\">\n";
    }
    html += "<p><label>User <input id=\"user\" name=\"user\" type=\"text\" autocomplete=\"username\"></label></p>\n"
            "<p><label>Password <input id=\"password\" name=\"password\" type=\"password\"></label></p>\n"
            "<p><button id=\"approve\" name=\"decision\" value=\"approve\" type=\"submit\">Allow</button>\n"
            "<button id=\"deny\" name=\"decision\" value=\"deny\" type=\"submit\">Deny</button></p>\n"
            "</form>\n</body></html>\n";
    return html;
}

} // namespace simulator_detail

namespace simulator_detail {

// The authorize request's own checks: the client and its redirect address.
std::optional<Reply> refusedAuthorize(const CloudServiceSimulator::Options& options, const Parameters& parameters)
{
    // Answered with a page and not a redirect, since the redirect address is itself one of the
    // things that did not have to match.
    if (value(parameters, "client_id") != options.clientId || value(parameters, "redirect_uri") != options.redirectURL
        || value(parameters, "response_type") != "code")
        return CloudServiceSimulator::htmlReply(400, "<!DOCTYPE html><html><body><p>Unknown application.</p></body></html>");
    // Only the S256 method passes here, as the exchange compares against s256(). Without
    // requirePKCE a challenge may be absent, but one that is sent is still stored and checked
    // later.
    if (options.requirePKCE
        && (value(parameters, "code_challenge").empty() || value(parameters, "code_challenge_method") != "S256"))
        return CloudServiceSimulator::htmlReply(400, "<!DOCTYPE html><html><body><p>PKCE required.</p></body></html>");
    return std::nullopt;
}

} // namespace simulator_detail

namespace {

// The form's answer: the redirect with a code or an error, or the form
// again for a wrong user or password.
Reply decide(const CloudServiceSimulator::Options& options, CloudServiceSimulator::State& state, const Parameters& parameters)
{
    // Checked again although the form page was checked, because the hidden fields come back from
    // the client, and approve() and deny() arrive here without a page.
    if (auto refused = refusedAuthorize(options, parameters))
        return *refused;
    std::vector<std::pair<std::string, std::string>> answer;
    if (value(parameters, "decision") == "deny") {
        answer.emplace_back("error", "access_denied");
    } else {
        // A wrong login is a 200 with the form again, not a redirect, so the sign-in can go on
        // with the same parameters. No code is made.
        if (value(parameters, "user") != options.user || value(parameters, "password") != options.password)
            return CloudServiceSimulator::htmlReply(200, signInPage(parameters, "The user name or password is wrong."));
        const std::string code = randomHex(16);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.codes[code] = { value(parameters, "redirect_uri"), value(parameters, "code_challenge"), false };
        }
        answer.emplace_back("code", code);
    }
    // Sent back whenever it was given, even if empty, and also with an error. The client uses it
    // to match the answer to its request. A denial gives "?error=access_denied&state=x".
    if (parameters.count("state"))
        answer.emplace_back("state", value(parameters, "state"));
    return redirect(withQuery(options.redirectURL, answer));
}

} // namespace

namespace simulator_detail {

// Optional members are left out, not sent empty: "expires_in" without a positive lifetime,
// "refresh_token" when none is passed, and the account identifier when no key is set for it.
std::string tokenAnswer(const CloudServiceSimulator::Options& options, const std::string& access,
    const std::optional<std::string>& refresh)
{
    std::string body = "{\"access_token\":";
    body += CloudServiceSimulator::jsonString(access);
    body += ",\"token_type\":\"bearer\"";
    if (options.tokenLifetime > 0) {
        body += ",\"expires_in\":";
        body += std::to_string(options.tokenLifetime);
    }
    if (refresh) {
        body += ",\"refresh_token\":";
        body += CloudServiceSimulator::jsonString(*refresh);
    }
    if (!options.accountIdKey.empty()) {
        body += ',';
        body += CloudServiceSimulator::jsonString(options.accountIdKey);
        body += ':';
        body += CloudServiceSimulator::jsonString(options.accountId);
    }
    body += '}';
    return body;
}

} // namespace simulator_detail

// Tries the authorize path, then the token and revoke paths, then the added routes, so a route
// cannot replace one of the fixed paths. An empty result means that nothing here answers the
// request.
std::optional<Reply> CloudServiceSimulator::handle(const Request& request)
{
    const bool post = request.method == "POST";
    if (request.path == kAuthorizePath) {
        if (request.method == "GET") {
            const Parameters parameters = oauth_wire::queryItems(request.query, true);
            if (auto refused = refusedAuthorize(m_options, parameters))
                return *refused;
            return htmlReply(200, signInPage(parameters, {}));
        }
        if (post)
            return decide(m_options, *m_state, oauth_wire::queryItems(request.body, true));
        return htmlReply(405, "");
    }
    if ((request.path == kTokenPath || request.path == kRevokePath) && !post)
        return oauthError(405, "invalid_request");
    if (request.path == kTokenPath || request.path == kRevokePath) {
        const Parameters form = oauth_wire::queryItems(request.body, true);
        // Client authentication, as the service wants it.
        std::string id;
        std::string secret;
        // The pair is split at the first colon and each half is percent-decoded after that, so an
        // identifier "a:b" must arrive as "a%3Ab". A missing or undecodable header leaves both
        // strings empty for the comparison below.
        if (m_options.clientAuthentication == ClientAuthentication::Basic) {
            auto header = request.headers.find("authorization");
            if (header != request.headers.end() && header->second.rfind("Basic ", 0) == 0) {
                if (auto pair = base64Decoded(header->second.substr(6))) {
                    const auto colon = pair->find(':');
                    if (colon != std::string::npos) {
                        id = oauth_wire::percentDecoded(pair->substr(0, colon)).value_or("");
                        secret = oauth_wire::percentDecoded(pair->substr(colon + 1)).value_or("");
                    }
                }
            }
        } else {
            id = value(form, "client_id");
            secret = value(form, "client_secret");
        }
        if (id != m_options.clientId || secret != m_options.clientSecret)
            return oauthError(401, "invalid_client");

        // Held to the end of the token and revoke branch, so finding a code and marking it used
        // are one step. Two requests with the same code cannot both succeed.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (request.path == kRevokePath) {
            ++m_state->revocations;
            const std::string token = value(form, "token");
            // Revoking a refresh token also ends the access tokens recorded as coming from it.
            // Revoking an access token, below, leaves its refresh token valid. An unknown token
            // still gets the 200 answer.
            if (auto refresh = m_state->refreshTokens.find(token); refresh != m_state->refreshTokens.end()) {
                refresh->second = false;
                for (auto& [access, entry] : m_state->accessTokens)
                    if (entry.refreshToken == token)
                        entry.valid = false;
            }
            if (auto access = m_state->accessTokens.find(token); access != m_state->accessTokens.end())
                access->second.valid = false;
            return jsonReply(200, "{}");
        }

        const std::string grant = value(form, "grant_type");
        std::string refresh;
        if (grant == "authorization_code") {
            auto code = m_state->codes.find(value(form, "code"));
            if (code == m_state->codes.end() || code->second.used || code->second.redirectURI != value(form, "redirect_uri"))
                return oauthError(400, "invalid_grant");
            if (!code->second.challenge.empty() && s256(value(form, "code_verifier")) != code->second.challenge)
                return oauthError(400, "invalid_grant");
            // Marked only after both checks, so a wrong verifier or redirect address does not use
            // up the code.
            code->second.used = true;
            ++m_state->codeExchanges;
            refresh = randomHex(20);
            m_state->refreshTokens[refresh] = true;
        } else if (grant == "refresh_token") {
            auto kept = m_state->refreshTokens.find(value(form, "refresh_token"));
            if (kept == m_state->refreshTokens.end() || !kept->second)
                return oauthError(400, "invalid_grant");
            ++m_state->refreshes;
            refresh = kept->first;
            // The old token stays in the map as invalid, so using it again gives "invalid_grant".
            // Adding the new one leaves `kept` usable, since a std::map keeps its iterators on
            // insertion.
            if (m_options.rotateRefreshTokens) {
                kept->second = false;
                refresh = randomHex(20);
                m_state->refreshTokens[refresh] = true;
            }
        } else {
            return oauthError(400, "unsupported_grant_type");
        }
        const std::string access = randomHex(20);
        // With a lifetime of 3600, a token issued at second 1000 expires at 4600. Without a
        // lifetime the stored 0 means that it does not expire.
        m_state->accessTokens[access] = { refresh, m_options.tokenLifetime > 0 ? now() + static_cast<double>(m_options.tokenLifetime) : 0, true };
        // A refresh without rotation sends no refresh token, and the client goes on with the one
        // it has.
        const bool sendRefresh = grant == "authorization_code" || m_options.rotateRefreshTokens;
        return jsonReply(200, tokenAnswer(m_options, access, sendRefresh ? std::optional<std::string>(refresh) : std::nullopt));
    }

    // The service's routes: the longest matching prefix.
    std::optional<State::RouteEntry> chosen;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // For "/files/upload/1" the prefix "/files/upload" wins over "/files", whatever the order
        // they were added in. Between equal lengths the earlier entry stays. The match is on plain
        // text, so "/files" also takes "/filesystem".
        for (const auto& entry : m_state->routes) {
            if (!entry.method.empty() && entry.method != request.method)
                continue;
            if (request.path.rfind(entry.prefix, 0) != 0)
                continue;
            // Copied, so that the handler runs after the lock is released and may call the
            // simulator's locking methods.
            if (!chosen || entry.prefix.size() > chosen->prefix.size())
                chosen = entry;
        }
    }
    if (!chosen)
        return std::nullopt;
    if (chosen->open)
        return chosen->open(request);
    Caller caller;
    auto header = request.headers.find("authorization");
    if (header != request.headers.end() && header->second.rfind("Bearer ", 0) == 0)
        caller.accessToken = header->second.substr(7);
    // Must stay outside the block above, as it takes the mutex itself. Without a Bearer header the
    // token is empty, which is not in the map, and the answer is 401.
    if (!isValidAccessToken(caller.accessToken)) {
        Reply refused = jsonReply(401, "{\"error\":\"invalid_token\"}");
        refused.headers.emplace_back("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        return refused;
    }
    caller.accountId = m_options.accountId;
    return chosen->route(request, caller);
}

// Plays the user who signs in and allows access, with no HTTP request made. Returns the redirect
// address with a code that the token path accepts, or none when the request is refused. An address
// without a query is refused, as its response_type is missing.
std::optional<std::string> CloudServiceSimulator::approve(const std::string& authorizeURL)
{
    const auto question = authorizeURL.find('?');
    Parameters parameters = oauth_wire::queryItems(question == std::string::npos ? std::string() : authorizeURL.substr(question + 1), true);
    parameters["user"] = m_options.user;
    parameters["password"] = m_options.password;
    parameters["decision"] = "approve";
    Reply reply = decide(m_options, *m_state, parameters);
    for (const auto& [name, text] : reply.headers)
        if (reply.status == 302 && name == "Location")
            return text;
    return std::nullopt;
}

// The same short cut for the Deny button. It needs no user or password, and the address returned
// carries "error=access_denied".
std::optional<std::string> CloudServiceSimulator::deny(const std::string& authorizeURL)
{
    const auto question = authorizeURL.find('?');
    Parameters parameters = oauth_wire::queryItems(question == std::string::npos ? std::string() : authorizeURL.substr(question + 1), true);
    parameters["decision"] = "deny";
    Reply reply = decide(m_options, *m_state, parameters);
    for (const auto& [name, text] : reply.headers)
        if (reply.status == 302 && name == "Location")
            return text;
    return std::nullopt;
}

// Makes a linked pair directly, without a code, so codeExchanges() does not count it. The tokens
// then behave like those from the token path, including expiry and revocation.
CloudServiceSimulator::IssuedTokens CloudServiceSimulator::issueTokens()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    IssuedTokens issued { randomHex(20), randomHex(20) };
    m_state->refreshTokens[issued.refreshToken] = true;
    m_state->accessTokens[issued.accessToken] = { issued.refreshToken,
        m_options.tokenLifetime > 0 ? now() + static_cast<double>(m_options.tokenLifetime) : 0, true };
    return issued;
}

void CloudServiceSimulator::expireAccessTokens()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // 1 is a second after the epoch, long past, while 0 would mean no expiry. Refresh tokens stay
    // valid, so a client can recover by refreshing.
    for (auto& [token, entry] : m_state->accessTokens)
        entry.expiresAt = 1;
}

// Unlike expireAccessTokens(), this ends the refresh tokens too, so a client has to sign in again.
// Tokens issued afterwards are valid.
void CloudServiceSimulator::revokeAll()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (auto& [token, entry] : m_state->accessTokens)
        entry.valid = false;
    for (auto& [token, valid] : m_state->refreshTokens)
        valid = false;
}

bool CloudServiceSimulator::isValidAccessToken(const std::string& token) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    auto found = m_state->accessTokens.find(token);
    if (found == m_state->accessTokens.end() || !found->second.valid)
        return false;
    // A token is refused from the very second it expires, as the comparison is strict.
    return found->second.expiresAt == 0 || found->second.expiresAt > now();
}

// Counts successful exchanges only; a refused code leaves it unchanged. refreshes() counts in the
// same way.
int CloudServiceSimulator::codeExchanges() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->codeExchanges;
}

int CloudServiceSimulator::refreshes() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->refreshes;
}

int CloudServiceSimulator::revocations() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->revocations;
}

Reply CloudServiceSimulator::jsonReply(int status, const std::string& json)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = json;
    return reply;
}

Reply CloudServiceSimulator::htmlReply(int status, const std::string& html)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = html;
    return reply;
}

// Returns the text with its surrounding quotes, ready to be put into a JSON body. Bytes from 0x80
// up pass unchanged, so UTF-8 input stays UTF-8.
std::string CloudServiceSimulator::jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

// Keys are "MP", the service and the entry, so "Drive" gives "MPDriveTokenURL". Earlier values are
// overwritten. The returned keys are meant for clearSettings().
std::vector<std::string> pointSettingsAt(const std::string& service, const CloudServiceSimulator& simulator)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    const auto& options = simulator.options();
    const std::vector<std::pair<std::string, std::string>> entries {
        { "APIBaseURL", simulator.baseURL() },
        { "ContentBaseURL", simulator.baseURL() },
        { "AuthorizeURL", simulator.authorizeURL() },
        { "TokenURL", simulator.tokenURL() },
        { "RevokeURL", simulator.revokeURL() },
        { "RedirectURL", options.redirectURL },
        { "TrackedHost", options.address },
        { "ClientId", options.clientId },
        { "ClientSecret", options.clientSecret },
    };
    std::vector<std::string> keys;
    for (const auto& [entry, text] : entries) {
        std::string key = "MP";
        key += service;
        key += entry;
        defaults->setObject(platform::Value(text), key);
        keys.push_back(key);
    }
    return keys;
}

// Removes the keys and does not bring back values they had before pointSettingsAt().
void clearSettings(const std::vector<std::string>& keys)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const auto& key : keys)
        defaults->removeObjectForKey(key);
}

} // namespace testsupport::cloud
