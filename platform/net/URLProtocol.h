#pragma once
// Pluggable URL protocols: classes that claim requests and answer them in
// process, asked before the network. A class enters the process-wide
// registry with URLProtocol::registerClass (requests of the shared session
// consult it) or is listed in a session configuration's protocolClasses
// (sessions consult their own list, in order, first claim wins).
//
// A claimed request is loaded on the URL loading system's protocol thread,
// which runs a run loop: startLoading and stopLoading are called there, and
// a protocol reports through its client (from that thread or any other).
//
//   class MyProtocol : public platform::URLProtocol {
//       PLATFORM_CLASS(MyProtocol, platform::URLProtocol)
//   public:
//       using URLProtocol::URLProtocol;
//       static bool canInitWithRequest(const platform::URLRequest& request);
//       void startLoading() override;
//       void stopLoading() override;
//   };
//   platform::URLProtocol::registerClass(platform::URLProtocolClass::of<MyProtocol>());

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

namespace platform {

class URLProtocol;

enum class URLCacheStoragePolicy { Allowed = 0, AllowedInMemoryOnly = 1, NotAllowed = 2 };

// What a protocol tells the loading system. Calls after the first
// didFinishLoading or didFailWithError are ignored.
class URLProtocolClient {
public:
    virtual ~URLProtocolClient() = default;
    virtual void didReceiveResponse(URLProtocol& protocol, std::shared_ptr<URLResponse> response, URLCacheStoragePolicy policy) = 0;
    virtual void didLoadData(URLProtocol& protocol, const Data& data) = 0;
    virtual void didFinishLoading(URLProtocol& protocol) = 0;
    virtual void didFailWithError(URLProtocol& protocol, const Error& error) = 0;
};

// The catalogue entry of a protocol class: its class object and the static
// hooks the loading system calls.
struct URLProtocolClass {
    const ClassObject* cls { nullptr };
    std::function<bool(const URLRequest&)> canInitWithRequest;
    std::function<std::shared_ptr<URLRequest>(const std::shared_ptr<URLRequest>&)> canonicalRequestForRequest;
    std::function<std::shared_ptr<URLProtocol>(std::shared_ptr<URLRequest>, std::shared_ptr<URLProtocolClient>)> create;

    // The one descriptor of class T (T::canInitWithRequest, optional
    // T::canonicalRequestForRequest, constructor (request, client)).
    template <class T>
    static const URLProtocolClass& of();
};

class URLProtocol : public Object {
    PLATFORM_CLASS(URLProtocol, Object)
public:
    URLProtocol(std::shared_ptr<URLRequest> request, std::shared_ptr<URLProtocolClient> client);

    static bool canInitWithRequest(const URLRequest&) { return false; }
    static std::shared_ptr<URLRequest> canonicalRequestForRequest(const std::shared_ptr<URLRequest>& request) { return request; }

    const std::shared_ptr<URLRequest>& request() const { return m_request; }
    const std::shared_ptr<URLProtocolClient>& client() const { return m_client; }

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    // The process-wide registry, most recently registered first (so a later
    // registration is asked first, as the platform does).
    static void registerClass(const URLProtocolClass& cls);
    static void unregisterClass(const URLProtocolClass& cls);
    static std::vector<const URLProtocolClass*> registeredClasses();

    // The first class of the list that claims the request, or null.
    static const URLProtocolClass* classForRequest(const std::vector<const URLProtocolClass*>& classes, const URLRequest& request);

private:
    std::shared_ptr<URLRequest> m_request;
    std::shared_ptr<URLProtocolClient> m_client;
};

template <class T>
const URLProtocolClass& URLProtocolClass::of()
{
    static const URLProtocolClass descriptor {
        &T::staticClass(),
        [](const URLRequest& request) { return T::canInitWithRequest(request); },
        [](const std::shared_ptr<URLRequest>& request) { return T::canonicalRequestForRequest(request); },
        [](std::shared_ptr<URLRequest> request, std::shared_ptr<URLProtocolClient> client) -> std::shared_ptr<URLProtocol> {
            return std::make_shared<T>(std::move(request), std::move(client));
        },
    };
    return descriptor;
}

} // namespace platform
