/*
 * Recognises address records by exact length and family byte, and uses both tests to guard the
 * port edit.
 */
#include "core/network/NSData+MPSocketAddressExtension.h"

namespace NSData_MPSocketAddressExtension {

bool isIPv4AddressData(const platform::Data& data)
{
    // The length is compared first, so data[1] is not read from data that is too short.
    return data.size() == kIPv4RecordLength && data[1] == kRecordFamilyIPv4;
}

bool isIPv6AddressData(const platform::Data& data)
{
    return data.size() == kIPv6RecordLength && data[1] == kRecordFamilyIPv6;
}

std::optional<platform::Data> dataByReplacingAddressPort(const platform::Data& data, std::uint16_t port)
{
    if (!isIPv4AddressData(data) && !isIPv6AddressData(data))
        return std::nullopt;
    platform::Data copy = data;
    // Port 9100 is 0x238C: byte 2 becomes 0x23, byte 3 0x8C.
    copy[2] = static_cast<std::uint8_t>(port >> 8);
    copy[3] = static_cast<std::uint8_t>(port & 0xFF);
    return copy;
}

} // namespace NSData_MPSocketAddressExtension
