/*
 * Checks the date text functions against one instant, 784111777 seconds after 1970 (1994-11-06
 * 08:49:37 UTC), written out and read back in several forms, and checks that malformed or
 * impossible dates are refused rather than corrected.
 */
#include "platform/foundation/DateFormatting.h"

#include <clocale>

#include <gtest/gtest.h>

using platform::Date;
using platform::DateFormatting;

TEST(DateFormatting, ISO8601)
{
    // A quarter second is exact in binary, so the milliseconds print as 250 with no rounding,
    // while the short form drops the fraction.
    Date date(784111777.25); // 1994-11-06 08:49:37.25 UTC
    EXPECT_EQ(DateFormatting::iso8601String(date), "1994-11-06T08:49:37Z");
    EXPECT_EQ(DateFormatting::iso8601String(date, true), "1994-11-06T08:49:37.250Z");

    struct Case {
        const char* text;
        double expected;
    };
    // An offset is taken off the written time: 10:49:37 at +02:00 and 03:49:37 at -0500 are both
    // 08:49:37 UTC. The date alone is 31777 seconds earlier, at midnight.
    const Case cases[] = {
        { "1994-11-06T08:49:37Z", 784111777 },
        { "1994-11-06T08:49:37.25Z", 784111777.25 },
        { "1994-11-06T10:49:37+02:00", 784111777 },
        { "1994-11-06T03:49:37-0500", 784111777 },
        { "1994-11-06T08:49:37", 784111777 }, // no zone: UTC
        { "1994-11-06", 784080000 },
    };
    for (const Case& c : cases) {
        auto parsed = DateFormatting::parseISO8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), c.expected) << c.text;
    }
    for (const char* bad : { "", "yesterday", "1994-13-06T08:49:37Z", "1994-11-06T25:00:00Z", "1994-02-30T00:00:00Z" })
        EXPECT_FALSE(DateFormatting::parseISO8601(bad).has_value()) << bad;
}

TEST(DateFormatting, HTTPDatesInAllThreeFormsAndAnyLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // has no effect on the result, if the locale exists at all
    Date date(784111777);
    EXPECT_EQ(DateFormatting::httpDateString(date), "Sun, 06 Nov 1994 08:49:37 GMT");
    for (const char* text : { "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994" }) {
        auto parsed = DateFormatting::parseHTTPDate(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, date) << text;
    }
    for (const char* bad : { "", "Sun, 06 Nov 1994 08:49 GMT", "Sun, 31 Feb 1994 08:49:37 GMT", "Sun, 06 Foo 1994 08:49:37 GMT",
             "Sun, 06 Nov 1994 08:49:37 PST", "06 Nov 1994" })
        EXPECT_FALSE(DateFormatting::parseHTTPDate(bad).has_value()) << bad;
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, "C");
}
