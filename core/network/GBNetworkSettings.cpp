/*
 * Answers questions about the current network by asking the platform's NetworkFacts each time and
 * filtering the reply; nothing is cached here. The name tests fetch the current SSID and compare
 * its beginning. The address lists go from interface entries through a name filter to
 * appendAddress, which turns raw records into MPIPAddress objects. MPIPv6Address in turn asks
 * WiFiInterface for its scope when it is built from text.
 */
#include "core/network/GBNetworkSettings.h"

#include <net/if.h>

#include "platform/net/NetworkFacts.h"

namespace {

bool hasPrefix(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// `prefix` in any case (ASCII) followed by the rest of one line: what the
// pattern "((Direct-)|(VQ-Print)).*" matches as a whole without regard to
// case, since "." stops at a line break.
bool beginsLineIgnoringCase(std::string_view text, std::string_view prefix)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    // The search starts after the prefix, so a bare "VQ-Print" passes, while "Direct-a\nb" fails
    // on its line break.
    return text.find_first_of("\r\n", prefix.size()) == std::string_view::npos;
}

bool isEthernetOrWiFi(const std::string& name, const std::string& wifi)
{
    // The last test admits a Wi-Fi interface whose name has none of the usual prefixes; with no
    // Wi-Fi interface known it is skipped.
    return hasPrefix(name, "en") || hasPrefix(name, "eth") || hasPrefix(name, "wl") || (!wifi.empty() && name == wifi);
}

void appendAddress(std::vector<std::shared_ptr<MPIPAddress>>& list, const platform::InterfaceAddress& entry)
{
    // Entries whose bytes form neither an IPv4 nor an IPv6 record yield null and are left out.
    if (auto address = MPIPAddress::addressWithData(entry.address))
        list.push_back(std::move(address));
}

} // namespace

std::optional<GBNetworkInterface> GBNetworkSettings::WiFiInterface()
{
    std::string name = platform::NetworkFacts::wifiInterfaceName();
    if (name.empty())
        return std::nullopt;
    // The index must be looked up before the name is moved into the result on the next line.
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
    return ssid && (beginsLineIgnoringCase(*ssid, "Direct-") || beginsLineIgnoringCase(*ssid, "VQ-Print"));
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
    // Read once, so both passes below choose from the same list.
    auto interfaces = platform::NetworkFacts::interfaceAddresses();
    auto wifiInterface = WiFiInterface();
    std::string wifi = wifiInterface ? wifiInterface->name : std::string();
    std::vector<std::shared_ptr<MPIPAddress>> result;
    for (const auto& entry : interfaces)
        if (isEthernetOrWiFi(entry.interfaceName, wifi))
            appendAddress(result, entry);
    // One usable Ethernet or Wi-Fi address is enough to leave out the other interfaces, such as a
    // cellular "wwan0".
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
