#include "supplies/MPWebServiceUtility.h"

#include <gtest/gtest.h>

namespace web_service_utility_test {

TEST(MPWebServiceUtility, TheInkSubscriptionIsOfferedInFourCountries)
{
    struct Case {
        const char* locale;
        bool offered;
    };
    const Case cases[] = {
        { "en_US.UTF-8", true }, { "en_GB", true }, { "fr_FR.UTF-8", true }, { "de_DE@euro", true },
        { "de_AT.UTF-8", false }, { "en_CA", false }, { "C", false }, { "", false }, { "en", false },
        { "us_us", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPWebServiceUtility::isTindleAvailableForLocale(c.locale), c.offered) << c.locale;
}

} // namespace web_service_utility_test
