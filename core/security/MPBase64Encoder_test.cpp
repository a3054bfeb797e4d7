/*
 * Compares the text and data forms of the encoder with known results, then checks empty and long
 * input.
 */
#include "core/security/MPBase64Encoder.h"

#include <gtest/gtest.h>

using platform::Data;

namespace {

Data bytes(std::string_view text) { return Data(text.begin(), text.end()); }

TEST(Base64Encoder, PaddingFollowsTheLastGroup)
{
    struct Case {
        const char* input;
        const char* output;
    };
    // A last group of one byte ends in two "=", of two bytes in one; "user:secret" has 11 bytes,
    // three groups and two left over.
    for (const Case& c : { Case { "M", "TQ==" }, Case { "Ma", "TWE=" }, Case { "Man", "TWFu" },
             Case { "user:secret", "dXNlcjpzZWNyZXQ=" } }) {
        EXPECT_EQ(MPBase64Encoder::encodedStringFromData(bytes(c.input)), c.output);
        EXPECT_EQ(MPBase64Encoder::encodedDataFromData(bytes(c.input)), bytes(c.output));
    }
    EXPECT_FALSE(MPBase64Encoder::encodedDataFromData({}));
    EXPECT_FALSE(MPBase64Encoder::encodedStringFromData({}));
    // 200 bytes become 268 characters, well past the 76 at which MIME encoders break lines.
    std::string long_(200, 'x');
    EXPECT_EQ(MPBase64Encoder::encodedStringFromData(bytes(long_))->find('\n'), std::string::npos);
}

} // namespace
