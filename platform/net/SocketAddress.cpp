/*
 * Builds, checks and takes apart the byte records that carry IPv4 and IPv6 addresses, and copies
 * them into and out of the kernel's sockaddr structures. Records are made from text or from a
 * native address; the accessors and the conversion to native form first check size and family, and
 * give a zero or empty result when neither family fits. The functions share no state, so they need
 * no order of calls.
 */
#include "platform/net/SocketAddress.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace platform {

namespace {

// Byte 0 holds the length, byte 1 the family, bytes 2 and 3 the port. An IPv4 address follows at
// 4; in an IPv6 record bytes 4 to 7 are flow information, the address starts at 8 and the scope at
// 24.
constexpr std::size_t kPortOffset = 2;

// Writes the high byte first whatever the host's byte order: port 8080 (0x1f90) becomes 0x1f,
// 0x90. The record must already have its full size.
void putPort(Data& record, std::uint16_t port)
{
    record[kPortOffset] = static_cast<std::uint8_t>(port >> 8);
    record[kPortOffset + 1] = static_cast<std::uint8_t>(port & 0xff);
}

} // namespace

bool isIPv4AddressRecord(const Data& record)
{
    // The size is tested before byte 1 is read, so an empty record is refused without an
    // out-of-range access. The length stored in byte 0 is not compared.
    return record.size() == kIPv4AddressRecordLength && record[1] == kAddressFamilyIPv4;
}

bool isIPv6AddressRecord(const Data& record)
{
    return record.size() == kIPv6AddressRecordLength && record[1] == kAddressFamilyIPv6;
}

std::optional<Data> ipv4AddressRecord(const std::string& text, std::uint16_t port)
{
    in_addr address {};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    Data record(kIPv4AddressRecordLength, 0);
    record[0] = kIPv4AddressRecordLength;
    record[1] = kAddressFamilyIPv4;
    putPort(record, port);
    // inet_pton leaves the address in network order, so the four bytes go in unswapped; the last
    // eight stay zero.
    std::memcpy(record.data() + 4, &address, 4);
    return record;
}

std::optional<Data> ipv6AddressRecord(const std::string& text, std::uint16_t port, std::uint32_t scope)
{
    in6_addr address {};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1)
        return std::nullopt;
    Data record(kIPv6AddressRecordLength, 0);
    record[0] = kIPv6AddressRecordLength;
    record[1] = kAddressFamilyIPv6;
    putPort(record, port);
    std::memcpy(record.data() + 8, &address, 16);
    std::memcpy(record.data() + 24, &scope, 4);
    return record;
}

std::optional<Data> addressRecord(const std::string& text, std::uint16_t port)
{
    if (auto v4 = ipv4AddressRecord(text, port))
        return v4;
    return ipv6AddressRecord(text, port);
}

Data wildcardAddressRecord(std::uint8_t family, std::uint16_t port)
{
    // Both literals parse, so the optionals can be dereferenced unchecked. A family other than
    // IPv6, known or not, gets the IPv4 wildcard.
    if (family == kAddressFamilyIPv6)
        return *ipv6AddressRecord("::", port);
    return *ipv4AddressRecord("0.0.0.0", port);
}

std::uint16_t addressRecordPort(const Data& record)
{
    // A result of 0 can mean port 0 or a record that is no address; isAddressRecord() tells the
    // two apart.
    if (!isAddressRecord(record))
        return 0;
    return static_cast<std::uint16_t>((record[kPortOffset] << 8) | record[kPortOffset + 1]);
}

std::uint32_t addressRecordScope(const Data& record)
{
    if (!isIPv6AddressRecord(record))
        return 0;
    std::uint32_t scope = 0;
    std::memcpy(&scope, record.data() + 24, 4);
    return scope;
}

std::string addressRecordText(const Data& record)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (isIPv4AddressRecord(record))
        inet_ntop(AF_INET, record.data() + 4, text, sizeof text);
    else if (isIPv6AddressRecord(record))
        inet_ntop(AF_INET6, record.data() + 8, text, sizeof text);
    return text;
}

std::size_t nativeSocketAddress(const Data& record, void* native, std::size_t capacity)
{
    // The structure is filled locally and copied out whole, so `native` needs no particular
    // alignment and stays untouched when the record or the capacity does not fit.
    if (isIPv4AddressRecord(record) && capacity >= sizeof(sockaddr_in)) {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Record and sin_port are both in network order, so the bytes are copied without a swap.
        std::memcpy(&address.sin_port, record.data() + kPortOffset, 2);
        std::memcpy(&address.sin_addr, record.data() + 4, 4);
        std::memcpy(native, &address, sizeof address);
        return sizeof address;
    }
    if (isIPv6AddressRecord(record) && capacity >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        std::memcpy(&address.sin6_port, record.data() + kPortOffset, 2);
        std::memcpy(&address.sin6_flowinfo, record.data() + 4, 4);
        std::memcpy(&address.sin6_addr, record.data() + 8, 16);
        std::memcpy(&address.sin6_scope_id, record.data() + 24, 4);
        std::memcpy(native, &address, sizeof address);
        return sizeof address;
    }
    return 0;
}

std::optional<Data> addressRecordFromNative(const void* native, std::size_t length)
{
    // The family must be readable before the structure to expect, and so the length to demand, can
    // be chosen.
    if (!native || length < sizeof(sa_family_t))
        return std::nullopt;
    sa_family_t family;
    std::memcpy(&family, native, sizeof family);
    if (family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in address;
        std::memcpy(&address, native, sizeof address);
        Data record(kIPv4AddressRecordLength, 0);
        record[0] = kIPv4AddressRecordLength;
        record[1] = kAddressFamilyIPv4;
        std::memcpy(record.data() + kPortOffset, &address.sin_port, 2);
        std::memcpy(record.data() + 4, &address.sin_addr, 4);
        return record;
    }
    if (family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 address;
        std::memcpy(&address, native, sizeof address);
        Data record(kIPv6AddressRecordLength, 0);
        record[0] = kIPv6AddressRecordLength;
        record[1] = kAddressFamilyIPv6;
        std::memcpy(record.data() + kPortOffset, &address.sin6_port, 2);
        std::memcpy(record.data() + 4, &address.sin6_flowinfo, 4);
        std::memcpy(record.data() + 8, &address.sin6_addr, 16);
        std::memcpy(record.data() + 24, &address.sin6_scope_id, 4);
        return record;
    }
    return std::nullopt;
}

int nativeAddressFamily(std::uint8_t family)
{
    // Translated by comparison, since the kernel's AF_INET6 need not be the 30 used in records.
    if (family == kAddressFamilyIPv4)
        return AF_INET;
    if (family == kAddressFamilyIPv6)
        return AF_INET6;
    return -1;
}

std::uint8_t platformAddressFamily(int nativeFamily)
{
    if (nativeFamily == AF_INET)
        return kAddressFamilyIPv4;
    if (nativeFamily == AF_INET6)
        return kAddressFamilyIPv6;
    return 0;
}

std::uint32_t interfaceIndexForName(const std::string& name)
{
    return if_nametoindex(name.c_str());
}

} // namespace platform
