/*
 * Formats dates by a letter pattern and reads them back by the same kind of pattern. Both
 * directions first cut the pattern into tokens. Formatting breaks the date down once in the wanted
 * zone and writes token after token; parsing moves a cursor over the text, collects the fields,
 * and turns them into seconds only after the whole text is consumed. A zone in the text takes
 * precedence over the zone passed in, and a mismatch while parsing returns nothing.
 */
#include "core/values/MPDateFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Indexed by tm_mon, as kDays is by tm_wday, which counts from Sunday as 0, so the order must
// stay. Short names are the first three letters of these.
constexpr std::array<const char*, 12> kMonths = { "January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December" };
constexpr std::array<const char*, 7> kDays = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
    "Saturday" };

// One piece of a pattern: either a run of the same letter with its length, or literal text with
// letter 0.
struct Token {
    char letter { 0 }; // 0 for literal text
    int count { 0 };
    std::string literal;
};

// Cuts the pattern into fields and literals: "yyyy-MM" gives y with count 4, the literal "-", and
// M with count 2. An unclosed quote makes the rest of the pattern literal.
std::vector<Token> tokenize(std::string_view pattern)
{
    std::vector<Token> tokens;
    // Neighbouring literal characters join into one token, whether quoted or not, so " 'o''clock'"
    // becomes the single literal " o'clock".
    auto addLiteral = [&](char c) {
        if (tokens.empty() || tokens.back().letter != 0)
            tokens.push_back({});
        tokens.back().literal += c;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                addLiteral('\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == '\'') {
                    // A doubled quote inside quoted text is one quote character and does not end
                    // the quoting.
                    if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                        addLiteral('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                addLiteral(pattern[i++]);
            }
            continue;
        }
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            int count = 0;
            while (i < pattern.size() && pattern[i] == c) {
                ++count;
                ++i;
            }
            tokens.push_back({ c, count, {} });
            continue;
        }
        addLiteral(c);
        ++i;
    }
    return tokens;
}

// The width is a minimum: 7 at width 2 gives "07", while 2024 at width 1 stays "2024".
std::string padded(long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*ld", width, value);
    return buffer;
}

// Works in whole minutes and drops leftover seconds. 19800 seconds is 330 minutes, so "+0530", or
// "+05:30" with a colon. With hoursOnly the minutes are still written when they are not zero, as
// the offset would otherwise be wrong.
std::string offsetText(int seconds, bool colon, bool hoursOnly)
{
    char sign = seconds < 0 ? '-' : '+';
    int magnitude = std::abs(seconds) / 60;
    std::string text(1, sign);
    text += padded(magnitude / 60, 2);
    if (hoursOnly && magnitude % 60 == 0)
        return text;
    if (colon)
        text += ':';
    return text + padded(magnitude % 60, 2);
}

// A date split into calendar fields of the target zone, with that zone's offset in seconds and the
// part of a second that tm cannot hold.
struct Broken {
    std::tm tm {};
    int offset { 0 };
    double fraction { 0 };
};

Broken breakDown(platform::Date date, MPDateFormat::TimeZone zone)
{
    double seconds = date.timeIntervalSince1970();
    // Rounding down rather than towards zero keeps the fraction in 0 to 1 for dates before 1970:
    // -0.25 becomes second -1 and fraction 0.75.
    double whole = std::floor(seconds);
    Broken broken;
    broken.fraction = seconds - whole;
    std::time_t t = static_cast<std::time_t>(whole);
    if (zone.isLocal) {
        localtime_r(&t, &broken.tm);
        broken.offset = static_cast<int>(broken.tm.tm_gmtoff);
    } else {
        // Shifting the time first makes gmtime_r yield the wall clock of the fixed zone; the
        // offset is kept apart for the zone fields.
        t += zone.secondsFromGMT;
        gmtime_r(&t, &broken.tm);
        broken.offset = zone.secondsFromGMT;
    }
    return broken;
}

