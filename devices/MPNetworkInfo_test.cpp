// Network information records: encryption names, the hardware address with
// colons, what the connection screens show, and a description that keeps
// the pass phrase out of logs.
#include "devices/MPNetworkInfo.h"

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "tova/resources/MPStringValue.h"

namespace network_info_test {

// Each row is checked from text to type, and the rows with a known type also from type back to
// text. A lower-case "wpa2", an empty text and no text at all end in the same unknown type, so a
// caller can't tell them apart afterwards.
TEST(MPNetworkInfo, EncryptionNamesAreExact)
{
    struct Case {
        std::optional<std::string> text;
        MPEncryptionType type;
    };
    for (const auto& c : std::vector<Case> { { "none", MPEncryptionTypeNone }, { "WEP", MPEncryptionTypeWEP },
             { "WPA_PSK", MPEncryptionTypeWPAPSK }, { "WPA2", MPEncryptionTypeWPA2 }, { "wpa2", MPEncryptionTypeUnknown },
             { "", MPEncryptionTypeUnknown }, { std::nullopt, MPEncryptionTypeUnknown } }) {
        EXPECT_EQ(MPNetworkInfo::encryptionTypeFromString(c.text), c.type) << c.text.value_or("(nothing)");
        // The unknown rows are left out of the way back: that type has no text, so "wpa2" or ""
        // could not be recovered from it.
        if (c.type != MPEncryptionTypeUnknown) {
            EXPECT_EQ(MPNetworkInfo::stringFromEncryptionType(c.type), c.text);
        }
    }
    EXPECT_EQ(MPNetworkInfo::stringFromEncryptionType(MPEncryptionTypeUnknown), std::nullopt);
    // The function takes a plain integer, so a number outside the enumeration must give nothing as
    // well.
    EXPECT_EQ(MPNetworkInfo::stringFromEncryptionType(-1), std::nullopt);
}

TEST(MPNetworkInfo, HardwareAddressGetsAColonAfterEveryPair)
{
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> readable;
    };
    // Two characters are too few and give nothing, while three are enough: "0AB" becomes "0A:B".
    // An odd last character forms a group of its own, as in "02:00:5", and a full address of
    // twelve characters ends without a colon.
    for (const auto& c : std::vector<Case> { { std::nullopt, std::nullopt }, { "0A", std::nullopt }, { "0AB", "0A:B" },
             { "02005E10000A", "02:00:5E:10:00:0A" }, { "02005", "02:00:5" } }) {
        MPNetworkInfo record;
        record.setHardwareAddress(c.address);
        EXPECT_EQ(record.humanReadableHardwareAddress(), c.readable) << c.address.value_or("(nothing)");
    }
}

TEST(MPNetworkInfo, ScreensShowKindStatusAndSignal)
{
    struct Case {
        std::uint32_t type;
        bool connected;
        std::uint32_t signal;
        std::optional<std::string> displayKey;
        std::string statusKey;
        std::string icon;
    };
    // The wired rows show that the signal plays no part in their icon: strength 5 without a
    // connection still gives "WiredNotConnected". For the other kinds it is the connection that
    // plays no part, and the strength picks the bars: 0 and 1 give one, 2 and 3 give two, 4 and 7
    // give three.
    for (const auto& c : std::vector<Case> {
             { MPNetworkTypeWired, true, 0, "cWiredNetwork", "cConnected", "WiredConnected" },
             { MPNetworkTypeWired, false, 5, "cWiredNetwork", "cNotConnected", "WiredNotConnected" },
             { MPNetworkTypeWireless, true, 0, "cWirelessNetwork", "cConnected", "Wi-Fi-Signal-1" },
             { MPNetworkTypeWireless, true, 3, "cWirelessNetwork", "cConnected", "Wi-Fi-Signal-2" },
             { MPNetworkTypeWireless, false, 7, "cWirelessNetwork", "cNotConnected", "Wi-Fi-Signal-3" },
             { MPNetworkTypeWirelessDirect, true, 2, "cVQWirelessDirect", "cEnabled", "Wi-Fi-Signal-2" },
             { MPNetworkTypeWirelessDirect, false, 4, "cVQWirelessDirect", "cDisabled", "Wi-Fi-Signal-3" },
             { MPNetworkTypeUnknown, false, 1, std::nullopt, "cNotConnected", "Wi-Fi-Signal-1" } }) {
        MPNetworkInfo record;
        record.setNetworkType(c.type);
        record.setConnected(c.connected);
        record.setSignalStrength(c.signal);
        SCOPED_TRACE(c.statusKey + " " + c.icon);
        // The unknown kind has no key, so the key is only dereferenced when the row has one.
        EXPECT_EQ(record.displayName(), c.displayKey ? std::optional<std::string>(platform::localized(*c.displayKey)) : std::nullopt);
        EXPECT_EQ(record.status(), platform::localized(c.statusKey));
        EXPECT_EQ(record.iconName(), c.icon);
    }
    // If a lookup merely handed back its key, the comparisons above would match key with key and
    // prove nothing about the real texts.
    EXPECT_NE(platform::localized("cEnabled"), "cEnabled") << "the texts are application resources";
}

TEST(MPNetworkInfo, TheDescriptionNamesTheFieldsButNotThePassPhrase)
{
    MPNetworkInfo record;
    record.setName("Wifi0");
    record.setConnected(true);
    record.setSignalStrength(4);
    record.setSSID(MPStringValue::initWithValue("4578616D706C65", nullptr));
    record.setHumanReadableSSID("Example");
    record.setEncryptionType(MPEncryptionTypeWPA2);
    // The pass phrase is set in its stored and its readable form, because the description must
    // leak neither; the checks below search for both.
    record.setPassPhrase(MPStringValue::initWithValue("7365637265742D3132", nullptr));
    record.setHumanReadablePassPhrase("secret-12");
    std::string text = record.description();
    for (const char* expected : { "name", "Wifi0", "connected", "signalStrength", "4578616D706C65", "humanReadableSSID",
             "encryptionType", "WPA2", "passPhrase" })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    EXPECT_EQ(text.find("secret-12"), std::string::npos) << text;
    EXPECT_EQ(text.find("7365637265742D3132"), std::string::npos) << text;

    // A fresh record has no pass phrase or host name, so their labels must be missing too. The
    // unknown encryption type counts as not set because it has no text.
    MPNetworkInfo unknown;
    unknown.setEncryptionType(MPEncryptionTypeUnknown);
    std::string plain = unknown.description();
    EXPECT_EQ(plain.find("encryptionType"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("passPhrase"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("hostName"), std::string::npos) << plain;
}

} // namespace network_info_test
