/*
 * Parses an HTTP request incrementally on top of the http-parser library and builds response heads
 * as text. Bytes enter through feed(), which runs the library; its callbacks write the target,
 * fields, body count and state straight into the owning HTTPRequestParser. Callbacks stop the
 * library by pausing it or by returning nonzero, and feed() then tells a planned stop from an
 * error by the state and the error code. Responses share only the case-insensitive field
 * comparison with the parser.
 */
#include "platform/net/HTTPMessage.h"

#include <http_parser.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

namespace http_message_detail {

// Drops the characters instead of replacing them: "a\r\nb" becomes "ab".
std::string withoutLineEnds(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            clean.push_back(c);
    return clean;
}

} // namespace http_message_detail

bool equalIgnoringASCIICase(std::string_view a, std::string_view b)
{
    // The size check must come first, because std::equal reads as many characters of b as a has.
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string asciiLowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Of several fields with the same name the first wins. A field that is present but empty gives an
// empty string, not nullopt.
std::optional<std::string> headerFieldValue(const HTTPHeaderFields& fields, std::string_view name)
{
    for (const auto& [fieldName, value] : fields)
        if (equalIgnoringASCIICase(fieldName, name))
            return value;
    return std::nullopt;
}

// The http-parser state with its callbacks, which write into the owner.
struct HTTPRequestParser::Parser {
    // Runs while the owner is still being constructed, so it may keep the reference but must not
    // touch the members declared after m_parser.
    explicit Parser(HTTPRequestParser& owner)
        : owner(owner)
    {
        http_parser_init(&parser, HTTP_REQUEST);
        // The library's callbacks are plain function pointers without captures; this pointer is
        // how self() finds the way back. It requires that a Parser never moves, which holding it
        // by unique_ptr ensures.
        parser.data = this;
        http_parser_settings_init(&settings);
        // The target can arrive in several pieces when it spans feeds, hence the append. A nonzero
        // return makes the library stop with an error.
        settings.on_url = [](http_parser* p, const char* at, std::size_t length) {
            auto& owner = self(p).owner;
            if (!owner.countHeadBytes(length))
                return 1;
            owner.m_target.append(at, length);
            return 0;
        };
        settings.on_header_field = [](http_parser* p, const char* at, std::size_t length) {
            auto& owner = self(p).owner;
            if (!owner.countHeadBytes(length))
                return 1;
            // A name starts a new field only at the beginning or after a value; otherwise it
            // continues the previous piece. "Ho" at the end of one feed and "st" in the next thus
            // become one field "Host". With the default limit of 256, the 257th name fails.
            if (owner.m_fields.empty() || owner.m_lastWasValue) {
                if (owner.m_fields.size() >= owner.m_limits.maximumFieldCount) {
                    owner.fail(431, "too many header fields");
                    return 1;
                }
                owner.m_fields.emplace_back();
            }
            owner.m_lastWasValue = false;
            owner.m_fields.back().first.append(at, length);
            return 0;
        };
        settings.on_header_value = [](http_parser* p, const char* at, std::size_t length) {
            auto& owner = self(p).owner;
            if (!owner.countHeadBytes(length))
                return 1;
            owner.m_lastWasValue = true;
            owner.m_fields.back().second.append(at, length);
            return 0;
        };
        settings.on_headers_complete = [](http_parser* p) {
            auto& owner = self(p).owner;
            owner.m_method = http_method_str(static_cast<http_method>(p->method));
            owner.m_httpMajor = p->http_major;
            owner.m_httpMinor = p->http_minor;
            owner.m_chunked = (p->flags & F_CHUNKED) != 0;
            // The flag is tested because the library's content_length holds a placeholder, not 0,
            // when no length was announced.
            if (!owner.m_chunked && (p->flags & F_CONTENTLENGTH) != 0)
                owner.m_contentLength = p->content_length;
            owner.m_state = State::HeadComplete;
            // Stop here so that the owner can choose the body's place first.
            http_parser_pause(p, 1);
            return 0;
        };
        settings.on_body = [](http_parser* p, const char* at, std::size_t length) {
            auto& owner = self(p).owner;
            // Counted before the sink is asked, so a refused piece is included. Without a sink the
            // body is counted and dropped.
            owner.m_bodyBytes += length;
            if (owner.m_bodySink && !owner.m_bodySink(reinterpret_cast<const std::uint8_t*>(at), length)) {
                owner.fail(500, "the body could not be stored");
                return 1;
            }
            return 0;
        };
        // Reached only for requests with a body; feed() itself completes the others.
        settings.on_message_complete = [](http_parser* p) {
            self(p).owner.m_state = State::Complete;
            // One request per connection: whatever follows stays unread.
            http_parser_pause(p, 1);
            return 0;
        };
    }

    static Parser& self(http_parser* p) { return *static_cast<Parser*>(p->data); }

    HTTPRequestParser& owner;
    http_parser parser {};
    http_parser_settings settings {};
};

HTTPRequestParser::HTTPRequestParser()
    : HTTPRequestParser(Limits {})
{
}

HTTPRequestParser::HTTPRequestParser(Limits limits)
    : m_limits(limits)
    , m_parser(std::make_unique<Parser>(*this))
{
    // The parser's own bound on a head, above ours, so that ours decides;
    // it is the same for every parser of the process.
    static std::once_flag bounded;
    std::call_once(bounded, [] { http_parser_set_max_header_size(1024 * 1024); });
}

HTTPRequestParser::~HTTPRequestParser() = default;

// The first failure wins: later calls leave its status and reason in place.
void HTTPRequestParser::fail(int status, std::string reason)
{
    if (m_state == State::Failed)
        return;
    m_state = State::Failed;
    m_failureStatus = status;
    m_failureReason = std::move(reason);
}

// Adds up the pieces of target, names and values across feeds. Reaching the limit exactly is
// allowed: with the default, 65536 bytes pass and 65537 fail.
bool HTTPRequestParser::countHeadBytes(std::size_t length)
{
    m_headBytes += length;
    if (m_headBytes <= m_limits.maximumHeadBytes)
        return true;
    fail(431, "request head too large");
    return false;
}

std::size_t HTTPRequestParser::feed(const std::uint8_t* bytes, std::size_t length)
{
    http_parser& parser = m_parser->parser;
    // This step comes before the length check, so even an empty feed moves a request without a
    // body on to Complete. For one with a body it lifts the pause set when the head ended.
    if (m_state == State::HeadComplete) {
        // A request without a body ends with its head.
        m_state = hasBody() ? State::ReadingBody : State::Complete;
        http_parser_pause(&parser, 0);
    }
    if (m_state == State::Complete || m_state == State::Failed || length == 0)
        return 0;
    // May be less than length. When head and body share a buffer, this call stops at the head's
    // end and the caller passes the remainder, from bytes + used, in the next call.
    const std::size_t used =
        http_parser_execute(&parser, &m_parser->settings, reinterpret_cast<const char*>(bytes), length);
    const http_errno error = HTTP_PARSER_ERRNO(&parser);
    // Paused at the head's end (the parser reads the head's last line end
    // again when it goes on) or at the request's end.
    if (m_state == State::Failed || error == HPE_OK || error == HPE_PAUSED)
        return used;
    // The library's own overflow, at the 1 MiB set in the constructor, is reported like ours.
    fail(error == HPE_HEADER_OVERFLOW ? 431 : 400, http_errno_description(error));
    return used;
}

HTTPResponseHead::HTTPResponseHead(int statusCode, std::string reasonPhrase, std::string version)
    : m_statusCode(statusCode)
    , m_reasonPhrase(http_message_detail::withoutLineEnds(reasonPhrase))
    , m_version(std::move(version))
{
}

// The name is cleaned before the search so that it is compared in the form it is stored in.
// Setting "content-type" after "Content-Type" changes the value but keeps the first spelling and
// position.
void HTTPResponseHead::setHeaderField(std::string_view name, std::string_view value)
{
    const std::string cleanName = http_message_detail::withoutLineEnds(name);
    const std::string cleanValue = http_message_detail::withoutLineEnds(value);
    for (auto& field : m_fields)
        if (equalIgnoringASCIICase(field.first, cleanName)) {
            field.second = cleanValue;
            return;
        }
    m_fields.emplace_back(cleanName, cleanValue);
}

void HTTPResponseHead::removeHeaderField(std::string_view name)
{
    // Removes every match; a name that is not there changes nothing.
    std::erase_if(m_fields, [&](const auto& field) { return equalIgnoringASCIICase(field.first, name); });
}

// Fields appear in the order they were first set. The empty line at the end closes the head, so
// the body's bytes can follow directly.
std::string HTTPResponseHead::serialized() const
{
    std::string head = m_version + " " + std::to_string(m_statusCode) + " " + m_reasonPhrase + "\r\n";
    for (const auto& [name, value] : m_fields)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

} // namespace platform
