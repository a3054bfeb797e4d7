/*
 * Checks how socket addresses are made from text, raw records and host names, and how they turn
 * back into text, native sockaddr structures and archives. Many checks compare the record bytes
 * themselves, because equality, port replacement and the native form all rest on that layout. Each
 * address comes from a factory that picks the IPv4 or IPv6 class from its input and gives nothing
 * when the input is not a plain numeric address or a consistent record. Host addresses wrap one
 * chosen IP address together with a name and a port.
 */
#include "core/network/MPIPAddress.h"
#include "core/network/NSData+MPSocketAddressExtension.h"
#include "core/testing/ScopedEnvironment.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace NSData_MPSocketAddressExtension;

TEST(MPIPAddress, IPv4RecordAndTexts)
{
    auto address = MPIPAddress::addressWithString("192.168.1.10", 80);
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->isIPv4Address());
    EXPECT_TRUE(address->isKindOfClass(MPIPv4Address::staticClass()));
    EXPECT_EQ(address->hostStringWithPort(), "192.168.1.10:80");
    // Byte 0 is the record length 16, byte 1 the family 2, bytes 2 and 3 the port with the high
    // byte first, then come four address bytes and eight zeros of padding.
    EXPECT_EQ(address->data(), (platform::Data { 16, 2, 0, 80, 192, 168, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0 }));
    address->setAddressString("10.0.0.1");
    // A text that does not parse must leave the earlier address in place, so the next check still
    // sees 10.0.0.1.
    address->setAddressString("not an address");
    EXPECT_EQ(address->addressString(), "10.0.0.1");
    address->setPort(631);
    EXPECT_EQ(address->addressStringWithPort(), "10.0.0.1:631");

    sockaddr_storage storage;
    socklen_t length = 0;
    ASSERT_TRUE(address->socketAddress(storage, length));
    // On Linux sockaddr_in starts with a two-byte family and has no length byte, so the record has
    // to be converted field by field and cannot simply be copied over it.
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    EXPECT_EQ(v4.sin_family, AF_INET);
    EXPECT_EQ(ntohs(v4.sin_port), 631);
    EXPECT_EQ(length, sizeof(sockaddr_in));
}

TEST(MPIPAddress, IPv4TextIsDottedDecimalAsTheCLibraryWritesIt)
{
    // Every byte width, the extremes and zeros inside: compared with inet_ntop.
    const std::vector<std::vector<std::uint8_t>> cases {
        { 0, 0, 0, 0 }, { 255, 255, 255, 255 }, { 127, 0, 0, 1 }, { 9, 10, 99, 100 },
        { 199, 200, 250, 201 }, { 1, 20, 108, 0 }, { 100, 0, 10, 255 },
    };
    for (const auto& bytes : cases) {
        // Only bytes 4 to 7 change between the cases, so a wrong text can come only from the
        // address bytes.
        platform::Data record { 16, 2, 0, 80, bytes[0], bytes[1], bytes[2], bytes[3], 0, 0, 0, 0, 0, 0, 0, 0 };
        auto address = MPIPv4Address::initWithData(record);
        ASSERT_TRUE(address);
        char expected[INET_ADDRSTRLEN];
        ASSERT_TRUE(inet_ntop(AF_INET, bytes.data(), expected, sizeof expected));
        EXPECT_EQ(address->addressString(), expected);
        EXPECT_EQ(address->hostString(), expected);
    }
}

TEST(MPIPAddress, TypedIPv6AddressesTakeTheWiFiInterfaceAsScope)
{
    struct Case {
        std::string interface;
        unsigned scope;
    };
    // Every interface the system lists (lo at least), each named as the
    // Wi-Fi one in turn; then a name the system does not know, and none.
    std::vector<Case> cases;
    if (struct if_nameindex* list = if_nameindex()) {
        // The list ends with an entry whose index is 0. The names belong to the list, so each is
        // copied into a std::string before the list is freed.
        for (struct if_nameindex* entry = list; entry->if_index != 0; ++entry)
            cases.push_back({ entry->if_name, entry->if_index });
        if_freenameindex(list);
    }
    ASSERT_FALSE(cases.empty()) << "every Linux machine has lo";
    // Interface indexes start at 1, so scope 0 is free to mean that no interface was found.
    cases.push_back({ "no-such-if0", 0u });
    cases.push_back({ "", 0u });
    for (const Case& c : cases) {
        // Declared inside the loop so that the setting is in place while both addresses are made
        // and read, one interface at a time.
        ScopedEnvironment setting("STEWARD_WIFI_INTERFACE", c.interface);
        for (const char* text : { "fe80::1", "2001:db8::1" }) {
            auto address = std::dynamic_pointer_cast<MPIPv6Address>(MPIPAddress::addressWithString(text, 631));
            ASSERT_TRUE(address) << text;
            EXPECT_EQ(address->scopeID(), c.scope) << c.interface << " " << text;
            // The scope follows length, family, port, four flow bytes and sixteen address bytes: 1
            // + 1 + 2 + 4 + 16 = 24. The cast keeps the low byte only, so an index of 300 would be
            // compared as 44.
            EXPECT_EQ(address->data()[24], static_cast<std::uint8_t>(c.scope)) << "little-endian scope in the record";
        }
    }
}

