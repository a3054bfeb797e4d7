/*
 * Binds each new holder to its device before handing it out, and records a cell's reuse identifier
 * on the holder in the same call that makes the cell with it.
 */
#include "discovery/screens/MPSetupDeviceHolder.h"

PLATFORM_DEFINE_CLASS(MPSetupDeviceHolder);

std::shared_ptr<MPSetupDeviceHolder> MPSetupDeviceHolder::deviceHolderForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    auto holder = std::make_shared<MPSetupDeviceHolder>();
    holder->initWithDevice(device);
    return holder;
}

platform::TableViewCellRef MPSetupDeviceHolder::tableViewCellWithIdentifier(const std::string& identifier)
{
    setTableViewCellIdentifier(identifier);
    return platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
}
