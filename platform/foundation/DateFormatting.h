#pragma once
// Dates as text, always in UTC and independent of the locale: ISO 8601
// ("2024-05-01T12:30:00Z", with fractional seconds and "+hh:mm" offsets)
// and HTTP dates (RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT"; reading also
// accepts RFC 850 and asctime forms). Text that is not a date gives none.
// Thread-safe: functions without shared state.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

namespace platform {

class DateFormatting {
public:
    // "YYYY-MM-DDThh:mm:ssZ", or "YYYY-MM-DDThh:mm:ss.sssZ" with milliseconds.
    static std::string iso8601String(Date date, bool withFractionalSeconds = false);
    // Full date and time with "Z", an offset or (taken as UTC) neither; also
    // a date alone ("2024-05-01", midnight UTC).
    static std::optional<Date> parseISO8601(std::string_view text);

    static std::string httpDateString(Date date);
    static std::optional<Date> parseHTTPDate(std::string_view text);
};

} // namespace platform
