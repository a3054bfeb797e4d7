#pragma once
// The account providers of the process: the cloud storages that are
// registered, one per identifier, kept for the life of the process. The
// sharing list and the accounts screens read them sorted by provider group
// and then by name. Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"

class MPAccountProvidersRegistry {
public:
    // Replaces a provider registered under the same identifier.
    static void registerAccountProvider(const std::string& identifier, std::shared_ptr<MPCloudStorage> provider);
    static void unregisterAccountProvider(const std::string& identifier);
    [[nodiscard]] static std::shared_ptr<MPCloudStorage> registeredAccountProviderWithIdentifier(const std::string& identifier);
    // By provider group, then by name.
    [[nodiscard]] static std::vector<std::shared_ptr<MPCloudStorage>> registeredAccountProviders();
};
