/*
 * Declares a link between three sources of events and one listener. Manager callbacks choose the
 * device, device callbacks refresh the list of observed interfaces, and interface callbacks become
 * delegate calls. An instance comes only from create, which picks up the current device before a
 * delegate can be set, so a new delegate should read currentDevice() for the starting value.
 */
#pragma once
// Follows the devices manager's current device and passes the job events of
// its interfaces on, with the device, to its delegate (the device
// environment). Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "devices/MPInterface.h"

class MPCurrentDeviceJobNotifier;

// All four required.
class MPCurrentDeviceJobNotifierDelegate {
public:
    virtual ~MPCurrentDeviceJobNotifierDelegate() = default;
    virtual void currentDeviceJobNotifierDeviceDidStartJob(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) = 0;
    virtual void currentDeviceJobNotifierJobDidChangeStateWithMessage(MPCurrentDeviceJobNotifier& notifier,
        const std::shared_ptr<MPDevice>& device, const std::optional<std::string>& message) = 0;
    virtual void currentDeviceJobNotifierDeviceDidCompleteJob(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) = 0;
    // The device is null when the manager has stopped or has no current device.
    virtual void currentDeviceJobNotifierDidChangeCurrentDevice(MPCurrentDeviceJobNotifier& notifier, const std::shared_ptr<MPDevice>& device) = 0;
};

// Needs enable_shared_from_this because the device and the interfaces take their delegates as
// shared pointers.
class MPCurrentDeviceJobNotifier : public MPDeviceDelegate, public MPDevicesManagerDelegate, public MPJobInterfaceDelegate,
                                   public std::enable_shared_from_this<MPCurrentDeviceJobNotifier> {
public:
    // Becomes a delegate of the manager and follows its current device.
    static std::shared_ptr<MPCurrentDeviceJobNotifier> create(std::shared_ptr<MPDevicesManager> manager);
    ~MPCurrentDeviceJobNotifier() override;

    // Held weakly, so the notifier does not keep its owner alive; job events with no living
    // delegate are dropped.
    void setDelegate(std::weak_ptr<MPCurrentDeviceJobNotifierDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);
    void setCurrentObservingInterfaces(std::vector<std::shared_ptr<MPInterface>> interfaces);
    void cancelCurrentJob();
    void stopCurrentJob();

    // MPDeviceDelegate, MPDevicesManagerDelegate, MPJobInterfaceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // Start and change both end in setCurrentDevice, which ignores a device it already follows, so
    // getting both does no harm.
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override { setCurrentDevice(manager.currentDevice()); }
    void devicesManagerDidStart(MPDevicesManager& manager) override { setCurrentDevice(manager.currentDevice()); }
    // Passes null rather than asking the manager, so the subscriptions are dropped whatever it
    // still reports as current.
    void devicesManagerDidStop(MPDevicesManager&) override { setCurrentDevice(nullptr); }
    void interfaceDidStartJob(MPInterface& interface) override;
    void interfaceDidChangeJobStateWithMessage(MPInterface& interface, const std::string& message) override;
    void interfaceDidCompleteJob(MPInterface& interface) override;

private:
    explicit MPCurrentDeviceJobNotifier(std::shared_ptr<MPDevicesManager> manager) : m_manager(std::move(manager)) { }

    // Owned, so the manager is still there when the destructor unregisters from it.
    std::shared_ptr<MPDevicesManager> m_manager;
    std::weak_ptr<MPCurrentDeviceJobNotifierDelegate> m_delegate;
    std::shared_ptr<MPDevice> m_currentDevice;
    // The interfaces subscribed to, kept apart from the device's own list: that list may already
    // have changed when the old subscriptions have to be removed.
    std::vector<std::shared_ptr<MPInterface>> m_currentObservingInterfaces;
};
