#pragma once
// Date texts for HTTP headers, XML documents and file names.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace NSDate_MPExtension {

// "Sun, 06 Nov 1994 08:49:37 GMT", English names whatever the device language.
std::string representationForHTTPResponse(platform::Date date);

// "2014-03-05T10:20:30.123+01:00" in the device's zone: an xs:dateTime
// with milliseconds and a valid offset.
std::string XMLStringFromDate(platform::Date date);
// Reads the form above, with "Z" or an offset written +01:00, +0100 or
// +0100:00, milliseconds optional; nothing for an empty or other text.
std::optional<platform::Date> dateFromXMLString(std::optional<std::string_view> text);

enum class DateStyle { None, Short, Medium, Long, Full };
// The date in a fixed English style, with every "/" turned into "-" so the
// text can be part of a file name.
std::string representationWithDateStyle(platform::Date date, DateStyle dateStyle, DateStyle timeStyle);
// The date with a caller's pattern, in lower case.
std::string stringRepresentationWithFormat(platform::Date date, std::string_view format);

} // namespace NSDate_MPExtension
