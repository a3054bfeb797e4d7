/*
 * Pins the SNMP coding to exact bytes in both directions, so a change in how lengths, integers,
 * identifiers or strings are written shows up as a byte difference. Expected values are hex text
 * turned into bytes by one helper, while a second wraps bindings into a whole response. The
 * encoder and decoder are tested alone first, then through whole messages, including refused
 * versions and truncated input. The last test covers the mapping from value tags to answer types.
 */
#include <gtest/gtest.h>

#include "discovery/snmp/GBSNMPMessage.h"
#include "discovery/snmp/GBSNMPRequest.h"


namespace {

// Two hex digits make one byte and every other character is skipped, so spaces can group the text
// freely: "30 2a" gives 0x30, 0x2A. A last digit without a partner is dropped.
platform::Data hex(std::string_view text)
{
    platform::Data out;
    // -1 means that no first digit is waiting; 0 cannot serve, because it is a valid digit.
    int nibble = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        if (nibble < 0) nibble = v;
        else { out.push_back(static_cast<std::uint8_t>(nibble * 16 + v)); nibble = -1; }
    }
    return out;
}

// Works from the inside out, since each header needs the size of what it encloses. The sizes are
// written as one byte, so each enclosed part must stay below 128 bytes; from 0x80 on, the byte
// would announce a long-form length.
platform::Data response(std::string_view bindings, std::string_view version = "00", std::string_view errorStatus = "00")
{
    auto b = hex(bindings);
    platform::Data list { 0x30, static_cast<std::uint8_t>(b.size()) };
    list.insert(list.end(), b.begin(), b.end());
    // Request id 0, then the chosen error status, then error index 0, each a one-byte integer.
    auto pdu = hex(std::string("020100 0201") + std::string(errorStatus) + "020100");
    pdu.insert(pdu.end(), list.begin(), list.end());
    platform::Data msg = hex(std::string("0201") + std::string(version) + "04067075626C6963");
    msg.push_back(0xA2);
    msg.push_back(static_cast<std::uint8_t>(pdu.size()));
    msg.insert(msg.end(), pdu.begin(), pdu.end());
    platform::Data all { 0x30, static_cast<std::uint8_t>(msg.size()) };
    all.insert(all.end(), msg.begin(), msg.end());
    return all;
}

} // namespace

// The lengths nest: in the GET, 0x0F (15) covers a 13-byte identifier and a 2-byte NULL, and two
// list headers and the PDU fields bring the outer length to 0x29 (41). The SET is one byte longer
// because 02 01 07 replaces 05 00.
TEST(SNMPMessage, GetAndSetMessagesByteForByte)
{
    EXPECT_EQ(GBSNMPMessage::messageForGetRequestWithOID("1.3.6.1.2.1.43.5.1.1.9.1")->encode(),
        hex("30 29 02 01 00 04 06 70 75 62 6C 69 63 A0 1C 02 01 00 02 01 00 02 01 00 30 11 30 0F 06 0B 2B 06 01 02 01 2B "
            "05 01 01 09 01 05 00"));
    auto set = GBSNMPMessage::messageForSetRequest();
    set->variablesList().addVariable(std::make_shared<GBSNMPVariable>("1.3.6.1.2.1.43.5.1.1.9.1", 2, 7));
    EXPECT_EQ(set->encode(),
        hex("30 2A 02 01 00 04 06 70 75 62 6C 69 63 A3 1D 02 01 00 02 01 00 02 01 00 30 12 30 10 06 0B 2B 06 01 02 01 2B "
            "05 01 01 09 01 02 01 07"));
    // A SET with no encodable binding ends after the error index.
    EXPECT_EQ(GBSNMPMessage::messageForSetRequest()->encode(), hex("30 16 020100 04067075626C6963 A3 09 020100 020100 020100"));
}

// The top bit of the first byte is the sign, so 128 needs a leading 00: 80 alone would read as
// -128. Each case is also decoded back to its value.
TEST(SNMPMessage, IntegersInFewestBytes)
{
    struct Case { std::int32_t value; const char* bytes; };
    for (auto c : { Case { 0, "00" }, Case { 127, "7F" }, Case { 128, "0080" }, Case { 256, "0100" }, Case { -1, "FF" },
             Case { -129, "FF7F" }, Case { 8388608, "00800000" }, Case { INT32_MIN, "80000000" } }) {
        EXPECT_EQ(GBSNMPEncoder::integerContent(c.value), hex(c.bytes)) << c.value;
        auto content = hex(c.bytes);
        GBSNMPDecoder decoder(content);
        EXPECT_EQ(decoder.decodeIntegerOfLength(content.size()), c.value);
    }
    // These five bytes stand for 2147483648, one more than a 32-bit signed integer can hold.
    GBSNMPDecoder five(hex("0080000000"));
    EXPECT_FALSE(five.decodeIntegerOfLength(5));
}

