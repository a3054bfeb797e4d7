/*
 * String helpers built mostly as single passes that copy input into a new string, so text already
 * written is not examined again. Escaping and unescaping share one entity table, while digests,
 * hexadecimal output and date patterns are handed to other modules. Functions that can fail return
 * an empty optional, and the validators return false. The tables and the e-mail pattern are
 * function-local statics, built on first use and constant afterwards.
 */
#include "core/values/NSString+MPExtension.h"

#include <arpa/inet.h>
#include <cctype>
#include <mutex>

#include <glib.h>

#include "core/values/GBRegexPattern.h"
#include "core/values/MPDateFormat.h"
#include "core/values/NSData+MPExtension.h"
#include "platform/foundation/UUID.h"

namespace NSString_MPExtension {

namespace {

bool isWhiteSpace(char c)
{
    // A fixed ASCII set, independent of the locale; bytes of multi-byte UTF-8 characters do not
    // match it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Strips white space and the characters of `extra` from both ends, in whatever mix they occur. The
// result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s, std::string_view extra = {})
{
    auto strip = [&](char c) { return isWhiteSpace(c) || extra.find(c) != std::string_view::npos; };
    while (!s.empty() && strip(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && strip(s.back()))
        s.remove_suffix(1);
    return s;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern is found at the position searched from, so the loop below would never
    // advance.
    if (from.empty())
        return;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    // The search resumes after the match in the source, so replacement text is not scanned:
    // "&amp;amp;" becomes "&amp;" in one call.
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start);
        out += to;
    }
    out.append(text, start);
    text.swap(out);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers test for a negative result, since 0 is a valid digit.
    return -1;
}

} // namespace

const std::vector<DocumentTypeRow>& documentTypeMap()
{
    // Row order is data. For "ppt" the last row is "application/powerpoint", and for "image/jpeg"
    // it is "jpeg", so adding or sorting rows can change which answer a lookup gives. The views
    // point at string literals and stay valid for the whole run.
    static const std::vector<DocumentTypeRow> table = {
        { "application/vnd.ms-powerpoint", "ppt", 6 },
        { "application/mspowerpnt", "ppt", 6 },
        { "application/powerpoint", "ppt", 6 },
        { "application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx", 6 },
        { "application/vnd.ms-excel", "xls", 5 },
        { "application/msexcel", "xls", 5 },
        { "application/xls", "xls", 5 },
        { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx", 5 },
        { "application/msword", "doc", 4 },
        { "application/word", "doc", 4 },
        { "application/doc", "doc", 4 },
        { "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx", 4 },
        { "application/pdf", "pdf", 2 },
        { "image/x-win-bitmap", "cur", 1 },
        { "application/x-win-bitmap", "cur", 1 },
        { "image/gif", "gif", 1 },
        { "image/tiff", "tif", 1 },
        { "image/tiff", "tiff", 1 },
        { "image/bmp", "bmp", 1 },
        { "image/bmpf", "bmpf", 1 },
        { "image/png", "png", 1 },
        { "image/jpeg", "jpe", 1 },
        { "image/jpeg", "jpg", 1 },
        { "image/jpeg", "jpeg", 1 },
        { "image/xbm", "xbm", 1 },
        { "image/xbitmap", "xbm", 1 },
        { "image/x-xbitmap", "xbm", 1 },
        { "image/icon", "ico", 1 },
        { "image/vnd.microsoft.icon", "ico", 1 },
        { "image/ico", "ico", 1 },
        { "image/x-icon", "ico", 1 },
        { "text/html", "stm", 3 },
        { "text/html", "htm", 3 },
        { "text/html", "html", 3 },
        { "application/maff", "maff", 3 },
        { "text/plain", "txt", 9 },
    };
    return table;
}

std::string generateUUID()
{
    return platform::UUID::create().string(); // upper case already
}

std::string generateNonce()
{
    // A nonce in an authentication challenge must not be foretold.
    std::string text = platform::UUID::createUnpredictable().string();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The hyphens become a hexadecimal letter, which keeps the length at 36 and leaves only the
    // characters 0-9 and a-f.
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = 'a';
    return text;
}

std::optional<platform::Date> dateWithFormat(std::string_view text, std::string_view format)
{
    return MPDateFormat::parse(text, format);
}

std::string stringByAppendingDate(std::string_view text, platform::Date date, std::string_view format)
{
    return std::string(text) + MPDateFormat::format(date, format);
}

std::string persentEncodedString(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // isalnum is undefined for negative values, which a plain char holds for bytes above 0x7F
        // where char is signed. The unsigned byte also makes the shift below give a digit index
        // from 0 to 15: 0xC3 gives 12 and 3, so "%C3".
        auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
            continue;
        }
        out += '%';
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

// Turns each escape into one byte and checks the encoding only at the end, because one character
// may span several escapes, as "%C3%A9" does. A "+" stays a plus sign and does not become a space.
std::optional<std::string> persentDecodedString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the percent sign: "%41" passes with 2 < 3, while "%4" fails with
        // 2 >= 2.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // "%ff" has valid digits but yields a byte that is not UTF-8. GLib also rejects NUL bytes when
    // given a length, so "%00" fails here too.
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr))
        return std::nullopt;
    return out;
}

