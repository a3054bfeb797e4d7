/*
 * Builds, reads, changes and archives addresses held as one byte record: length, family, a
 * two-byte port with its high byte first, then the address. IPv4 keeps its address in bytes 4 to
 * 7; IPv6 has flow information there, the address in bytes 8 to 23 and the scope in 24 to 27, low
 * byte first. The factories test text or bytes and pass them to the matching class, and the
 * readers check the record's form before using those offsets. A host address adds a name and its
 * own port to the record of one chosen address.
 */
#include "core/network/MPIPAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>

#include "core/network/GBNetworkSettings.h"
#include "core/network/NSData+MPSocketAddressExtension.h"

PLATFORM_DEFINE_CLASS(MPIPAddress);
PLATFORM_DEFINE_CLASS(MPIPv4Address);
PLATFORM_DEFINE_CLASS(MPIPv6Address);
PLATFORM_DEFINE_CLASS(MPIPHostAddress);
PLATFORM_DEFINE_CODABLE(MPIPAddress);
PLATFORM_DEFINE_CODABLE(MPIPv4Address);
PLATFORM_DEFINE_CODABLE(MPIPv6Address);
PLATFORM_DEFINE_CODABLE(MPIPHostAddress);

using namespace NSData_MPSocketAddressExtension;

namespace {

bool parseIPv4(std::string_view string, in_addr& address)
{
    if (string.find('\0') != std::string_view::npos)
        return false;
    return inet_pton(AF_INET, std::string(string).c_str(), &address) == 1;
}

bool parseIPv6(std::string_view string, in6_addr& address)
{
    if (string.find(':') == std::string_view::npos || string.find('\0') != std::string_view::npos)
        return false;
    return inet_pton(AF_INET6, std::string(string).c_str(), &address) == 1;
}

void writePort(platform::Data& record, unsigned port)
{
    // High byte first, as in network order: port 8080 (0x1F90) is stored as 0x1F, 0x90. Bits above
    // the sixteenth are dropped.
    record[2] = static_cast<std::uint8_t>((port >> 8) & 0xFF);
    record[3] = static_cast<std::uint8_t>(port & 0xFF);
}

} // namespace

// ---- MPIPAddress

std::shared_ptr<MPIPAddress> MPIPAddress::addressWithString(std::optional<std::string_view> string, unsigned port)
{
    if (!string)
        return nullptr;
    if (isIPv4IPAddress(*string))
        return MPIPv4Address::initWithString(*string, port);
    if (isIPv6IPAddress(*string))
        return MPIPv6Address::initWithString(*string, port);
    return nullptr;
}

std::shared_ptr<MPIPAddress> MPIPAddress::addressWithData(const platform::Data& data)
{
    if (isIPv4AddressData(data))
        return MPIPv4Address::initWithData(data);
    if (isIPv6AddressData(data))
        return MPIPv6Address::initWithData(data);
    return nullptr;
}

std::shared_ptr<MPIPHostAddress> MPIPAddress::addressWithHostName(std::string_view name,
    const std::vector<std::shared_ptr<MPIPAddress>>& addresses, unsigned port)
{
    return std::make_shared<MPIPHostAddress>(name, addresses, port);
}

bool MPIPAddress::isIPv4IPAddress(std::string_view string)
{
    in_addr address;
    return parseIPv4(string, address);
}

bool MPIPAddress::isIPv6IPAddress(std::string_view string)
{
    in6_addr address;
    return parseIPv6(string, address);
}

bool MPIPAddress::socketAddress(sockaddr_storage& address, socklen_t& length) const
{
    // Clears the fields that are not set below, such as the padding of sockaddr_in. For a record
    // that is no address the caller gets zeroed storage and an untouched length.
    std::memset(&address, 0, sizeof address);
    if (isIPv4AddressData(m_record)) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        // Copied as bytes without conversion, because the record and sin_port both hold the port
        // in network order.
        std::memcpy(&v4.sin_port, &m_record[2], 2);
        std::memcpy(&v4.sin_addr, &m_record[4], 4);
        length = sizeof v4;
        return true;
    }
    if (isIPv6AddressData(m_record)) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        std::memcpy(&v6.sin6_port, &m_record[2], 2);
        std::memcpy(&v6.sin6_flowinfo, &m_record[4], 4);
        std::memcpy(&v6.sin6_addr, &m_record[8], 16);
        // Put together by shifts, so the result does not depend on the machine's byte order: bytes
        // 3, 0, 0, 0 give scope 3.
        v6.sin6_scope_id = static_cast<std::uint32_t>(m_record[24]) | static_cast<std::uint32_t>(m_record[25]) << 8
            | static_cast<std::uint32_t>(m_record[26]) << 16 | static_cast<std::uint32_t>(m_record[27]) << 24;
        length = sizeof v6;
        return true;
    }
    return false;
}

unsigned MPIPAddress::port() const
{
    // A default-constructed base object has an empty record, so the port bytes may not exist.
    if (m_record.size() < 4)
        return 0;
    return static_cast<unsigned>(m_record[2]) << 8 | m_record[3];
}

