#pragma once
// Writes the network name (SSID) of the printer's wireless-direct access
// point: the hexadecimal text of the name's UTF-8 bytes, put into the
// active profile of adapter "Wifi1" ("wifi1" on the Rowlite laser line).
// Main thread (Debug builds check).

#include <memory>
#include <string>

#include "tools/names/MPNetworkNameWriter.h"

class MPTOVAIOProfile;

class MPWirelessDirectNameWriter : public MPNetworkNameWriter {
    PLATFORM_CLASS(MPWirelessDirectNameWriter, MPNetworkNameWriter)
public:
    void writeName(const std::string& name) override;

    // Made on first use, kept for the writer's life; only the access
    // point's SSID is ever set.
    const std::shared_ptr<MPTOVAIOProfile>& ioProfile();
    std::string TOVAAdapterName() const;
    std::string TOVAAccessPointProfilePath() const;

private:
    std::shared_ptr<MPTOVARequest> requestToUpdateWirelessDirectName();

    std::shared_ptr<MPTOVAIOProfile> m_ioProfile;
};