TEST(SNMPMessage, HeaderLengthForms)
{
    platform::Data longForm = hex("04 82 01 00");
    // The 256 announced bytes must really be there, because a length that runs past the data is
    // refused.
    longForm.resize(4 + 256, 'a');
    GBSNMPDecoder ok(longForm);
    std::uint8_t tag = 0;
    std::size_t length = 0;
    ASSERT_TRUE(ok.decodeHeader(tag, length));
    EXPECT_EQ(length, 256u);

    // In turn: five length bytes, the indefinite form, a short and a long-form length beyond the
    // data, a multi-byte tag, and a tag without a length.
    for (const char* bad : { "04 85 00 00 00 01 00", "04 80", "04 05 61", "04 81 05 61", "1F 01 00", "04" }) {
        GBSNMPDecoder d(hex(bad));
        EXPECT_FALSE(d.decodeHeader(tag, length)) << bad;
    }
    // 200 no longer fits the short form, which ends at 127, and takes one length byte (C8); 300
    // takes two (01 2C).
    GBSNMPEncoder e;
    e.encodeHeaderOfType(0x04, 200);
    e.encodeHeaderOfType(0x04, 300);
    EXPECT_EQ(e.data(), hex("04 81 C8 04 82 01 2C"));
}

// The first two arcs share a byte, 1 * 40 + 3 = 0x2B. Larger arcs are split into groups of seven
// bits, with the top bit set on all but the last: 83 FB 0F is 3 * 16384 + 123 * 128 + 15 = 64911.
TEST(SNMPMessage, ObjectIdentifiersBothWays)
{
    auto content = hex("2B 06 01 04 01 83 FB 0F 02 03 09 01 01 07 00");
    GBSNMPDecoder decoder(content);
    EXPECT_EQ(decoder.decodeOIDOfLength(content.size()), "1.3.6.1.4.1.64911.2.3.9.1.1.7.0");
    EXPECT_EQ(GBSNMPEncoder::oidContent("1.3.6.1.4.1.64911.2.3.9.1.1.7.0"), content);
    EXPECT_EQ(GBSNMPEncoder::oidContent("1"), hex("00"));
    // An arc that is not a number is written as 0, and the largest 32-bit arc fills five bytes.
    EXPECT_EQ(GBSNMPEncoder::oidContent("1.3.x.4294967295"), hex("2B 00 8F FF FF FF 7F"));
}

// Only certain leading byte pairs count as markers: 01 15 and FD E8 are removed, while 00 0F stays
// part of the text.
TEST(SNMPMessage, StringMarkersAreDropped)
{
    auto marked = hex("01 15 4F 66 66 69 63 65");
    GBSNMPDecoder d1(marked);
    EXPECT_EQ(d1.decodeStringOfLength(marked.size()), "Office");
    auto kept = hex("00 0F 41");
    GBSNMPDecoder d2(kept);
    // The explicit length 3 is needed because the text starts with a zero byte, and the literal is
    // split so that the A is not read as part of the hex escape.
    EXPECT_EQ(d2.decodeStringOfLength(kept.size()), std::string("\x00\x0F" "A", 3));
    auto onlyMarker = hex("FD E8");
    GBSNMPDecoder d3(onlyMarker);
    EXPECT_EQ(d3.decodeStringOfLength(2), "");
}

TEST(SNMPMessage, ResponsesDecodeBindingsAndSkipBadOnes)
{
    // A string, a NULL (left out), a Gauge32, a five-byte integer (left out) and an integer.
    auto data = response("300A 0604 2B060101 0402 4142"
                         "3008 0604 2B060102 0500"
                         "3009 0604 2B060103 4201 05"
                         "300D 0604 2B060104 0205 0080000000"
                         "3009 0604 2B060105 0201 FF");
    auto message = GBSNMPMessage::messageWithData(data);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->community(), "public");
    EXPECT_EQ(message->PDU().command(), 0xA2);
    const auto& vars = message->variablesList().variables();
    // Five bindings go in and three come out: a binding that gives no value is passed over without
    // ending the decoding of those after it.
    ASSERT_EQ(vars.size(), 3u);
    EXPECT_EQ(vars[0]->OID(), "1.3.6.1.1");
    EXPECT_EQ(vars[0]->value(), platform::Value("AB"));
    EXPECT_EQ(vars[1]->type(), 0x42u);
    EXPECT_EQ(vars[1]->value(), platform::Value(5));
    EXPECT_EQ(vars[2]->value(), platform::Value(-1));

    // Version fields 0 and 1 are accepted, 2 and 3 are refused.
    EXPECT_TRUE(GBSNMPMessage::messageWithData(response("3009 0604 2B060105 0201 01", "01")));
    EXPECT_FALSE(GBSNMPMessage::messageWithData(response("3009 0604 2B060105 0201 01", "02")));
    EXPECT_FALSE(GBSNMPMessage::messageWithData(response("3009 0604 2B060105 0201 01", "03")));
    // An error status does not make decoding fail; the caller has to look at it.
    auto refused = GBSNMPMessage::messageWithData(response("3009 0604 2B060105 0201 01", "00", "04"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->PDU().errorStatus(), 4);
}

