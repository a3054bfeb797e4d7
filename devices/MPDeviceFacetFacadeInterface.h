#pragma once
// The base of interfaces whose facet is built from print or scan services:
// for each raw service it asks its family's service catalogue for the
// services that raw service offers, resolves them and offers the resolved
// ones to addService (which decides by isServiceAcceptable).
// Lives on the main thread, with its device.

#include <set>

#include "devices/MPInterface.h"
#include "discovery/service/MPServiceBase.h"

class MPDeviceFacetFacadeInterface : public MPInterface, public MPServiceDelegate {
    PLATFORM_CLASS(MPDeviceFacetFacadeInterface, MPInterface)
public:
    ~MPDeviceFacetFacadeInterface() override;

    // The services the class's family makes for a raw service (its
    // servicesFactory's catalogue), highest priority first. Base: none.
    virtual std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const std::shared_ptr<MPDeviceTraits>& traits) const
    {
        return {};
    }
    virtual bool isServiceAcceptable(const std::shared_ptr<MPService>& service) const { return false; }

    bool belongsToCurrentDevice() const { return m_belongsToCurrentDevice; }
    void setBelongsToCurrentDevice(bool value) { m_belongsToCurrentDevice = value; }
    const std::vector<std::shared_ptr<MPService>>& unresolvedServices() const { return m_unresolvedServices; }

    void applyRawService(const std::shared_ptr<MPRawService>& rawService, const std::shared_ptr<MPDeviceTraits>& traits) override;
    void cancelApplyingServices() override;
    bool removeAllServicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const std::shared_ptr<MPDeviceTraits>& traits) override;
    void deviceDidBecameCurrent() override { m_belongsToCurrentDevice = true; }
    void deviceDidResignCurrent() override { m_belongsToCurrentDevice = false; }

    // MPServiceDelegate.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;

    void finishResolvingOfService(MPService& service);

private:
    bool m_belongsToCurrentDevice { false };
    std::vector<std::shared_ptr<MPService>> m_unresolvedServices;
};
