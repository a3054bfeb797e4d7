/*
 * Keeps one process-wide list of descriptors behind one mutex. The registering, reading and
 * withdrawing methods reach it through the same accessor and hold the lock while they touch it.
 * Readers get a copy of the list, so they can walk it and call its functions without holding the
 * lock.
 */
#include "devices/MPInterfaceRegistry.h"

#include <algorithm>
#include <mutex>

namespace interface_registry_detail {

struct Registry {
    std::mutex lock;
    std::vector<MPInterfaceClassDescriptor> classes;
};

Registry& registry()
{
    // Built on the first call, so a static initialiser in another source file finds a constructed
    // list whatever the order of initialisation.
    static Registry instance;
    return instance;
}

} // namespace interface_registry_detail

bool MPInterfaceRegistry::registerInterface(const MPInterfaceClassDescriptor& descriptor)
{
    if (!descriptor.interfaceClass || !descriptor.identifier)
        return true;
    auto& registry = interface_registry_detail::registry();
    std::lock_guard lock(registry.lock);
    // The class object decides what is a duplicate, not the identifier: two classes sharing an
    // identifier would both be held.
    bool known = std::any_of(registry.classes.begin(), registry.classes.end(),
        [&](const MPInterfaceClassDescriptor& held) { return held.interfaceClass == descriptor.interfaceClass; });
    if (!known)
        registry.classes.push_back(descriptor);
    return true;
}

std::vector<MPInterfaceClassDescriptor> MPInterfaceRegistry::registeredInterfaces()
{
    auto& registry = interface_registry_detail::registry();
    std::lock_guard lock(registry.lock);
    return registry.classes;
}

void MPInterfaceRegistry::unregisterInterfaceForTesting(const platform::ClassObject* interfaceClass)
{
    auto& registry = interface_registry_detail::registry();
    std::lock_guard lock(registry.lock);
    std::erase_if(registry.classes, [&](const MPInterfaceClassDescriptor& held) { return held.interfaceClass == interfaceClass; });
}