const std::map<char, std::string_view>& predefinedEntityReferences()
{
    static const std::map<char, std::string_view> table = {
        { '<', "&lt;" }, { '&', "&amp;" }, { '>', "&gt;" }, { '"', "&quot;" }, { '\'', "&apos;" },
    };
    return table;
}

std::string stringByResolvingXMLEntities(std::string_view text, std::string_view characters)
{
    const auto& table = predefinedEntityReferences();
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        auto entry = table.find(c);
        // A character is escaped only if it is in the table and also requested: "<&>" with "<x"
        // gives "&lt;&>". The ampersand of an inserted entity is not escaped again, because the
        // loop reads the input and not `out`.
        if (entry != table.end() && characters.find(c) != std::string_view::npos)
            out += entry->second;
        else
            out += c;
    }
    return out;
}

std::string stringByResolvingAllXMLEntities(std::string_view text)
{
    return stringByResolvingXMLEntities(text, "&<>\"'");
}

std::string stringByUnresolvingXMLEntities(std::string_view text, std::string_view characters)
{
    std::string out(text);
    // The ampersand is left for last. If "&amp;" were resolved first, "&amp;lt;" would turn into
    // "&lt;" and then into "<", undoing two levels of escaping instead of one.
    for (const auto& [character, entity] : predefinedEntityReferences())
        if (character != '&' && characters.find(character) != std::string_view::npos)
            replaceAll(out, entity, std::string_view(&character, 1));
    if (characters.find('&') != std::string_view::npos)
        replaceAll(out, "&amp;", "&");
    return out;
}

std::string stringByUnresolvingAllXMLEntities(std::string_view text)
{
    return stringByUnresolvingXMLEntities(text, "&<>\"'");
}

std::string stringByReplacingCharactersUsingFunction(std::string_view text,
    const std::function<std::optional<std::string>(char32_t)>& replacement)
{
    std::string out;
    bool replaced = false;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    while (p < end) {
        const char* next = p + 1;
        // The fallback when no complete character can be decoded here: the single byte is passed
        // on and the scan moves by one, so damaged input cannot stall the loop or hide the text
        // after it.
        char32_t code = static_cast<unsigned char>(*p);
        gunichar decoded = g_utf8_get_char_validated(p, end - p);
        if (decoded != static_cast<gunichar>(-1) && decoded != static_cast<gunichar>(-2)) {
            code = decoded;
            next = g_utf8_next_char(p);
        }
        // An empty string is still an answer and deletes the character; only nullopt keeps the
        // original bytes.
        if (auto with = replacement(code)) {
            out += *with;
            replaced = true;
        } else {
            out.append(p, next);
        }
        p = next;
    }
    return replaced ? out : std::string(text);
}

