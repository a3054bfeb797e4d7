/*
 * Answers questions about interfaces by walking the registry's descriptors, so registry order
 * decides which class wins and how results are sorted. Single interfaces are made by identifier,
 * and composites are then built over a device's basic ones, all through the descriptors'
 * factories. Listeners hear of availability through the multiplexer.
 */
#include "devices/MPInterface.h"

#include <set>

#include "devices/MPInterfaceRegistry.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPInterface);

std::vector<std::string> MPInterface::interfaceIdentifiersWithDeviceTraits(const MPDeviceTraits& traits)
{
    std::vector<std::string> identifiers;
    for (const auto& descriptor : MPInterfaceRegistry::registeredInterfaces())
        if (descriptor.isSuitableForDeviceTraits && descriptor.isSuitableForDeviceTraits(traits))
            identifiers.push_back(*descriptor.identifier);
    return identifiers;
}

std::shared_ptr<MPInterface> MPInterface::interfaceWithIdentifier(std::string_view identifier,
    const std::optional<std::string>& serialNumber)
{
    for (const auto& descriptor : MPInterfaceRegistry::registeredInterfaces())
        if (descriptor.identifier == identifier)
            return descriptor.initWithSerialNumber ? descriptor.initWithSerialNumber(serialNumber) : nullptr;
    return nullptr;
}

std::optional<std::vector<std::shared_ptr<MPInterface>>> MPInterface::compositeInterfacesWithBasicInterfaces(
    const std::vector<std::shared_ptr<MPInterface>>& basicInterfaces)
{
    // All basic interfaces must share one serial number. A null interface, a missing number, two
    // different numbers or an empty list give no value at all, whereas an empty result means that
    // no composite fitted.
    std::set<std::string> serialNumbers;
    for (const auto& interface : basicInterfaces) {
        auto serial = interface ? interface->serialNumber() : std::nullopt;
        if (!serial)
            return std::nullopt;
        serialNumbers.insert(*serial);
    }
    if (serialNumbers.size() != 1)
        return std::nullopt;
    std::vector<std::shared_ptr<MPInterface>> result;
    for (const auto& descriptor : MPInterfaceRegistry::registeredInterfaces()) {
        std::set<std::string> depended(descriptor.dependedInterfaceIdentifiers.begin(), descriptor.dependedInterfaceIdentifiers.end());
        if (depended.empty())
            continue;
        std::vector<std::shared_ptr<MPInterface>> selected;
        for (const auto& interface : basicInterfaces)
            if (depended.contains(interface->identifier()))
                selected.push_back(interface);
        // A composite that depends on two identifiers needs two matching interfaces; with just one
        // it is skipped.
        if (selected.size() != depended.size() || !descriptor.initWithSerialNumber)
            continue;
        // The list cannot be empty here, and any element would do, since the serial numbers are
        // equal.
        auto composite = descriptor.initWithSerialNumber(basicInterfaces.back()->serialNumber());
        if (!composite)
            continue;
        for (const auto& interface : selected)
            composite->addDependedInterface(interface);
        result.push_back(composite);
    }
    return result;
}

bool MPInterface::initWithSerialNumber(const std::optional<std::string>& serialNumber)
{
    if (!serialNumber)
        return false;
    m_predefinedSerialNumber = serialNumber;
    return true;
}

void MPInterface::notifyAvailabilityChanged()
{
    // Read once, so every listener is told the same state.
    bool available = isAvailable();
    m_delegateMultiplexer.makeDelegatesPerform([&](MPInterfaceDelegate& delegate) { delegate.interfaceDidBecomeAvailable(*this, available); });
}
