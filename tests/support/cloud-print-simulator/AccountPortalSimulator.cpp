/*
 * Simulates an account portal with an OAuth sign-in over HTTPS. A browser gets a code from the
 * sign-up page, after the form or at once when a session is live; the client trades the code for
 * an access and a refresh token, and the access token opens the validation and user pages.
 * handle() answers every request while holding m_mutex, so requests see the user, session, codes
 * and tokens in a consistent state. Tests change and read the same state through the public
 * methods, which take the lock themselves.
 */
#include "tests/support/cloud-print-simulator/AccountPortalSimulator.h"

#include <openssl/evp.h>

#include "tests/support/cloud-print-simulator/OAuthWire.h"
#include "tests/support/cloud-print-simulator/SimulatorReply.h"

namespace testsupport {

namespace account_portal_simulator {

PrinterSimulator::ScriptedAnswer portalReply(int status, const std::string& body, const char* type = "text/plain")
{
    return simulatorReply(status, { { "Content-Type", type } }, body);
}

std::string base64(const std::string& text)
{
    // Four characters for each started group of three bytes, plus one for the null that
    // EVP_EncodeBlock appends. Five bytes give 4 * 2 + 1 = 9; the returned count of 8 leaves out
    // the null, and the resize drops it.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// Escapes only the two characters that cannot stand in XML element text. That is enough for values
// placed between tags, as here, but not for attribute values.
std::string portalEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

} // namespace account_portal_simulator

using namespace account_portal_simulator;
using namespace oauth_wire;

AccountPortalSimulator::AccountPortalSimulator(std::string clientID, std::string clientSecret, std::string callback,
    std::string address)
    : m_clientID(std::move(clientID))
    , m_clientSecret(std::move(clientSecret))
    , m_callback(std::move(callback))
    , m_address(std::move(address))
{
    PrinterSimulator::Options options;
    options.address = m_address;
    // The handler holds a bare `this`, so the server must not outlive the members it uses; the
    // destructor stops it first.
    m_server = makeHTTPSSimulator(options, [this](const PrinterSimulator::Request& request) { return handle(request); });
}

AccountPortalSimulator::~AccountPortalSimulator()
{
    m_server->stop();
}

bool AccountPortalSimulator::start()
{
    return m_server->start();
}

std::string AccountPortalSimulator::host() const
{
    return m_address + ":" + std::to_string(m_server->port());
}

void AccountPortalSimulator::setUser(User user)
{
    std::lock_guard lock(m_mutex);
    m_user = std::move(user);
}

// With a live session the sign-up page redirects with a code straight away instead of showing the
// form.
void AccountPortalSimulator::setLiveSession(bool live)
{
    std::lock_guard lock(m_mutex);
    m_live = live;
}

bool AccountPortalSimulator::hasLiveSession() const
{
    std::lock_guard lock(m_mutex);
    return m_live;
}

// Gives a test a code without the browser steps. It comes back unescaped, and its plus and slash
// must be percent-encoded in a query, as redirectWithCode() does.
std::string AccountPortalSimulator::issueCode()
{
    std::lock_guard lock(m_mutex);
    const std::string code = "code+" + std::to_string(++m_serial) + "/x";
    m_codes.insert(code);
    m_live = true;
    return code;
}

std::optional<std::string> AccountPortalSimulator::lastAccessToken() const
{
    std::lock_guard lock(m_mutex);
    return m_lastAccessToken;
}

// Refresh tokens stay valid, so a client can still obtain a new pair. lastAccessToken() goes on
// returning the expired token.
void AccountPortalSimulator::expireAccessTokens()
{
    std::lock_guard lock(m_mutex);
    m_accessTokens.clear();
}

bool AccountPortalSimulator::isAccessTokenValid(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    return m_accessTokens.count(token) > 0;
}

std::vector<std::string> AccountPortalSimulator::rejections() const
{
    std::lock_guard lock(m_mutex);
    return m_rejections;
}

// Called with the lock held.
PrinterSimulator::ScriptedAnswer AccountPortalSimulator::redirectWithCode()
{
    // Repeats the steps of issueCode() instead of calling it, which would lock m_mutex a second
    // time on the same thread.
    const std::string code = "code+" + std::to_string(++m_serial) + "/x";
    m_codes.insert(code);
    m_live = true;
    // The code travels as "authcode", not under the usual OAuth name "code"; the token request
    // below expects it back as "code".
    return simulatorReply(302, { { "Location", m_callback + "?authcode=" + percentEncoded(code) } }, "");
}

// Returns the refusal to send, or nothing when both parameters match exactly. It also records the
// refusal in m_rejections, so the caller must hold the lock.
std::optional<PrinterSimulator::ScriptedAnswer> AccountPortalSimulator::checkClient(const PrinterSimulator::Request& request,
    const std::map<std::string, std::string>& query)
{
    auto found = query.find("client_id");
    auto redirect = query.find("redirect_uri");
    if (found == query.end() || found->second != m_clientID || redirect == query.end() || redirect->second != m_callback) {
        m_rejections.push_back("client parameters");
        return portalReply(400, "{\"error\":\"invalid_request\"}", "application/json");
    }
    (void)request;
    return std::nullopt;
}

std::optional<PrinterSimulator::ScriptedAnswer> AccountPortalSimulator::handle(const PrinterSimulator::Request& request)
{
    std::lock_guard lock(m_mutex);
    // Not const, because the checks below use operator[], which reads a missing parameter as an
    // empty string.
    auto query = queryItems(request.query);
    // An absent header reads as an empty string, so the authorization checks fail without a case
    // of their own.
    auto header = [&](const char* name) {
        auto found = request.headers.find(name);
        return found == request.headers.end() ? std::string() : found->second;
    };
    auto bearer = [&]() -> std::optional<std::string> {
        const std::string value = header("authorization");
        // "Bearer " has seven characters, so "Bearer access-2" is looked up as "access-2". Only
        // tokens still in m_accessTokens pass.
        if (value.rfind("Bearer ", 0) != 0 || !m_accessTokens.count(value.substr(7)))
            return std::nullopt;
        return value.substr(7);
    };

    if (request.path == "/oauth/ui/signUp" && request.method == "GET") {
        if (auto refused = checkClient(request, query))
            return refused;
        if (query["response_type"] != "code" || query["theme"] != "RWD")
            return portalReply(400, "bad form parameters");
        if (m_live)
            return redirectWithCode();
        return portalReply(200, "<!DOCTYPE html><html><head><title>Sign in</title>"
                          "<meta name=\"viewport\" content=\"width=device-width\"></head><body>"
                          "<h1>Sign in to your account</h1><form method=\"post\" action=\"/oauth/ui/login\">"
                          "<input id=\"user\" name=\"user\" type=\"email\"><input id=\"password\" name=\"password\" type=\"password\">"
                          "<button id=\"signin\" type=\"submit\">Sign in</button></form></body></html>",
            "text/html; charset=utf-8");
    }
    if (request.path == "/oauth/ui/login" && request.method == "POST") {
        auto form = queryItems(request.body, true);
        // Wrong credentials give a page with status 200, as a web form does, and are not added to
        // m_rejections.
        if (form["user"] != m_user.email || form["password"] != m_user.password)
            return portalReply(200, "<!DOCTYPE html><html><body><p id=\"error\">Wrong e-mail or password</p></body></html>",
                "text/html; charset=utf-8");
        return redirectWithCode();
    }
    if (request.path == "/oauth/puma/token" && request.method == "POST") {
        // The grant parameters are read from the URL's query even though this is a POST; the body
        // is ignored.
        if (auto refused = checkClient(request, query))
            return refused;
        if (header("authorization") != "Basic " + base64(m_clientID + ":" + m_clientSecret)) {
            m_rejections.push_back("client authentication");
            return portalReply(401, "{\"error\":\"invalid_client\"}", "application/json");
        }
        if (query["grant_type"] == "authorization_code") {
            if (!m_codes.count(query["code"]))
                return portalReply(400, "{\"error\":\"invalid_grant\"}", "application/json");
            // A code works once: a second exchange finds it gone and gets invalid_grant.
            m_codes.erase(query["code"]);
        } else if (query["grant_type"] == "refresh_token") {
            if (!m_refreshTokens.count(query["refresh_token"]))
                return portalReply(400, "{\"error\":\"invalid_grant\"}", "application/json");
            // The refresh token is used up too, so a client has to store the new one from each
            // answer. Access tokens issued earlier remain valid.
            m_refreshTokens.erase(query["refresh_token"]);
        } else {
            return portalReply(400, "{\"error\":\"unsupported_grant_type\"}", "application/json");
        }
        // Codes and both kinds of token share one counter, so a number is not used twice: after
        // code 1 come access-2 and refresh-3.
        const std::string access = "access-" + std::to_string(++m_serial);
        const std::string refresh = "refresh-" + std::to_string(++m_serial);
        m_accessTokens.insert(access);
        m_refreshTokens.insert(refresh);
        m_lastAccessToken = access;
        return portalReply(200, "{\"accessToken\":\"" + access + "\",\"refreshToken\":\"" + refresh + "\"}", "application/json");
    }
    if (request.path == "/oauth/puma/validate" && request.method == "POST") {
        if (!bearer())
            return portalReply(401, "Invalid token");
        return portalReply(200, "<?xml version=\"1.0\"?><user><uid>" + portalEscaped(m_user.uid) + "</uid></user>", "application/xml");
    }
    // The path is built from the current user's uid, so a request for another uid falls through to
    // the 404 below, whatever its token.
    if (request.path == "/pam/services/pam/users/userId=" + m_user.uid && request.method == "GET") {
        if (!bearer())
            return portalReply(401, "Invalid token");
        return portalReply(200, "<?xml version=\"1.0\"?><user><emailAddress>" + portalEscaped(m_user.email) + "</emailAddress><firstName>"
                + portalEscaped(m_user.firstName) + "</firstName><lastName>" + portalEscaped(m_user.lastName) + "</lastName></user>",
            "application/xml");
    }
    if (request.path == "/oauth/ui/invalidatesession" && request.method == "GET") {
        if (auto refused = checkClient(request, query))
            return refused;
        // Ends only the browser session, so the next sign-up shows the form again; tokens already
        // issued keep working.
        m_live = false;
        return simulatorReply(302, { { "Location", m_callback } }, "");
    }
    // Each branch tests path and method together, so a known path with the wrong method also ends
    // here.
    return portalReply(404, "");
}

} // namespace testsupport
