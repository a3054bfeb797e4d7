#include "platform/foundation/RegularExpression.h"

#include <gtest/gtest.h>

namespace regular_expression_test {

using platform::RegularExpression;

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