void MPIPAddress::setPort(unsigned port)
{
    if (m_record.size() >= 4)
        writePort(m_record, port);
}

bool MPIPAddress::isEqual(const MPIPAddress& other) const
{
    if (this == &other)
        return true;
    // The port and, for IPv6, the scope are part of the record, so the same address with another
    // port is not equal.
    return other.isKindOfClass(objectClass()) && m_record == other.m_record;
}

std::shared_ptr<MPIPAddress> MPIPAddress::copy() const
{
    // Instantiated from the runtime class, so copying an IPv4 address through a base pointer gives
    // an IPv4 address again. Subclasses with fields outside the record must override this, as
    // MPIPHostAddress does.
    auto object = std::dynamic_pointer_cast<MPIPAddress>(objectClass().instantiate());
    if (!object)
        return nullptr;
    object->m_record = m_record;
    return object;
}

void MPIPAddress::encode(platform::Coder& coder) const
{
    coder.encodeData(m_record, "data");
}

bool MPIPAddress::decode(platform::Decoder& decoder)
{
    auto record = decoder.decodeData("data");
    if (!record)
        return false;
    // Any bytes are accepted here, whatever their form; on a missing record the object keeps the
    // one it had.
    m_record = std::move(*record);
    return true;
}

std::string MPIPAddress::description() const
{
    return platform::Object::description() + "\nAddress family: " + (addressFamily() == kRecordFamilyIPv4 ? "AF_INET" : "AF_INET6")
        + "\nAddress string: " + addressString() + "\nPort: " + std::to_string(port()) + "\nHost string: " + hostString()
        + "\nHost string with port: " + hostStringWithPort() + "\n";
}

// ---- MPIPv4Address

MPIPv4Address::MPIPv4Address()
{
    m_record.assign(kIPv4RecordLength, 0);
    m_record[0] = kIPv4RecordLength;
    m_record[1] = kRecordFamilyIPv4;
}

std::shared_ptr<MPIPv4Address> MPIPv4Address::initWithString(std::string_view string, unsigned port)
{
    in_addr address;
    if (!parseIPv4(string, address))
        return nullptr;
    // The default object already carries the length and family bytes, so only address and port
    // remain to be filled in.
    auto object = std::make_shared<MPIPv4Address>();
    std::memcpy(&object->m_record[4], &address, 4);
    writePort(object->m_record, port);
    return object;
}

std::shared_ptr<MPIPv4Address> MPIPv4Address::initWithData(const platform::Data& data)
{
    if (!isIPv4AddressData(data))
        return nullptr;
    auto object = std::make_shared<MPIPv4Address>();
    object->m_record = data;
    return object;
}

std::string MPIPv4Address::addressString() const
{
    if (!isIPv4AddressData(m_record))
        return {};
    // Dotted decimal as inet_ntop writes it, without its formatted printing:
    // every data-model request asks for it.
    // At most 15 characters (INET_ADDRSTRLEN counts the terminating NUL):
    // the text stays in the string's own buffer, nothing is allocated.
    // Written into a buffer first, and the string made from it once.
    char text[INET_ADDRSTRLEN];
    std::size_t length = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        if (i > 4)
            text[length++] = '.';
        // Leading zeros are left out but inner ones kept: 7 gives "7", while 105 gives "1", then
        // 105 / 10 % 10 = "0", then "5".
        unsigned byte = m_record[i];
        if (byte >= 100)
            text[length++] = static_cast<char>('0' + byte / 100);
        if (byte >= 10)
            text[length++] = static_cast<char>('0' + byte / 10 % 10);
        text[length++] = static_cast<char>('0' + byte % 10);
    }
    return std::string(text, length);
}

void MPIPv4Address::setAddressString(std::string_view string)
{
    in_addr address;
    // Text that does not parse changes nothing, and a successful change leaves the port as it was.
    // The record is checked too, since mutableData lets callers alter it.
    if (isIPv4AddressData(m_record) && parseIPv4(string, address))
        std::memcpy(&m_record[4], &address, 4);
}

std::string MPIPv4Address::addressStringWithPort() const
{
    return addressString() + ":" + std::to_string(port());
}

// ---- MPIPv6Address

MPIPv6Address::MPIPv6Address()
{
    m_record.assign(kIPv6RecordLength, 0);
    m_record[0] = kIPv6RecordLength;
    m_record[1] = kRecordFamilyIPv6;
}

std::shared_ptr<MPIPv6Address> MPIPv6Address::initWithString(std::string_view string, unsigned port)
{
    in6_addr address;
    if (!parseIPv6(string, address))
        return nullptr;
    auto object = std::make_shared<MPIPv6Address>();
    std::memcpy(&object->m_record[8], &address, 16);
    writePort(object->m_record, port);
    // The text cannot carry a zone, so the scope comes from the Wi-Fi interface at this moment; a
    // later change of interface does not update the object.
    auto wifi = GBNetworkSettings::WiFiInterface();
    std::uint32_t scope = wifi ? wifi->index : 0;
    // Low byte first, the order scopeID and socketAddress read back: index 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        object->m_record[24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(scope >> (8 * i));
    return object;
}

