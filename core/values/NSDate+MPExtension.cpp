/*
 * Converts dates to and from the texts used in HTTP, XML and display. Apart from the HTTP form,
 * each function chooses a pattern and leaves the work to MPDateFormat. Writing uses the local zone
 * by default; XML texts carry their own offset, so reading them does not depend on the device's
 * zone.
 */
#include "core/values/NSDate+MPExtension.h"

#include <cctype>

#include "core/values/MPDateFormat.h"
#include "platform/foundation/DateFormatting.h"

namespace NSDate_MPExtension {

std::string representationForHTTPResponse(platform::Date date)
{
    return platform::DateFormatting::httpDateString(date);
}

std::string XMLStringFromDate(platform::Date date)
{
    // Five Z letters write the offset with a colon, as in "+01:00", or a plain "Z" when it is
    // zero.
    return MPDateFormat::format(date, "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ");
}

std::optional<platform::Date> dateFromXMLString(std::optional<std::string_view> text)
{
    if (!text || text->empty())
        return std::nullopt;
    // The offset forms are all read by the zone field; the last pattern
    // accepts texts written with a spurious ":00" after the offset.
    static constexpr std::string_view kPatterns[] = {
        "yyyy-MM-dd'T'HH:mm:ss.SSSZ",
        "yyyy-MM-dd'T'HH:mm:ssZ",
        "yyyy-MM-dd'T'HH:mm:ss.SSSZ':00'",
    };
    // parse must consume the whole text, so at most the fitting pattern succeeds. For "+01:00:00"
    // the zone field takes "+01:00" and the quoted literal takes the rest.
    for (std::string_view pattern : kPatterns)
        if (auto date = MPDateFormat::parse(*text, pattern, MPDateFormat::TimeZone::gmt()))
            return date;
    return std::nullopt;
}

namespace {

std::string_view datePattern(DateStyle style)
{
    switch (style) {
    case DateStyle::Short: return "M/d/yy";
    case DateStyle::Medium: return "MMM d, yyyy";
    case DateStyle::Long: return "MMMM d, yyyy";
    case DateStyle::Full: return "EEEE, MMMM d, yyyy";
    default: return {};
    }
}

std::string_view timePattern(DateStyle style)
{
    switch (style) {
    case DateStyle::Short: return "h:mm a";
    case DateStyle::Medium: return "h:mm:ss a";
    case DateStyle::Long:
    case DateStyle::Full: return "h:mm:ss a z";
    default: return {};
    }
}

} // namespace

std::string representationWithDateStyle(platform::Date date, DateStyle dateStyle, DateStyle timeStyle)
{
    std::string pattern(datePattern(dateStyle));
    // The separator is added only when both parts exist; a style without a pattern contributes
    // nothing.
    if (!pattern.empty() && !timePattern(timeStyle).empty())
        pattern += ", ";
    pattern += timePattern(timeStyle);
    std::string text = MPDateFormat::format(date, pattern);
    // Slashes come from the short date pattern, so "1/31/24" is returned as "1-31-24".
    for (char& c : text)
        if (c == '/')
            c = '-';
    return text;
}

std::string stringRepresentationWithFormat(platform::Date date, std::string_view format)
{
    std::string text = MPDateFormat::format(date, format);
    // Lower-cases the finished text, names and AM or PM included; the cast is needed because
    // tolower is undefined for negative char values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace NSDate_MPExtension
