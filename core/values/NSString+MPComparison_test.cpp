#include <gtest/gtest.h>

#include "core/values/NSString+MPComparison.h"

TEST(NSStringMPComparison, IgnoresCaseAndDiacriticsOverTheWholeText)
{
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        { "cmy", "CMY", true },
        { "k", "K", true },
        { "\xC3\xA9t\xC3\xA9", "ETE", true }, // "été"
        { "Stra\xC3\x9F" "e", "STRASSE", true }, // sharp s folds to "ss"
        { "cm", "cmy", false }, // a prefix is not the whole text
        { "", "", true },
        { "lc", "lm", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSString_MPComparison::isEqualIgnoringCaseAndDiacritics(c.a, c.b), c.equal) << c.a << " / " << c.b;
}
