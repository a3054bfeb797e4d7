#pragma once
// Tests and edits on socket address records as MPIPAddress stores them:
// IPv4 records are 16 bytes (length 16, family 2, port, address, zeros),
// IPv6 records 28 bytes (length 28, family 30, port, flow, address, scope).

#include <cstdint>
#include <optional>

#include "platform/foundation/Data.h"

namespace NSData_MPSocketAddressExtension {

inline constexpr std::uint8_t kRecordFamilyIPv4 = 2;
inline constexpr std::uint8_t kRecordFamilyIPv6 = 30;
inline constexpr std::size_t kIPv4RecordLength = 16;
inline constexpr std::size_t kIPv6RecordLength = 28;

bool isIPv4AddressData(const platform::Data& data);
bool isIPv6AddressData(const platform::Data& data);
// A copy with the port (bytes 2 and 3, big-endian) replaced; nothing unless
// the bytes are an address record.
std::optional<platform::Data> dataByReplacingAddressPort(const platform::Data& data, std::uint16_t port);

} // namespace NSData_MPSocketAddressExtension
