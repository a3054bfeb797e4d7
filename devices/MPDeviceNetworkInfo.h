#pragma once
// The holder of a device's network adapter records (attribute
// "networkInfoList", an array of MPNetworkInfo, one per adapter, in no
// defined order). Abstract: deviceNetworkInfoForDevice returns the
// data-model realisation registered with registerRealisation. A subclass
// that keeps the base retrieval answers its supported name at once with
// its current value.
// Lives on the thread that made it (the main thread in practice);
// delegates hear on that thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/MPInfo.h"
#include "devices/MPNetworkInfo.h"

class MPDeviceNetworkInfo : public MPInfo {
    PLATFORM_CLASS(MPDeviceNetworkInfo, MPInfo)
public:
    static constexpr const char* kNetworkInfoListAttributeName = "networkInfoList";
    using Factory = std::function<std::shared_ptr<MPDeviceNetworkInfo>(const std::shared_ptr<MPDevice>& device)>;
    using NetworkInfoList = std::vector<std::shared_ptr<MPNetworkInfo>>;

    // The realisation a data-model library installs at load time. Returns
    // true, so a static bool can hold the call.
    static bool registerRealisation(Factory factory);
    // The registered realisation for the device; null for no device, or
    // while none is registered.
    static std::shared_ptr<MPDeviceNetworkInfo> deviceNetworkInfoForDevice(const std::shared_ptr<MPDevice>& device);

    std::optional<AttributeNames> supportedAttributeNames() const override;
    // A supported name: told as retrieved at once with the current value;
    // any other: the unsupported-attribute failure.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    // Each supported name in turn.
    virtual void scheduleRetrievingAllAttributes();
    // "networkInfoList": the records as an array of objects.
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;

    virtual NetworkInfoList networkInfoList() const = 0;
};
