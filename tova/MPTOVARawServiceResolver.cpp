#include "tova/MPTOVARawServiceResolver.h"

#include <algorithm>

#include "discovery/service/MPRawService.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

using ::MPRawService;

namespace {

// The answering address first; the others keep their order.
void moveToFront(MPRawService& service, const std::shared_ptr<MPIPAddress>& answered)
{
    if (!answered)
        return;
    auto addresses = service.IPAddresses();
    auto found = std::find_if(addresses.begin(), addresses.end(),
        [&](const auto& address) { return address && address->isEqual(*answered); });
    if (found == addresses.end() || found == addresses.begin())
        return;
    std::rotate(addresses.begin(), found, found + 1);
    service.setIPAddresses(std::move(addresses));
}

MPRawService::ResolutionCanceller resolveRawService(MPRawService& service,
    std::function<void(std::optional<MPRawService::ProductConfiguration>, std::optional<platform::Error>)> done)
{
    auto provider = MPTOVAProvider::TOVAProviderForService(service);
    if (!provider) {
        done(std::nullopt, std::nullopt);
        return nullptr;
    }
    std::weak_ptr<MPRawService> weakService = std::static_pointer_cast<MPRawService>(service.shared_from_this());
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass());
    // The block keeps the provider until the answer; taking the block out
    // of the provider lets both go.
    provider->scheduleRequest(request,
        [provider, weakService, done](const platform::Value& values, const std::optional<platform::Error>& error) {
            if (error) {
                done(std::nullopt, error);
                return;
            }
            auto response = values[kMPTOVAResponseValueKey].as<MPTOVAResponse>();
            auto config = response ? response->objectAs<MPTOVAProductConfigDyn>() : nullptr;
            auto information = config ? config->productInformation() : nullptr;
            if (!information || !information->serialNumber()) {
                done(std::nullopt, std::nullopt);
                return;
            }
            if (auto service = weakService.lock())
                moveToFront(*service, response->resolvedHost());
            done(MPRawService::ProductConfiguration { information->makeAndModel(), information->serialNumber() },
                std::nullopt);
        });
    // Withdrawing the request frees the printer's one exchange for the next
    // request; dropping the block lets the provider go, and with it the
    // tries of its host resolver.
    std::weak_ptr<MPTOVAProvider> weakProvider = provider;
    return [weakProvider] {
        if (auto provider = weakProvider.lock())
            provider->cancel();
    };
}

[[maybe_unused]] const bool kInstalled = (MPTOVAInstallRawServiceResolver(), true);

} // namespace

void MPTOVAInstallRawServiceResolver()
{
    MPRawService::setResolver(resolveRawService);
}
