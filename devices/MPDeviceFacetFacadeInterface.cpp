/*
 * Turns a raw service into candidate services, listens to each while it resolves, and passes those
 * that succeed to addService. A candidate is held in the unresolved list until it succeeds, fails
 * or is cancelled; all three ways out also remove this object as its delegate.
 */
#include "devices/MPDeviceFacetFacadeInterface.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceFacetFacadeInterface);

MPDeviceFacetFacadeInterface::~MPDeviceFacetFacadeInterface()
{
    cancelApplyingServices();
}

void MPDeviceFacetFacadeInterface::applyRawService(const std::shared_ptr<MPRawService>& rawService,
    const std::shared_ptr<MPDeviceTraits>& traits)
{
    auto services = servicesForRawService(rawService, traits);
    auto self = std::dynamic_pointer_cast<MPServiceDelegate>(shared_from_this());
    for (const auto& service : services) {
        // The whole batch is registered before any resolving starts, so a service that answers at
        // once already finds its delegate and its place in the list.
        service->addDelegate(self);
        m_unresolvedServices.push_back(service);
    }
    for (const auto& service : services)
        service->resolve();
}

void MPDeviceFacetFacadeInterface::cancelApplyingServices()
{
    auto services = std::move(m_unresolvedServices);
    m_unresolvedServices.clear();
    for (const auto& service : services)
        service->removeDelegate(this);
}

bool MPDeviceFacetFacadeInterface::removeAllServicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const std::shared_ptr<MPDeviceTraits>& traits)
{
    bool removed = false;
    // removeService comes first in the expression so that it runs for each service; with the
    // operands swapped, the first success would skip the rest.
    for (const auto& service : servicesForRawService(rawService, traits))
        removed = removeService(service) || removed;
    return removed;
}

void MPDeviceFacetFacadeInterface::serviceDidResolveAttributes(MPService& service)
{
    auto shared = std::static_pointer_cast<MPService>(service.shared_from_this());
    bool taken = addService(shared);
    (void)taken; // the facet decides; a refused service is simply dropped
    finishResolvingOfService(service);
}

void MPDeviceFacetFacadeInterface::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    finishResolvingOfService(service);
}

void MPDeviceFacetFacadeInterface::finishResolvingOfService(MPService& service)
{
    // The list may hold the last reference, and erasing it would destroy the service while it is
    // still in use here.
    auto keepAlive = service.shared_from_this();
    service.removeDelegate(this);
    std::erase_if(m_unresolvedServices, [&](const std::shared_ptr<MPService>& held) { return held.get() == &service; });
}
