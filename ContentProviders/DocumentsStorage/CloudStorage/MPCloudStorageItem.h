#pragma once
// Marks the items of a cloud storage: each knows the storage it came from.
// Lives on the main thread like every storage item.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"

class MPCloudStorage;

class MPCloudStorageItem : public virtual MPStorageItem {
public:
    [[nodiscard]] virtual std::shared_ptr<MPCloudStorage> storage() const = 0;
};
