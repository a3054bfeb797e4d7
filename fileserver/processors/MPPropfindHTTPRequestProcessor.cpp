#include "fileserver/dav/MPHTTPPropfindResponsesGenerator.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPPropfindHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    if (!item) {
        setStatus(response, 404);
        return;
    }
    std::optional<MPHTTPDAVRequestElements> properties;
    if (const auto body = request.bodyData(); body && !body->empty())
        properties = MPHTTPDAVPropfindRequestedProperties(*body);
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    MPHTTPPropfindResponsesGenerator generator(item, properties, request.headerField("Depth"), builder);
    generator.generateResponses();
    builder.endMultistatus();
    setStatus(response, 207);
    static_cast<void>(response.setBodyData(builder.responseData(), std::string("text/xml"), std::string("utf-8")));
    item->cleanUp();
}
