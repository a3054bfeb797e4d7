/*
 * Writes dates as ISO 8601 or HTTP text in UTC and reads both back. Writing goes through
 * breakDown(), and a date it can't split gives an empty string. HTTP parsing cuts the text into
 * tokens, picks one of three forms by their number, fills a tm and leaves the range checks and
 * conversion to fromFields(). ISO parsing is left to GLib. Text that does not parse gives no date.
 */
#include "platform/foundation/DateFormatting.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <glib.h>

namespace platform {

namespace {

constexpr const char* kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr const char* kLongDays[] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

bool breakDown(Date date, std::tm& out, double& fraction)
{
    // Rounding down, not toward zero, keeps the fraction positive before 1970: -0.25 becomes
    // second -1 with fraction 0.75, which is 23:59:59.75 on 31 December 1969.
    double seconds = std::floor(date.timeIntervalSince1970());
    // Must come before the cast below: converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        return false;
    fraction = date.timeIntervalSince1970() - seconds;
    std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, &out) != nullptr;
}

// The index counts from 0, as tm_mon does; -1 means no match, which callers test for with >= 0.
int monthIndex(std::string_view name)
{
    for (int i = 0; i < 12; ++i) {
        // The size is checked first because a string_view need not end in a null, and the
        // comparison may read three characters.
        if (name.size() == 3 && g_ascii_strncasecmp(name.data(), kMonths[i], 3) == 0)
            return i;
    }
    return -1;
}

// Takes short and full names in any letter case. The parser does not compare the day with the date
// that follows.
bool isDayName(std::string_view name)
{
    for (int i = 0; i < 7; ++i) {
        if ((name.size() == 3 && g_ascii_strncasecmp(name.data(), kDays[i], 3) == 0)
            || (name.size() == std::strlen(kLongDays[i]) && g_ascii_strncasecmp(name.data(), kLongDays[i], name.size()) == 0))
            return true;
    }
    return false;
}

// Splits at spaces, commas and hyphens (the separators of the HTTP forms).
std::vector<std::string_view> tokens(std::string_view text, std::string_view separators)
{
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of separators counts as one, so "Sun, 06" gives two tokens and the double space in
        // asctime's "Nov  6" adds no empty one.
        while (i < text.size() && separators.find(text[i]) != std::string_view::npos)
            ++i;
        std::size_t start = i;
        while (i < text.size() && separators.find(text[i]) == std::string_view::npos)
            ++i;
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

// On failure `out` may hold a partial value: "1x" leaves 1. The digit limit, at most four in the
// calls here, also keeps the sum from overflowing.
bool number(std::string_view text, int digitsMin, int digitsMax, int& out)
{
    if (text.size() < static_cast<std::size_t>(digitsMin) || text.size() > static_cast<std::size_t>(digitsMax))
        return false;
    out = 0;
    for (char c : text) {
        if (!g_ascii_isdigit(c))
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

bool timeOfDay(std::string_view text, std::tm& tm)
{
    auto parts = tokens(text, ":");
    return parts.size() == 3 && number(parts[0], 2, 2, tm.tm_hour) && number(parts[1], 2, 2, tm.tm_min)
        && number(parts[2], 2, 2, tm.tm_sec);
}

std::optional<Date> fromFields(std::tm tm)
{
    // Hours, minutes and seconds need no lower bound, since number() accepts digits only.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59
        || tm.tm_sec > 60)
        return std::nullopt;
    // timegm() normalises its argument in place, so it gets a copy: 31 February 1994 turns into 3
    // March, and day 3 no longer matches 31.
    std::tm check = tm;
    std::time_t t = timegm(&check);
    if (check.tm_mday != tm.tm_mday) // 31 February and the like
        return std::nullopt;
    return Date(static_cast<double>(t));
}

} // namespace

std::string DateFormatting::iso8601String(Date date, bool withFractionalSeconds)
{
    std::tm tm {};
    double fraction = 0;
    if (!breakDown(date, tm, fraction))
        return {};
    char buffer[64];
    if (withFractionalSeconds) {
        // Rounds to the nearest millisecond but never carries into the seconds, which are already
        // split off: a fraction of 0.9996 would round to 1000 and is held at 999.
        int millis = std::min(999, static_cast<int>(fraction * 1000 + 0.5));
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
            tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
            tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return buffer;
}

std::optional<Date> DateFormatting::parseISO8601(std::string_view text)
{
    std::string input(text);
    // GLib's parser wants a time as well, so a bare date such as 1994-11-06 is read as midnight
    // UTC.
    if (input.size() == 10 && input[4] == '-' && input[7] == '-')
        input += "T00:00:00Z";
    // UTC applies only when the text names no offset of its own.
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* parsed = g_date_time_new_from_iso8601(input.c_str(), utc);
    g_time_zone_unref(utc);
    if (!parsed)
        return std::nullopt;
    // The Unix time holds whole seconds only, so the microseconds are added separately.
    double seconds = static_cast<double>(g_date_time_to_unix(parsed)) + g_date_time_get_microsecond(parsed) / 1e6;
    g_date_time_unref(parsed);
    return Date(seconds);
}

std::string DateFormatting::httpDateString(Date date)
{
    std::tm tm {};
    double fraction = 0;
    if (!breakDown(date, tm, fraction))
        return {};
    char buffer[64];
    // The names come from the fixed English tables and not from strftime(), whose names follow the
    // locale. The fraction is dropped: 37.9 seconds prints as 37.
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
        kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<Date> DateFormatting::parseHTTPDate(std::string_view text)
{
    // The hyphen is left out here so that "06-Nov-94" stays one token: the three forms then have
    // six, four and five tokens and can't be confused.
    auto parts = tokens(text, " \t,");
    std::tm tm {};
    int year = 0;
    // RFC 1123: Sun, 06 Nov 1994 08:49:37 GMT
    if (parts.size() == 6 && isDayName(parts[0]) && number(parts[1], 1, 2, tm.tm_mday)
        && (tm.tm_mon = monthIndex(parts[2])) >= 0 && number(parts[3], 4, 4, year) && timeOfDay(parts[4], tm)
        && (parts[5] == "GMT" || parts[5] == "UTC")) {
        tm.tm_year = year - 1900;
        return fromFields(tm);
    }
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    if (parts.size() == 4 && isDayName(parts[0]) && parts[3] == "GMT") {
        auto day = tokens(parts[1], "-");
        if (day.size() == 3 && number(day[0], 1, 2, tm.tm_mday) && (tm.tm_mon = monthIndex(day[1])) >= 0
            && number(day[2], 2, 4, year) && timeOfDay(parts[2], tm)) {
            // Two-digit years turn at 70: 94 becomes 1994 and 70 becomes 1970, but 69 becomes
            // 2069.
            if (day[2].size() == 2)
                year += year < 70 ? 2000 : 1900;
            tm.tm_year = year - 1900;
            return fromFields(tm);
        }
        // Four tokens fit no other form, so there is nothing left to try.
        return std::nullopt;
    }
    // asctime: Sun Nov  6 08:49:37 1994
    if (parts.size() == 5 && isDayName(parts[0]) && (tm.tm_mon = monthIndex(parts[1])) >= 0
        && number(parts[2], 1, 2, tm.tm_mday) && timeOfDay(parts[3], tm) && number(parts[4], 4, 4, year)) {
        // tm_year counts from 1900, so 1994 is stored as 94.
        tm.tm_year = year - 1900;
        return fromFields(tm);
    }
    return std::nullopt;
}

} // namespace platform
