#pragma once
// Real HTTP peers on loopback for tests and benchmarks, each in a private
// temporary folder with its own configuration, logs and pid file.
//
// NginxServer serves plain HTTP and HTTPS (a self-signed certificate for
// 127.0.0.1 made with the openssl tool) with these locations:
//   /files/...      the folder files() (static files, gzip for text)
//   /redirect       302 to /files/hello.txt;  /redirect-loop  302 to itself
//   /status/404, /status/500   that status with a short body
//   /echo           answers the request body (up to 64 KiB) as text
//   /upload/...     WebDAV PUT into files()/upload
//   /cookies/set?name=N&value=V  sets the cookie N=V for the whole site
//   /cookies/echo   answers the request's Cookie field
//   /basic/...      HTTP Basic, user "user", password "secret", serves files()
// plus whatever locations a caller adds before starting it.
// LighttpdServer serves /digest/... behind HTTP Digest with the same user.

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace testsupport {

class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    // Starts the server; false (with reason()) when nginx or openssl is
    // missing or does not come up.
    bool start();
    const std::string& reason() const { return m_reason; }
    // nginx location blocks added to the server (before start).
    void addLocations(const std::string& locations) { m_extraLocations += locations; }

    int port() const { return m_port; }
    int httpsPort() const { return m_httpsPort; }
    std::string url(const std::string& path) const;
    std::string httpsURL(const std::string& path) const;
    std::string files() const { return m_dir.file("files"); }
    std::string certificatePath() const { return m_dir.file("cert.pem"); }

private:
    TemporaryDirectory m_dir { "nginx" };
    ChildProcess m_process;
    int m_port { -1 };
    int m_httpsPort { -1 };
    std::string m_extraLocations;
    std::string m_reason;
};

class LighttpdServer {
public:
    bool start();
    const std::string& reason() const { return m_reason; }
    std::string url(const std::string& path) const;

private:
    TemporaryDirectory m_dir { "lighttpd" };
    ChildProcess m_process;
    int m_port { -1 };
    std::string m_reason;
};

} // namespace testsupport
