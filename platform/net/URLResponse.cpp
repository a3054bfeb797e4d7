/*
 * Turns header fields into a response's MIME type, text encoding and expected length, and answers
 * header lookups. An HTTP response holds its fields in one of two forms: a dictionary given by the
 * caller, or the received lines in m_received, whose being non-null selects that form. Both
 * constructors find Content-Type and Content-Length as string views and pass them to
 * setFieldsFromHeaderText, which parses them and fills the base class. For received lines the
 * dictionary is built only when allHeaderFields first asks for it.
 */
#include "platform/net/URLResponse.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace platform {

PLATFORM_DEFINE_CLASS(URLResponse);
PLATFORM_DEFINE_CLASS(HTTPURLResponse);

URLResponse::URLResponse(std::optional<URL> url, std::string mimeType, std::int64_t expectedContentLength, std::string textEncodingName)
{
    setURLResponseFields(std::move(url), std::move(mimeType), expectedContentLength, std::move(textEncodingName));
}

// Separate from the constructor because HTTP responses know these values only after parsing their
// headers, when the base is already constructed.
void URLResponse::setURLResponseFields(std::optional<URL> url, std::string mimeType, std::int64_t length, std::string encoding)
{
    m_url = std::move(url);
    m_mimeType = std::move(mimeType);
    m_expectedContentLength = length;
    m_textEncodingName = std::move(encoding);
}

std::string URLResponse::suggestedFilename() const
{
    std::string name = m_url ? m_url->lastPathComponent() : std::string();
    // An empty component or a bare "/" cannot serve as a file name.
    return name.empty() || name == "/" ? "Unknown" : name;
}

