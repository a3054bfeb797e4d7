/*
 * Answers with fixed header fields and never looks at the request, so a path that does not exist
 * gets the same answer.
 */
#include "fileserver/processors/MPWebDAVRequestProcessors.h"

void MPOptionsHTTPRequestProcessor::fillResponse(MPHTTPServerResponse& response, MPHTTPServerRequest&)
{
    setStatus(response, 200);
    static_cast<void>(response.setHeaderFieldValue("1,2", "DAV"));
    static_cast<void>(response.setHeaderFieldValue(
        "PROPFIND, DELETE, MKCOL, PUT, MOVE, COPY, PROPPATCH, OPTIONS, GET, HEAD, LOCK, UNLOCK", "Allow"));
    static_cast<void>(response.setHeaderFieldValue("DAV", "MS-Author-Via"));
}
