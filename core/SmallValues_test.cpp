/*
 * Tests a group of small, independent helpers: date and data formatting, sorted insertion, an
 * ordered dictionary, regular expressions, language codes and list lookups. Each test feeds
 * literal values to one helper and compares the outcome, with emphasis on ties, duplicates, absent
 * entries and malformed input. The date tests depend on the local time zone, which belongs to the
 * whole process, so a scoped object sets it and puts the earlier one back. The text file test is
 * the one that goes through the disk.
 */
#include "core/GBRegexPattern.h"
#include "core/MPDisplacement.h"
#include "core/MPOrderedDictionary.h"
#include "core/NSArray+DerivingNewArray.h"
#include "core/NSArray+ErrorTracking.h"
#include "core/NSData+MPExtension.h"
#include "core/NSDate+MPExtension.h"
#include "core/NSLocale+Additions.h"
#include "core/NSMutableArray+AddingObjects.h"

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

using namespace NSDate_MPExtension;

namespace {

// Runs the test body in a given local time zone.
class LocalZone {
public:
    // Changes TZ for the whole process, so no other thread should be reading the environment or
    // local time meanwhile.
    explicit LocalZone(const char* zone)
    {
        const char* previous = std::getenv("TZ");
        m_had = previous != nullptr;
        // The text is copied before setenv, which may invalidate the pointer that getenv returned.
        if (previous)
            m_previous = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ; some conversion functions do not reread it by
        // themselves.
        tzset();
    }
    // Runs on an early return from a failed ASSERT as well, so the zone does not leak into later
    // tests.
    ~LocalZone()
    {
        if (m_had)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was unset from one set to an empty string, since the two are restored
    // differently.
    bool m_had { false };
    std::string m_previous;
};

} // namespace

TEST(NSDate_MPExtension, HTTPDatesAreEnglishAndInGMT)
{
    // A zone away from GMT exposes any use of local time: the first date would read 03:49:37 here,
    // not 08:49:37.
    LocalZone zone("America/New_York");
    EXPECT_EQ(representationForHTTPResponse(platform::Date(784111777)), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(representationForHTTPResponse(platform::Date(1394024709)), "Wed, 05 Mar 2014 13:05:09 GMT");
}

TEST(NSDate_MPExtension, XMLDatesCarryAValidOffset)
{
    LocalZone zone("Europe/Berlin");
    const platform::Date date(1394014830.123);
    // Both moments are 10:20:30 UTC. Berlin is one hour ahead in March and two in July, so the
    // offset must come from the date itself, not from the current one.
    EXPECT_EQ(XMLStringFromDate(date), "2014-03-05T11:20:30.123+01:00");
    EXPECT_EQ(XMLStringFromDate(platform::Date(1404555630.5)), "2014-07-05T12:20:30.500+02:00");

    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The first four texts name the same moment with different offset spellings. A text without an
    // offset is refused, not read as local time, and month 13 is refused, not rolled over into the
    // next year.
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
        // Must stay an ASSERT ahead of the comparison: once both sides agree on having a value,
        // c.seconds can be dereferenced.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            // Near this size a double moves in steps of about 2.4e-7 seconds, so the comparison
            // allows 1e-6.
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
    // The short US date is normally written 3/5/14; dashes keep it usable as a file name, where a
    // slash would separate folders.
    EXPECT_EQ(representationWithDateStyle(date, DateStyle::Short, DateStyle::Short), "3-5-14, 1:05 PM");
    EXPECT_EQ(representationWithDateStyle(date, DateStyle::Medium, DateStyle::None), "Mar 5, 2014");
    // A custom format gives the month in lower case, unlike "Mar" from the medium style above.
    EXPECT_EQ(stringRepresentationWithFormat(date, "dd MMM yyyy HH:mm"), "05 mar 2014 13:05");
}

TEST(NSData_MPExtension, DigestsAndHexadecimal)
{
    EXPECT_EQ(NSData_MPExtension::MD5Hash(platform::dataFromString("abc")), "900150983cd24fb0d6963f7d28e17f72");
    // MD5 is defined for empty input, but here empty data yields no digest.
    EXPECT_EQ(NSData_MPExtension::MD5Hash({}), std::nullopt);
    // The leading zero of 0x0A is kept and the letters are upper case, whereas the MD5 text is
    // lower case.
    EXPECT_EQ(NSData_MPExtension::hexadecimalRepresentationString({ 0x0A, 0xFF }), "0AFF");
}

TEST(NSData_MPExtension, TextFilesReportTheirEncoding)
{
    struct Case {
        std::string bytes;
        const char* encoding;
    };
    // Each entry is invalid in the encodings it must not be taken for: 0x83 cannot start a UTF-8
    // character, and 0xE9 followed by a space is valid in neither UTF-8 nor Shift_JIS. The UTF-16
    // entry states its length, 6, because the literal alone would end at its first zero byte.
    const Case cases[] = {
        { "plain text \xc3\xa9", "utf-8" },
        { "\x83\x65\x83\x58\x83\x67", "shift_jis" },  // "テスト"
        { "caf\xe9 \x80\x81", "iso-8859-1" },
        { std::string("\xff\xfeh\0i\0", 6), "utf-16" },
    };
    for (const Case& c : cases) {
        std::string path = testing::TempDir() + "/text-file";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the load. Opening it also empties the file left by the previous case.
        std::ofstream(path, std::ios::binary) << c.bytes;
        auto loaded = NSData_MPExtension::initTextDataWithContentsOfURL(path);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->encoding, c.encoding);
        // The bytes come back unconverted, including the UTF-16 byte order mark.
        EXPECT_EQ(platform::stringFromData(loaded->bytes), c.bytes);
    }
    EXPECT_FALSE(NSData_MPExtension::initTextDataWithContentsOfURL(testing::TempDir() + "/does-not-exist"));
}

TEST(SmallValues, SortedInsertionKeepsNewestFirst)
{
    // Newest first: the new value belongs before an element when it is larger.
    std::function<int(const int&, const int&)> newestFirst = [](const int& n, const int& e) {
        return n > e ? 1 : n < e ? -1 : 0;
    };
    std::vector<int> list;
    NSMutableArray_AddingObjects::insertObject(list, 5, newestFirst);
    EXPECT_EQ(list, std::vector<int> { 5 });
    // The order reaches every position: 9 and 10 go to the front, 1 and 0 to the end, the others
    // in between.
    for (int value : { 9, 1, 7, 3, 8, 2, 6, 4, 10, 0 })
        NSMutableArray_AddingObjects::insertObject(list, value, newestFirst);
    EXPECT_EQ(list, (std::vector<int> { 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }));

    // Ties go to the end when equal to the last, to the front when equal to the first.
    using Item = std::pair<int, char>;
    std::function<int(const Item&, const Item&)> byKey = [](const Item& n, const Item& e) {
        return n.first > e.first ? 1 : n.first < e.first ? -1 : 0;
    };
    // The letters tell equal keys apart. After both insertions the order is 3y, 3a, 2b, 1c, 1z.
    std::vector<Item> items { { 3, 'a' }, { 2, 'b' }, { 1, 'c' } };
    NSMutableArray_AddingObjects::insertObject(items, Item { 1, 'z' }, byKey);
    NSMutableArray_AddingObjects::insertObject(items, Item { 3, 'y' }, byKey);
    EXPECT_EQ(items.back(), (Item { 1, 'z' }));
    EXPECT_EQ(items.front(), (Item { 3, 'y' }));
}

TEST(SmallValues, OrderedDictionaryKeepsFirstInsertionOrder)
{
    MPOrderedDictionary<std::string, int> dictionary;
    dictionary.setObject(1, "a");
    dictionary.setObject(2, "b");
    dictionary.setObject(3, "c");
    // Setting an existing key replaces its value in place; only removing and adding it again, as
    // below, moves it to the end.
    dictionary.setObject(20, "b");
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(*dictionary.objectForKey("b"), 20);
    dictionary.removeObjectForKey("b");
    dictionary.setObject(4, "b");
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string> { "a", "c", "b" }));
    EXPECT_EQ(dictionary.allValues(), (std::vector<int> { 1, 3, 4 }));
    EXPECT_EQ(dictionary.count(), 3u);
    EXPECT_EQ(dictionary.objectForKey("zz"), nullptr);
}

