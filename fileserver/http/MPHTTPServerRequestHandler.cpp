#include "fileserver/http/MPHTTPServerRequestHandler.h"

#include <algorithm>
#include <cctype>

namespace request_handler_detail {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace request_handler_detail

void MPHTTPServerRequestHandler::setRequestProcessor(std::shared_ptr<MPHTTPServerRequestProcessor> processor,
    const std::string& method)
{
    if (method.empty())
        return;
    const std::string key = request_handler_detail::lowercased(method);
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
    if (const auto method = request.method()) {
        const auto found = m_processors.find(request_handler_detail::lowercased(*method));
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
