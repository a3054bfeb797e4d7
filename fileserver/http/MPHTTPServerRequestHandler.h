#pragma once
// The server's delegate for the WebDAV server: request processors filed by
// method name (lower case), each deciding where a body goes, whether a
// request needs credentials, what the answer is, and what to clean up once
// it was sent. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fileserver/http/MPHTTPServer.h"

class MPHTTPServerRequestProcessor {
public:
    virtual ~MPHTTPServerRequestProcessor() = default;
    [[nodiscard]] virtual std::optional<platform::URL> URLForRequestBody(MPHTTPServerRequest& request) = 0;
    [[nodiscard]] virtual bool shouldSkipAuthorizationForRequest(MPHTTPServerRequest& request) = 0;
    virtual void fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request) = 0;
    virtual void cleanupAfterRequestProcessing(MPHTTPServerRequest& request) = 0;
};

class MPHTTPServerRequestHandler : public MPHTTPServerDelegate {
public:
    // None removes the method's entry; an empty method is ignored.
    void setRequestProcessor(std::shared_ptr<MPHTTPServerRequestProcessor> processor, const std::string& method);
    void setDefaultRequestProcessor(std::shared_ptr<MPHTTPServerRequestProcessor> processor);
    [[nodiscard]] std::shared_ptr<MPHTTPServerRequestProcessor> processorForRequest(const MPHTTPServerRequest& request) const;

    std::optional<platform::URL> fileURLForHTTPServer(MPHTTPServer&, MPHTTPServerRequest& request) override;
    void HTTPServerDidDownloadRequest(MPHTTPServer&, MPHTTPServerRequest& request, MPHTTPServerResponse& response) override;
    void HTTPServerDidFinishProcessingRequest(MPHTTPServer&, MPHTTPServerRequest& request) override;
    // A method nobody processes needs no credentials: it gets 501 anyway.
    bool HTTPServerShouldSkipRequestAuthorization(MPHTTPServer&, MPHTTPServerRequest& request) override;
    bool HTTPServerCanServeRequest(MPHTTPServer&, MPHTTPServerRequest& request) override;

private:
    std::map<std::string, std::shared_ptr<MPHTTPServerRequestProcessor>> m_processors;
    std::shared_ptr<MPHTTPServerRequestProcessor> m_defaultProcessor;
};
