#pragma once
// Apache's mod_dav (mod_dav_fs) on loopback for tests and benchmarks, in a
// private temporary folder with its own configuration, logs, lock database
// and pid file. One starter for every user of the reference WebDAV server.
//
// Options: HTTP Basic or Digest (mod_auth_basic, mod_auth_digest) over the
// whole site, an HTTPS port beside the plain one (mod_ssl, with a
// self-signed certificate for 127.0.0.1 made by the openssl tool when the
// server starts), the subfolder "/readonly/" where only reading is allowed,
// the path "/redirect/" answering 302 to the same site on another loopback
// address (127.0.0.2, same ports, same documents and logins) before any
// login, "/after-login/" doing the same once the login is accepted, and the
// folder "/many/" filled with N small files.
//
// The access log records one line per request, fields separated by tabs:
// method, path (with the query), Depth, User-Agent, Content-Type,
// Content-Length, status, local address, the authenticated user ("-" for
// an absent header or no user).
//
// It listens on free ports and is ready when start() returns (the port
// answers). It never runs as root: when the tests run as root, the folder
// is handed to nobody, who runs the server. Used on one thread.

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace testsupport {

struct ApacheDAVOptions {
    enum class Authentication { None, Basic, Digest };
    Authentication authentication { Authentication::None };
    std::string user { "user" };
    std::string password { "secret" };
    std::string realm { "Steward WebDAV" };
    bool https { false };
    bool readOnlySubfolder { false }; // "/readonly/"
    bool redirectToOtherAddress { false }; // "/redirect/...", "/after-login/..." → 127.0.0.2
    int entries { 0 }; // files in "/many/"
    // Served folder; empty: a "docs" folder of the server's own, made by
    // the constructor, which the caller may fill before start().
    std::string documentRoot;
    bool depthInfinity { false };
    bool keepAlive { true };
    bool unlimitedRequestBody { false };
    int maxWorkers { 8 };
};

struct ApacheAccessLogEntry {
    std::string method;
    std::string path;
    std::string depth;
    std::string userAgent;
    std::string contentType;
    std::string contentLength;
    int status { 0 };
    std::string localAddress;
    std::string user;
};

class ApacheDAVServer {
public:
    explicit ApacheDAVServer(ApacheDAVOptions options = {});
    ~ApacheDAVServer();
    ApacheDAVServer(const ApacheDAVServer&) = delete;
    ApacheDAVServer& operator=(const ApacheDAVServer&) = delete;

    // Starts the server; false (with reason()) when Apache, a module or
    // openssl is missing or the server does not come up.
    [[nodiscard]] bool start();
    void stop();
    [[nodiscard]] const std::string& reason() const { return m_reason; }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] int httpsPort() const { return m_httpsPort; }
    // "http://127.0.0.1:port" (no trailing slash) and the https one.
    [[nodiscard]] std::string base() const;
    [[nodiscard]] std::string httpsBase() const;
    // The same site on the redirect's address.
    [[nodiscard]] std::string otherAddressBase(bool https = false) const;
    [[nodiscard]] std::string url(const std::string& path) const { return base() + path; }
    [[nodiscard]] std::string httpsURL(const std::string& path) const { return httpsBase() + path; }
    [[nodiscard]] const std::string& documents() const { return m_documents; }
    [[nodiscard]] std::string certificatePath() const { return m_dir.file("cert.pem"); }
    // The process group of the server (the parent and its workers).
    [[nodiscard]] pid_t processGroup() const { return m_process.pid(); }
    [[nodiscard]] std::vector<ApacheAccessLogEntry> accessLog() const;
    [[nodiscard]] std::string errorLog() const;
    // Replaces the certificate (and key) with a fresh self-signed one and
    // restarts the server on the same ports.
    [[nodiscard]] bool renewCertificate();

    static constexpr const char* kOtherAddress = "127.0.0.2";

private:
    [[nodiscard]] bool makeCertificate();
    [[nodiscard]] bool writeConfiguration();
    [[nodiscard]] bool launch();
    bool fail(std::string reason);

    ApacheDAVOptions m_options;
    TemporaryDirectory m_dir { "apache-dav" };
    ChildProcess m_process;
    std::string m_documents;
    int m_port { 0 };
    int m_httpsPort { 0 };
    std::string m_reason;
};

} // namespace testsupport
