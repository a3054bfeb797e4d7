/*
 * Answers a property change with 207 and a body built from the request, the item's path and the
 * properties named. This code changes nothing on the item; an unknown path gets 404.
 */
#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/dav/MPHTTPDAVResponseBuilder.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPProppatchHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    if (!item) {
        setStatus(response, 404);
        return;
    }
    std::optional<MPHTTPDAVRequestElements> properties;
    if (const auto body = requestBody(request); body && !body->empty())
        properties = MPHTTPDAVProppatchRequestedProperties(*body);
    // Without a body the properties are passed as a null pointer, not as an empty list.
    const std::string refusal = MPHTTPDAVProppatchRefusal(request, item->URLPartRalativeToStorageRoot(), properties ? &*properties : nullptr);
    setStatus(response, 207);
    static_cast<void>(response.setBodyData(platform::Data(refusal.begin(), refusal.end()), std::string("text/xml"), std::string("utf-8")));
}
