/*
 * Turns a hit into a form body and supplies a transport that POSTs it. The returned closure keeps
 * the session, so its hits share one session and queue. Each call starts an upload and returns
 * without waiting; the outcome reaches didSend later.
 */
#include "app/analytics/MPGANURLSessionTransport.h"

#include <memory>

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

std::string MPGANFormBody(const MPGANHit& hit)
{
    std::string body;
    for (const auto& [key, value] : hit) {
        // Cuts off one leading "&" only: "&ec" becomes "ec", and a key without the prefix or an
        // empty one stays as it is.
        const std::string name = !key.empty() && key.front() == '&' ? key.substr(1) : key;
        if (!body.empty())
            body += '&';
        body += NSString_MPExtension::persentEncodedString(name) + "=" + NSString_MPExtension::persentEncodedString(value);
    }
    return body;
}

MPGANClient::Transport MPGANURLSessionTransport(platform::URL endpoint,
    std::function<void(int status, const std::string& responseBody)> didSend)
{
    auto session = platform::URLSession::create(platform::URLSessionConfiguration::defaultSessionConfiguration(),
        nullptr, platform::OperationQueue::create("analytics hits"));
    return [session, endpoint = std::move(endpoint), didSend = std::move(didSend)](const MPGANHit& hit) {
        auto request = platform::URLRequest::requestWithURL(endpoint);
        request->setHTTPMethod("POST");
        request->setValue(std::string("application/x-www-form-urlencoded"), "Content-Type");
        auto task = session->uploadTaskWithRequest(request, platform::dataFromString(MPGANFormBody(hit)),
            [didSend](const platform::Data& data, std::shared_ptr<platform::URLResponse> response, const std::optional<platform::Error>& error) {
                if (!didSend)
                    return;
                auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
                // A response that isn't HTTP makes the cast null and is reported as 0, just like
                // an error.
                didSend(error || !http ? 0 : http->statusCode(), platform::stringFromData(data));
            });
        // The upload doesn't start until resume. Without a task the hit is dropped and not
        // retried.
        if (task)
            task->resume();
    };
}
