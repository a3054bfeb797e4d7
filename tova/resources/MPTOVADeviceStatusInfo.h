#pragma once
// The status holder of data-model printers: fetches the product status,
// turns each status entry and alert into a state or alert record with
// texts, group, online help and the answers the user can give, chooses the
// top-priority state and tells the listeners. The texts come from three
// tables shipped with the application, keyed by string id
// ("masterListStringId.plist") or by category or alert name
// ("masterListEnum.plist"; "patchListEnum.plist" marks states to ignore).
// One status request at most is in flight; the holder keeps no timer (the
// status observer polls it).
// Lives on the main thread; the provider answers there.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDeviceStatusInfo.h"
#include "tova/MPTOVAProvider.h"

class MPTOVADeviceStatusInfo : public MPDeviceStatusInfo, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVADeviceStatusInfo, MPDeviceStatusInfo)
public:
    // Category name → string id, learnt across one answer's two passes.
    using CrossTable = std::map<std::string, std::int32_t, std::less<>>;

    // Nothing without a device or when a text table cannot be read.
    static std::shared_ptr<MPTOVADeviceStatusInfo> create(const std::shared_ptr<MPDevice>& device);
    MPTOVADeviceStatusInfo() = default;
    ~MPTOVADeviceStatusInfo() override;

    bool isLoading() const override { return m_loading; }
    const AttributeNames& scheduledAttributeNames() const { return m_scheduledAttributeNames; }

    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    // Any name: cancels every request of the provider.
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;

    // Annotates each record in place (texts, group, online help, ignored or
    // unknown, an alert's actions) and returns them as a new list.
    template <class State>
    std::vector<std::shared_ptr<State>> statusDataWithTOVAData(const std::vector<std::shared_ptr<State>>& data,
        CrossTable& crossTable) const
    {
        for (const auto& state : data)
            if (state)
                annotate(*state, crossTable);
        return data;
    }

    // The three tables; null when missing or not a dictionary.
    static const platform::Value& masterListStringId();
    static const platform::Value& masterListEnum();
    static const platform::Value& patchListEnum();
    // A dictionary property list of the main bundle; null when missing.
    static platform::Value listDataByName(const std::string& name);

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& provider();
    void annotate(MPDeviceStateInfo& state, CrossTable& crossTable) const;
    static void updateAlertInfoWithActions(MPAlertInfo& alert, const platform::Value& buttons);

    bool m_loading { false };
    std::shared_ptr<MPTOVAProvider> m_provider;
    AttributeNames m_scheduledAttributeNames;
};
