/*
 * Offers the cartridge list as a single attribute and picks the class that supplies it. The
 * factory builds the subclass, because consumableInfoList is pure virtual here, and returns null
 * if it cannot be initialised with the device.
 */
#include "supplies/consumables/MPDeviceSuppliesInfo.h"

#include "supplies/consumables/MPTOVADeviceSuppliesInfo.h"

PLATFORM_DEFINE_CLASS(MPDeviceSuppliesInfo);

std::shared_ptr<MPDeviceSuppliesInfo> MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPTOVADeviceSuppliesInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

std::optional<MPInfo::AttributeNames> MPDeviceSuppliesInfo::supportedAttributeNames() const
{
    return AttributeNames { kMPDeviceSuppliesInfoConsumableInfoListKey };
}

void MPDeviceSuppliesInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name == kMPDeviceSuppliesInfoConsumableInfoListKey)
        postDidRetrieveAttributeWithName(name);
    else
        MPInfo::scheduleRetrievingAttributeWithName(name);
}

// Goes through the virtual schedule method, so a subclass's override is used for each name.
void MPDeviceSuppliesInfo::scheduleRetrievingAllAttributes()
{
    if (auto names = supportedAttributeNames())
        for (const auto& name : *names)
            scheduleRetrievingAttributeWithName(name);
}
