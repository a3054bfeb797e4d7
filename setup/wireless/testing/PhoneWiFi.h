#pragma once
// The phone's own Wi-Fi interface as reachability sees it in the set-up
// tests: up at a documentation address, with a default route. Which network
// it is on is the test's to say (NetworkFacts::setWiFiNetworkForTesting).

#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"

namespace wsow_testing {

inline platform::NetworkConnectivity phoneOnWiFi()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "wlan0", *platform::ipv4AddressRecord("192.0.2.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

} // namespace wsow_testing
