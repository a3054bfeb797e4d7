#pragma once
// Asks a printer's embedded web server, before one of its pages is shown,
// whether it lets the application in: one GET of "https://<host>/AuthChk"
// (20 s), reported once to a completion with the HTTP status code (200
// admitted, 401 a password wanted or wrong, 403 locked, others as they
// come) or with 400 and the transport's error.
//
// The printer's certificate is its own (self-signed): the first one a
// printer presents is pinned to that printer (its serial number, else the
// host) and accepted; a later, different one is refused, the check fails
// with the untrusted-certificate error and no password is sent. Once
// pinned, the request carries the pin, so the printer showing that
// certificate is trusted in the first handshake (no failed verification
// against the system's authorities first). An accepted certificate is also
// handed to the session's credential store, so the web view accepts it
// for the host and no other.
//
// A Basic challenge of realm "admin" is answered once with the session's
// stored administrator credential (the default one of the protection
// space when `shouldUseDefaultCredentials`, else user "admin"'s) or with
// none, which lets the 401 through; a second challenge (the password was
// wrong) is cancelled and the check ends with the user-cancelled-
// authentication error. Redirections are not followed: their status is
// the answer.
// Main thread (Debug builds check).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/net/URLAuthentication.h"

class MPURLSession;

class MPEwsAuthChecker : public platform::Object, public IMPURLSessionDataTaskDelegate {
    PLATFORM_CLASS(MPEwsAuthChecker, platform::Object)
public:
    using Completion = std::function<void(long statusCode, const std::optional<platform::Error>& error)>;

    static constexpr const char* kAuthCheckPath = "/AuthChk";
    static constexpr const char* kAdministrator = "admin";
    static constexpr const char* kRealm = "admin";
    // User default: the SHA-256 of the certificate pinned to each printer.
    static constexpr const char* kCertificatePinsKey = "MPEwsCertificatePins";

    static std::shared_ptr<MPEwsAuthChecker> authChecker();
    MPEwsAuthChecker();
    ~MPEwsAuthChecker() override;

    // The web server's HTTPS port: 443, or another for tests; and the
    // check's time limit (20 s).
    static void setHTTPSPortForTesting(unsigned port);
    static unsigned httpsPort();
    static void setTimeoutForTesting(double seconds);

    // The protection space of the administrator credential on `host`.
    static platform::URLProtectionSpace administratorProtectionSpace(const std::string& host);

    bool shouldUseDefaultCredentials() const { return m_shouldUseDefaultCredentials; }
    void setShouldUseDefaultCredentials(bool use) { m_shouldUseDefaultCredentials = use; }
    // Whose certificate the check expects: the printer's serial number
    // (empty: the host stands for the printer).
    void setPrinterIdentity(std::string identity) { m_printerIdentity = std::move(identity); }

    void checkAuthenticationAccessForHost(const std::string& host, Completion completion);
    // No result is delivered afterwards.
    void cancel();
    const std::string& host() const { return m_host; }

    // IMPURLSessionDataTaskDelegate.
    void willPerformHTTPRedirection(MPURLSession& session, const MPURLTaskRef& task,
        const std::shared_ptr<platform::HTTPURLResponse>& response, const std::shared_ptr<platform::URLRequest>& newRequest,
        std::function<void(std::shared_ptr<platform::URLRequest>)> completion) override;
    void didReceiveChallenge(MPURLSession& session, const MPURLTaskRef& task, const platform::URLAuthenticationChallenge& challenge,
        std::function<void(platform::URLSessionAuthChallengeDisposition, std::shared_ptr<platform::URLCredential>)> completion) override;
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    // True when the certificate may be trusted: pinned to this printer now
    // or before. It then becomes the web view's accepted certificate for
    // the host.
    bool acceptCertificate(const platform::ServerTrust& trust);
    // Whose pin: the serial number, else the host.
    std::string pinIdentity() const;
    // The certificate pinned to the printer (SHA-256 hex), if any.
    [[nodiscard]] std::optional<std::string> pinnedCertificate() const;
    void report(long statusCode, const std::optional<platform::Error>& error);

    std::string m_host;
    std::string m_printerIdentity;
    Completion m_completion;
    bool m_shouldUseDefaultCredentials { false };
    bool m_cancelledBasicChallenge { false };
    std::shared_ptr<MPURLSession> m_session;
    platform::ThreadAffinity m_threadAffinity;
};