std::string formatField(const Token& token, const Broken& b)
{
    const std::tm& tm = b.tm;
    const int n = token.count;
    switch (token.letter) {
    case 'y': return n == 2 ? padded((tm.tm_year + 1900) % 100, 2) : padded(tm.tm_year + 1900, n);
    case 'M':
    case 'L':
        if (n >= 4)
            return kMonths[tm.tm_mon];
        if (n == 3)
            return std::string(kMonths[tm.tm_mon]).substr(0, 3);
        return padded(tm.tm_mon + 1, n);
    case 'd': return padded(tm.tm_mday, n);
    case 'E':
    case 'e':
    case 'c':
        // E is a name at every count, but e and c with one or two letters are a number, with
        // Sunday as 1.
        if ((token.letter != 'E' && n < 3))
            return padded(tm.tm_wday + 1, n);
        return n >= 4 ? kDays[tm.tm_wday] : std::string(kDays[tm.tm_wday]).substr(0, 3);
    case 'a': return tm.tm_hour < 12 ? "AM" : "PM";
    case 'H': return padded(tm.tm_hour, n);
    case 'k': return padded(tm.tm_hour == 0 ? 24 : tm.tm_hour, n);
    // Hours 0 and 12 both show as 12 on this clock; K below shows them as 0, and k above shows
    // midnight as 24.
    case 'h': return padded(tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, n);
    case 'K': return padded(tm.tm_hour % 12, n);
    case 'm': return padded(tm.tm_min, n);
    case 's': return padded(tm.tm_sec, n);
    case 'S': {
        // At most nine digits are computed and further places are filled with zeros. A fraction of
        // 0.05 with three digits scales to 50 and is padded to "050".
        int digits = std::min(n, 9);
        long limit = static_cast<long>(std::pow(10.0, digits));
        long scaled = std::lround(b.fraction * static_cast<double>(limit));
        // The cap keeps a fraction that rounds up to the full scale, such as 1000 for three
        // digits, from taking an extra digit.
        return padded(std::min(scaled, limit - 1), digits) + std::string(static_cast<std::size_t>(n - digits), '0');
    }
    case 'Z':
        if (n <= 3)
            return offsetText(b.offset, false, false);
        if (n == 4)
            return b.offset == 0 ? std::string("GMT") : std::string("GMT").append(offsetText(b.offset, true, false));
        return b.offset == 0 ? "Z" : offsetText(b.offset, true, false);
    case 'X':
    case 'x':
        if (token.letter == 'X' && b.offset == 0)
            return "Z";
        return offsetText(b.offset, n >= 3, n == 1);
    // Hours have no leading zero and minutes appear only when needed: 3600 gives "GMT+1", 19800
    // gives "GMT+5:30".
    case 'z': {
        if (b.offset == 0)
            return "GMT";
        std::string text = b.offset < 0 ? "GMT-" : "GMT+";
        int minutes = std::abs(b.offset) / 60;
        text += std::to_string(minutes / 60);
        if (minutes % 60)
        {
            text += ':';
            text += padded(minutes % 60, 2);
        }
        return text;
    }
    // A letter without a case here is written back as it stood in the pattern, whereas parse
    // refuses such a letter.
    default: return std::string(static_cast<std::size_t>(n), token.letter);
    }
}

