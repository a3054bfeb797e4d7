/*
 * Answers a property query with a 207 multistatus document. The path is resolved to an item, an
 * optional body is read for the properties wanted, and a generator writes its responses into a
 * builder that this code opens and closes around it.
 */
#include "fileserver/dav/MPHTTPPropfindResponsesGenerator.h"
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

namespace propfind_processor_detail {

// Drops each element it is handed: the parse is run only to learn whether the body is well-formed.
class NoElements : public MPHTTPDAVRequestParserDelegate {
public:
    void requestParserDidObtainElement(MPHTTPDAVRequestParser&, const MPHTTPDAVRequestElement&, const MPHTTPDAVRequestElements&) override { }
};

} // namespace propfind_processor_detail

void MPPropfindHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest& request)
{
    const auto item = itemForRequestURL(request.URL());
    if (!item) {
        setStatus(response, 404);
        return;
    }
    // Stays none when there is no body, which the generator can tell from a body that was read.
    std::optional<MPHTTPDAVRequestElements> properties;
    if (const auto body = requestBody(request); body && !body->empty()) {
        // A body that is not well-formed XML asks for nothing we can answer.
        propfind_processor_detail::NoElements ignore;
        if (!MPHTTPDAVRequestParser(&ignore).parseXMLData(*body)) {
            setStatus(response, 400);
            return;
        }
        properties = MPHTTPDAVPropfindRequestedProperties(*body);
    }
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    // The generator writes into the builder, so it must run between the begin and end calls, and
    // responseData is taken only after the end.
    MPHTTPPropfindResponsesGenerator generator(item, properties, request.headerField("Depth"), builder);
    generator.generateResponses();
    builder.endMultistatus();
    setStatus(response, 207);
    static_cast<void>(response.setBodyData(builder.responseData(), std::string("text/xml"), std::string("utf-8")));
    item->cleanUp();
}