std::optional<std::string> MD5Hash(std::string_view text)
{
    return NSData_MPExtension::MD5Hash(platform::Data(text.begin(), text.end()));
}

// Scans once, cutting a piece at each divider that lies outside double quotes, and then splits
// each piece at its first separator. In "a=1,,b" the empty middle piece is skipped and "b" gets an
// empty value. Empty text gives nothing, being shorter than any separator.
std::optional<std::map<std::string, std::string>> parseKeyValuePairs(std::string_view text,
    std::string_view divider, std::string_view separator)
{
    if (divider.empty() || separator.empty() || text.size() < separator.size())
        return std::nullopt;
    std::map<std::string, std::string> pairs;
    auto takePiece = [&](std::string_view piece) {
        if (piece.empty())
            return;
        std::string_view key = piece;
        std::string_view value;
        // Only the first separator splits, so "c = 'x=y'" keeps "x=y" as its value.
        if (auto at = piece.find(separator); at != std::string_view::npos) {
            key = piece.substr(0, at);
            value = piece.substr(at + separator.size());
        }
        // A repeated key keeps its last value. Quotes are stripped from values only, and single
        // quotes are stripped here although they do not protect a divider in the scan.
        pairs[std::string(trim(key))] = std::string(trim(value, "'\""));
    };
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The quote character stays in the piece and is removed later by trim. After an unclosed
        // quote no divider splits, so the rest of the text becomes one piece.
        if (text[i] == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && text.compare(i, divider.size(), divider) == 0) {
            takePiece(text.substr(start, i - start));
            i += divider.size();
            start = i;
            continue;
        }
        ++i;
    }
    // The last piece has no divider after it, so the loop has not taken it.
    takePiece(text.substr(start));
    return pairs;
}

bool isValidEmailAddress(std::string_view text)
{
    // The domain part needs at least one label followed by a dot, which is why "user@localhost"
    // fails. Labels begin and end with a letter or digit.
    static const GBRegexPattern pattern(
        "[a-z0-9!#$%&'*+/=?^_`{|}~\\-]+(\\.[a-z0-9!#$%&'*+/=?^_`{|}~\\-]+)*@([a-z0-9]([a-z0-9\\-]*[a-z0-9])?\\.)+"
        "[a-z0-9]([a-z0-9\\-]*[a-z0-9])?",
        true, 1);
    if (text.size() >= 255)
        return false;
    // The index of the first "@" equals the length of the local part, so 64 characters pass and 65
    // do not.
    auto at = text.find('@');
    if (at == std::string_view::npos || at > 64)
        return false;
    return pattern.match(text, true);
}

bool isValidIPAddress(std::string_view text)
{
    // inet_pton reads a C string and would stop at an embedded NUL, accepting a valid address with
    // other bytes behind it.
    if (text.find('\0') != std::string_view::npos)
        return false;
    std::string address(text);
    // Sixteen bytes hold an IPv6 address, the larger of the two results; only the return code is
    // used.
    unsigned char buffer[16];
    int family = address.find(':') != std::string::npos ? AF_INET6 : AF_INET;
    return inet_pton(family, address.c_str(), buffer) == 1;
}

std::string hexadecimalRepresentationString(std::string_view text)
{
    return NSData_MPExtension::hexadecimalRepresentationString(platform::Data(text.begin(), text.end()));
}

std::string humanReadableStringFromHexadecimal(std::string_view hex)
{
    auto digit = [](char c) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Lower-case "a" has code 97, so subtracting 87 gives 10, and "f" gives 15.
        return (c >= '0' && c <= '9') ? c - '0' : c - 87;
    };
    std::string out;
    // The bound needs a full pair, so "48692" yields the bytes 48 and 69, "Hi", and drops the 2.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>((16 * digit(hex[i]) + digit(hex[i + 1])) & 0xFF);
    return out;
}

