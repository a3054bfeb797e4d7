#pragma once
// The maker's account portal, for tests: an OAuth 2 authorisation server
// (RFC 6749 section 4.1, client authentication with HTTP Basic, section
// 2.3.1) in the portal's own variant (parameters in the query, a JSON
// answer with "accessToken" and "refreshToken"), with its login form, the
// user validation and user information services and the session end. On
// the printer simulator's HTTPS server, on a loopback address of its own.
//
//   GET  /oauth/ui/signUp?client_id&response_type=code&redirect_uri&theme
//        the form (200), or with a live web session a redirect to the
//        callback with "authcode"
//   POST /oauth/ui/login (form: user, password) → redirect with "authcode"
//   POST /oauth/puma/token?client_id&redirect_uri&grant_type&code|refresh_token
//   POST /oauth/puma/validate (bearer)          → <user><uid/></user>
//   GET  /pam/services/pam/users/userId=<uid> (bearer) → e-mail and names
//   GET  /oauth/ui/invalidatesession?client_id&redirect_uri → redirect
//
// Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class AccountPortalSimulator {
public:
    struct User {
        std::string uid { "uid-0001" };
        std::string email { "user@example.com" };
        std::string firstName { "Alex" };
        std::string lastName { "Example" };
        std::string password { "correct horse" };
    };

    AccountPortalSimulator(std::string clientID, std::string clientSecret, std::string callback,
        std::string address = "127.0.0.45");
    ~AccountPortalSimulator();

    bool start();
    // "127.0.0.45:port", as the portal host setting names it.
    [[nodiscard]] std::string host() const;
    [[nodiscard]] const std::string& address() const { return m_address; }
    [[nodiscard]] PrinterSimulator& server() { return *m_server; }

    void setUser(User user);
    // The login form redirects at once, as for a user still signed in.
    void setLiveSession(bool live);
    [[nodiscard]] bool hasLiveSession() const;
    // A fresh authorisation code, as the form hands out to a user who
    // signs in (the web session is then live).
    [[nodiscard]] std::string issueCode();
    [[nodiscard]] std::optional<std::string> lastAccessToken() const;
    // Every access token handed out so far stops counting.
    void expireAccessTokens();
    [[nodiscard]] bool isAccessTokenValid(const std::string& token) const;
    [[nodiscard]] std::vector<std::string> rejections() const;

private:
    std::optional<PrinterSimulator::ScriptedAnswer> handle(const PrinterSimulator::Request& request);
    PrinterSimulator::ScriptedAnswer redirectWithCode();
    std::optional<PrinterSimulator::ScriptedAnswer> checkClient(const PrinterSimulator::Request& request,
        const std::map<std::string, std::string>& query);

    std::string m_clientID;
    std::string m_clientSecret;
    std::string m_callback;
    std::string m_address;
    std::unique_ptr<PrinterSimulator> m_server;
    mutable std::mutex m_mutex;
    User m_user;
    bool m_live { false };
    std::set<std::string> m_codes;
    std::set<std::string> m_accessTokens;
    std::set<std::string> m_refreshTokens;
    std::optional<std::string> m_lastAccessToken;
    std::vector<std::string> m_rejections;
    int m_serial { 0 };
};

} // namespace testsupport
