#pragma once
// One exchange with a printer's data model, as the caller states it: which
// resource (an explicit path, or a class located through the discovery tree
// and a manifest), which method, what body, and into which class the answer
// is decoded. Requests are compared by identity only. Made on the caller's
// thread, then read on the data-model thread; a scheduled request is not
// changed again except for its host, which the provider sets.

#include <memory>
#include <optional>
#include <string>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"

class MPTOVARequest : public platform::Object {
    PLATFORM_CLASS(MPTOVARequest, platform::Object)
public:
    MPTOVARequest() : MPTOVARequest(std::nullopt, "GET") { }
    // Time-out 0, not skipping a POST body, a fresh identifier.
    MPTOVARequest(std::optional<std::string> path, std::string method);
    static std::shared_ptr<MPTOVARequest> initWithPath(std::optional<std::string> path, std::string method);

    // GET, located through the tree; no response class for the tree itself.
    static std::shared_ptr<MPTOVARequest> requestToRetrieveObjectOfClass(const platform::ClassObject& cls);
    static std::shared_ptr<MPTOVARequest> requestToRetrieveObjectOfClass(const platform::ClassObject& cls,
        std::optional<std::string> path);
    // Answers with the located path only.
    static std::shared_ptr<MPTOVARequest> requestToResolvePathForObjectOfClass(const platform::ClassObject& cls);
    // POST of `object` (a resource adopting MPXMLCoding and MPTOVATree).
    static std::shared_ptr<MPTOVARequest> requestToCreateObject(std::shared_ptr<platform::Object> object,
        std::string path, bool skipResponseBody = false);
    // PUT of `object`; the answer is decoded into `cls` when given.
    static std::shared_ptr<MPTOVARequest> requestToUpdateObject(std::shared_ptr<platform::Object> object,
        std::string path, const platform::ClassObject* cls);
    static std::shared_ptr<MPTOVARequest> requestToDeleteObjectAtPath(std::string path);

    // A read of the discovery tree itself: a GET with neither a path nor a
    // response class. A write without a response class is not one.
    bool isDiscoveryTreeRequest() const { return !m_responseObjectClass && !m_resourcePath && m_method == "GET"; }

    bool shouldResolve() const { return m_shouldResolve; }
    void setShouldResolve(bool value) { m_shouldResolve = value; }
    bool shouldBypassObjectCache() const { return m_shouldBypassObjectCache; }
    void setShouldBypassObjectCache(bool value) { m_shouldBypassObjectCache = value; }
    bool skipsPostRequestResponseBody() const { return m_skipsPostRequestResponseBody; }
    void setSkipsPostRequestResponseBody(bool value) { m_skipsPostRequestResponseBody = value; }
    const std::optional<std::string>& resourcePath() const { return m_resourcePath; }
    void setResourcePath(std::optional<std::string> path) { m_resourcePath = std::move(path); }
    const std::string& method() const { return m_method; }
    void setMethod(std::string method) { m_method = std::move(method); }
    const std::shared_ptr<MPIPAddress>& host() const { return m_host; }
    void setHost(std::shared_ptr<MPIPAddress> host) { m_host = std::move(host); }
    const platform::ClassObject* responseObjectClass() const { return m_responseObjectClass; }
    void setResponseObjectClass(const platform::ClassObject* cls) { m_responseObjectClass = cls; }
    const std::shared_ptr<platform::Object>& requestObject() const { return m_requestObject; }
    void setRequestObject(std::shared_ptr<platform::Object> object) { m_requestObject = std::move(object); }
    const std::string& identifier() const { return m_identifier; }
    // Seconds; 0 keeps the HTTP request's own time-out.
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }

    std::string description() const override;

private:
    bool m_shouldResolve { false };
    bool m_shouldBypassObjectCache { false };
    bool m_skipsPostRequestResponseBody { false };
    std::optional<std::string> m_resourcePath;
    std::string m_method;
    std::shared_ptr<MPIPAddress> m_host;
    const platform::ClassObject* m_responseObjectClass { nullptr };
    std::shared_ptr<platform::Object> m_requestObject;
    std::string m_identifier;
    double m_timeout { 0 };
};
