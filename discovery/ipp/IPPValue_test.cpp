#include <gtest/gtest.h>

#include "discovery/ipp/IPPArchiver.h"
#include "discovery/ipp/IPPResponse.h"
#include "discovery/ipp/IPPUnarchiver.h"
#include "discovery/ipp/IPPTestBytes.h"
#include "discovery/ipp/IPPValueClasses.h"

using discovery_testing::IPPBytes;

namespace {

// Decodes a response whose printer group holds what `fill` writes.
std::shared_ptr<IPPResponse> printerGroupWith(const std::function<void(IPPBytes&)>& fill)
{
    IPPBytes b;
    b.header().byte(0x01).attribute(0x47, "attributes-charset", "utf-8").byte(0x04);
    fill(b);
    b.byte(0x03);
    return IPPMessage::messageWithDataRepresentation<IPPResponse>(b.data());
}

IPPValueRef firstPrinterValue(const std::function<void(IPPBytes&)>& fill)
{
    auto response = printerGroupWith(fill);
    if (!response || response->printerGroups().empty() || response->printerGroups()[0]->attributes().empty())
        return nullptr;
    return response->printerGroups()[0]->attributes()[0]->value();
}

platform::Data encodedValueField(const IPPValueRef& value)
{
    platform::Data data;
    IPPArchiver coder(data);
    value->encodeValueField(coder);
    return data;
}

} // namespace

TEST(IPPValue, FactoriesCheckTheirLimits)
{
    EXPECT_TRUE(IPPValue::keyword(std::string(255, 'k')));
    EXPECT_FALSE(IPPValue::keyword(std::string(256, 'k')));
    EXPECT_TRUE(IPPValue::URI("ipp://h/" + std::string(1023 - 8, 'p')));
    EXPECT_FALSE(IPPValue::URI("ipp://h/" + std::string(1024 - 8, 'p')));
    // Limits count characters, not bytes.
    std::string accented;
    for (int i = 0; i < 255; ++i)
        accented += "\xC3\xA9";
    EXPECT_TRUE(IPPValue::nameWithoutLanguage(accented));
    EXPECT_FALSE(IPPValue::charset(std::string(64, 'c')));
    EXPECT_FALSE(IPPValue::text("t", std::string(64, 'l')));
    EXPECT_FALSE(IPPValue::array(std::vector<platform::Value> { "a" }, "no-such-syntax"));
    EXPECT_FALSE(IPPValue::array(IPPValueList {}));
    EXPECT_FALSE(IPPValue::array(std::vector<platform::Value> { 5 }, "keyword"));
    auto keywords = IPPValue::arrayOfKeywords({ "a", "b" });
    ASSERT_TRUE(keywords);
    EXPECT_EQ(keywords->arrayValue()->size(), 2u);
    EXPECT_EQ(keywords->syntaxName(), "keyword");
}

TEST(IPPValue, CatalogueAndAccessors)
{
    EXPECT_EQ(IPPValue::classForSyntaxName("keyword")->tag, 0x44);
    EXPECT_EQ(IPPValue::classForSyntaxName("Keyword"), nullptr);
    EXPECT_STREQ(IPPValue::classForIPPTag(0x60).syntaxName, "default");
    EXPECT_STREQ(IPPValue::classForIPPTag(0x13).syntaxName, "no-value");

    EXPECT_EQ(IPPValue::keyword("42abc")->intValue(), 42);
    EXPECT_EQ(IPPValue::keyword("abc")->intValue(), 0);
    EXPECT_TRUE(IPPValue::keyword("7")->boolValue());
    EXPECT_EQ(IPPValue::enumeration(-1)->objectValue(), platform::Value(4294967295u));
    EXPECT_EQ(IPPValue::integer(5)->stringValue(), "5");
    EXPECT_EQ(IPPValue::URI("ipp://h/p")->intValue(), -1);
    EXPECT_EQ(IPPValue::noValue()->objectValue(), platform::Value());
    EXPECT_FALSE(IPPValue().objectValue());
    EXPECT_EQ(IPPValue().intValue(), -1);

    EXPECT_TRUE(IPPValue::keyword("a")->isEqual(*IPPValue::keyword("a")));
    EXPECT_FALSE(IPPValue::keyword("a")->isEqual(*IPPValue::nameWithoutLanguage("a")));
    EXPECT_TRUE(IPPValue::dateTime(platform::Date(10.2))->isEqual(*IPPValue::dateTime(platform::Date(10.7))));
    EXPECT_FALSE(IPPValue::resolution(1, 1, true)->isEqual(*IPPValue::resolution(1, 1, false)));
    EXPECT_TRUE(IPPValue::noValue()->isEqual(*IPPValue::noValue()));
}

TEST(IPPValue, EncodingsFromLanguage)
{
    EXPECT_EQ(IPPValue::encodingFromLanguage("en.iso-8859-1"), IPPTextEncoding::latin1());
    EXPECT_EQ(IPPValue::encodingFromLanguage("en"), IPPTextEncoding::utf8());
    EXPECT_EQ(IPPValue::encodingFromLanguage("en.iso-8859-1.x"), IPPTextEncoding::utf8());
    EXPECT_EQ(IPPValue::encodingFromLanguage("en.no-such-charset"), IPPTextEncoding::utf8());
}