TEST(SmallValues, DisplacementDescriptions)
{
    // Coordinates are rounded, not cut off: 10.4 becomes 10 and 20.6 becomes 21.
    auto displacement = MPDisplacement::displacementWithSource({ 10.4f, 20.6f }, { 30, 40 });
    EXPECT_EQ(displacement->description(), "Displacement from X 10 Y 21 to X 30 Y 40");
    displacement->customDescription = "moved";
    EXPECT_EQ(displacement->description(), "moved");
}

TEST(SmallValues, RegularExpressionsWithWholeStringMatching)
{
    EXPECT_TRUE(GBRegexPattern("a+", false, 1).match("baaa", false));
    // "a+" finds "aaa" from the second character on, which is not the whole of "baaa"; "b?a+"
    // covers all four characters.
    EXPECT_FALSE(GBRegexPattern("a+", false, 1).match("baaa", true));
    EXPECT_TRUE(GBRegexPattern("b?a+", false, 1).match("baaa", true));
    EXPECT_TRUE(GBRegexPattern("B?A+", true, 1).match("baaa", true));
    // The unclosed parenthesis does not compile. The object can still be used, but has no
    // expression and matches nothing.
    GBRegexPattern broken("a(", false, 1);
    EXPECT_FALSE(broken.expression());
    EXPECT_FALSE(broken.match("a(", false));
    // The number is not passed through as a raw flag: 2 gives REG_EXTENDED just as 1 does, and 0
    // adds nothing to the case flag.
    EXPECT_EQ(GBRegexPattern("a", true, 0).options(), REG_ICASE);
    EXPECT_EQ(GBRegexPattern("a", false, 2).options(), REG_EXTENDED);
}

