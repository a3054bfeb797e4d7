/*
 * Turns interfaces into task controllers with one tile each, and device information holders into
 * tiles of their own. Tiles are made once, from interfaces that belong to no device. Later updates
 * go through updateTaskControllers() without a fill block, so they only give existing controllers
 * other interfaces and cannot add or remove a tile. The device-information section makes its
 * holders and tiles on first use and then passes them the basic information of each new device.
 */
#include "app/home/MPMainToolbarDataSourceSections.h"

#include <algorithm>

#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDevice.h"
#include "devices/MPInterface.h"
#include "devices/MPInterfaceRegistry.h"
#include "platform/ui/Screen.h"

namespace toolbar_sections_detail {

// Identifiers are compared exactly with those in the interface registry. One that matches no entry
// yields a null interface, and its tile is then left out.
inline constexpr const char* kPrintIdentifier = "print";
inline constexpr const char* kScanIdentifier = "scan";
inline constexpr const char* kScanByCameraIdentifier = "scan.by.camera";

// A new device-less interface of the registered class with the identifier
// (plain init: no serial number), or null when no such class is linked.
std::shared_ptr<MPInterface> newInterface(std::string_view identifier)
{
    // The first entry with this identifier and a class decides the result. If its object is not an
    // MPInterface, the cast gives null and later entries are not tried.
    for (const auto& descriptor : MPInterfaceRegistry::registeredInterfaces()) {
        if (descriptor.identifier == identifier && descriptor.interfaceClass)
            return std::dynamic_pointer_cast<MPInterface>(descriptor.interfaceClass->instantiate());
    }
    return nullptr;
}

// The camera interface is one object for the whole process.
std::shared_ptr<MPInterface> sharedScanByCameraInterface()
{
    static std::shared_ptr<MPInterface> shared;
    // A failed lookup is not remembered: the pointer stays null and the next call tries again.
    if (!shared)
        shared = newInterface(kScanByCameraIdentifier);
    return shared;
}

} // namespace toolbar_sections_detail

MPInterfaceBasedToolbarDataSourceSection::InterfaceList MPInterfaceBasedToolbarDataSourceSection::predefinedInterfaces()
{
    InterfaceList interfaces;
    // This order becomes the order of the task tiles.
    for (auto interface : { toolbar_sections_detail::newInterface(toolbar_sections_detail::kPrintIdentifier),
             toolbar_sections_detail::newInterface(toolbar_sections_detail::kScanIdentifier),
             toolbar_sections_detail::sharedScanByCameraInterface() }) {
        if (interface)
            interfaces.push_back(std::move(interface));
    }
    return interfaces;
}

MPInterfaceBasedToolbarDataSourceSection::MPInterfaceBasedToolbarDataSourceSection()
{
    TaskControllers controllers;
    std::vector<std::shared_ptr<MPTaskContentSource>> tiles;
    // The block appends to the same list that updateTaskControllers() searches. A class met again
    // for a later interface is therefore found there and gets the interface added instead of a
    // second tile.
    updateTaskControllers(controllers, predefinedInterfaces(),
        [&](const std::shared_ptr<MPInterface>& interface, const MPTaskControllerClass& cls) {
            if (auto index = indexOfTaskControllerOfClass(cls, *interface)) {
                m_taskControllers[*index]->addInterface(interface);
                controllers.push_back(m_taskControllers[*index]);
                tiles.push_back(m_contentSources[*index]);
                return;
            }
            // Controller and tile are appended together or not at all, so the same index means the
            // same task in both lists.
            auto controller = cls.make ? cls.make({ interface }) : nullptr;
            if (!controller)
                return;
            auto tile = MPTaskContentSource::create(controller);
            if (!tile)
                return;
            controllers.push_back(controller);
            tiles.push_back(tile);
        });
    m_taskControllers = std::move(controllers);
    m_contentSources = std::move(tiles);
}

void MPInterfaceBasedToolbarDataSourceSection::updateTaskControllers(TaskControllers& controllers,
    const InterfaceList& interfaces, const FillBlock& fill) const
{
    for (const auto& interface : interfaces) {
        if (!interface)
            continue;
        auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(interface->identifier());
        if (!classes)
            continue;
        for (const auto& cls : *classes) {
            // A sole class is taken as it is; among two or more, only composite ones count. One
            // composite and two plain classes give one candidate, two plain classes give none.
            if (classes->size() >= 2 && !cls.composite)
                continue;
            // Compares the class objects by address, so a controller of a derived class does not
            // match.
            auto held = std::find_if(controllers.begin(), controllers.end(),
                [&](const std::shared_ptr<MPTaskController>& controller) { return &controller->objectClass() == cls.cls; });
            if (held != controllers.end())
                (*held)->addInterface(interface);
            else if (fill)
                fill(interface, cls);
        }
    }
}

std::optional<std::size_t> MPInterfaceBasedToolbarDataSourceSection::indexOfTaskControllerOfClass(
    const MPTaskControllerClass& cls, const MPInterface& interface) const
{
    for (std::size_t index = 0; index < m_taskControllers.size(); ++index) {
        const auto& controller = m_taskControllers[index];
        if (&controller->objectClass() != cls.cls)
            continue;
        const auto& held = controller->interfaces();
        if (std::any_of(held.begin(), held.end(), [&](const std::shared_ptr<MPInterface>& i) { return i && i->isEqual(interface); }))
            return index;
    }
    return std::nullopt;
}

void MPInterfaceBasedToolbarDataSourceSection::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // Every controller first returns to the device-less interfaces, then
    // takes the device's own for the identifiers its class serves.
    updateTaskControllers(m_taskControllers, predefinedInterfaces(), {});
    // Without a fill block, a device interface whose task class has no controller here is passed
    // over.
    if (device)
        updateTaskControllers(m_taskControllers, device->interfaces(), {});
}

std::vector<std::shared_ptr<MPContentSource>> MPInterfaceBasedToolbarDataSourceSection::contentSources()
{
    return { m_contentSources.begin(), m_contentSources.end() };
}

const std::vector<std::shared_ptr<MPDeviceInfoHolder>>& MPDeviceInfoBasedToolbarDataSourceSection::deviceInfoHolders()
{
    // The idiom is read only on this first call; a later change does not alter the holders.
    if (!m_holdersMade) {
        m_holdersMade = true;
        if (platform::isPadIdiom())
            m_holders.push_back(MPDeviceInfoHolderRegistry::makeHolder(MPDeviceInfoHolderKind::Consumables));
        m_holders.push_back(MPDeviceInfoHolderRegistry::makeHolder(MPDeviceInfoHolderKind::GeneralSettings));
    }
    return m_holders;
}

std::vector<std::shared_ptr<MPContentSource>> MPDeviceInfoBasedToolbarDataSourceSection::contentSources()
{
    // Later calls return a new list of the same tile objects, so pointers to tiles stay
    // comparable.
    if (!m_sourcesMade) {
        m_sourcesMade = true;
        for (const auto& holder : deviceInfoHolders())
            m_contentSources.push_back(MPDeviceInfoContentSource::create(holder));
    }
    return { m_contentSources.begin(), m_contentSources.end() };
}

void MPDeviceInfoBasedToolbarDataSourceSection::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // Without a device the holders still get a call, with null information, so they do not keep
    // that of the previous device.
    auto info = device ? MPBasicDeviceInfo::basicDeviceInfoForDevice(device) : nullptr;
    for (const auto& holder : deviceInfoHolders())
        holder->updateWithBasicInfo(info);
}
