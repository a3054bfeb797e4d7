#include "platform/graphics/UTF8Text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(UTF8Text, InvalidBytesBecomeReplacementCharacters)
{
    // U+FFFD is EF BF BD in UTF-8; each case is one invalid byte.
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { "plain", "plain" },
        { "caf\xC3\xA9", "caf\xC3\xA9" },
        { "a\xFF" "b", "a\xEF\xBF\xBD" "b" },
        { "\x80", "\xEF\xBF\xBD" },
        { std::string("a\0b", 3), "ab" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(validUTF8(c.in), c.out) << c.in;
}

TEST(UTF8Text, StepsAndCutsAtCharacterBoundaries)
{
    const std::string text = "a\xC3\xA9z"; // a é z
    EXPECT_EQ(nextCharacterOffset(text, 0), 1u);
    EXPECT_EQ(nextCharacterOffset(text, 1), 3u);
    EXPECT_EQ(previousCharacterOffset(text, 3), 1u);
    EXPECT_EQ(previousCharacterOffset(text, 0), 0u);
    EXPECT_EQ(nextCharacterOffset(text, 4), 4u);
    EXPECT_EQ(prefixUTF8(text, 2), "a");
    EXPECT_EQ(prefixUTF8(text, 3), "a\xC3\xA9");
    EXPECT_EQ(prefixUTF8(text, 10), text);

    const std::string words = "Print the page, twice";
    EXPECT_EQ(wordRangeAt(words, 7).start, 6u);
    EXPECT_EQ(wordRangeAt(words, 7).end, 9u);
    // Right after a word still selects it; between spaces selects nothing.
    EXPECT_EQ(wordRangeAt(words, 14).start, 10u);
    EXPECT_EQ(wordRangeAt(words, 15).end, 15u);
}
