/*
 * Pins down the binary form of IPP messages and the lookups on them. Messages are built byte by
 * byte or from attribute objects, then encoded, decoded or searched, and compared with exact
 * bytes, values or counts. The decoding cases cover accepted versions, truncation, multiple values
 * and character sets; the others cover attribute order, patterns, equality and key paths. No
 * network or printer is involved.
 */
#include <gtest/gtest.h>

#include "discovery/ipp/IPPRequest.h"
#include "discovery/ipp/IPPTestBytes.h"
#include "discovery/ipp/IPPValueClasses.h"

using discovery_testing::IPPBytes;

TEST(IPPMessage, GetPrinterAttributesRequestBytes)
{
    auto request = IPPRequest::printerAttributesRequest("ipp://127.0.0.1:631/ipp/printer");
    // Language and user name are set to fixed values so that the expected bytes can be written out
    // in full.
    request->setCurrentLanguage("en-us");
    request->setCurrentUserName("alice");
    const auto expected = IPPBytes()
                              .bytes({ 1, 1, 0x00, 0x0B, 0, 0, 0, 1, 0x01 })
                              .attribute(0x47, "attributes-charset", "utf-8")
                              .attribute(0x48, "attributes-natural-language", "en-us")
                              .attribute(0x45, "printer-uri", "ipp://127.0.0.1:631/ipp/printer")
                              .attribute(0x42, "requesting-user-name", "alice")
                              .byte(0x03)
                              .data();
    EXPECT_EQ(request->dataRepresentation(), expected);
    auto attributes = request->operationAttributes();
    ASSERT_EQ(attributes.size(), 4u);
    EXPECT_EQ(request->requestId(), 1);
}

TEST(IPPMessage, VersionsAndEndTag)
{
    auto message = [](std::uint8_t major, std::uint8_t minor, bool end) {
        IPPBytes b;
        b.header(0, 1, major, minor).byte(0x01).attribute(0x47, "attributes-charset", "utf-8");
        if (end)
            b.byte(0x03);
        return b.data();
    };
    // The version is compared as major * 256 + minor and must exceed 256: 1.0 is exactly 256, 0.9
    // is 9, and a major of 0x80 counts as negative.
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(message(1, 0, true)));
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(message(0, 9, true)));
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(message(0x80, 1, true)));
    EXPECT_TRUE(IPPMessage::messageWithDataRepresentation(message(1, 1, true)));
    EXPECT_TRUE(IPPMessage::messageWithDataRepresentation(message(2, 0, true)));
    // The same bytes as the accepted 1.1 message, less the end tag.
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(message(1, 1, false)));
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation({}));

    // Every truncation of a good message is refused, none reads past the end.
    auto good = message(1, 1, true);
    // Runs from the empty message up to the one that lacks just its last byte, the end tag.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(platform::Data(good.begin(), good.begin() + static_cast<long>(cut))));
}

TEST(IPPMessage, AdditionalValuesJoinTheLastNamedAttribute)
{
    IPPBytes b;
    b.header().byte(0x01).attribute(0x47, "attributes-charset", "utf-8").attribute(0x44, "which", "a");
    b.attribute(0x44, "", "b").attribute(0x44, "", "c"); // still belong to "which" after the delimiter
    // An attribute with an empty name adds a value to the one before it, so the three icon entries
    // become one attribute with an array of three.
    b.byte(0x04).attribute(0x45, "printer-icons", "http://h/1.png").attribute(0x45, "", "http://h/2.png")
        .attribute(0x45, "", "http://h/3.png").byte(0x00).byte(0x09).attribute(0x44, "document-format", "x").byte(0x03);
    auto message = IPPMessage::messageWithDataRepresentation<IPPResponse>(b.data());
    ASSERT_TRUE(message);
    auto which = message->operationGroup()->attributeForName("which")->value();
    ASSERT_TRUE(which->arrayValue());
    EXPECT_EQ(which->objectValue(), platform::Value::array({ "a", "b", "c" }));
    auto icons = message->attributeForKey("printer-icons")->value();
    ASSERT_TRUE(icons->arrayValue());
    EXPECT_EQ(icons->arrayValue()->size(), 3u);
    EXPECT_EQ(icons->arrayValue()->at(2)->stringValue(), "http://h/3.png");
    // Four delimiters precede the end tag, but the 0x00 one leaves no group behind: operation,
    // printer and document remain.
    ASSERT_EQ(message->groups().size(), 3u);
    EXPECT_TRUE(dynamic_cast<IPPDocumentGroup*>(message->groups()[2].get()));
}

