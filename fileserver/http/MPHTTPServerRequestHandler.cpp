/*
 * Passes each call the server makes on its delegate to the processor filed for the request's
 * method, or to the default one when none is filed. The processor is looked up again at every
 * call, so a change of registration also counts for the later calls of a request under way. With
 * neither, there is no body URL and no answer is filled in.
 */
#include "fileserver/http/MPHTTPServerRequestHandler.h"

void MPHTTPServerRequestHandler::setRequestProcessor(std::shared_ptr<MPHTTPServerRequestProcessor> processor,
    const std::string& method)
{
    if (method.empty())
        return;
    // Must fold case just as processorForRequest does: "Options" filed and "OPTIONS" asked for
    // both become "options".
    const std::string key = platform::asciiLowercase(method);
    // A stored null would be found by the lookup and returned in place of the default processor,
    // so null erases the entry.
    if (processor)
        m_processors[key] = std::move(processor);
    else
        m_processors.erase(key);
}

void MPHTTPServerRequestHandler::setDefaultRequestProcessor(std::shared_ptr<MPHTTPServerRequestProcessor> processor)
{
    m_defaultProcessor = std::move(processor);
}

std::shared_ptr<MPHTTPServerRequestProcessor> MPHTTPServerRequestHandler::processorForRequest(
    const MPHTTPServerRequest& request) const
{
    // A request without a method yet goes to the default processor.
    if (const auto method = request.method()) {
        const auto found = m_processors.find(platform::asciiLowercase(*method));
        if (found != m_processors.end())
            return found->second;
    }
    return m_defaultProcessor;
}

std::optional<platform::URL> MPHTTPServerRequestHandler::fileURLForHTTPServer(MPHTTPServer&, MPHTTPServerRequest& request)
{
    const auto processor = processorForRequest(request);
    return processor ? processor->URLForRequestBody(request) : std::nullopt;
}

void MPHTTPServerRequestHandler::HTTPServerDidDownloadRequest(MPHTTPServer&, MPHTTPServerRequest& request,
    MPHTTPServerResponse& response)
{
    if (const auto processor = processorForRequest(request))
        processor->fillResponse(response, request);
}

void MPHTTPServerRequestHandler::HTTPServerDidFinishProcessingRequest(MPHTTPServer&, MPHTTPServerRequest& request)
{
    if (const auto processor = processorForRequest(request))
        processor->cleanupAfterRequestProcessing(request);
}

bool MPHTTPServerRequestHandler::HTTPServerShouldSkipRequestAuthorization(MPHTTPServer&, MPHTTPServerRequest& request)
{
    const auto processor = processorForRequest(request);
    return !processor || processor->shouldSkipAuthorizationForRequest(request);
}

bool MPHTTPServerRequestHandler::HTTPServerCanServeRequest(MPHTTPServer&, MPHTTPServerRequest& request)
{
    return static_cast<bool>(processorForRequest(request));
}
