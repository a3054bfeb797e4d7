#pragma once
// The two sections of the home toolbar's tiles: the task tiles made from the
// task controllers registered for the print, scan and camera-capture
// interfaces, and the device-information tiles (supplies on a tablet,
// printer settings). Both keep their tiles for their whole life; only the
// interfaces and information handed to them change. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "app/home/MPContentSource.h"
#include "app/home/MPDeviceInfoContentSource.h"
#include "app/home/MPTaskContentSource.h"
#include "app/tasks/MPTaskControllerFactory.h"

class MPDevice;
class MPInterface;

class IMPMainToolbarDataSourceSection {
public:
    virtual ~IMPMainToolbarDataSourceSection() = default;
    // Null for no device.
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
    // Stable after the first call.
    [[nodiscard]] virtual std::vector<std::shared_ptr<MPContentSource>> contentSources() = 0;
};

class MPInterfaceBasedToolbarDataSourceSection final : public IMPMainToolbarDataSourceSection {
public:
    using InterfaceList = std::vector<std::shared_ptr<MPInterface>>;
    using TaskControllers = std::vector<std::shared_ptr<MPTaskController>>;
    using FillBlock = std::function<void(const std::shared_ptr<MPInterface>&, const MPTaskControllerClass&)>;

    // Builds the task tiles for the predefined interfaces.
    MPInterfaceBasedToolbarDataSourceSection();

    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    std::vector<std::shared_ptr<MPContentSource>> contentSources() override;
    [[nodiscard]] const TaskControllers& taskControllers() const { return m_taskControllers; }

    // A new print interface, a new scan interface and the shared camera
    // interface, each when its class is linked.
    [[nodiscard]] static InterfaceList predefinedInterfaces();

private:
    void updateTaskControllers(TaskControllers& controllers, const InterfaceList& interfaces, const FillBlock& fill) const;
    // The index in taskControllers of a controller of exactly that class
    // holding an equal interface, or none.
    [[nodiscard]] std::optional<std::size_t> indexOfTaskControllerOfClass(const MPTaskControllerClass& cls,
        const MPInterface& interface) const;

    std::vector<std::shared_ptr<MPTaskContentSource>> m_contentSources;
    TaskControllers m_taskControllers;
};

class MPDeviceInfoBasedToolbarDataSourceSection final : public IMPMainToolbarDataSourceSection {
public:
    void updateWithDevice(const std::shared_ptr<MPDevice>& device) override;
    std::vector<std::shared_ptr<MPContentSource>> contentSources() override;
    // On a tablet the supplies holder first; then printer settings.
    [[nodiscard]] const std::vector<std::shared_ptr<MPDeviceInfoHolder>>& deviceInfoHolders();

private:
    std::vector<std::shared_ptr<MPDeviceInfoHolder>> m_holders;
    std::vector<std::shared_ptr<MPDeviceInfoContentSource>> m_contentSources;
    bool m_holdersMade { false };
    bool m_sourcesMade { false };
};