// A cursor over the text being parsed. The literal methods move it only when they match, so
// alternatives can be tried one after another. It views the text without owning it, and m_pos must
// not pass the end, since substr throws there and the subtraction in literalNoCase would wrap.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) { }
    bool atEnd() const { return m_pos >= m_text.size(); }
    bool literal(std::string_view s)
    {
        if (m_text.substr(m_pos, s.size()) != s)
            return false;
        m_pos += s.size();
        return true;
    }
    bool literalNoCase(std::string_view s)
    {
        if (m_text.size() - m_pos < s.size())
            return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(m_text[m_pos + i])) != std::tolower(static_cast<unsigned char>(s[i])))
                return false;
        m_pos += s.size();
        return true;
    }
    // Reads up to maxDigits digits and leaves the rest for the next field, which is how "20240131"
    // splits under yyyyMMdd. The digit count is reported because leading zeros are lost in the
    // value.
    std::optional<long> number(int maxDigits, int* digits = nullptr)
    {
        long value = 0;
        int count = 0;
        while (count < maxDigits && m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos++] - '0');
            ++count;
        }
        if (digits)
            *digits = count;
        if (count == 0)
            return std::nullopt;
        return value;
    }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    // Call only when peek has returned a character of the text; parseOffset does so after seeing a
    // sign.
    void advance() { ++m_pos; }

private:
    std::string_view m_text;
    std::size_t m_pos { 0 };
};

// Full names are tried before the three-letter forms; otherwise "March" would match as "Mar" and
// leave "ch" unread. Case is ignored, and both forms are accepted whatever the count in the
// pattern.
template <std::size_t N>
std::optional<int> nameIndex(Scanner& in, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i)
        if (in.literalNoCase(names[i]))
            return static_cast<int>(i);
    for (std::size_t i = 0; i < N; ++i)
        if (in.literalNoCase(std::string_view(names[i]).substr(0, 3)))
            return static_cast<int>(i);
    return std::nullopt;
}

// Reads Z, GMT or UTC with or without an offset, or a bare signed offset, and returns seconds east
// of Greenwich. "+0530" and "+05:30" both give 19800, and "GMT+1" gives 3600. Without a sign, only
// the zone names succeed.
std::optional<int> parseOffset(Scanner& in)
{
    if (in.literal("Z") || in.literal("z"))
        return 0;
    bool gmt = in.literal("GMT") || in.literal("UTC");
    char sign = in.peek();
    if (sign != '+' && sign != '-')
        return gmt ? std::optional<int>(0) : std::nullopt;
    in.advance();
    int digits = 0;
    auto hours = in.number(gmt ? 2 : 2, &digits);
    if (!hours)
        return std::nullopt;
    long minutes = 0;
    // After a colon two minute digits are required; without one the minutes may be absent, but a
    // single digit is refused.
    if (in.literal(":")) {
        auto m = in.number(2, &digits);
        if (!m || digits != 2)
            return std::nullopt;
        minutes = *m;
    } else if (auto m = in.number(2, &digits)) {
        if (digits != 2)
            return std::nullopt;
        minutes = *m;
    }
    if (*hours > 23 || minutes > 59)
        return std::nullopt;
    int total = static_cast<int>(*hours * 3600 + minutes * 60);
    return sign == '-' ? -total : total;
}

} // namespace

// Without an S field the date is not rounded, so the seconds shown are the whole seconds already
// reached.
std::string MPDateFormat::format(platform::Date date, std::string_view pattern, TimeZone zone)
{
    auto tokens = tokenize(pattern);
    int fractionDigits = 0;
    for (const Token& token : tokens)
        if (token.letter == 'S')
            fractionDigits = std::max(fractionDigits, std::min(token.count, 9));
    // This comes before the breakdown so that a carry reaches the other fields: with SSS, 59.9996
    // seconds becomes 60.000 and is written as 00.000 of the next minute.
    if (fractionDigits > 0) {
        // Round to the digits shown, so 0.123 is not written as 0.122.
        double scale = std::pow(10.0, fractionDigits);
        date = platform::Date(std::round(date.timeIntervalSince1970() * scale) / scale);
    }
    Broken broken = breakDown(date, zone);
    std::string out;
    for (const Token& token : tokens)
        out += token.letter ? formatField(token, broken) : token.literal;
    return out;
}

