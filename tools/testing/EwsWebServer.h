#pragma once
// A printer's embedded web server for the advanced settings tests: the
// printer simulator over HTTPS (its own self-signed certificate) with
// "/AuthChk" and the content-only pages behind HTTP Basic, realm "admin".
// The administrator has no password, a password, or has locked the
// session (403); "/AuthChk" can also answer as a broken server would.
// Content-only pages ("/?contentOnly=1") load Debian's jQuery and fire
// "loaded" on "#contentPane" once the page asks (the application binds to
// it after the load), except the page "pgNeverLoads"; they link to
// another page of the same printer and to another loopback host.

#include <atomic>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "platform/foundation/Base64.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace toolstest {

class EwsWebServer {
public:
    enum class Admin { NoPassword, Password, Locked };
    // How "/AuthChk" answers besides the administrator's rule.
    enum class AuthCheck { Normal, UnchallengedUnauthorized, Redirect, ServerError, Silence };

    explicit EwsWebServer(std::string address = "127.0.0.1")
        : m_server(testsupport::PrinterSimulator::Options { {}, std::move(address), 0, true })
    {
    }
    bool start()
    {
        m_server.setRequestHandler([this](const testsupport::PrinterSimulator::Request& request, const auto& hungUp) {
            return answer(request, hungUp);
        });
        return m_server.start();
    }

    testsupport::PrinterSimulator& server() { return m_server; }
    unsigned port() const { return m_server.port(); }
    const std::string& address() const { return m_server.address(); }
    std::string host() const { return m_server.address(); }
    std::string pageURL(const std::string& page) const
    {
        return "https://" + m_server.address() + ":" + std::to_string(m_server.port()) + "/?contentOnly=1#" + page;
    }
    // Where the pages' foreign link goes.
    void setOtherHostURL(std::string url)
    {
        std::lock_guard lock(m_mutex);
        m_otherHostURL = std::move(url);
    }

    void setAdmin(Admin admin, std::string password = {})
    {
        std::lock_guard lock(m_mutex);
        m_admin = admin;
        m_password = std::move(password);
    }
    void setAuthCheck(AuthCheck check) { m_authCheck = check; }
    // How often a content page fires "loaded" (100 ms; a benchmark asks less).
    void setLoadedIntervalMilliseconds(int milliseconds) { m_loadedInterval = milliseconds; }

    // Requests that carried an Authorization header.
    std::size_t authorizedRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : m_server.requests())
            count += request.headers.count("authorization");
        return count;
    }

private:
    using Answer = testsupport::PrinterSimulator::ScriptedAnswer;

    static Answer make(int status, std::string body, std::string type = "text/html")
    {
        Answer answer;
        answer.status = status;
        answer.body = std::move(body);
        answer.contentType = std::move(type);
        return answer;
    }

    // The administrator's rule: nothing when the request may go on.
    std::optional<Answer> refusal(const testsupport::PrinterSimulator::Request& request)
    {
        std::lock_guard lock(m_mutex);
        if (m_admin == Admin::Locked)
            return make(403, "<html><body>Locked</body></html>");
        if (m_admin == Admin::NoPassword)
            return std::nullopt;
        auto field = request.headers.find("authorization");
        if (field != request.headers.end() && field->second == "Basic " + platform::Base64::encode("admin:" + m_password))
            return std::nullopt;
        Answer answer = make(401, "<html><body>Password required</body></html>");
        answer.headers.push_back({ "WWW-Authenticate", "Basic realm=\"admin\"" });
        return answer;
    }

    std::optional<Answer> answer(const testsupport::PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp)
    {
        if (request.path == "/AuthChk") {
            switch (m_authCheck.load()) {
            case AuthCheck::UnchallengedUnauthorized: return make(401, "");
            case AuthCheck::Redirect: {
                Answer answer = make(302, "");
                answer.headers.push_back({ "Location", "https://127.0.0.2/elsewhere" });
                return answer;
            }
            case AuthCheck::ServerError: return make(500, "");
            case AuthCheck::Silence: // a few seconds, longer than the tests' time limit
                hungUp(3);
                return make(200, "");
            case AuthCheck::Normal: break;
            }
            if (auto refused = refusal(request))
                return refused;
            return make(200, "OK", "text/plain");
        }
        if (request.path == "/jquery.js") {
            std::ifstream file("/usr/share/javascript/jquery/jquery.min.js");
            std::stringstream text;
            text << file.rdbuf();
            return make(200, text.str(), "application/javascript");
        }
        if (request.path == "/" && request.query.find("contentOnly=1") != std::string::npos) {
            if (auto refused = refusal(request))
                return refused;
            return make(200, page());
        }
        return make(404, "");
    }

    std::string page()
    {
        std::lock_guard lock(m_mutex);
        // The content pane says it has loaded, again and again until the
        // application has bound to it and left; the page named
        // pgNeverLoads never does.
        return "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=320\">"
               "<script src=\"/jquery.js\"></script></head><body>"
               "<div id=\"contentPane\"><h1 id=\"title\">Printer page</h1>"
               "<p><a id=\"same\" href=\"/?contentOnly=1#pgHostName\">Host name</a></p>"
               "<p><a id=\"other\" href=\""
            + m_otherHostURL
            + "\">Elsewhere</a></p></div>"
              "<script>setInterval(function(){ if (location.hash != '#pgNeverLoads') $('#contentPane').trigger('loaded'); }, "
            + std::to_string(m_loadedInterval.load()) + ");</script>"
              "</body></html>";
    }

    testsupport::PrinterSimulator m_server;
    std::mutex m_mutex;
    Admin m_admin { Admin::NoPassword };
    std::string m_password;
    std::string m_otherHostURL { "https://127.0.0.2/" };
    std::atomic<AuthCheck> m_authCheck { AuthCheck::Normal };
    std::atomic<int> m_loadedInterval { 100 };
};

} // namespace toolstest
