/*
 * Checks the choice among alternatives, byte offsets, refused patterns and capture groups, using
 * only create and the two match methods. Matches are compared by position and length, or by the
 * text they cut out.
 */
#include "platform/foundation/RegularExpression.h"

#include <gtest/gtest.h>

namespace regular_expression_test {

using platform::RegularExpression;

// The longer alternative would give length 7 instead of 2.
TEST(RegularExpression, FirstMatchIsLeftmostFirstAlternative)
{
    // ICU (like Perl) tries alternatives in order: "Ex" wins over "Example".
    auto expression = RegularExpression::create("Ex|Example", false);
    ASSERT_TRUE(expression);
    auto range = expression->firstMatch("Example");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 0u);
    EXPECT_EQ(range->length, 2u);
}

TEST(RegularExpression, CaseInsensitiveAndUTF8Offsets)
{
    auto expression = RegularExpression::create("printer \\d+", true);
    ASSERT_TRUE(expression);
    // Counted in characters the match would start at 2; the two-byte é makes it 3. "PRINTER 42" is
    // 10 bytes long.
    auto range = expression->firstMatch("\xC3\xA9 PRINTER 42");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, 3u); // after the two bytes of é and the blank
    EXPECT_EQ(range->length, 10u);
    EXPECT_FALSE(RegularExpression::create("printer", false)->firstMatch("PRINTER"));
}

TEST(RegularExpression, BadPatternGivesNone)
{
    EXPECT_FALSE(RegularExpression::create("(unclosed", false));
    EXPECT_FALSE(RegularExpression::create("[a-", true));
}

} // namespace regular_expression_test

namespace regular_expression_test {

TEST(RegularExpression, CaptureGroups)
{
    // The underscore at 3 is followed by "a4", so the match starts at the one at 6. The capital X
    // matches only because case is ignored.
    auto expression = platform::RegularExpression::create("_([0-9.]+)x([0-9.]+)(.*)$", true);
    ASSERT_TRUE(expression);
    std::string text = "iso_a4_210X297mm";
    auto groups = expression->firstMatchWithGroups(text);
    ASSERT_TRUE(groups);
    // The whole match plus three groups.
    ASSERT_EQ(groups->size(), 4u);
    EXPECT_EQ(text.substr((*groups)[1]->location, (*groups)[1]->length), "210");
    EXPECT_EQ(text.substr((*groups)[2]->location, (*groups)[2]->length), "297");
    EXPECT_EQ(text.substr((*groups)[3]->location, (*groups)[3]->length), "mm");
    auto optional = platform::RegularExpression::create("a(b)?c", false)->firstMatchWithGroups("ac");
    ASSERT_TRUE(optional);
    // Group 1 took no part, yet its element exists and is empty.
    EXPECT_FALSE((*optional)[1]);
}

} // namespace regular_expression_test
