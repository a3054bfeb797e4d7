#pragma once
// An interface entry that is up, for connectivity overrides (test helper):
// a /24 netmask, or /8 for a loopback entry.

#include <string>
#include <string_view>

#include "core/network/MPIPAddress.h"
#include "platform/net/NetworkFacts.h"

inline platform::InterfaceAddress interface(const std::string& name, const std::string& address, bool loopback = false)
{
    platform::InterfaceAddress entry;
    entry.interfaceName = name;
    entry.address = MPIPAddress::addressWithString(std::string_view(address), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view(loopback ? "255.0.0.0" : "255.255.255.0"), 0)->data();
    entry.isUp = true;
    entry.isLoopback = loopback;
    return entry;
}
