/*
 * Holds the process-wide list of protocol classes and picks the one that claims a request. The
 * list stores plain pointers, so a descriptor must outlive its registration, as the static ones
 * from URLProtocolClass::of do.
 */
#include "platform/net/URLProtocol.h"

#include <algorithm>
#include <mutex>

namespace platform {

PLATFORM_DEFINE_ABSTRACT_CLASS(URLProtocol);

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<const URLProtocolClass*>& registry()
{
    static std::vector<const URLProtocolClass*> classes;
    return classes;
}

} // namespace

URLProtocol::URLProtocol(std::shared_ptr<URLRequest> request, std::shared_ptr<URLProtocolClient> client)
    : m_request(std::move(request))
    , m_client(std::move(client))
{
}

void URLProtocol::registerClass(const URLProtocolClass& cls)
{
    std::lock_guard lock(registryMutex());
    auto& classes = registry();
    // Removing first keeps the list free of duplicates and lets a repeated registration move to
    // the front: with [A, B], registering B gives [B, A].
    classes.erase(std::remove(classes.begin(), classes.end(), &cls), classes.end());
    classes.insert(classes.begin(), &cls);
}

void URLProtocol::unregisterClass(const URLProtocolClass& cls)
{
    std::lock_guard lock(registryMutex());
    auto& classes = registry();
    classes.erase(std::remove(classes.begin(), classes.end(), &cls), classes.end());
}

std::vector<const URLProtocolClass*> URLProtocol::registeredClasses()
{
    std::lock_guard lock(registryMutex());
    // A copy, so callers can run the classes' hooks without holding the lock.
    return registry();
}

const URLProtocolClass* URLProtocol::classForRequest(const std::vector<const URLProtocolClass*>& classes, const URLRequest& request)
{
    // Null entries and descriptors without the hook are skipped.
    for (const URLProtocolClass* cls : classes)
        if (cls && cls->canInitWithRequest && cls->canInitWithRequest(request))
            return cls;
    return nullptr;
}

} // namespace platform
