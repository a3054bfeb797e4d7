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
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    builder.beginResponseForTargetResourcePath(item->URLPartRalativeToStorageRoot(),
        MPHTTPDAVRequestElement::namespaceURISetForElementsList(properties ? &*properties : nullptr));
    builder.beginPropstatWithStatusCode(403, std::string("Forbidden"));
    builder.beginProp();
    if (properties)
        for (const auto& property : *properties)
            builder.addPropertyWithName(property->name(), std::nullopt, property->namespaceURI());
    builder.endProp();
    builder.endPropstat();
    builder.endResponse();
    builder.endMultistatus();
    setStatus(response, 207);
    static_cast<void>(response.setBodyData(builder.responseData(), std::string("text/xml"), std::string("utf-8")));
}
