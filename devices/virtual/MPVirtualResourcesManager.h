#pragma once
// The registry of the virtual demo printer's canned HTTP resources, by
// method ("GET", "POST", "PUT", "DELETE") and key (the request URL from its
// path on: path, query and fragment), filled from the resource table when
// first used and at every reset. Answers one request at a time per
// resource, on the calling thread. Also keeps the URL protocol classes
// registered for virtual devices, which every HTTP client session made
// afterwards consults (installed in MPURLSession at load time).
// Thread-safe: lookups, additions and reset share one lock; each resource
// has its own monitor; the protocol class list has its own lock.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/virtual/MPVirtualResource.h"
#include "platform/net/URLProtocol.h"

class MPVirtualResourcesManager {
public:
    using Completion = std::function<void(std::shared_ptr<platform::HTTPURLResponse> response, std::optional<platform::Data> data,
        std::optional<platform::Error> error)>;

    static MPVirtualResourcesManager& defaultManager();

    void addResource(const std::shared_ptr<MPBaseVirtualResource>& resource);
    void addResources(const std::vector<std::shared_ptr<MPBaseVirtualResource>>& resources);
    // A method other than the four is ignored.
    void addResource(const std::shared_ptr<MPBaseVirtualResource>& resource, const std::string& method, const std::string& key);
    std::shared_ptr<MPBaseVirtualResource> resourceForMethod(const std::string& method, const std::string& key) const;
    // Back to the table: resources added since are gone.
    void reset();
    void performResourceWithURLRequest(const platform::URLRequest& request, const Completion& completion);
    static std::string pathOfURL(const platform::URL& url);

    // URL protocol classes for virtual devices; each also enters (and
    // leaves) the process-wide registry. Listed once.
    static void addAdditionalUrlProtocolClass(const platform::URLProtocolClass& cls);
    static void removeAdditionalUrlProtocolClass(const platform::URLProtocolClass& cls);
    static std::vector<const platform::URLProtocolClass*> URLProtocolClasses();

private:
    using MethodTable = std::map<std::string, std::shared_ptr<MPBaseVirtualResource>>;
    MPVirtualResourcesManager();
    void ensureStorage();

    mutable std::recursive_mutex m_lock;
    std::optional<std::map<std::string, MethodTable>> m_storage;
};
