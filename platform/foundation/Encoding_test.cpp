/*
 * Checks the identifier, digest and Base64 helpers against fixed vectors, round trips and
 * malformed input. Identifiers are random, so their test looks at the shape of the text and at
 * repeats, while the other two mostly compare exact results.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/UUID.h"

using platform::Base64;
using platform::Data;
using platform::Digest;
using platform::UUID;

TEST(UUID, RandomIdentifiersAndTheirText)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        UUID uuid = UUID::create();
        std::string text = uuid.string();
        EXPECT_EQ(text.size(), 36u);
        // The text is grouped 8-4-4-4-12, so index 14 opens the third group and index 19 the
        // fourth.
        EXPECT_EQ(text[14], '4'); // version 4
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text; // RFC 4122 variant
        for (std::size_t dash : { 8, 13, 18, 23 })
            EXPECT_EQ(text[dash], '-') << text;
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(UUID::fromString(text), uuid);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    // The unpredictable kind has the same shape.
    for (int i = 0; i < 100; ++i) {
        std::string text = UUID::createUnpredictable().string();
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        EXPECT_TRUE(UUID::fromString(text).has_value()) << text;
        // `seen` still holds the 100 texts of the first loop, so this also catches a clash between
        // the two kinds.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    auto lower = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // In turn: empty, no dashes, one digit short, and a letter that is not hexadecimal.
    for (const char* bad : { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F" })
        EXPECT_FALSE(UUID::fromString(bad).has_value()) << bad;
}

TEST(Digest, KnownVectors)
{
    EXPECT_EQ(Digest::hex(Digest::Algorithm::MD5, ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Digest::hex(Digest::Algorithm::MD5, "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest::hex(Digest::Algorithm::SHA1, "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Digest::hex(Digest::Algorithm::SHA256, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Digest::compute(Digest::Algorithm::SHA512, Data {}).size(), 64u);
}

TEST(Base64, StrictDecodingAndRoundTrip)
{
    EXPECT_EQ(Base64::encode("Man"), "TWFu");
    EXPECT_EQ(Base64::encode("Ma"), "TWE=");
    EXPECT_EQ(Base64::encode(Data {}), "");
    // Five bytes leave two over after one group of three, so the round trip covers padding as well
    // as zero and high-bit bytes.
    Data bytes { 0, 0xFF, 0x10, 0x80, 0x7F };
    EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
    EXPECT_EQ(Base64::decode("TWE="), platform::dataFromString("Ma"));
    EXPECT_EQ(Base64::decode(""), Data {});
    // In turn: padding left out, padding in the middle, a lone symbol carrying only 6 bits, a
    // trailing newline, and a symbol outside the alphabet.
    for (const char* bad : { "TWE", "TW=E", "T===", "TWE=\n", "TWF$" })
        EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
    // With true the line break is skipped, so this decodes as TWFu.
    EXPECT_EQ(Base64::decode("TW\r\nFu", true), platform::dataFromString("Man"));
}