std::string hexdecimalStringByStripHexdecimalString(std::string_view hex)
{
    // With an odd length the last two characters are not an aligned pair, so the text is returned
    // as it is, except that a single digit becomes empty.
    if (hex.size() % 2 == 1)
        return hex.size() == 1 ? std::string() : std::string(hex);
    // Stops at the first pair from the end that is not "20", so spaces inside the text stay:
    // "4120204142" is unchanged.
    while (hex.size() >= 2 && hex.substr(hex.size() - 2) == "20")
        hex.remove_suffix(2);
    return std::string(hex);
}

bool containsSubstring(std::string_view text, std::string_view part, unsigned options)
{
    std::string haystack(text), needle(part);
    // Folding comes before the length checks because it can change the length of either text.
    if (options & kCaseInsensitiveSearch) {
        gchar* a = g_utf8_casefold(haystack.data(), static_cast<gssize>(haystack.size()));
        gchar* b = g_utf8_casefold(needle.data(), static_cast<gssize>(needle.size()));
        haystack = a;
        needle = b;
        g_free(a);
        g_free(b);
    }
    // An empty part counts as not contained, unlike with std::string::find.
    if (needle.empty() || needle.size() > haystack.size())
        return false;
    // Anchored means at the start, or at the end together with the backwards flag. Without
    // anchoring the direction has no effect, as only presence is reported.
    if (options & kAnchoredSearch) {
        if (options & kBackwardsSearch)
            return haystack.compare(haystack.size() - needle.size(), needle.size(), needle) == 0;
        return haystack.compare(0, needle.size(), needle) == 0;
    }
    return haystack.find(needle) != std::string::npos;
}

std::string_view pathExtension(std::string_view path)
{
    // Trailing slashes are dropped so that "a/b.txt/" still names "b.txt"; a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (auto slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    auto dot = path.rfind('.');
    // A name whose only dot comes first, such as ".profile", has no extension. The directory part
    // is already gone, so "dir.pdf/file" has none either.
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return path.substr(dot + 1);
}

std::string stringWithPositionalArguments(std::string_view format, const std::vector<std::string>& arguments)
{
    std::string result;
    result.reserve(format.size());
    std::size_t nextLone = 0;
    for (std::size_t at = 0; at < format.size();) {
        // A percent sign at the very end has nothing to introduce and is copied as text.
        if (format[at] != '%' || at + 1 >= format.size()) {
            result += format[at++];
            continue;
        }
        if (format[at + 1] == '%') {
            result += '%';
            at += 2;
            continue;
        }
        // "%N$k"
        std::size_t digits = at + 1;
        while (digits < format.size() && format[digits] >= '0' && format[digits] <= '9')
            ++digits;
        if (digits > at + 1 && digits + 1 < format.size() && format[digits] == '$'
            && std::string_view("dD@s").find(format[digits + 1]) != std::string_view::npos) {
            std::size_t index = std::stoul(std::string(format.substr(at + 1, digits - at - 1)));
            // Numbers count from 1. One outside the list falls through to the end of the loop,
            // where the percent sign is copied and the rest follows as ordinary text, so "%3$d"
            // with one argument stays visible.
            if (index >= 1 && index <= arguments.size()) {
                // The argument goes straight to the result while scanning goes on in `format`, so
                // a "%1$d" inside an argument is not expanded.
                result += arguments[index - 1];
                at = digits + 2;
                continue;
            }
        }
        // A lone "%d" or "%@" takes the first argument, once.
        if ((format[at + 1] == 'd' || format[at + 1] == '@') && nextLone == 0 && !arguments.empty()) {
            result += arguments[0];
            // Marks the first argument as used; a second lone "%d" is copied unchanged.
            nextLone = 1;
            at += 2;
            continue;
        }
        result += format[at++];
    }
    return result;
}

} // namespace NSString_MPExtension
