#pragma once
// A WebDAV client's GET: no body, no further header.
// Not thread-safe: one thread at a time; hand another thread a copy().

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"

class MPGetHTTPRequest : public MPBaseHTTPRequest {
    PLATFORM_CLASS(MPGetHTTPRequest, MPBaseHTTPRequest)
public:
    [[nodiscard]] static std::string_view HTTPMethod() { return "GET"; }
    MP_WEBDAV_HTTP_REQUEST_FACTORIES(MPGetHTTPRequest)
};