// Fields absent from the pattern keep their defaults, so a time alone falls on 1 January 1970.
// Each field case sets value on success; one left empty ends the parse.
std::optional<platform::Date> MPDateFormat::parse(std::string_view text, std::string_view pattern, TimeZone zone)
{
    Scanner in(text);
    long year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool pm = false, hasAmPm = false, twelveHour = false;
    std::optional<int> offset;
    for (const Token& token : tokenize(pattern)) {
        if (!token.letter) {
            if (!in.literal(token.literal))
                return std::nullopt;
            continue;
        }
        const int n = token.count;
        std::optional<long> value;
        switch (token.letter) {
        case 'y':
            value = in.number(n == 2 ? 2 : 4);
            // Two-digit years fall in 1970 to 2069: 69 becomes 2069 and 70 becomes 1970.
            if (value && n == 2)
                *value += *value < 70 ? 2000 : 1900;
            year = value.value_or(-1);
            break;
        case 'M':
        case 'L':
            if (n >= 3) {
                auto index = nameIndex(in, kMonths);
                value = index ? std::optional<long>(*index + 1) : std::nullopt;
            } else {
                value = in.number(2);
            }
            month = value.value_or(-1);
            break;
        case 'd': value = in.number(2); day = value.value_or(-1); break;
        // The weekday has to be present but is not compared with the date; value serves only to
        // show that it was read.
        case 'E':
        case 'e':
        case 'c':
            if (token.letter != 'E' && n < 3)
                value = in.number(1);
            else if (auto index = nameIndex(in, kDays))
                value = *index;
            break;
        case 'a':
            if (in.literalNoCase("AM"))
                value = 0;
            else if (in.literalNoCase("PM"))
                value = 1;
            pm = value.value_or(0) == 1;
            hasAmPm = true;
            break;
        case 'H':
        case 'k': value = in.number(2); hour = value.value_or(-1); if (token.letter == 'k' && hour == 24) hour = 0; break;
        case 'h':
        // Twelve is stored as 0 so that the later addition for PM works: 12 AM gives 0 and 12 PM
        // gives 12.
        case 'K': value = in.number(2); hour = value.value_or(-1); twelveHour = true; if (hour == 12) hour = 0; break;
        case 'm': value = in.number(2); minute = value.value_or(-1); break;
        case 's': value = in.number(2); second = value.value_or(-1); break;
        case 'S': {
            int digits = 0;
            value = in.number(9, &digits);
            // Dividing by the digits actually read keeps leading zeros: "050" is 50 over 1000, or
            // 0.05.
            if (value)
                fraction = static_cast<double>(*value) / std::pow(10.0, digits);
            break;
        }
        case 'Z':
        case 'X':
        case 'x':
        case 'z':
            offset = parseOffset(in);
            value = offset ? std::optional<long>(0) : std::nullopt;
            break;
        default: return std::nullopt;
        }
        if (!value)
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    // Applied after the loop because the AM or PM field may come before the hour. With a 24-hour
    // field the marker changes nothing.
    if (hasAmPm && twelveHour && pm)
        hour += 12;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60 || year < 0)
        return std::nullopt;
    std::tm tm {};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    // timegm and mktime normalise the struct they are given, so a copy is passed and compared with
    // the original: 31 April comes back as 1 May and is refused.
    std::tm check = tm;
    std::time_t seconds;
    if (offset || !zone.isLocal) {
        // timegm reads the fields as UTC, so the offset is subtracted: 12:00 at +0100 is 11:00
        // UTC.
        seconds = timegm(&check) - (offset ? *offset : zone.secondsFromGMT);
    } else {
        // A negative value lets mktime decide whether daylight saving applies; 0 would claim
        // standard time and shift summer times.
        check.tm_isdst = -1;
        seconds = mktime(&check);
    }
    if (check.tm_mday != tm.tm_mday || check.tm_mon != tm.tm_mon)
        return std::nullopt; // 31 April and the like
    return platform::Date(static_cast<double>(seconds) + fraction);
}
