/*
 * Checks the date texts against fixed instants given as seconds since 1970. What the local-zone
 * forms produce depends on the process's TZ setting, so a scoped helper sets a zone for each test
 * body and puts the old one back. Expected texts can then be literal, whatever machine runs them.
 */
#include "core/values/NSDate+MPExtension.h"
#include "platform/foundation/Environment.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

using namespace NSDate_MPExtension;

namespace {

// Runs the test body in a given local time zone.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
    {
        // getenv's pointer may become invalid once the environment changes, so the value is copied
        // before TZ is set.
        const char* previous = std::getenv("TZ");
        m_had = previous != nullptr;
        if (previous)
            m_previous = previous;
        platform::environment::set("TZ", zone);
        // The C library keeps its own zone state, and tzset makes it read TZ again.
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            platform::environment::set("TZ", m_previous.c_str());
        else
            platform::environment::unset("TZ");
        tzset();
    }

private:
    // Tells an unset TZ from an empty one, so the destructor can restore either.
    bool m_had { false };
    std::string m_previous;
};

} // namespace

TEST(NSDate_MPExtension, HTTPDatesAreEnglishAndInGMT)
{
    // New York is five hours behind GMT here, so a local-time slip would show as 03:49:37.
    LocalZone zone("America/New_York");
    EXPECT_EQ(representationForHTTPResponse(platform::Date(784111777)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(representationForHTTPResponse(platform::Date(1394024709)), "Wed, 05 Mar 2014 13:05:09 GMT");
}

TEST(NSDate_MPExtension, XMLDatesCarryAValidOffset)
{
    LocalZone zone("Europe/Berlin");
    const platform::Date date(1394014830.123);
    EXPECT_EQ(XMLStringFromDate(date), "2014-03-05T11:20:30.123+01:00");
    // Same clock time in July: Berlin's summer offset of two hours turns 10:20:30 GMT into
    // 12:20:30.
    EXPECT_EQ(XMLStringFromDate(platform::Date(1404555630.5)), "2014-07-05T12:20:30.500+02:00");

    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        { "2014-03-05T10:20:30.123Z", 1394014830.123 },
        { "2014-03-05T11:20:30.123+01:00", 1394014830.123 },
        { "2014-03-05T11:20:30.123+0100", 1394014830.123 },
        { "2014-03-05T11:20:30.123+0100:00", 1394014830.123 }, // written by older versions
        { "2014-03-05T05:20:30-05:00", 1394014830.0 },
        { "2014-03-05T10:20:30.123", std::nullopt },
        { "2014-13-05T10:20:30Z", std::nullopt },
        { "yesterday", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        auto parsed = dateFromXMLString(c.text);
        // ASSERT leaves the test on a mismatch, so *c.seconds below is read only when it holds a
        // value.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            EXPECT_NEAR(parsed->timeIntervalSince1970(), *c.seconds, 1e-6) << c.text;
        }
    }
    EXPECT_FALSE(dateFromXMLString(std::nullopt));
    EXPECT_NEAR(dateFromXMLString(XMLStringFromDate(date))->timeIntervalSince1970(), 1394014830.123, 1e-6);
}

TEST(NSDate_MPExtension, FileNameFormsHaveNoSlashes)
{
    LocalZone zone("UTC");
    const platform::Date date(1394024709);
    EXPECT_EQ(representationWithDateStyle(date, DateStyle::Short, DateStyle::Short), "3-5-14, 1:05 PM");
    EXPECT_EQ(representationWithDateStyle(date, DateStyle::Medium, DateStyle::None), "Mar 5, 2014");
    EXPECT_EQ(stringRepresentationWithFormat(date, "dd MMM yyyy HH:mm"), "05 mar 2014 13:05");
}
