#pragma once
// Dates written and read with a Unicode date pattern ("yyyy-MM-dd'T'HH:mm",
// "eee, dd MMM yyyy HH:mm:ss 'GMT'"), with English month and day names so
// the texts do not change with the device language.
//
// Fields: G is not supported; y yy yyyy, M MM MMM MMMM, d dd, E…EEE/e…eee
// (abbreviated day), EEEE/eeee, a, H HH, h hh, k kk, K KK, m mm, s ss, S…
// (fraction digits), Z ZZ ZZZ (+0100), ZZZZ (GMT+01:00), ZZZZZ XXX xxx
// (+01:00, "Z" for X when zero), X x (+01), z (GMT+1). Text in single
// quotes is literal, '' is a quote. Parsing must consume the whole text.
//
// Not thread-safe: used on one thread at a time.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"

class MPDateFormat {
public:
    // The zone a date is shown in, and in which a text without zone is read.
    struct TimeZone {
        bool isLocal { true };
        int secondsFromGMT { 0 };
        static TimeZone local() { return {}; }
        static TimeZone gmt(int seconds = 0) { return { false, seconds }; }
    };

    static std::string format(platform::Date date, std::string_view pattern, TimeZone zone = TimeZone::local());
    static std::optional<platform::Date> parse(std::string_view text, std::string_view pattern,
        TimeZone zone = TimeZone::local());
};
