#pragma once
// A service held by a device, with whether it was handed to the device's
// interfaces yet. Equal (and hashed) as its service. Lives with its device.

#include <memory>

#include "discovery/service/MPService.h"

class MPServiceContainer {
public:
    // Null without a service.
    static std::shared_ptr<MPServiceContainer> serviceContainerWithService(std::shared_ptr<MPService> service);
    explicit MPServiceContainer(std::shared_ptr<MPService> service) : m_service(std::move(service)) { }

    const std::shared_ptr<MPService>& service() const { return m_service; }
    bool isApplied() const { return m_applied; }
    void setApplied(bool applied) { m_applied = applied; }

    bool isEqual(const MPServiceContainer& other) const
    {
        return m_service == other.m_service || m_service->isEqual(*other.m_service);
    }
    std::size_t hash() const { return m_service->hash(); }

private:
    bool m_applied { false };
    std::shared_ptr<MPService> m_service;
};
