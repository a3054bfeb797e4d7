/*
 * Checks how capability attributes are decoded, how the resulting limits are applied, and how a
 * string value and the I/O capabilities resource use them. Small XML texts go through
 * decodeResource, while the limit tests build capabilities directly, so that the boundary is not
 * tied to parsing. Limits such as 32 are tried at the last accepted length and one past it.
 */
#include <gtest/gtest.h>

#include "tova/resources/MPStringValue.h"
#include "tova/resources/MPTOVACapability.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;

TEST(MPTOVACapability, ReadsAccessTypeAndLengthAttributes)
{
    // The third row differs from valid texts only in letter case and a missing prefix, and must
    // read as unknown; it and the last row also carry no length, so they expect the unlimited one.
    const struct {
        const char* element;
        MPCapabilityAccess access;
        MPCapabilityType type;
        std::uint32_t length;
    } cases[] = {
        { R"(<SSID access="readWrite" typeof="dd:String" length="32"/>)", MPCapabilityAccessReadWrite, MPCapabilityTypeString, 32 },
        { R"(<SSID access="writeOnly" typeof="xs:hexBinary" length="64"/>)", MPCapabilityAccessWriteOnly, MPCapabilityTypeHexBinary, 64 },
        { R"(<SSID access="ReadWrite" typeof="String"/>)", MPCapabilityAccessUnknown, MPCapabilityTypeUnknown, 2147483647 },
        { R"(<SSID/>)", MPCapabilityAccessUnknown, MPCapabilityTypeUnknown, 2147483647 },
    };
    for (const auto& c : cases) {
        auto capability = decodeResource<MPTOVAStringCapability>(c.element);
        ASSERT_TRUE(capability) << c.element;
        EXPECT_EQ(capability->access(), c.access) << c.element;
        EXPECT_EQ(capability->type(), c.type) << c.element;
        EXPECT_EQ(capability->length(), c.length) << c.element;
    }
    auto unlimited = decodeResource<MPTOVAStringCapability>("<SSID/>");
    EXPECT_TRUE(unlimited->isValidValue(std::string(10000, 'x')));
    // The base class ignores its type and access when checking, so even a missing value passes,
    // unlike in the string capability.
    EXPECT_TRUE(MPTOVACapabilityImpl(MPCapabilityTypeString, MPCapabilityAccessReadWrite).isValidValue(std::nullopt));
}

TEST(MPTOVACapability, LengthsCountUTF16UnitsAndDoubleForHex)
{
    MPTOVAStringCapability text(MPCapabilityTypeString, MPCapabilityAccessReadWrite, 32);
    // The same length as the text capability, yet the bound moves to 64, because two hex digits
    // stand for one byte.
    MPTOVAStringCapability hex(MPCapabilityTypeHexBinary, MPCapabilityAccessReadWrite, 32);
    EXPECT_TRUE(text.isValidValue(std::string(32, 'a')));
    EXPECT_FALSE(text.isValidValue(std::string(33, 'a')));
    EXPECT_TRUE(hex.isValidValue(std::string(64, 'a')));
    EXPECT_FALSE(hex.isValidValue(std::string(65, 'a')));
    EXPECT_FALSE(text.isValidValue(std::nullopt)) << "nothing is not a string";
    // 16 "é" are 16 UTF-16 units (32 bytes); 9 emoji are 18 units.
    std::string accents;
    for (int i = 0; i < 16; ++i)
        accents += "\xC3\xA9";
    EXPECT_TRUE(MPTOVAStringCapability(MPCapabilityTypeString, MPCapabilityAccessReadWrite, 16).isValidValue(accents));
    std::string emoji;
    for (int i = 0; i < 9; ++i)
        emoji += "\xF0\x9F\x98\x80";
    // Nine emoji take 36 bytes and 18 units, so 17 must refuse and 18 accept; counting bytes would
    // fail the second check and counting characters the first.
    EXPECT_FALSE(MPTOVAStringCapability(MPCapabilityTypeString, MPCapabilityAccessReadWrite, 17).isValidValue(emoji));
    EXPECT_TRUE(MPTOVAStringCapability(MPCapabilityTypeString, MPCapabilityAccessReadWrite, 18).isValidValue(emoji));
}

