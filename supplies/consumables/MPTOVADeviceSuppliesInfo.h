#pragma once
// The supplies holder over the printer's data model: reads the
// ConsumableConfigDyn resource once and turns each ink or toner entry into a
// record (colour from the label code, states in the record's words, a level
// preset from the measured state or the printer's percentage raised to the
// next ten, the numbers of the cartridges that fit). The answer is kept for
// the holder's life; a caller that wants fresh values makes a new holder.
// Lives on the main thread; the provider answers there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "tova/MPTOVAProvider.h"

class MPSupplyConsumableInfo;
class MPTOVAConsumableConfigDyn;

class MPTOVADeviceSuppliesInfo : public MPDeviceSuppliesInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVADeviceSuppliesInfo, MPDeviceSuppliesInfo)
public:
    MPTOVADeviceSuppliesInfo() = default;
    ~MPTOVADeviceSuppliesInfo() override;

    bool isLoading() const override { return m_loading; }
    platform::Value consumableInfoList() const override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;

    // Other names are ignored without an answer.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;

    const std::shared_ptr<MPTOVAConsumableConfigDyn>& configDyn() const { return m_configDyn; }

    // The record's word for a printer state; none for a word it does not know.
    static std::optional<std::string> consumableStateFromTOVAConsumableState(const std::optional<std::string>& state);
    // Raised to the next multiple of ten within 0 to 100; none for no number.
    static std::optional<double> normalizedLevel(const platform::Value& level);
    // The records of one answer, in the printer's order.
    static std::vector<std::shared_ptr<MPSupplyConsumableInfo>> consumableInfosFromConfigDyn(const MPTOVAConsumableConfigDyn& configDyn);

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& provider();
    void cancelProvider();

    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<MPTOVAConsumableConfigDyn> m_configDyn;
    std::optional<std::vector<std::shared_ptr<MPSupplyConsumableInfo>>> m_consumableInfos;
    bool m_loading { false };
};
