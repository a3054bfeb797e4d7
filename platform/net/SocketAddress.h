#pragma once
// Socket address records as the platform hands them out and takes them in:
// the BSD layout with a length byte, family 2 for IPv4 (16 bytes) and 30 for
// IPv6 (28 bytes), port and addresses in network order, the IPv6 scope in
// host order. Every address that crosses the networking layer's interface
// (service discovery, sockets, interface lists, host resolution) is such a
// record; the layer converts to and from the kernel's own form inside.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"

namespace platform {

inline constexpr std::uint8_t kAddressFamilyIPv4 = 2;
inline constexpr std::uint8_t kAddressFamilyIPv6 = 30;
inline constexpr std::size_t kIPv4AddressRecordLength = 16;
inline constexpr std::size_t kIPv6AddressRecordLength = 28;

bool isIPv4AddressRecord(const Data& record);
bool isIPv6AddressRecord(const Data& record);
inline bool isAddressRecord(const Data& record) { return isIPv4AddressRecord(record) || isIPv6AddressRecord(record); }

// Records built from text ("192.168.1.10", "fe80::1"); nothing when the text
// is no numeric address of that family.
std::optional<Data> ipv4AddressRecord(const std::string& text, std::uint16_t port);
std::optional<Data> ipv6AddressRecord(const std::string& text, std::uint16_t port, std::uint32_t scope = 0);
// Either family, IPv4 tried first.
std::optional<Data> addressRecord(const std::string& text, std::uint16_t port);

// The wildcard address (any address, port 0 unless given) of a family.
Data wildcardAddressRecord(std::uint8_t family, std::uint16_t port = 0);

std::uint16_t addressRecordPort(const Data& record);
std::uint32_t addressRecordScope(const Data& record); // IPv6 only, else 0
// The numeric text of the address, without port or scope; empty for no record.
std::string addressRecordText(const Data& record);

// Conversions to and from the kernel's socket addresses. `native` points at
// a sockaddr_storage-sized buffer; the length written is returned (0 for a
// record that is no address).
std::size_t nativeSocketAddress(const Data& record, void* native, std::size_t capacity);
std::optional<Data> addressRecordFromNative(const void* native, std::size_t length);

// The kernel's family constant for a platform family (AF_INET/AF_INET6), -1
// for another value; and back.
int nativeAddressFamily(std::uint8_t family);
std::uint8_t platformAddressFamily(int nativeFamily);

// Index of the network interface of that name, 0 when there is none.
std::uint32_t interfaceIndexForName(const std::string& name);

} // namespace platform
