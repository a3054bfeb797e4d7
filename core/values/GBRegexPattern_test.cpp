/*
 * Checks searching against whole-string matching, case folding, a pattern that does not compile,
 * and the flags kept in options(). Type 2 is there to show that extended syntax is not tied to
 * type 1.
 */
#include "core/values/GBRegexPattern.h"

#include <gtest/gtest.h>

TEST(SmallValues, RegularExpressionsWithWholeStringMatching)
{
    EXPECT_TRUE(GBRegexPattern("a+", false, 1).match("baaa", false));
    EXPECT_FALSE(GBRegexPattern("a+", false, 1).match("baaa", true));
    EXPECT_TRUE(GBRegexPattern("b?a+", false, 1).match("baaa", true));
    EXPECT_TRUE(GBRegexPattern("B?A+", true, 1).match("baaa", true));
    GBRegexPattern broken("a(", false, 1);
    EXPECT_FALSE(broken.expression());
    EXPECT_FALSE(broken.match("a(", false));
    EXPECT_EQ(GBRegexPattern("a", true, 0).options(), REG_ICASE);
    EXPECT_EQ(GBRegexPattern("a", false, 2).options(), REG_EXTENDED);
}
