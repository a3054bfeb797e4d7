/*
 * Works out the connection scheme from a list of adapter records and the phone's own Wi-Fi name. A
 * changed list enters through setNetworkInfoList, which stores it and calls updateScheme; that
 * takes the first record of each type, compares the access point's SSID with mobileSSID and sets
 * all the results anew. When just the phone's network changes, the results stay as they are until
 * updateScheme is called again.
 */
#include "tools/names/MPNetworkSchemeDataProvider.h"

#include "core/network/GBNetworkSettings.h"
#include "core/network/MPReachability.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPNetworkSchemeDataProvider);

void MPNetworkSchemeDataProvider::setNetworkInfoList(std::optional<NetworkInfoList> list)
{
    // Records are compared as pointers, so a record altered in place inside the same list does not
    // count as a change.
    if (list == m_networkInfoList)
        return;
    m_networkInfoList = std::move(list);
    updateScheme();
}

std::shared_ptr<MPNetworkInfo> MPNetworkSchemeDataProvider::networkInfoOfType(std::uint32_t type, const NetworkInfoList& list)
{
    for (const auto& info : list)
        if (info && info->networkType() == type)
            return info;
    return nullptr;
}

std::string MPNetworkSchemeDataProvider::mobileSSID()
{
    auto current = MPDevicesManager::defaultManager()->currentDevice();
    if (current && current->isVirtual())
        return platform::localized("cMyVirtualNetwork");
    auto ssid = GBNetworkSettings::currentWiFiSSID();
    if (!ssid) {
        auto reachability = MPReachability::reachabilityForLocalWiFiConnection();
        if (reachability && reachability->isReachableViaWiFi())
            ssid = GBNetworkSettings::currentWiFiSSID();
    }
    return ssid && !ssid->empty() ? *ssid : std::string("?");
}

void MPNetworkSchemeDataProvider::updateScheme()
{
    const NetworkInfoList none;
    const NetworkInfoList& list = m_networkInfoList ? *m_networkInfoList : none;
    auto direct = networkInfoOfType(kWirelessDirect, list);
    auto wired = networkInfoOfType(kWired, list);
    auto wifi = networkInfoOfType(kWiFi, list);
    m_wirelessDirectNetworkInfo = direct;
    m_networkConnectionNetworkInfo = wifi;

    const std::string phoneNetwork = mobileSSID();
    const bool onDirect = direct && direct->humanReadableSSID() == phoneNetwork;
    // An empty list still counts as a list and gives the phone's network; with no list the name
    // stays "?".
    if (!onDirect && m_networkInfoList) {
        m_routerState = 1;
        m_networkName = phoneNetwork;
    } else {
        m_routerState = 0;
        m_networkName = "?";
    }

    // A connected wired adapter wins over Wi-Fi and replaces its record. One that is not connected
    // leaves the Wi-Fi record, perhaps null, in place.
    if (wired && wired->isConnected()) {
        m_networkConnectionNetworkInfo = wired;
        m_networkAvailability = 3;
    } else if (wifi && wifi->isConnected()) {
        m_networkAvailability = 3;
        // The phone's own SSID is then the printer's access point, so the name shown comes from
        // the Wi-Fi record.
        if (onDirect)
            m_networkName = wifi->humanReadableSSID().value_or("?");
    } else if (!wifi || !wifi->isPowerOn()) {
        m_networkAvailability = (wired || wifi) ? 1 : 0;
    } else {
        m_networkAvailability = 2;
        if (onDirect)
            m_networkName = wifi->humanReadableSSID().value_or("?");
    }

    if (direct && direct->isConnected())
        m_wirelessDirectAvailability = onDirect ? 3 : 2;
    else
        m_wirelessDirectAvailability = direct ? 1 : 0;
}
