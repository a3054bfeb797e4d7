#pragma once
// The HTTP requests of the WebDAV client: one class per method, each
// sending only its own method and completing its headers and body just
// before it is sent (serializeWithError). The base sends "GET" with no
// body; MPGetHTTPRequest, MPDeleteHTTPRequest, MPPropfindHTTPRequest and
// MPPutHTTPRequest derive from it.
//
// Made like GBHTTPRequest (120 s, local cache ignored, cookies handled, the
// requested URL kept): create(url) with the class's own method;
// create(url, method[, timeout]) and createWithRequest(request) give no
// request when the method is not the class's own (or there is no URL).
//
// Not thread-safe: one thread at a time; hand another thread a copy().

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/GBHTTPRequest.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/URL.h"

// The error domain of the WebDAV client's own failures.
inline constexpr const char* kMPWebDAVErrorDomain = "MPWebDAVErrorDomain";

// The factories every request class declares for itself.
#define MP_WEBDAV_HTTP_REQUEST_STATICS(Class)                                                                       \
    [[nodiscard]] static std::shared_ptr<Class> create(const std::optional<platform::URL>& url)                      \
    {                                                                                                                \
        return make<Class>(url, HTTPMethod(), kGBHTTPRequestDefaultTimeout);                                        \
    }                                                                                                                \
    [[nodiscard]] static std::shared_ptr<Class> create(const std::optional<platform::URL>& url,                      \
        std::string_view method)                                                                                     \
    {                                                                                                                \
        return make<Class>(url, method, kGBHTTPRequestDefaultTimeout);                                              \
    }                                                                                                                \
    [[nodiscard]] static std::shared_ptr<Class> create(const std::optional<platform::URL>& url,                      \
        std::string_view method, double timeoutInterval)                                                             \
    {                                                                                                                \
        return make<Class>(url, method, timeoutInterval);                                                           \
    }                                                                                                                \
    [[nodiscard]] static std::shared_ptr<Class> createWithRequest(const std::shared_ptr<platform::URLRequest>& request) \
    {                                                                                                                \
        return makeFromRequest<Class>(request);                                                                     \
    }

// The statics and the overrides every subclass declares.
#define MP_WEBDAV_HTTP_REQUEST_FACTORIES(Class)                                                                     \
    MP_WEBDAV_HTTP_REQUEST_STATICS(Class)                                                                           \
    [[nodiscard]] std::string_view classHTTPMethod() const override { return HTTPMethod(); }                          \
    std::shared_ptr<platform::URLRequest> copy() const override { return std::make_shared<Class>(*this); }

class MPBaseHTTPRequest : public GBHTTPRequest {
    PLATFORM_CLASS(MPBaseHTTPRequest, GBHTTPRequest)
public:
    MPBaseHTTPRequest() = default;

    // The one method the class sends.
    [[nodiscard]] static std::string_view HTTPMethod() { return "GET"; }
    MP_WEBDAV_HTTP_REQUEST_STATICS(MPBaseHTTPRequest)
    // The method of the request's class (HTTPMethod of the class made).
    [[nodiscard]] virtual std::string_view classHTTPMethod() const { return HTTPMethod(); }
    std::shared_ptr<platform::URLRequest> copy() const override { return std::make_shared<MPBaseHTTPRequest>(*this); }

    // The class into which a successful answer's body decodes; none here.
    [[nodiscard]] virtual const platform::ClassObject* multistatusResponseObjectClass() const { return nullptr; }

    // Completes headers and body for sending. The base removes any body
    // and never fails.
    [[nodiscard]] virtual platform::Status serializeWithError();

protected:
    template <class T>
    static std::shared_ptr<T> make(const std::optional<platform::URL>& url, std::string_view method, double timeout)
    {
        if (method != T::HTTPMethod())
            return nullptr;
        auto request = std::make_shared<T>();
        if (!request->initWithURL(url, std::string(method), timeout))
            return nullptr;
        return request;
    }
    template <class T>
    static std::shared_ptr<T> makeFromRequest(const std::shared_ptr<platform::URLRequest>& source)
    {
        if (!source || source->httpMethod() != T::HTTPMethod() || !source->url())
            return nullptr;
        auto request = std::make_shared<T>();
        request->initWithRequest(*source);
        return request;
    }
};