namespace {

std::string_view withoutOuterSpace(std::string_view text)
{
    // The cast to unsigned char is needed because std::isspace is undefined for negative values,
    // which bytes above 127 can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

// Media types and charset names are ASCII, matched without regard to case:
// lowered byte by byte, whatever the process's locale.
std::string lowercase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A length field's number as std::stoll reads it (leading white space and a
// sign allowed, the digits at the start taken), without a string or an
// exception: -1 when there is none or it does not fit.
std::int64_t lengthFromText(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The first character after the sign must be a digit. Without this check from_chars would take
    // a minus of its own and "+-5" would pass as a number.
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return -1;
    std::int64_t value = 0;
    // Stops at the first non-digit, so " +12abc" gives 12; a number too large for 64 bits sets the
    // error and ends as -1.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return -1;
    return negative ? -value : value;
}

// Where "charset=" first appears in `params`, in any case.
std::size_t findCharset(std::string_view params)
{
    constexpr std::string_view key = "charset=";
    // Adding on the left avoids the unsigned wrap that params.size() - key.size() would give for
    // text shorter than the key, and keeps each comparison inside the view.
    for (std::size_t at = 0; at + key.size() <= params.size(); ++at)
        if (strncasecmp(params.data() + at, key.data(), key.size()) == 0)
            return at;
    return std::string_view::npos;
}

bool sameName(std::string_view name, std::string_view field)
{
    return name.size() == field.size() && strncasecmp(name.data(), field.data(), name.size()) == 0;
}

// The text of a field given as another kind of value.
std::string_view textOf(const Value& value, std::string& made)
{
    // The view returned points into the value or into `made`, so both must outlive it.
    if (const std::string* text = value.asString())
        return *text;
    made = value.stringValue();
    return made;
}

// A field's value among received lines: repeated fields joined as the
// dictionary joins them; `joined` holds the text when there are several.
std::optional<std::string_view> receivedValue(const HTTPURLResponse::HeaderLines& lines, std::string_view field,
    std::string& joined)
{
    std::optional<std::string_view> found;
    for (const auto& [name, value] : lines) {
        if (!sameName(name, field))
            continue;
        if (!found) {
            // A field that occurs once is viewed in place, without a copy.
            found = value;
            continue;
        }
        // True only at the second match, when the first value still lies in its line; from the
        // third on the text is already in `joined`.
        if (found->data() != joined.data())
            joined.assign(*found);
        joined += ", ";
        joined += value;
        // Taken again after each append, since growing the string may have moved its storage.
        found = joined;
    }
    return found;
}

} // namespace

HTTPURLResponse::HTTPURLResponse(std::optional<URL> url, int statusCode, std::string httpVersion, Value headerFields)
    : m_statusCode(statusCode)
    , m_httpVersion(std::move(httpVersion))
    , m_headerFields(headerFields.isDictionary() ? std::move(headerFields) : Value::dictionary())
{
    // Both fields found in one pass over the fields held, and read where
    // they lie.
    const Value* type = nullptr;
    // Pointers into m_headerFields, which is not changed while they are in use. If spellings of
    // one name differ only in case, the first in dictionary order wins.
    const Value* length = nullptr;
    if (const Dictionary* dict = m_headerFields.asDictionary()) {
        for (const auto& [name, value] : *dict) {
            if (!type && sameName(name, "Content-Type"))
                type = &value;
            else if (!length && sameName(name, "Content-Length"))
                length = &value;
        }
    }
    // Declared out here so that text made from a non-string value lives until
    // setFieldsFromHeaderText has read it.
    std::string madeType;
    std::string madeLength;
    setFieldsFromHeaderText(type ? std::optional(textOf(*type, madeType)) : std::nullopt,
        length ? std::optional(textOf(*length, madeLength)) : std::nullopt, std::move(url));
}

HTTPURLResponse::HTTPURLResponse(std::optional<URL> url, int statusCode, std::string httpVersion, HeaderLines lines,
    std::string_view without)
    : m_statusCode(statusCode)
    , m_httpVersion(std::move(httpVersion))
    , m_headerFields()
    , m_received(std::make_shared<ReceivedFields>())
{
    // Drops the lines named `without` before anything is read, so the field is missing from the
    // MIME type, length and later lookups alike.
    if (!without.empty())
        std::erase_if(lines, [without](const auto& line) { return sameName(line.first, without); });
    // Must come before the lookups: the views they return point into the stored lines.
    m_received->lines = std::move(lines);
    std::string joinedType;
    std::string joinedLength;
    auto type = receivedValue(m_received->lines, "Content-Type", joinedType);
    auto length = receivedValue(m_received->lines, "Content-Length", joinedLength);
    setFieldsFromHeaderText(type, length, std::move(url));
}

// Every response is made this way: only the MIME type and encoding are new
// strings.
void HTTPURLResponse::setFieldsFromHeaderText(std::optional<std::string_view> type, std::optional<std::string_view> lengthText,
    std::optional<URL> url)
{
    std::string mime;
    std::string encoding;
    if (type) {
        // Traced for `Text/HTML; Charset="UTF-8"`: the part before the semicolon becomes
        // "text/html", the key is found at 1 in the rest, and the value starting at 9 loses its
        // quotes and becomes "utf-8".
        std::string_view text = *type;
        auto semicolon = text.find(';');
        // Without a semicolon the position is npos, and substr then takes the whole text.
        mime = lowercase(withoutOuterSpace(text.substr(0, semicolon)));
        if (semicolon != std::string_view::npos) {
            std::string_view params = text.substr(semicolon + 1);
            auto charset = findCharset(params);
            if (charset != std::string_view::npos) {
                // 8 is the length of "charset="; the value ends at the next semicolon or at the
                // end of the text.
                std::string_view value = params.substr(charset + 8);
                value = withoutOuterSpace(value.substr(0, value.find(';')));
                // The size test keeps front and back off an empty value, and stops a lone quote
                // from counting as both the opening and the closing one.
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                encoding = lowercase(value);
            }
        }
    }
    std::int64_t length = lengthText ? lengthFromText(*lengthText) : -1;
    setURLResponseFields(std::move(url), std::move(mime), length, std::move(encoding));
}

Value HTTPURLResponse::allHeaderFields() const
{
    if (!m_received)
        return m_headerFields;
    ReceivedFields& received = *m_received;
    // Threads that ask at the same time wait for a single build, and later calls reuse its result.
    std::call_once(received.made, [&received] {
        // Keep the first spelling of a field; join repeated fields.
        Dictionary fields;
        for (const auto& [name, value] : received.lines) {
            // Searched without regard to case, so lines "Accept: a" and "accept: b" become one
            // field, "Accept" with "a, b".
            auto same = std::find_if(fields.begin(), fields.end(),
                [&name](const auto& field) { return sameName(field.first, name); });
            if (same != fields.end())
                same->second = Value(same->second.stringValue() + ", " + value);
            else
                fields.emplace(name, Value(value));
        }
        received.dictionary = Value(std::move(fields));
    });
    return received.dictionary;
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    if (m_received) {
        std::string joined;
        auto value = receivedValue(m_received->lines, field, joined);
        // Copied into a string because the view may point into the local `joined`.
        return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
    }
    // Kept in a named variable because `dict` points into it; a temporary would be gone before the
    // loop.
    Value fields = allHeaderFields();
    if (const Dictionary* dict = fields.asDictionary())
        for (const auto& [name, value] : *dict)
            if (sameName(name, field))
                return value.stringValue();
    return std::nullopt;
}

std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode)
{
    switch (statusCode) {
    case 200: return "no error";
    case 201: return "created";
    case 204: return "no content";
    case 301: return "moved permanently";
    case 302: return "found";
    case 304: return "not modified";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 500: return "internal server error";
    case 503: return "service unavailable";
    default: break;
    }
    // Codes without a phrase of their own fall to their range, and each test relies on the ones
    // before it: 206 gives "success", 307 "redirected", 502 "server error".
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode < 300) return "success";
    if (statusCode < 400) return "redirected";
    if (statusCode < 500) return "client error";
    return "server error";
}

} // namespace platform
