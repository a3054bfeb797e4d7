#pragma once
// The account service's OAuth 1.0 token endpoints, for tests: on the
// printer simulator's HTTPS server, on a loopback address of its own.
//
//   POST /oauth/tokens/temp    the e-mail request: PLAINTEXT-signed with the
//                              consumer alone; its "Tokens" body is checked
//                              element by element; answers a form-encoded
//                              request token and "sends" the mail: an .eml
//                              file with the verification link and code
//   POST /oauth/tokens/access  the verification: signed with the request
//                              token and carrying "oauth_verifier"; answers
//                              the access token, or 401 for an old code
//
// A request that breaks a rule gets 400 with the rule in the body. Thread-safe.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class AccountTokenSimulator {
public:
    struct Issued {
        std::string token;
        std::string secret;
    };

    // Mails go to `mailFolder` as <n>.eml.
    AccountTokenSimulator(std::string consumerKey, std::string consumerSecret, std::string mailFolder,
        std::string address = "127.0.0.43");
    ~AccountTokenSimulator();

    bool start();
    [[nodiscard]] std::string baseURL() const;
    [[nodiscard]] const std::string& address() const { return m_address; }
    [[nodiscard]] PrinterSimulator& server() { return *m_server; }

    // The latest code mailed, and the tokens handed out.
    [[nodiscard]] std::optional<std::string> lastCode() const;
    [[nodiscard]] std::optional<Issued> lastRequestToken() const;
    [[nodiscard]] std::optional<Issued> lastAccessToken() const;
    // The reasons of the requests it turned down (400).
    [[nodiscard]] std::vector<std::string> rejections() const;
    // The next code is this one (default: six random digits and letters).
    void setNextCode(std::string code);

private:
    std::optional<PrinterSimulator::ScriptedAnswer> handle(const PrinterSimulator::Request& request);

    std::string m_consumerKey;
    std::string m_consumerSecret;
    std::string m_mailFolder;
    std::string m_address;
    std::unique_ptr<PrinterSimulator> m_server;
    mutable std::mutex m_mutex;
    std::optional<std::string> m_nextCode;
    std::optional<std::string> m_code;
    std::vector<std::string> m_oldCodes;
    std::optional<Issued> m_requestToken;
    std::optional<Issued> m_accessToken;
    std::vector<std::string> m_rejections;
    int m_serial { 0 };
    int m_mails { 0 };
};

} // namespace testsupport
