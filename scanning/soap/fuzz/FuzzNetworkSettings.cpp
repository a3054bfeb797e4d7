// The fuzz targets run without network facts: no Wi-Fi interface, so a
// typed IPv6 address gets scope 0.

#include "core/network/GBNetworkSettings.h"

std::optional<GBNetworkInterface> GBNetworkSettings::WiFiInterface()
{
    return std::nullopt;
}