TEST(SNMPMessage, MalformedMessagesGiveNothing)
{
    EXPECT_FALSE(GBSNMPMessage::messageWithData({}));
    auto good = response("3009 0604 2B060105 0201 01");
    // Cuts the response at every length short of the whole. A message may still result, but never
    // one that holds the incomplete binding.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        platform::Data truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        auto m = GBSNMPMessage::messageWithData(truncated);
        if (m) {
            EXPECT_TRUE(m->variablesList().variables().empty()) << cut;
        }
    }
    // An answer otherwise whole, with an empty community, is refused.
    auto emptyCommunity = hex("30 1B 020100 0400 A2 14 020100 020100 020100 3009 3007 06022B06 020105");
    EXPECT_FALSE(GBSNMPMessage::messageWithData(emptyCommunity));
    // A community that is only a character-set marker reads as an empty
    // text; written again it has no content, so the copy is refused.
    auto markerOnly = GBSNMPMessage::messageWithData(hex("30 1D 020100 0402000E A2 14 020100 020100 020100 3009 3007 06022B06 020105"));
    ASSERT_TRUE(markerOnly);
    EXPECT_EQ(markerOnly->community(), "");
    ASSERT_EQ(markerOnly->variablesList().variables().size(), 1u);
    // Losing the two marker bytes shortens the outer length from 0x1D to 0x1B.
    EXPECT_EQ(markerOnly->encode(), emptyCommunity);
}

TEST(SNMPMessage, ListMadeFromArrayKeepsItsOwnCopy)
{
    GBSNMPVariablesList::Variables vars { GBSNMPVariable::nullVariableWithOID("1.3") };
    GBSNMPVariablesList list(vars);
    vars.push_back(GBSNMPVariable::nullVariableWithOID("1.4"));
    EXPECT_EQ(list.variables().size(), 1u);
    // A text value has no encoding here, so encode() gives nothing.
    auto other = std::make_shared<GBSNMPVariable>("1.3", 0x04, "text");
    EXPECT_FALSE(other->encode());
}

// The number column fixes the numeric value of each enumerator, so reordering the enumeration
// fails here. Tags are compared whole: 0x10 is Sequence, but 0x30, the same number with the
// constructed bit, is Other.
TEST(SNMPAnswer, ValueTypeFollowsTheTagOfTheValue)
{
    struct Row {
        std::uint32_t tag;
        GBSNMPValueType type;
        int number;
    };
    const Row rows[] = {
        { 0x03, GBSNMPValueType::String, 0 },
        { 0x04, GBSNMPValueType::String, 0 },
        { 0x01, GBSNMPValueType::Boolean, 1 },
        { 0x02, GBSNMPValueType::Integer, 2 },
        { 0x10, GBSNMPValueType::Sequence, 3 },
        { 0x11, GBSNMPValueType::Set, 4 },
        { 0x06, GBSNMPValueType::ObjectIdentifier, 5 },
        { 0x05, GBSNMPValueType::Null, 6 },
        { 0x42, GBSNMPValueType::Other, 7 }, // Gauge32
        { 0x43, GBSNMPValueType::Other, 7 }, // TimeTicks
        { 0x30, GBSNMPValueType::Other, 7 },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GBSNMPResponce::valueTypeForTag(row.tag), row.type) << std::hex << row.tag;
        EXPECT_EQ(static_cast<int>(row.type), row.number) << std::hex << row.tag;
        // The value stays 1 in every row, which shows that the type comes from the tag alone.
        GBSNMPResponce answer({ 2 }, GBSNMPVariable("1.3", row.tag, platform::Value(1)));
        EXPECT_EQ(answer.valueType(), row.type) << std::hex << row.tag;
    }
}
