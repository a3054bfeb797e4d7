#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvidersRegistry.h"

#include <algorithm>
#include <map>

namespace account_providers_registry_detail {

std::map<std::string, std::shared_ptr<MPCloudStorage>>& providers()
{
    static std::map<std::string, std::shared_ptr<MPCloudStorage>> registered;
    return registered;
}

} // namespace account_providers_registry_detail

void MPAccountProvidersRegistry::registerAccountProvider(const std::string& identifier, std::shared_ptr<MPCloudStorage> provider)
{
    if (provider)
        account_providers_registry_detail::providers()[identifier] = std::move(provider);
}

void MPAccountProvidersRegistry::unregisterAccountProvider(const std::string& identifier)
{
    account_providers_registry_detail::providers().erase(identifier);
}

std::shared_ptr<MPCloudStorage> MPAccountProvidersRegistry::registeredAccountProviderWithIdentifier(const std::string& identifier)
{
    const auto& all = account_providers_registry_detail::providers();
    const auto found = all.find(identifier);
    return found == all.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<MPCloudStorage>> MPAccountProvidersRegistry::registeredAccountProviders()
{
    std::vector<std::shared_ptr<MPCloudStorage>> list;
    for (const auto& [identifier, provider] : account_providers_registry_detail::providers())
        list.push_back(provider);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->providerGroup() != b->providerGroup())
            return a->providerGroup() < b->providerGroup();
        return a->providerName() < b->providerName();
    });
    return list;
}