TEST(SmallValues, LanguageCodesAndListLookups)
{
    // "en-GB" is cut to the "en" given as second argument, while "fr-CA" does not begin with it
    // and stays whole.
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("en-GB", "en"), "en");
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("fr-CA", "en"), "fr-CA");
    EXPECT_EQ(NSLocale_Additions::deviceLanguageCode("de", ""), "de");
    // Without arguments the answer depends on the machine, so only its presence is checked.
    EXPECT_FALSE(NSLocale_Additions::deviceLanguageCode().empty());

    std::vector<platform::Error> errors { platform::Error("A", 1), platform::Error("B", 2), platform::Error("B", 2, "x") };
    ASSERT_TRUE(NSArray_ErrorTracking::errorWithErrorDomain(errors, "B", 2));
    // Two errors fit; the first is returned as a pointer into the vector, valid only while the
    // vector is unchanged.
    EXPECT_EQ(NSArray_ErrorTracking::errorWithErrorDomain(errors, "B", 2), &errors[1]);
    // Domain "A" and code 2 both occur, but not in the same error.
    EXPECT_FALSE(NSArray_ErrorTracking::errorWithErrorDomain(errors, "A", 2));

    std::vector<int> list { 1, 2, 3, 2, 4 };
    // The result keeps the order and repeats of the list, not those of the filter; a filter of
    // nullopt lets everything through.
    EXPECT_EQ(NSArray_DerivingNewArray::arrayByFilteringObjectsFromArray(list, std::optional(std::vector<int> { 2, 4 })),
        (std::vector<int> { 2, 2, 4 }));
    EXPECT_EQ(NSArray_DerivingNewArray::arrayByFilteringObjectsFromArray(list, std::nullopt), list);
    // 2 occurs at 1 and 3 but only the first index counts, and the absent 9 is skipped.
    EXPECT_EQ(NSArray_DerivingNewArray::indexesOfObjects(list, { 2, 9, 4 }), (std::set<std::size_t> { 1, 4 }));
}
