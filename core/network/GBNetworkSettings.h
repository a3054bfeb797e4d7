#pragma once
// Facts about the network the device is on, answered on demand: the
// current Wi-Fi network's name, whether it is a printer's set-up or direct
// network, the device's interface addresses and the proxy settings.
// Thread-safe: every answer is read afresh.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Value.h"

// A network interface by name and by the index socket calls take.
struct GBNetworkInterface {
    std::string name;
    std::uint32_t index { 0 }; // 0 when the system knows no interface of that name
};

class GBNetworkSettings {
public:
    // The Wi-Fi interface, the one the system treats as the device's own
    // network (the scope of typed link-local addresses, the interface of
    // service-record checks): NetworkManager's Wi-Fi device, the setting
    // STEWARD_WIFI_INTERFACE, or the first wireless interface. Nothing when
    // there is none.
    static std::optional<GBNetworkInterface> WiFiInterface();

    // Nothing when the device is on no Wi-Fi network.
    static std::optional<std::string> currentWiFiSSID();
    // The name begins with "VQ-Setup" (case as written).
    static bool isCurrentNetworkDirectSetupNetwork();
    // The name begins with "Direct-" or "VQ-Print", in any case.
    static bool isCurrentNetworkVQDirectNetwork();

    // The addresses of the Wi-Fi interface, in the system's order.
    static std::vector<std::shared_ptr<MPIPAddress>> WiFiInterfaceIPAddress();
    // The addresses of the Ethernet and Wi-Fi interfaces ("en…", "eth…",
    // "wl…"); when there are none, those of every other interface except
    // loopback.
    static std::vector<std::shared_ptr<MPIPAddress>> systemIPAddresses();

    static platform::Value systemProxySettings();

private:
    // The two tests on a given name (nothing: not such a network).
    static bool isDirectSetupNetworkName(const std::optional<std::string>& ssid);
    static bool isVQDirectNetworkName(const std::optional<std::string>& ssid);
};
