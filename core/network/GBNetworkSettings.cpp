#include "core/network/GBNetworkSettings.h"

#include <net/if.h>

#include <regex>

#include "platform/net/NetworkFacts.h"

namespace {

bool hasPrefix(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isEthernetOrWiFi(const std::string& name, const std::string& wifi)
{
    return hasPrefix(name, "en") || hasPrefix(name, "eth") || hasPrefix(name, "wl") || (!wifi.empty() && name == wifi);
}

void appendAddress(std::vector<std::shared_ptr<MPIPAddress>>& list, const platform::InterfaceAddress& entry)
{
    if (auto address = MPIPAddress::addressWithData(entry.address))
        list.push_back(std::move(address));
}

} // namespace

std::optional<GBNetworkInterface> GBNetworkSettings::WiFiInterface()
{
    std::string name = platform::NetworkFacts::wifiInterfaceName();
    if (name.empty())
        return std::nullopt;
    std::uint32_t index = if_nametoindex(name.c_str());
    return GBNetworkInterface { std::move(name), index };
}

std::optional<std::string> GBNetworkSettings::currentWiFiSSID()
{
    return platform::NetworkFacts::currentWiFiSSID();
}

bool GBNetworkSettings::isDirectSetupNetworkName(const std::optional<std::string>& ssid)
{
    return ssid && hasPrefix(*ssid, "VQ-Setup");
}

bool GBNetworkSettings::isVQDirectNetworkName(const std::optional<std::string>& ssid)
{
    static const std::regex pattern("((Direct-)|(VQ-Print)).*", std::regex::icase);
    return ssid && std::regex_match(*ssid, pattern);
}

bool GBNetworkSettings::isCurrentNetworkDirectSetupNetwork()
{
    return isDirectSetupNetworkName(currentWiFiSSID());
}

bool GBNetworkSettings::isCurrentNetworkVQDirectNetwork()
{
    return isVQDirectNetworkName(currentWiFiSSID());
}

std::vector<std::shared_ptr<MPIPAddress>> GBNetworkSettings::WiFiInterfaceIPAddress()
{
    std::vector<std::shared_ptr<MPIPAddress>> result;
    auto wifi = WiFiInterface();
    if (!wifi)
        return result;
    for (const auto& entry : platform::NetworkFacts::interfaceAddresses())
        if (entry.interfaceName == wifi->name)
            appendAddress(result, entry);
    return result;
}

std::vector<std::shared_ptr<MPIPAddress>> GBNetworkSettings::systemIPAddresses()
{
    auto interfaces = platform::NetworkFacts::interfaceAddresses();
    auto wifiInterface = WiFiInterface();
    std::string wifi = wifiInterface ? wifiInterface->name : std::string();
    std::vector<std::shared_ptr<MPIPAddress>> result;
    for (const auto& entry : interfaces)
        if (isEthernetOrWiFi(entry.interfaceName, wifi))
            appendAddress(result, entry);
    if (!result.empty())
        return result;
    for (const auto& entry : interfaces)
        if (!entry.isLoopback && !hasPrefix(entry.interfaceName, "lo"))
            appendAddress(result, entry);
    return result;
}

platform::Value GBNetworkSettings::systemProxySettings()
{
    return platform::NetworkFacts::systemProxySettings();
}
