/*
 * Keeps a locked map from service class to descriptor and uses it to build the services that fit a
 * raw service, sorted by priority. The file also gives the services built on a raw service their
 * equality and text form, both of which read through that raw service.
 */
#include "discovery/service/MPServiceBase.h"

#include <algorithm>

PLATFORM_DEFINE_ABSTRACT_CLASS(MPServiceBase);

void MPServiceCatalog::registerServiceClass(const MPServiceClassDescriptor& descriptor)
{
    // The class pointer is the map key, so a descriptor without one is ignored. Registering a
    // class again replaces its earlier descriptor.
    if (!descriptor.serviceClass)
        return;
    std::lock_guard lock(m_mutex);
    m_classes[descriptor.serviceClass] = descriptor;
}

void MPServiceCatalog::unregisterServiceClass(const platform::ClassObject* serviceClass)
{
    std::lock_guard lock(m_mutex);
    m_classes.erase(serviceClass);
}

std::size_t MPServiceCatalog::count() const
{
    std::lock_guard lock(m_mutex);
    return m_classes.size();
}

bool MPServiceCatalog::contains(const platform::ClassObject* serviceClass) const
{
    std::lock_guard lock(m_mutex);
    return m_classes.contains(serviceClass);
}

std::vector<std::shared_ptr<MPServiceBase>> MPServiceCatalog::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const MPDeviceTraits* traits) const
{
    // Descriptors are copied under the lock and called after it is released, so their functions
    // may use this catalogue without deadlocking on the non-recursive mutex.
    std::vector<MPServiceClassDescriptor> classes;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [cls, descriptor] : m_classes)
            classes.push_back(descriptor);
    }
    std::vector<std::shared_ptr<MPServiceBase>> services;
    services.reserve(classes.size());
    if (!rawService)
        return services;
    for (const auto& descriptor : classes) {
        if (!descriptor.isAcceptableForService || !descriptor.initWithRawService)
            continue;
        if (!descriptor.isAcceptableForService(*rawService, traits))
            continue;
        // A builder may decline with null, as MPServiceBase::initWithRawService does for a raw
        // service without a name.
        if (auto service = descriptor.initWithRawService(rawService))
            services.push_back(std::move(service));
    }
    // Equal priorities keep the map's order, which is by class pointer and not by registration:
    // 100, 120, 100 becomes 120 followed by the two 100s in their former order.
    std::stable_sort(services.begin(), services.end(), [](const auto& a, const auto& b) { return a->priority() > b->priority(); });
    return services;
}

bool MPServiceBase::isEqual(const MPService& other) const
{
    // This check must come before the cast, which is valid only for a service of this object's
    // class or a subclass.
    if (!other.isKindOfClass(objectClass()))
        return false;
    const auto& base = static_cast<const MPServiceBase&>(other);
    return base.m_rawService && m_rawService && base.m_rawService->isEqual(*m_rawService);
}

// Needs a raw service to be set, since name() and discoveryInfo() dereference it; a missing name
// or missing info is printed as (null).
std::string MPServiceBase::description() const
{
    std::string text = objectClass().name() + " = {\n    \"discovery-info\" = ";
    if (auto info = discoveryInfo()) {
        text += "{";
        for (const auto& [k, v] : *info)
            text += " " + k + " = " + v + ";";
        text += " }";
    } else {
        text += "(null)";
    }
    text += ";\n    name = " + name().value_or("(null)") + ";\n    priority = " + std::to_string(priority()) + ";\n}";
    return text;
}
