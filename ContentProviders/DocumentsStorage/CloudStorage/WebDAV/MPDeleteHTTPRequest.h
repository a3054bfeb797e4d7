#pragma once
// A WebDAV client's DELETE: no body, no further header.
// Not thread-safe: one thread at a time; hand another thread a copy().

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"

class MPDeleteHTTPRequest : public MPBaseHTTPRequest {
    PLATFORM_CLASS(MPDeleteHTTPRequest, MPBaseHTTPRequest)
public:
    [[nodiscard]] static std::string_view HTTPMethod() { return "DELETE"; }
    MP_WEBDAV_HTTP_REQUEST_FACTORIES(MPDeleteHTTPRequest)
};
