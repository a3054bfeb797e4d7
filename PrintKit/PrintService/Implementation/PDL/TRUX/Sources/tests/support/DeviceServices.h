#pragma once
// System services that can read a device ID, for tests of the kit's status
// and pen parsing; waits are cut short as cancelled after a number of calls.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"

#include <cstring>
#include <string>

namespace trux::testing {

class DeviceServices : public AConsumerIOSystemServices {
public:
    DeviceServices()
        : AConsumerIOSystemServices(&consumer)
    {
    }

    void SetDeviceID(const std::string& text, int32_t level)
    {
        m_text = text;
        memset(m_deviceID, 0, sizeof m_deviceID);
        size_t n = std::min(text.size(), sizeof m_deviceID - 3);
        m_deviceID[0] = uint8_t(n >> 8 | 1);
        m_deviceID[1] = uint8_t(n & 0xFF) | 1;
        memcpy(m_deviceID + 2, text.data(), n);
        setDeviceCapabilities(1, 0);
        ParseCachedDeviceID();
        m_statusLevel = level;
    }
    Result ReadDeviceID(unsigned char* buffer, size_t length) override
    {
        if (m_text.empty() || length < 3)
            return kBadDeviceID;
        memcpy(buffer, m_deviceID, std::min(length, sizeof m_deviceID));
        return kOK;
    }
    Result BusyWait(int32_t) override { return ++waits > 20 ? 1 : 0; }

    CapturingConsumer consumer;
    int waits = 0;

private:
    std::string m_text;
};

} // namespace trux::testing
