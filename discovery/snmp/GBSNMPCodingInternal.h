#pragma once
// Inside the SNMP client only: the tag bytes it writes and reads, and the
// element wrapper the message classes share.

#include <cstdint>

#include "discovery/snmp/GBSNMPEncoder.h"

namespace snmp_coding {

inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
// SEQUENCE and SET by their bare tag numbers; written and read, a SEQUENCE
// carries the constructed bit (kSequence).
inline constexpr std::uint8_t kSequenceNumber = 0x10;
inline constexpr std::uint8_t kSetNumber = 0x11;
inline constexpr std::uint8_t kSequence = 0x30;

inline platform::Data wrap(std::uint8_t tag, const platform::Data& content)
{
    GBSNMPEncoder encoder;
    encoder.appendDataOfType(content, tag);
    return encoder.data();
}

} // namespace snmp_coding
