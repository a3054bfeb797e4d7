#pragma once
// Facts about the network the machine is on: its interfaces and their
// addresses, whether a default route exists, the current Wi-Fi network's
// name (SSID) and the proxy settings.
//
// Sources: getifaddrs and the kernel's routing tables; NetworkManager over
// the D-Bus system bus for the Wi-Fi network (when it runs), else the
// setting STEWARD_WIFI_SSID in the environment; the proxy variables of the
// environment (http_proxy, https_proxy, no_proxy).
//
// NetworkManager's answer (several synchronous round trips) is kept until
// the network changes: the kernel's routing socket reports every link,
// address and route change, and a change of the connectivity seam counts as
// one. Where the routing socket cannot be opened, every call asks afresh.
//
// Each fact has a seam: a test sets what the machine should look like (a
// Wi-Fi name, no network at all) and clears it again with std::nullopt.
// Changing the connectivity seam tells every scheduled NetworkReachability.
//
// Thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

namespace platform {

struct InterfaceAddress {
    std::string interfaceName;
    Data address; // socket address record
    Data netmask; // socket address record, may be empty
    bool isUp { false };
    bool isLoopback { false };
};

// What NetworkManager says of the Wi-Fi device.
struct WiFiNetwork {
    std::optional<std::string> ssid; // nothing when not on a Wi-Fi network
    std::string interfaceName; // empty when there is no Wi-Fi device
};

struct NetworkConnectivity {
    std::vector<InterfaceAddress> interfaces;
    bool hasDefaultRoute { false };
};

class NetworkFacts {
public:
    // Every IPv4 and IPv6 address of every interface, in the system's order.
    static std::vector<InterfaceAddress> interfaceAddresses();
    // Interfaces plus the default route, as reachability judges them.
    static NetworkConnectivity connectivity();

    // The current Wi-Fi network's name, nothing when not on Wi-Fi.
    static std::optional<std::string> currentWiFiSSID();
    // The name of the Wi-Fi interface ("wlan0"), empty when there is none.
    static std::string wifiInterfaceName();

    // The proxy settings as a dictionary with the platform's keys:
    // "HTTPEnable", "HTTPProxy", "HTTPPort", "HTTPSEnable", "HTTPSProxy",
    // "HTTPSPort" and "ExceptionsList" (array of host patterns).
    static Value systemProxySettings();

    // Seams for tests.
    static void setConnectivityOverrideForTesting(std::optional<NetworkConnectivity> connectivity);
    // An inner nullopt means "on no Wi-Fi network".
    static void setWiFiSSIDOverrideForTesting(std::optional<std::optional<std::string>> ssid);
    // The phone joins the Wi-Fi network `ssid` (nothing: leaves Wi-Fi) with
    // this connectivity: both overrides change together and every watching
    // reachability is told once, even when its flags read the same.
    static void setWiFiNetworkForTesting(std::optional<std::string> ssid, NetworkConnectivity connectivity);
    static void setProxySettingsOverrideForTesting(std::optional<Value> settings);
    // Stands in for NetworkManager (nothing: NetworkManager again). Forgets
    // the kept answer and the routing socket, which the next question opens
    // in its thread's network namespace.
    static void setWiFiSourceForTesting(std::function<std::optional<WiFiNetwork>()> source);
};

} // namespace platform
