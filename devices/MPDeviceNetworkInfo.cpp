/*
 * Creates the network record holder for a device through a registered factory and answers its
 * single attribute from networkInfoList, which subclasses supply. The factory is copied under the
 * mutex and called after release, so it may use these functions itself. Retrieval here does no
 * waiting: a supported name is reported at once, and readers then fetch the value with
 * attributeWithName.
 */
#include "devices/MPDeviceNetworkInfo.h"

#include <mutex>

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceNetworkInfo);

namespace device_network_info_detail {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

MPDeviceNetworkInfo::Factory& installedFactory()
{
    static MPDeviceNetworkInfo::Factory factory;
    return factory;
}

} // namespace device_network_info_detail

bool MPDeviceNetworkInfo::registerRealisation(Factory factory)
{
    std::lock_guard lock(device_network_info_detail::factoryMutex());
    device_network_info_detail::installedFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPDeviceNetworkInfo> MPDeviceNetworkInfo::deviceNetworkInfoForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    Factory factory;
    {
        std::lock_guard lock(device_network_info_detail::factoryMutex());
        factory = device_network_info_detail::installedFactory();
    }
    return factory ? factory(device) : nullptr;
}

std::optional<MPInfo::AttributeNames> MPDeviceNetworkInfo::supportedAttributeNames() const
{
    return AttributeNames { kNetworkInfoListAttributeName };
}

void MPDeviceNetworkInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = supportedAttributeNames();
    // An absent or unsupported name goes to the base class, which deals with the failure.
    if (name && supported && supported->count(*name))
        postDidRetrieveAttributeWithName(name);
    else
        MPInfo::scheduleRetrievingAttributeWithName(name);
}

void MPDeviceNetworkInfo::scheduleRetrievingAllAttributes()
{
    // Goes through the virtual single-name call, so a subclass that overrides only that one still
    // has its own retrieval used here.
    if (auto supported = supportedAttributeNames())
        for (const auto& name : *supported)
            scheduleRetrievingAttributeWithName(name);
}

platform::Value MPDeviceNetworkInfo::attributeWithName(const std::optional<std::string>& name) const
{
    // An absent name also compares unequal and gives null. A device without adapters gives an
    // empty array instead, so the two cases can be told apart.
    if (name != kNetworkInfoListAttributeName)
        return {};
    platform::Value::Array records;
    for (const auto& record : networkInfoList())
        records.emplace_back(std::static_pointer_cast<platform::Object>(record));
    return platform::Value(std::move(records));
}
