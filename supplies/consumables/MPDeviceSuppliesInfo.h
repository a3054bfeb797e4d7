#pragma once
// A printer's installed cartridges as one information holder with one
// attribute, "consumableInfoList": an array of MPSupplyConsumableInfo
// records in the printer's order. The factory gives the realisation over the
// printer's data model (MPTOVADeviceSuppliesInfo); this base answers
// "retrieved" at once with no list.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPInfo.h"

inline constexpr const char* kMPDeviceSuppliesInfoConsumableInfoListKey = "consumableInfoList";

class MPDeviceSuppliesInfo : public MPInfo {
    PLATFORM_CLASS(MPDeviceSuppliesInfo, MPInfo)
public:
    // The data-model realisation; nothing for no device.
    static std::shared_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfoForDevice(const std::shared_ptr<MPDevice>& device);

    std::optional<AttributeNames> supportedAttributeNames() const override;
    // "consumableInfoList": "retrieved" at once; any other name fails.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void scheduleRetrievingAllAttributes();

    // An array of MPSupplyConsumableInfo, or null before the answer.
    virtual platform::Value consumableInfoList() const = 0;
};
