#pragma once
// The row model of one supported printer in the set-up printers list: the
// device holder of the device screens (its status information drives the
// row's status light) that makes plain default-style cells, which the list
// fills itself, and remembers the reuse identifier of the last one.
// Lives on the main thread.

#include <memory>
#include <string>

#include "devices/screens/MPDeviceHolder.h"

class MPSetupDeviceHolder : public MPDeviceHolder {
    PLATFORM_CLASS(MPSetupDeviceHolder, MPDeviceHolder)
public:
    // Null without a device.
    [[nodiscard]] static std::shared_ptr<MPSetupDeviceHolder> deviceHolderForDevice(const std::shared_ptr<MPDevice>& device);

    // A plain default-style cell; remembers the identifier.
    [[nodiscard]] platform::TableViewCellRef tableViewCellWithIdentifier(const std::string& identifier) override;
    using MPDeviceHolder::setTableViewCellIdentifier;
};