TEST(IPPValue, FixedLayoutsBothWays)
{
    EXPECT_EQ(encodedValueField(IPPValue::rangeOfInteger({ 5, 10 })), IPPBytes().int16(8).int32(5).int32(14).data());

    auto dpc = IPPValue::resolution(100, 100, false);
    EXPECT_EQ(dpc->objectValue(), platform::Value::array({ 254.0, 254.0 }));
    EXPECT_EQ(dpc->stringValue(), "100x100dpc");
    EXPECT_EQ(encodedValueField(dpc), IPPBytes().int16(9).int32(100).int32(100).byte(4).data());
    auto read = firstPrinterValue([](IPPBytes& b) { b.byte(0x32).block("r").int16(9).int32(300).int32(600).byte(5); });
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->unitsAreInches());
    EXPECT_EQ(read->resolutionValue(), (IPPResolution { 300, 600 }));

    auto date = firstPrinterValue([](IPPBytes& b) {
        b.byte(0x31).block("d").int16(11).bytes({ 0x07, 0xE0, 1, 2, 3, 4, 5, 0, '-', 5, 0 });
    });
    ASSERT_TRUE(date);
    EXPECT_EQ(date->dateTimeValue()->timeIntervalSince1970(), 1451721845.0); // 2016-01-02 08:04:05 UTC
    auto written = encodedValueField(IPPValue::dateTime(platform::Date(1451721845.0)));
    EXPECT_EQ(written, IPPBytes().int16(11).bytes({ 0x07, 0xE0, 1, 2, 8, 4, 5, 0, '+', 0, 0 }).data());

    auto empty = firstPrinterValue([](IPPBytes& b) { b.byte(0x35).block("t").int16(0); });
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->stringValue());
    EXPECT_FALSE(empty->language());

    auto withLanguage = IPPValue::text("Hello", "en");
    auto field = encodedValueField(withLanguage);
    EXPECT_EQ(field, IPPBytes().int16(11).block("en").block("Hello").data());
}

TEST(IPPValue, WrongLengthsRefuseTheMessage)
{
    for (auto fill : std::vector<std::function<void(IPPBytes&)>> {
             [](IPPBytes& b) { b.byte(0x21).block("i").int16(2).int16(1); },
             [](IPPBytes& b) { b.byte(0x22).block("b").int16(2).int16(1); },
             [](IPPBytes& b) { b.byte(0x33).block("r").int16(4).int32(1); },
             [](IPPBytes& b) { b.byte(0x32).block("r").int16(8).int32(1).int32(1); },
             [](IPPBytes& b) { b.byte(0x31).block("d").int16(4).int32(1); },
             [](IPPBytes& b) { b.byte(0x44).block("k").int16(0x8000); },
         })
        EXPECT_FALSE(printerGroupWith(fill));
}

TEST(IPPValue, UnknownTagsAreSkipped)
{
    auto response = printerGroupWith([](IPPBytes& b) {
        b.byte(0x60).block("odd").block("abc").integerAttribute(0x21, "after", 7);
        b.byte(0x4A).block("member").block("m").byte(0x37).block("").block("");
    });
    ASSERT_TRUE(response);
    auto attributes = response->printerGroups()[0]->attributes();
    ASSERT_EQ(attributes.size(), 3u); // the nameless 0x37 value joins "member"
    EXPECT_EQ(attributes[0]->value()->syntaxName(), "default");
    EXPECT_EQ(attributes[1]->value()->intValue(), 7);
    EXPECT_EQ(attributes[2]->value()->syntaxName(), "default");
}

TEST(IPPValue, CollectionsRoundTrip)
{
    IPPValueDictionary nested { { "x", IPPValue::integer(1) }, { "y", IPPValue::integer(2) } };
    IPPValueDictionary members {
        { "inner", IPPValue::dictionaryWithDictionary(nested) },
        { "kind", IPPValue::keyword("plain") },
        { "three", IPPValue::array({ IPPValue::integer(1), IPPValue::integer(2), IPPValue::integer(3) }) },
    };
    auto collection = IPPValue::dictionaryWithDictionary(members);
    IPPMessage message(0, 1, {});
    auto group = IPPAttributeGroup::printerGroup();
    group->addAttribute(IPPAttribute::attributeWithValue(collection, "media-col"));
    message.addGroup(group);

    auto read = IPPMessage::messageWithDataRepresentation(message.dataRepresentation());
    ASSERT_TRUE(read);
    auto value = read->attributeForKey("media-col")->value();
    ASSERT_TRUE(value->dictionaryRepresentationValue());
    const auto& dict = *value->dictionaryRepresentationValue();
    ASSERT_EQ(dict.size(), 3u);
    EXPECT_EQ(dict.at("inner")->syntaxName(), "collection");
    EXPECT_EQ(dict.at("inner")->dictionaryRepresentationValue()->at("y")->intValue(), 2);
    ASSERT_TRUE(dict.at("three")->arrayValue());
    EXPECT_EQ(dict.at("three")->arrayValue()->size(), 3u);
    EXPECT_EQ(dict.at("three")->arrayValue()->at(2)->intValue(), 3);
    EXPECT_TRUE(value->isEqual(*collection));
}

TEST(IPPValue, DeeplyNestedCollectionsAreRefused)
{
    auto nestedMessage = [](int depth) {
        IPPBytes b;
        b.header().byte(0x04).byte(0x34).block("c").int16(0);
        for (int i = 1; i < depth; ++i)
            b.byte(0x4A).int16(0).block("m").byte(0x34).int16(0).int16(0);
        b.byte(0x4A).int16(0).block("leaf").integerAttribute(0x21, "", 1);
        for (int i = 0; i < depth; ++i)
            b.byte(0x37).int16(0).int16(0);
        b.byte(0x03);
        return b.data();
    };
    EXPECT_TRUE(IPPMessage::messageWithDataRepresentation(nestedMessage(10)));
    EXPECT_TRUE(IPPMessage::messageWithDataRepresentation(nestedMessage(IPPUnarchiver::kMaximumCollectionDepth)));
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(nestedMessage(IPPUnarchiver::kMaximumCollectionDepth + 1)));
    EXPECT_FALSE(IPPMessage::messageWithDataRepresentation(nestedMessage(5000)));
}
