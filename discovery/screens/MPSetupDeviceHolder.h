#pragma once
// The row model of one supported printer in the set-up printers list: the
// device, the general state its status light shows (1 unavailable, 2
// warning, 3 error, 4 normal) and the reuse identifier of the cell it made.
// Tells its delegate when its device's state changes.
// Lives on the main thread.

#include <memory>
#include <string>

#include "devices/MPDevice.h"
#include "platform/ui/TableViewCell.h"

class MPSetupDeviceHolder;

class MPSetupDeviceHolderDelegate {
public:
    virtual ~MPSetupDeviceHolderDelegate() = default;
    virtual void deviceHolderDidUpdate(MPSetupDeviceHolder& holder) = 0;
};

class MPSetupDeviceHolder : public MPDeviceDelegate, public std::enable_shared_from_this<MPSetupDeviceHolder> {
public:
    [[nodiscard]] static std::shared_ptr<MPSetupDeviceHolder> deviceHolderForDevice(const std::shared_ptr<MPDevice>& device);
    ~MPSetupDeviceHolder() override;

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // 1 when the printer is not available; 4 while no alert says otherwise.
    [[nodiscard]] int generalState() const;
    std::shared_ptr<MPSetupDeviceHolderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPSetupDeviceHolderDelegate> delegate) { m_delegate = std::move(delegate); }

    // A plain default-style cell; remembers the identifier.
    [[nodiscard]] platform::TableViewCellRef tableViewCellWithIdentifier(const std::string& identifier);
    const std::string& tableViewCellIdentifier() const { return m_tableViewCellIdentifier; }
    void setTableViewCellIdentifier(std::string identifier) { m_tableViewCellIdentifier = std::move(identifier); }

    void deviceStateDidChange(MPDevice& device) override;

private:
    std::shared_ptr<MPDevice> m_device;
    std::weak_ptr<MPSetupDeviceHolderDelegate> m_delegate;
    std::string m_tableViewCellIdentifier;
};
