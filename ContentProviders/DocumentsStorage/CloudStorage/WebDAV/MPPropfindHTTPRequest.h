#pragma once
// A WebDAV client's PROPFIND: its body is the propfind document asking for
// the property names given (MPWebDAVOMPropfind); a successful answer
// decodes into MPWebDAVOMMultistatus. Serialising sets no Content-Type;
// the Depth and Accept headers are the sender's.
// Not thread-safe: one thread at a time; hand another thread a copy().

#include <memory>
#include <string_view>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"

class MPWebDAVOMPropfind;

class MPPropfindHTTPRequest : public MPBaseHTTPRequest {
    PLATFORM_CLASS(MPPropfindHTTPRequest, MPBaseHTTPRequest)
public:
    MPPropfindHTTPRequest() = default;
    // The copy asks for the same names through a propfind of its own.
    MPPropfindHTTPRequest(const MPPropfindHTTPRequest& other);
    MPPropfindHTTPRequest& operator=(const MPPropfindHTTPRequest&) = delete;

    [[nodiscard]] static std::string_view HTTPMethod() { return "PROPFIND"; }
    MP_WEBDAV_HTTP_REQUEST_FACTORIES(MPPropfindHTTPRequest)

    // MPWebDAVOMMultistatus.
    [[nodiscard]] const platform::ClassObject* multistatusResponseObjectClass() const override;
    // The body is the propfind document; fails (MPWebDAVErrorDomain, -1)
    // when none results.
    [[nodiscard]] platform::Status serializeWithError() override;

    // Made on first use, with an empty property.
    const std::shared_ptr<MPWebDAVOMPropfind>& propfind();
    // Names in "DAV:".
    void addDAVPropertyNamed(std::string_view name);
    void removeDAVPropertyNamed(std::string_view name);
    // The names asked for in "DAV:", by prefix; nothing when there are none.
    [[nodiscard]] std::optional<MPWebDAVOMProperty::NamesByPrefix> DAVPropertyNames();

private:
    std::shared_ptr<MPWebDAVOMPropfind> m_propfind;
};
