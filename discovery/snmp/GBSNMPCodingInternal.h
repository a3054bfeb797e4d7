#pragma once
// Inside the SNMP message classes only: the tag bytes they write and read,
// and the element wrapper they share.

#include <cstdint>

#include "discovery/snmp/GBSNMPEncoder.h"

namespace snmp_coding {

inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
inline constexpr std::uint8_t kSequence = 0x30;

inline platform::Data wrap(std::uint8_t tag, const platform::Data& content)
{
    GBSNMPEncoder encoder;
    encoder.appendDataOfType(content, tag);
    return encoder.data();
}

} // namespace snmp_coding