TEST(MPIPAddress, IPv6LinkLocalHostTextKeepsTheAddress)
{
    auto address = std::dynamic_pointer_cast<MPIPv6Address>(MPIPAddress::addressWithString("fe80::1", 8080));
    ASSERT_TRUE(address);
    EXPECT_EQ(address->addressString(), "fe80::1");

    auto scoped = MPIPv6Address::initWithString("fe80::1", 8080);
    // The scope is set by editing a copy of the record and building a new address from it, so the
    // test needs no real interface with index 4.
    platform::Data record = scoped->data();
    record[24] = 4; // scope 4, little-endian
    scoped = MPIPv6Address::initWithData(record);
    ASSERT_TRUE(scoped);
    // The percent sign before a zone is written as %25 inside a bracketed host, so this is %25
    // followed by scope 4, not zone 254.
    EXPECT_EQ(scoped->hostString(), "[fe80::1%254]");
    EXPECT_EQ(scoped->hostStringWithPort(), "[fe80::1%254]:8080");
    // The address text carries neither brackets nor scope; only the host text has them.
    EXPECT_EQ(scoped->addressStringWithPort(), "fe80::1:8080");
    EXPECT_EQ(MPIPAddress::addressWithString("2001:db8::1", 0)->hostString(), "[2001:db8::1]");

    sockaddr_storage storage;
    socklen_t length = 0;
    ASSERT_TRUE(scoped->socketAddress(storage, length));
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    // The native scope is a host-order integer, while the port next to it is in network order and
    // needs ntohs.
    EXPECT_EQ(v6.sin6_scope_id, 4u);
    EXPECT_EQ(ntohs(v6.sin6_port), 8080);
    char text[INET6_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text), "fe80::1");
}

TEST(MPIPAddress, OnlyNumericTextsAndWellFormedRecordsMakeAddresses)
{
    // Names are not looked up here, shortened dotted forms are refused although inet_aton would
    // take them, and so is a zone suffix.
    EXPECT_FALSE(MPIPAddress::addressWithString("printer.local", 80));
    EXPECT_FALSE(MPIPAddress::addressWithString("1.2.3", 80));
    EXPECT_FALSE(MPIPAddress::addressWithString(std::nullopt, 80));
    EXPECT_FALSE(MPIPAddress::addressWithString("fe80::1%en0", 80));
    EXPECT_TRUE(MPIPAddress::addressWithString("::1", 80)->isIPv6Address());
    EXPECT_FALSE(MPIPv4Address::initWithString("nonsense", 1));

    // Both records have a length byte that matches their size but the family of the other kind: 16
    // bytes with family 30, and 28 bytes with family 2. Length and family must agree.
    platform::Data wrong16(16, 0);
    wrong16[0] = 16;
    wrong16[1] = 30;
    platform::Data wrong28(28, 0);
    wrong28[0] = 28;
    wrong28[1] = 2;
    EXPECT_FALSE(MPIPAddress::addressWithData(wrong16));
    EXPECT_FALSE(MPIPAddress::addressWithData(wrong28));
    EXPECT_FALSE(MPIPAddress::addressWithData({}));
    EXPECT_FALSE(dataByReplacingAddressPort(wrong16, 1));

    auto v4 = MPIPAddress::addressWithString("1.2.3.4", 1);
    // The two bytes of 0x1234 differ, so writing them in the wrong order would show.
    auto replaced = dataByReplacingAddressPort(v4->data(), 0x1234);
    ASSERT_TRUE(replaced);
    platform::Data expected = v4->data();
    expected[2] = 0x12;
    expected[3] = 0x34;
    EXPECT_EQ(*replaced, expected);
}