TEST(MPStringValue, RefusesWhatTheCapabilityRefuses)
{
    auto text = std::make_shared<MPTOVAStringCapability>(MPCapabilityTypeString, MPCapabilityAccessReadWrite, 32);
    auto hex = std::make_shared<MPTOVAStringCapability>(MPCapabilityTypeHexBinary, MPCapabilityAccessReadWrite, 32);
    EXPECT_FALSE(MPStringValue::initWithValue(std::string(33, 'a'), text));
    // The same 33 characters that broke the limit of 32 fit here, where hex allows 64.
    EXPECT_TRUE(MPStringValue::initWithValue(std::string(33, 'a'), hex));
    EXPECT_FALSE(MPStringValue::initWithValue(std::nullopt, text));
    // Without a capability there is nothing to check against, so even a missing value makes an
    // object.
    auto bare = MPStringValue::initWithValue(std::nullopt, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->value());

    auto value = MPStringValue::initWithValue(std::string("Home"), text);
    ASSERT_TRUE(value);
    value->setValue(std::string(40, 'x'));
    // A refused set keeps the former value: 40 characters exceed 32, so Home stays.
    EXPECT_EQ(value->value(), "Home");
    value->setValue(std::string("Office"));
    EXPECT_EQ(value->value(), "Office");
    EXPECT_EQ(value->capability(), text);
}

TEST(MPTOVAIoMgmtCap, ReadsCapabilitiesAndPortTypes)
{
    auto cap = decodeResource<MPTOVAIoMgmtCap>(R"(<iocap:IoCapabilities xmlns:iocap="i" xmlns:dd="d">
        <iocap:HardwareConfigSupport><iocap:DeviceConnectivityPortTypeSupport>
          <dd:DeviceConnectivityPortType>ethernet</dd:DeviceConnectivityPortType>
          <dd:DeviceConnectivityPortType>wifiEmbedded</dd:DeviceConnectivityPortType>
          <dd:DeviceConnectivityPortType>usb</dd:DeviceConnectivityPortType>
        </iocap:DeviceConnectivityPortTypeSupport></iocap:HardwareConfigSupport>
        <iocap:WifiProfileSupport>
          <dd:SSID access="readWrite" typeof="xs:hexBinary" length="32"/>
          <iocap:KeyInfoSupport>
            <iocap:WepKeysSupport><iocap:WepKeySupport><dd:WepKey access="writeOnly" typeof="dd:String" length="26"/></iocap:WepKeySupport></iocap:WepKeysSupport>
            <iocap:WpaPassPhraseInfoSupport><dd:PassPhrase access="writeOnly" typeof="xs:hexBinary" length="64"/></iocap:WpaPassPhraseInfoSupport>
          </iocap:KeyInfoSupport>
        </iocap:WifiProfileSupport>
        </iocap:IoCapabilities>)");
    ASSERT_TRUE(cap);
    // Ethernet and embedded Wi-Fi together give 3; usb adds nothing, as the second document, with
    // usb alone, confirms by giving 0.
    EXPECT_EQ(cap->portType(), 3u);
    ASSERT_TRUE(cap->wifiSSIDCap());
    EXPECT_EQ(cap->wifiSSIDCap()->type(), MPCapabilityTypeHexBinary);
    EXPECT_EQ(cap->wifiSSIDCap()->length(), 32u);
    // A setting the document leaves out gives null, not a capability with default limits.
    EXPECT_FALSE(cap->directSSIDCap());
    ASSERT_TRUE(cap->wepKeyCap());
    EXPECT_EQ(cap->wepKeyCap()->access(), MPCapabilityAccessWriteOnly);
    EXPECT_EQ(cap->wepKeyCap()->length(), 26u);
    ASSERT_TRUE(cap->wpaPassPhraseCap());
    EXPECT_EQ(cap->wpaPassPhraseCap()->length(), 64u);

    // No namespace prefixes here, unlike above, so element lookup has to work with and without
    // them.
    auto other = decodeResource<MPTOVAIoMgmtCap>(R"(<IoCapabilities><HardwareConfigSupport><DeviceConnectivityPortTypeSupport>
        <DeviceConnectivityPortType>usb</DeviceConnectivityPortType></DeviceConnectivityPortTypeSupport></HardwareConfigSupport></IoCapabilities>)");
    EXPECT_EQ(other->portType(), 0u);
    // Port type names match by exact letter case.
    EXPECT_EQ(MPTOVAIoMgmtCap::portTypeFromString("Ethernet"), 0u);
}
