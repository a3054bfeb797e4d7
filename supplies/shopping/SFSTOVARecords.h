#pragma once
// What the shop-for-supplies ticket reads from a printer's resources. A
// field is none when the document did not give it.

#include <map>
#include <optional>
#include <string>
#include <vector>

struct SFSTOVAProductInfo {
    std::optional<std::string> makeAndModel, UUID, serialNumber, productNumber, bornOnDate;
};

struct SFSTOVAConsumableInfo {
    std::optional<std::string> consumableUniqueID, consumableProductNumber, consumableLabelCode, consumableState, measuredQuantityState;
};

struct SFSSupplyInfo {
    std::optional<std::string> globallyUniqueSupplyModelId, globallyUniqueSupplyModelIdType, globallyUniqueSupplyId,
        globallyUniqueSupplyIdType, level, measuredQuantityState, consumableState, uniqueSupplyID;
};

struct SFSTOVAShopForSuppliesInfo {
    std::optional<std::string> language, globallyUniqueDeviceModelId, globallyUniqueDeviceModelIdType, globallyUniqueDeviceIDType;
    std::vector<SFSSupplyInfo> supplyInfos;
    // Device-information set type to its data text.
    std::map<std::string, std::string> deviceInfos;
};