TEST(MPIPAddress, EqualityIsByClassAndRecord)
{
    auto a = MPIPAddress::addressWithString("10.0.0.1", 80);
    auto b = MPIPAddress::addressWithString("10.0.0.1", 81);
    auto c = MPIPAddress::addressWithString("10.0.0.1", 80);
    // This is the IPv4-mapped form of the same host, yet its class and record differ, so it must
    // be unequal whichever side asks.
    auto v6 = MPIPAddress::addressWithString("::ffff:10.0.0.1", 80);
    EXPECT_TRUE(a->isEqual(*c));
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*v6));
    EXPECT_FALSE(v6->isEqual(*a));
    auto copy = a->copy();
    EXPECT_TRUE(copy->isEqual(*a));
    // Addresses can be changed through setPort and setAddressString, so a copy has to be a
    // separate object.
    EXPECT_NE(copy.get(), a.get());
}

TEST(MPIPAddress, HostAddressesPreferTheFirstIPv6Address)
{
    auto v4 = MPIPAddress::addressWithString("10.0.0.5", 0);
    auto v6 = MPIPAddress::addressWithString("fe80::2", 0);
    auto other = MPIPAddress::addressWithString("10.0.0.6", 0);
    auto host = MPIPAddress::addressWithHostName("printer.local", { v4, v6 }, 631);
    // The IPv6 address wins although it comes second in the list.
    EXPECT_EQ(host->internalIPAddress(), v6);
    EXPECT_EQ(host->data(), v6->data());
    // The host address answers no to both family questions, even though its data is an IPv6
    // record.
    EXPECT_FALSE(host->isIPv4Address());
    EXPECT_FALSE(host->isIPv6Address());
    EXPECT_EQ(host->hostStringWithPort(), "printer.local:631");
    EXPECT_EQ(host->canonicalIPAddressRepresentation(), "fe80::2");
    // With no IPv6 address in the list, the later of these two IPv4 addresses is taken.
    EXPECT_EQ(MPIPAddress::addressWithHostName("p", { v4, other }, 1)->internalIPAddress(), other);

    host->setPort(9100);
    EXPECT_EQ(host->port(), 9100u);
    // 9100 is 0x238C, so byte 2 must be 0x23, or 35. The port has to reach the record as well as
    // the host object.
    EXPECT_EQ(host->data()[2], 9100 >> 8);
    auto copy = std::dynamic_pointer_cast<MPIPHostAddress>(host->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->internalHostName(), "printer.local");
    EXPECT_EQ(copy->internalPort(), 9100u);
}

TEST(MPIPAddress, ArchivesDecodeToTheSameClassAndRecord)
{
    auto host = MPIPAddress::addressWithHostName("printer.local", { MPIPAddress::addressWithString("10.0.0.5", 80) }, 80);
    std::shared_ptr<MPIPAddress> addresses[] = { MPIPAddress::addressWithString("10.1.2.3", 631),
        MPIPAddress::addressWithString("2001:db8::7", 443), host };
    for (const auto& address : addresses) {
        auto archive = platform::KeyedArchiver::archivedDataWithRootObject(address);
        ASSERT_TRUE(archive.ok()) << archive.error();
        // Decoding asks only for the base class, so the archive itself must say which class to
        // rebuild.
        auto decoded = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPIPAddress>(*archive);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        ASSERT_TRUE(*decoded);
        EXPECT_EQ(&(*decoded)->objectClass(), &address->objectClass());
        EXPECT_TRUE((*decoded)->isEqual(*address));
    }
    auto archive = platform::KeyedArchiver::archivedDataWithRootObject(host);
    auto decodedHost = platform::KeyedUnarchiver::unarchiveObjectOfClass<MPIPHostAddress>(*archive);
    // A decode can succeed and still hold a null pointer, so both are checked before the host is
    // used.
    ASSERT_TRUE(decodedHost.ok() && *decodedHost);
    EXPECT_EQ((*decodedHost)->internalHostName(), "printer.local");
    EXPECT_EQ((*decodedHost)->internalPort(), 80u);
    EXPECT_EQ((*decodedHost)->canonicalIPAddressRepresentation(), "10.0.0.5");
    EXPECT_NE(addresses[0]->description().find("Address family: AF_INET\nAddress string: 10.1.2.3\nPort: 631\n"),
        std::string::npos);
}
