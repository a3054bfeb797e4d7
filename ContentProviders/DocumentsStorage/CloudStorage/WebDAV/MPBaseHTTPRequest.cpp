/*
 * Drops both forms of body, so a reused request sends neither.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"

PLATFORM_DEFINE_CLASS(MPBaseHTTPRequest);

platform::Status MPBaseHTTPRequest::serializeWithError()
{
    setHTTPBody(std::nullopt);
    setHTTPBodyStream(nullptr);
    return {};
}
