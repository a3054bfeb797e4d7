#pragma once
// How the phone reaches the printer, worked out from the printer's adapter
// records: for the network link (wired or Wi-Fi adapter) and the printer's
// own wireless-direct access point, how available each is (0 none, 1 off,
// 2 on but not joined, 3 connected / joined by the phone), which record
// stands for each, whether the phone goes through the router, and the
// network name to show ("?" when none is known). Recomputed only when a
// different list is set; no list at all reads as nothing known.
// Main thread, like the screens that use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPNetworkInfo.h"
#include "platform/foundation/Object.h"

class MPNetworkSchemeDataProvider : public platform::Object {
    PLATFORM_CLASS(MPNetworkSchemeDataProvider, platform::Object)
public:
    using NetworkInfoList = std::vector<std::shared_ptr<MPNetworkInfo>>;
    static constexpr std::uint32_t kWired = 1;
    static constexpr std::uint32_t kWiFi = 2;
    static constexpr std::uint32_t kWirelessDirect = 3;

    const std::optional<NetworkInfoList>& networkInfoList() const { return m_networkInfoList; }
    void setNetworkInfoList(std::optional<NetworkInfoList> list);
    void updateScheme();

    const std::string& networkName() const { return m_networkName; }
    int routerState() const { return m_routerState; }
    int networkAvailability() const { return m_networkAvailability; }
    int wirelessDirectAvailability() const { return m_wirelessDirectAvailability; }
    const std::shared_ptr<MPNetworkInfo>& networkConnectionNetworkInfo() const { return m_networkConnectionNetworkInfo; }
    const std::shared_ptr<MPNetworkInfo>& wirelessDirectNetworkInfo() const { return m_wirelessDirectNetworkInfo; }

    // The Wi-Fi network the phone is on; the demo printer's own name for the
    // demo printer; "?" when none is known.
    static std::string mobileSSID();
    static std::shared_ptr<MPNetworkInfo> networkInfoOfType(std::uint32_t type, const NetworkInfoList& list);

private:
    std::optional<NetworkInfoList> m_networkInfoList;
    std::string m_networkName { "?" };
    int m_routerState { 0 };
    int m_networkAvailability { 0 };
    int m_wirelessDirectAvailability { 0 };
    std::shared_ptr<MPNetworkInfo> m_networkConnectionNetworkInfo;
    std::shared_ptr<MPNetworkInfo> m_wirelessDirectNetworkInfo;
};
