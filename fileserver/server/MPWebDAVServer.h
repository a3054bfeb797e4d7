#pragma once
// The local WebDAV server as the application sees it: an HTTP server whose
// request handler holds one WebDAV processor per method family over the
// shared documents tree, started and stopped on a port, announced on the
// local network as "_webdav._tcp" and reported to analytics. Lives on the
// thread of the run loop it is started on (the main thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "fileserver/http/MPHTTPServer.h"
#include "fileserver/http/MPHTTPServerRequestHandler.h"
#include "platform/net/NetService.h"

class MPWebDAVServer {
public:
    static constexpr const char* kServiceType = "_webdav._tcp.";
    static constexpr const char* kServiceDomain = "local.";

    // A stopped server with its processors in place, the form the
    // file-sharing manager uses.
    [[nodiscard]] static std::shared_ptr<MPWebDAVServer> localStorageSharingServer();

    MPWebDAVServer();
    ~MPWebDAVServer();
    MPWebDAVServer(const MPWebDAVServer&) = delete;
    MPWebDAVServer& operator=(const MPWebDAVServer&) = delete;

    // Files every processor over the root of the shared documents storage.
    void setupForDefaultLocalStorageSharing();
    // Files the processors over another root (a test's tree).
    void setupForStorageRoot(const MPStorageItemRef& root);

    // False when the port could not be bound: nothing is published or sent.
    [[nodiscard]] bool startWithPort(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop = nullptr,
        std::string mode = {});
    void stop();
    void setAuthorizationUserName(std::optional<std::string> userName, std::optional<std::string> password);
    // Every request is refused until credentials are set again.
    void setCredentialsUnavailable() { m_HTTPServer->setCredentialsUnavailable(); }

    [[nodiscard]] bool isRunning() const { return m_HTTPServer->isRunning(); }
    [[nodiscard]] std::uint16_t port() const { return m_HTTPServer->port(); }
    [[nodiscard]] std::uint32_t numberOfActiveConnections() const { return m_HTTPServer->numberOfActiveConnections(); }
    [[nodiscard]] const std::shared_ptr<MPHTTPServer>& HTTPServer() const { return m_HTTPServer; }
    [[nodiscard]] const std::shared_ptr<MPHTTPServerRequestHandler>& requestHandler() const { return m_requestHandler; }
    [[nodiscard]] const std::shared_ptr<platform::NetService>& advertiseService() const { return m_advertiseService; }
    // The name published: the process name, then " on " and the device name.
    [[nodiscard]] static std::string serviceName();

private:
    void setAdvertiseService(std::shared_ptr<platform::NetService> service);

    std::shared_ptr<MPHTTPServer> m_HTTPServer;
    std::shared_ptr<MPHTTPServerRequestHandler> m_requestHandler;
    std::shared_ptr<platform::NetService> m_advertiseService;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
};
