#pragma once
// The application's HTTP/1.1 server: listens on one port for IPv4 and
// IPv6, makes a session for each connection, checks each request's
// credentials (Basic or Digest against one user name and password),
// answers a refused request itself with 401 and a Digest challenge, and
// hands every other request to its delegate. Digest nonces are the
// server's own, expire, and an answer is good only for the request target
// it names. While the credentials cannot be known, every request is
// answered 503.
//
// A request the server will refuse (no credentials, or nothing to serve
// it) has its body thrown away and only the refusal time to end, and
// when all sessions are taken a new connection pushes out the oldest such
// session, so refused clients cannot keep others out.
// Lives on the thread of the run loop it was started on.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fileserver/http/MPHTTPSession.h"
#include "fileserver/http/MPSocket.h"

class MPHTTPServer;

class MPHTTPServerDelegate {
public:
    virtual ~MPHTTPServerDelegate() = default;
    virtual void HTTPServerDidReportError(MPHTTPServer&, const platform::Error&) { }
    virtual std::optional<platform::URL> fileURLForHTTPServer(MPHTTPServer&, MPHTTPServerRequest&) { return std::nullopt; }
    virtual void HTTPServerDidDownloadRequest(MPHTTPServer&, MPHTTPServerRequest&, MPHTTPServerResponse&) { }
    virtual void HTTPServerDidFinishProcessingRequest(MPHTTPServer&, MPHTTPServerRequest&) { }
    virtual bool HTTPServerShouldSkipRequestAuthorization(MPHTTPServer&, MPHTTPServerRequest&) { return false; }
    // Whether anything serves the request's method (no: it is refused).
    virtual bool HTTPServerCanServeRequest(MPHTTPServer&, MPHTTPServerRequest&) { return true; }
};

class MPHTTPServer : public MPSocketDelegate,
                     public MPHTTPSessionDelegate,
                     public std::enable_shared_from_this<MPHTTPServer> {
public:
    static constexpr const char* kRealm = "com.vq.Wendra";
    // Connections served at once; more are closed as they come.
    static constexpr std::size_t kMaximumSessions = 100;
    // How long an issued nonce is good for.
    static constexpr std::chrono::seconds kNonceLifetime { 300 };

    ~MPHTTPServer() override;

    std::shared_ptr<MPHTTPServerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPHTTPServerDelegate> delegate) { m_delegate = std::move(delegate); }

    // True at once when already running (the port stays). Port 0 takes a free one.
    [[nodiscard]] bool startWithPort(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop = nullptr,
        std::string mode = {});
    void stop();
    [[nodiscard]] bool isRunning() const { return static_cast<bool>(m_listenSocket); }
    [[nodiscard]] std::uint16_t port() const { return m_listenSocket ? m_listenSocket->port() : 0; }
    [[nodiscard]] std::uint32_t numberOfActiveConnections() const { return static_cast<std::uint32_t>(m_sessions.size()); }
    // Those of them whose request is being refused.
    [[nodiscard]] std::uint32_t numberOfRefusedConnections() const;

    // Also ends the refusal of credentials that could not be known.
    void setAuthorizationUserName(std::optional<std::string> userName, std::optional<std::string> password);
    // Credentials are required but cannot be known (the password cannot be
    // read): every request is refused until credentials are set again.
    void setCredentialsUnavailable();
    [[nodiscard]] bool areCredentialsUnavailable() const { return m_credentialsUnavailable; }
    [[nodiscard]] bool isAuthorizationRequired() const { return m_userName || m_password || m_credentialsUnavailable; }
    void setSessionTimeouts(MPHTTPSessionTimeouts timeouts) { m_timeouts = timeouts; }
    void setNonceLifetime(std::chrono::steady_clock::duration lifetime) { m_nonceLifetime = lifetime; }

    // Whether the request may not be served as it is.
    [[nodiscard]] bool isAuthorizationFailedForRequest(MPHTTPSessionRequest& request);
    // Whether the request gets a refusal rather than its delegate's answer:
    // its credentials fail or nothing serves its method.
    [[nodiscard]] bool willRefuseRequest(MPHTTPSessionRequest& request);
    // The challenge a refused request gets; `stale` says its nonce expired.
    [[nodiscard]] std::string challenge(bool stale);

    void socketDidFailWithError(MPSocket&, const platform::Error& error) override;
    void socketDidAcceptConnection(MPSocket&, std::shared_ptr<platform::InputStream> input,
        std::shared_ptr<platform::OutputStream> output) override;
    void HTTPSessionDidReportError(MPHTTPSession& session, const platform::Error& error) override;
    void HTTPSessionDidReceiveRequestHead(MPHTTPSession& session, MPHTTPSessionRequest& request) override;
    std::optional<platform::URL> fileURLForHTTPSession(MPHTTPSession&, MPHTTPSessionRequest& request) override;
    bool HTTPSessionShouldContinue(MPHTTPSession&, MPHTTPSessionRequest& request) override;
    void HTTPSessionDidDownloadRequest(MPHTTPSession&, MPHTTPSessionRequest& request, MPHTTPSessionResponse& response) override;
    void HTTPSessionDidFinishProcessingRequest(MPHTTPSession& session, MPHTTPSessionRequest& request) override;

private:
    enum class DigestResult { Passed, Failed, Stale };
    [[nodiscard]] bool validateBasic(const std::string& credentials);
    [[nodiscard]] DigestResult validateDigest(const std::string& parameters, MPHTTPSessionRequest& request);
    void removeSession(MPHTTPSession& session);
    // Ends the oldest session whose request is refused; false when none is.
    [[nodiscard]] bool pushOutRefusedSession();
    void notifyError(const platform::Error& error);

    std::weak_ptr<MPHTTPServerDelegate> m_delegate;
    std::unique_ptr<MPSocket> m_listenSocket;
    std::vector<std::shared_ptr<MPHTTPSession>> m_sessions;
    std::optional<std::string> m_userName;
    std::optional<std::string> m_password;
    std::optional<std::string> m_basicAuthorizationData;
    std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> m_nonces;
    bool m_lastRefusalStale { false };
    bool m_credentialsUnavailable { false };
    MPHTTPSessionTimeouts m_timeouts;
    std::chrono::steady_clock::duration m_nonceLifetime { kNonceLifetime };
};
