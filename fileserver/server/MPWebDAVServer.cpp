/*
 * Ties an HTTP server, its request handler and a network announcement into one object that starts
 * and stops as a unit. Setup registers the processors with the handler by method name, all over
 * the same root. A start binds the port first and only then announces it and reports to analytics;
 * a stop undoes both and sends the transfer counts. The announced service is replaced in one
 * private method, which the destructor uses too.
 */
#include "fileserver/server/MPWebDAVServer.h"

#include <cerrno>

#include "fileserver/processors/MPWebDAVAnalytics.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"
#include "platform/foundation/Device.h"

std::shared_ptr<MPWebDAVServer> MPWebDAVServer::localStorageSharingServer()
{
    auto server = std::make_shared<MPWebDAVServer>();
    server->setupForDefaultLocalStorageSharing();
    return server;
}

MPWebDAVServer::MPWebDAVServer()
    : m_HTTPServer(std::make_shared<MPHTTPServer>())
    , m_requestHandler(std::make_shared<MPHTTPServerRequestHandler>())
{
    m_HTTPServer->setDelegate(m_requestHandler);
}

MPWebDAVServer::~MPWebDAVServer()
{
    // The HTTP server is shared through its accessor and may outlive this object, so it is stopped
    // and loses its delegate here rather than being left to its own destructor.
    setAdvertiseService(nullptr);
    m_HTTPServer->stop();
    m_HTTPServer->setDelegate({});
}

void MPWebDAVServer::setupForDefaultLocalStorageSharing()
{
    setupForStorageRoot(MPBaseHTTPRequestProcessor::defaultLocalStorageRoot());
}

void MPWebDAVServer::setupForStorageRoot(const MPStorageItemRef& root)
{
    auto& handler = *m_requestHandler;
    // One processor object is registered for both GET and HEAD, as one is for COPY and MOVE below,
    // so each pair shares whatever state the processor keeps.
    auto get = std::make_shared<MPGetHTTPRequestProcessor>(root);
    handler.setRequestProcessor(get, "GET");
    handler.setRequestProcessor(get, "HEAD");
    handler.setRequestProcessor(std::make_shared<MPOptionsHTTPRequestProcessor>(root), "OPTIONS");
    handler.setRequestProcessor(std::make_shared<MPPropfindHTTPRequestProcessor>(root), "PROPFIND");
    handler.setRequestProcessor(std::make_shared<MPPutHTTPRequestProcessor>(root), "PUT");
    handler.setRequestProcessor(std::make_shared<MPLockHTTPRequestProcessor>(root), "LOCK");
    handler.setRequestProcessor(std::make_shared<MPUnlockHTTPRequestProcessor>(root), "UNLOCK");
    handler.setRequestProcessor(std::make_shared<MPDeleteHTTPRequestProcessor>(root), "DELETE");
    handler.setRequestProcessor(std::make_shared<MPMakeCollectionHTTPRequestProcessor>(root), "MKCOL");
    auto copyMove = std::make_shared<MPCopyMoveHTTPRequestProcessor>(root);
    handler.setRequestProcessor(copyMove, "COPY");
    handler.setRequestProcessor(copyMove, "MOVE");
    handler.setRequestProcessor(std::make_shared<MPProppatchHTTPRequestProcessor>(root), "PROPPATCH");
}

std::string MPWebDAVServer::serviceName()
{
    std::string name = program_invocation_short_name;
    const std::string device = platform::Device::currentDevice()->name();
    // Process "app" on device "pad" gives "app on pad"; a device without a name leaves just "app".
    if (!device.empty())
        name += " on " + device;
    return name;
}

bool MPWebDAVServer::startWithPort(std::uint16_t port, std::shared_ptr<platform::RunLoop> runLoop, std::string mode)
{
    if (!runLoop)
        runLoop = platform::RunLoop::current();
    if (mode.empty())
        mode = std::string(platform::kDefaultRunLoopMode);
    if (!m_HTTPServer->startWithPort(port, runLoop, mode))
        return false;
    // Remembered only after the port is bound, because the service must later be taken off the
    // same loop and mode it is scheduled in.
    m_runLoop = runLoop;
    m_runLoopMode = mode;
    auto service = platform::NetService::create(kServiceDomain, kServiceType, serviceName(), m_HTTPServer->port());
    setAdvertiseService(service);
    service->scheduleInRunLoop(m_runLoop, m_runLoopMode);
    service->publish();
    // send checks the setting itself; the test here also guards the reset, so the counters start
    // from zero only on a start made with analytics on.
    if (MPWebDAVAnalytics::isEnabled()) {
        MPWebDAVAnalytics::send({ "Enable to use WebDAV server", std::nullopt, std::nullopt, 0 });
        MPWebDAVAnalytics::resetTransferCounters();
    }
    return true;
}

void MPWebDAVServer::stop()
{
    m_HTTPServer->stop();
    setAdvertiseService(nullptr);
    if (!MPWebDAVAnalytics::isEnabled())
        return;
    MPWebDAVAnalytics::send({ "Disable to use WebDAV server", std::nullopt, std::nullopt, 0 });
    // Counts travel as text in the action field, with the value left at 0: three folders send the
    // action "3". A count of zero sends no event.
    if (const auto folders = MPWebDAVAnalytics::transferedFolders(); folders > 0)
        MPWebDAVAnalytics::send({ "Transfered folders by WebDAV", std::to_string(folders), std::nullopt, 0 });
    if (const auto files = MPWebDAVAnalytics::transferedFiles(); files > 0)
        MPWebDAVAnalytics::send({ "Transfered files by WebDAV", std::to_string(files), std::nullopt, 0 });
}

void MPWebDAVServer::setAuthorizationUserName(std::optional<std::string> userName, std::optional<std::string> password)
{
    m_HTTPServer->setAuthorizationUserName(std::move(userName), std::move(password));
}

void MPWebDAVServer::setAdvertiseService(std::shared_ptr<platform::NetService> service)
{
    // The old service is stopped, loses its delegate and leaves the run loop before it is let go,
    // so it cannot call back afterwards. Passing null withdraws the announcement without a
    // successor.
    if (m_advertiseService) {
        m_advertiseService->stop();
        m_advertiseService->setDelegate({});
        if (m_runLoop)
            m_advertiseService->removeFromRunLoop(m_runLoop, m_runLoopMode);
    }
    m_advertiseService = std::move(service);
}