TEST(IPPMessage, CharsetOfTheOperationGroupAppliesToLaterGroups)
{
    IPPBytes b;
    // The byte 0xE9 is "é" in ISO 8859-1 but not valid UTF-8 on its own, so the result shows which
    // character set was applied.
    b.header().byte(0x01).attribute(0x47, "attributes-charset", "iso-8859-1").attribute(0x41, "status-message", "\xE9");
    b.byte(0x04).attribute(0x41, "printer-info", "\xE9").byte(0x03);
    auto message = IPPMessage::messageWithDataRepresentation(b.data());
    ASSERT_TRUE(message);
    // Inside the operation group the declared charset is not yet in force and the text comes out
    // empty. In the printer group after it, the same byte becomes the UTF-8 pair C3 A9.
    EXPECT_EQ(message->attributeValueForKey("status-message"), platform::Value(""));
    EXPECT_EQ(message->attributeValueForKey("printer-info"), platform::Value("\xC3\xA9"));
}

TEST(IPPMessage, GroupOperations)
{
    auto group = IPPAttributeGroup::operationGroup();
    // Added out of order on purpose: attributes() returns the coding order, charset and language
    // first, while mutableAttributes() keeps the order of insertion.
    for (const char* name : { "requesting-user-name", "printer-uri", "attributes-natural-language", "requested-attributes", "attributes-charset" })
        group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::keyword("v"), name));
    std::vector<std::string> names;
    for (const auto& a : group->attributes())
        names.push_back(*a->name());
    EXPECT_EQ(names, (std::vector<std::string> { "attributes-charset", "attributes-natural-language", "printer-uri",
                         "requesting-user-name", "requested-attributes" }));
    EXPECT_EQ(group->mutableAttributes().front()->name(), "requesting-user-name");

    auto printer = IPPAttributeGroup::printerGroup();
    EXPECT_FALSE(printer->namedValues());
    printer->addAttribute(IPPAttribute::attributeWithValue(IPPValue::integer(1), "a"));
    printer->addAttribute(IPPAttribute::attributeWithValue(IPPValue::integer(2), "b"));
    // With two attributes in the group, index 3 lies past the end and the insertion is ignored;
    // index 2, used next, equals the size and appends.
    printer->insertAttribute(IPPAttribute::attributeWithValue(IPPValue::integer(3), "c"), 3);
    EXPECT_EQ(printer->attributes().size(), 2u);
    printer->insertAttribute(IPPAttribute::attributeWithValue(IPPValue::URI("http://h/i.png"), "printer-icons"), 2);
    EXPECT_EQ(printer->attributes().back()->name(), "printer-icons");
    // Names are matched without regard to case.
    EXPECT_EQ(printer->attributeValueForKey("Printer-ICONS"), platform::Value("http://h/i.png"));
    EXPECT_EQ(printer->attributesForName("printer-*").size(), 1u);
    // "?" stands for exactly one character, so it finds "a" and "b" but not "printer-icons".
    EXPECT_EQ(printer->attributesForName("?").size(), 2u);
    EXPECT_EQ(printer->attributeValuesArrayForKey("a"), platform::Value::array({ 1 }));

    IPPMessage empty;
    EXPECT_FALSE(empty.namedValues());
    EXPECT_FALSE(empty.operationGroup());
}

TEST(IPPMessage, EqualityAndKeyPaths)
{
    auto make = [](std::int32_t requestId) {
        auto message = std::make_shared<IPPMessage>(0, requestId, std::vector<IPPAttributeGroupRef> {});
        // Three groups of the same kind, each with both attributes, let the key paths below tell
        // all matches from the first one.
        for (const char* name : { "one", "two", "three" }) {
            auto group = IPPAttributeGroup::printerGroup();
            group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::nameWithoutLanguage(name), "printer-name"));
            group->addAttribute(IPPAttribute::attributeWithValue(IPPValue::keyword("iso_a4_210x297mm"), "media-supported"));
            message->addGroup(group);
        }
        return message;
    };
    auto a = make(1);
    EXPECT_TRUE(a->isEqual(*make(1)));
    EXPECT_FALSE(a->isEqual(*make(2)));
    IPPRequest request(0);
    // Tag 0 on both sides; the differing classes alone make them unequal.
    EXPECT_FALSE(IPPMessage(0, 1, {}).isEqual(request));

    auto copy = a->copy();
    EXPECT_TRUE(copy->isEqual(*a));
    // The copy has a group list of its own, so adding to it leaves the original at three.
    copy->addGroup(IPPAttributeGroup::jobGroup());
    EXPECT_EQ(a->groups().size(), 3u);
    auto memory = platform::OutputStream::toMemory();
    memory->open();
    // A full round trip: what the encoder writes to the stream must decode to an equal message.
    EXPECT_TRUE(a->writeToStream(*memory));
    auto input = platform::InputStream::withData(memory->data());
    input->open();
    auto read = IPPMessage::messageWithStream(input);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(*a));

    EXPECT_EQ(a->valueForKeyPath("@all.printer-name")->size(), 3u);
    EXPECT_EQ(a->valueForKeyPath("@supported.media")->size(), 3u);
    // An operator that matches nothing still gives a list, an empty one, whereas the unknown plain
    // name at the end gives no list at all.
    EXPECT_EQ(a->valueForKeyPath("@default.media")->size(), 0u);
    EXPECT_EQ(a->valueForKeyPath("printer-name")->size(), 1u);
    EXPECT_FALSE(a->valueForKeyPath("no-such-attribute"));
}