std::shared_ptr<MPIPv6Address> MPIPv6Address::initWithData(const platform::Data& data)
{
    if (!isIPv6AddressData(data))
        return nullptr;
    auto object = std::make_shared<MPIPv6Address>();
    object->m_record = data;
    return object;
}

std::uint32_t MPIPv6Address::scopeID() const
{
    if (!isIPv6AddressData(m_record))
        return 0;
    return static_cast<std::uint32_t>(m_record[24]) | static_cast<std::uint32_t>(m_record[25]) << 8
        | static_cast<std::uint32_t>(m_record[26]) << 16 | static_cast<std::uint32_t>(m_record[27]) << 24;
}

std::string MPIPv6Address::addressString() const
{
    if (!isIPv6AddressData(m_record))
        return {};
    // INET6_ADDRSTRLEN covers the longest IPv6 text with its terminating NUL, so inet_ntop has
    // room for any address.
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &m_record[8], text, sizeof text);
    return text;
}

void MPIPv6Address::setAddressString(std::string_view string)
{
    in6_addr address;
    // Only the sixteen address bytes are replaced; port, flow information and scope stay.
    if (isIPv6AddressData(m_record) && parseIPv6(string, address))
        std::memcpy(&m_record[8], &address, 16);
}

std::string MPIPv6Address::addressStringWithPort() const
{
    return addressString() + ":" + std::to_string(port());
}

std::string MPIPv6Address::addressStringWithScopeID() const
{
    std::string text = addressString();
    // Tests for fe80::/10, whose first ten bits are fixed: the mask keeps the top two bits of the
    // second byte, so fe80 to febf match and fec0 does not.
    bool linkLocal = isIPv6AddressData(m_record) && m_record[8] == 0xFE && (m_record[9] & 0xC0) == 0x80;
    if (linkLocal && scopeID() != 0)
        text += "%25" + std::to_string(scopeID());
    return text;
}

std::string MPIPv6Address::hostString() const
{
    std::string text(1, '[');
    text += addressStringWithScopeID();
    text += ']';
    return text;
}

std::string MPIPv6Address::hostStringWithPort() const
{
    // The brackets keep the port apart from the address's own colons, as in "[fe80::1%253]:80".
    return hostString() + ":" + std::to_string(port());
}

// ---- MPIPHostAddress

MPIPHostAddress::MPIPHostAddress(std::string_view name, const std::vector<std::shared_ptr<MPIPAddress>>& addresses,
    unsigned port)
    : m_hostName(name)
    , m_port(port)
{
    // Null entries are passed over. From IPv4 a, IPv6 b, IPv6 c this picks b; from IPv4 a, IPv4 b
    // nothing matches and the fallback below takes b.
    for (const auto& address : addresses)
        if (address && address->isIPv6Address()) {
            m_address = address;
            break;
        }
    if (!m_address && !addresses.empty())
        m_address = addresses.back();
    // With the chosen record copied in, the inherited operations for comparing, archiving and
    // socket calls work on a host address too. With no address the record stays empty.
    if (m_address)
        m_record = m_address->data();
}

void MPIPHostAddress::setPort(unsigned port)
{
    m_port = port;
    // Writes the port into the record as well; with an empty record this does nothing and only
    // m_port holds the value.
    MPIPAddress::setPort(port);
}

std::string MPIPHostAddress::addressStringWithPort() const
{
    return m_hostName + ":" + std::to_string(m_port);
}

std::string MPIPHostAddress::canonicalIPAddressRepresentation() const
{
    // Gives the numeric text of the chosen address, where addressString gives the host name; empty
    // when no address was chosen.
    return m_address ? m_address->canonicalIPAddressRepresentation() : std::string();
}

std::shared_ptr<MPIPAddress> MPIPHostAddress::copy() const
{
    auto object = std::make_shared<MPIPHostAddress>();
    object->m_record = m_record;
    object->m_hostName = m_hostName;
    object->m_port = m_port;
    // The chosen address is copied as well, not shared, so changing it in one object does not
    // reach the other.
    object->m_address = m_address ? m_address->copy() : nullptr;
    return object;
}

void MPIPHostAddress::encode(platform::Coder& coder) const
{
    MPIPAddress::encode(coder);
    coder.encodeString(m_hostName, "internalHostName");
    coder.encodeInt(m_port, "internalPort");
}

bool MPIPHostAddress::decode(platform::Decoder& decoder)
{
    if (!MPIPAddress::decode(decoder))
        return false;
    m_hostName = decoder.decodeString("internalHostName").value_or(std::string());
    m_port = static_cast<unsigned>(decoder.decodeInt("internalPort"));
    // Must follow the base decode, which fills the record. A record that is neither IPv4 nor IPv6
    // leaves no chosen address, yet decoding still succeeds with the name and port.
    m_address = addressWithData(m_record);
    return true;
}
