/*
 * Finds a canned resource by method and key and drives it through one answer. A request's URL is
 * cut down to a key, the resource is looked up under the registry lock, and the rest runs under
 * the resource's own monitor. Separately, a process-wide list of protocol classes is kept here,
 * and a provider installed during static initialisation hands it to HTTP sessions.
 */
#include "devices/virtual/MPVirtualResourcesManager.h"

#include <algorithm>

#include "core/http/MPURLSession.h"
#include "devices/virtual/MPVirtualResourcesCoder.h"

namespace virtual_resources_manager_detail {

std::mutex& classesLock()
{
    // Local statics are built on first call, so the lock and the list work even when another
    // file's static initialisation reaches them early.
    static std::mutex lock;
    return lock;
}

std::vector<const platform::URLProtocolClass*>& protocolClasses()
{
    static std::vector<const platform::URLProtocolClass*> classes;
    return classes;
}

// Every HTTP client session made from now on asks the virtual devices' protocols first.
const bool kInstalled = [] {
    MPURLSession::setURLProtocolClassesProvider([] { return MPVirtualResourcesManager::URLProtocolClasses(); });
    return true;
}();

} // namespace virtual_resources_manager_detail

MPVirtualResourcesManager& MPVirtualResourcesManager::defaultManager()
{
    static MPVirtualResourcesManager manager;
    return manager;
}

MPVirtualResourcesManager::MPVirtualResourcesManager()
{
    // Decoding must not call defaultManager, whose static is still being built at this point.
    addResources(MPVirtualResourcesCoder::defaultResources());
}

void MPVirtualResourcesManager::ensureStorage()
{
    if (!m_storage)
        m_storage = std::map<std::string, MethodTable> { { "GET", {} }, { "POST", {} }, { "PUT", {} }, { "DELETE", {} } };
}

void MPVirtualResourcesManager::addResource(const std::shared_ptr<MPBaseVirtualResource>& resource)
{
    if (resource)
        addResource(resource, resource->method(), resource->key());
}

void MPVirtualResourcesManager::addResources(const std::vector<std::shared_ptr<MPBaseVirtualResource>>& resources)
{
    // The lock is recursive: each addResource takes it again, while holding it here shows the
    // batch to other threads as a whole.
    std::lock_guard lock(m_lock);
    for (const auto& resource : resources)
        addResource(resource);
}

void MPVirtualResourcesManager::addResource(const std::shared_ptr<MPBaseVirtualResource>& resource, const std::string& method,
    const std::string& key)
{
    std::lock_guard lock(m_lock);
    ensureStorage();
    auto table = m_storage->find(method);
    if (table == m_storage->end() || !resource)
        return;
    table->second[key] = resource;
}

std::shared_ptr<MPBaseVirtualResource> MPVirtualResourcesManager::resourceForMethod(const std::string& method, const std::string& key) const
{
    std::lock_guard lock(m_lock);
    if (!m_storage)
        return nullptr;
    auto table = m_storage->find(method);
    if (table == m_storage->end())
        return nullptr;
    auto found = table->second.find(key);
    return found == table->second.end() ? nullptr : found->second;
}

void MPVirtualResourcesManager::reset()
{
    // Held until the table is loaded again, so no lookup sees an emptied registry. A resource
    // already handed out lives on through its shared pointer.
    std::lock_guard lock(m_lock);
    m_storage.reset();
    addResources(MPVirtualResourcesCoder::defaultResources());
}

std::string MPVirtualResourcesManager::pathOfURL(const platform::URL& url)
{
    const std::string& text = url.absoluteString();
    std::string path = url.path();
    if (path.empty())
        return {};
    // From the path's first occurrence after the authority to the end.
    auto scheme = text.find("://");
    // The search starts after "://", or a path of "/" would match a slash there. With path "/a"
    // and a URL ending in "host/a?x=1", the key is "/a?x=1".
    auto from = text.find(path, scheme == std::string::npos ? 0 : scheme + 3);
    return from == std::string::npos ? path : text.substr(from);
}

void MPVirtualResourcesManager::performResourceWithURLRequest(const platform::URLRequest& request, const Completion& completion)
{
    std::string key = request.url() ? pathOfURL(*request.url()) : std::string();
    auto resource = resourceForMethod(request.httpMethod(), key);
    if (!resource) {
        if (completion)
            completion(nullptr, std::nullopt, MPVirtualResourceNotFoundError());
        return;
    }
    // Held through the callback and clear, so requests for one resource run one after the other,
    // callback included.
    std::lock_guard lock(resource->monitor());
    auto response = resource->handleRequest(request);
    if (completion) {
        std::optional<platform::Error> error = response ? resource->error() : std::optional<platform::Error>(MPVirtualResourceNotFoundError());
        // This moves a sequence to its next file, so it must follow handleRequest, which measured
        // the current one.
        auto data = resource->data();
        // Reading the data may have found the file missing.
        if (response && !error)
            error = resource->error();
        completion(response, data, error);
    }
    resource->clear();
}

void MPVirtualResourcesManager::addAdditionalUrlProtocolClass(const platform::URLProtocolClass& cls)
{
    std::lock_guard lock(virtual_resources_manager_detail::classesLock());
    auto& classes = virtual_resources_manager_detail::protocolClasses();
    // Classes are compared by address, so a class object must outlive its place in the list.
    if (std::find(classes.begin(), classes.end(), &cls) != classes.end())
        return;
    classes.push_back(&cls);
    platform::URLProtocol::registerClass(cls);
}

void MPVirtualResourcesManager::removeAdditionalUrlProtocolClass(const platform::URLProtocolClass& cls)
{
    std::lock_guard lock(virtual_resources_manager_detail::classesLock());
    auto& classes = virtual_resources_manager_detail::protocolClasses();
    auto found = std::find(classes.begin(), classes.end(), &cls);
    if (found == classes.end())
        return;
    platform::URLProtocol::unregisterClass(cls);
    classes.erase(found);
}

std::vector<const platform::URLProtocolClass*> MPVirtualResourcesManager::URLProtocolClasses()
{
    // The caller gets a copy taken under the lock, so later changes to the list do not touch it.
    std::lock_guard lock(virtual_resources_manager_detail::classesLock());
    return virtual_resources_manager_detail::protocolClasses();
}
