#pragma once
// HTTP/1.1 messages of a server: an incoming request read from a
// connection's bytes as they arrive, and a response head to write back.
//
// The request parser stops at the end of the head so that its owner can
// look at the head (method, target, fields found without regard to letter
// case, announced length or chunked coding) and choose where the body goes
// before any body byte is delivered; the next feed() goes on with the body,
// de-chunked, handed to the body sink. Lengths are 64-bit. A head that is
// not HTTP, a bad length or chunk, or a length together with the chunked
// coding fails with status 400; a head over the size or field limit with
// 431. One request per parser: bytes after its end are left unread.
//
// Not thread-safe: lives on the thread that feeds it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// ASCII letter case ignored, as HTTP names and tokens are compared.
[[nodiscard]] bool equalIgnoringASCIICase(std::string_view a, std::string_view b);
[[nodiscard]] std::string asciiLowercase(std::string_view text);

// The value of the first field of that name, compared without regard to case.
[[nodiscard]] std::optional<std::string> headerFieldValue(const HTTPHeaderFields& fields, std::string_view name);

class HTTPRequestParser {
public:
    enum class State { ReadingHead, HeadComplete, ReadingBody, Complete, Failed };

    struct Limits {
        // The request line, the fields and their line ends; also bounds a
        // chunk-size line with its extensions.
        std::size_t maximumHeadBytes { 64 * 1024 };
        std::size_t maximumFieldCount { 256 };
    };

    // Receives the body's bytes (de-chunked); answering false stops the
    // request with status 500.
    using BodySink = std::function<bool(const std::uint8_t* bytes, std::size_t length)>;

    HTTPRequestParser();
    explicit HTTPRequestParser(Limits limits);
    ~HTTPRequestParser();
    HTTPRequestParser(const HTTPRequestParser&) = delete;
    HTTPRequestParser& operator=(const HTTPRequestParser&) = delete;

    void setBodySink(BodySink sink) { m_bodySink = std::move(sink); }

    // Reads what it can and answers how many bytes it used: up to the end
    // of the head (state HeadComplete: call again with the rest to read the
    // body), up to the end of the request, or up to a failure.
    std::size_t feed(const std::uint8_t* bytes, std::size_t length);
    std::size_t feed(std::string_view bytes)
    {
        return feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isHeadComplete() const { return m_state != State::ReadingHead && m_state != State::Failed; }
    [[nodiscard]] bool isComplete() const { return m_state == State::Complete; }
    // 400, 431 or 500 once failed, else 0; with a short reason for logs.
    [[nodiscard]] int failureStatusCode() const { return m_failureStatus; }
    [[nodiscard]] const std::string& failureReason() const { return m_failureReason; }

    // Available once the head is complete.
    [[nodiscard]] const std::string& method() const { return m_method; }
    // The request target as sent (usually an absolute path and query).
    [[nodiscard]] const std::string& target() const { return m_target; }
    [[nodiscard]] int httpMajor() const { return m_httpMajor; }
    [[nodiscard]] int httpMinor() const { return m_httpMinor; }
    [[nodiscard]] const HTTPHeaderFields& headerFields() const { return m_fields; }
    [[nodiscard]] std::optional<std::string> headerField(std::string_view name) const
    {
        return headerFieldValue(m_fields, name);
    }
    // The announced length; none without one (or with the chunked coding).
    [[nodiscard]] std::optional<std::uint64_t> contentLength() const { return m_contentLength; }
    [[nodiscard]] bool isChunked() const { return m_chunked; }
    // A length above 0 or the chunked coding.
    [[nodiscard]] bool hasBody() const { return m_chunked || (m_contentLength && *m_contentLength > 0); }
    [[nodiscard]] std::uint64_t bodyBytesReceived() const { return m_bodyBytes; }

private:
    struct Parser;
    friend struct Parser;

    void fail(int status, std::string reason);
    // Adds stored head bytes; false (and failed) past the limit.
    bool countHeadBytes(std::size_t length);

    Limits m_limits;
    std::unique_ptr<Parser> m_parser;
    BodySink m_bodySink;
    State m_state { State::ReadingHead };
    int m_failureStatus { 0 };
    std::string m_failureReason;
    std::string m_method;
    std::string m_target;
    int m_httpMajor { 0 };
    int m_httpMinor { 0 };
    HTTPHeaderFields m_fields;
    bool m_lastWasValue { false };
    std::size_t m_headBytes { 0 };
    std::optional<std::uint64_t> m_contentLength;
    bool m_chunked { false };
    std::uint64_t m_bodyBytes { 0 };
};

// A response's status line and fields, written out as one head.
class HTTPResponseHead {
public:
    HTTPResponseHead(int statusCode, std::string reasonPhrase, std::string version = "HTTP/1.1");

    [[nodiscard]] int statusCode() const { return m_statusCode; }
    [[nodiscard]] const std::string& reasonPhrase() const { return m_reasonPhrase; }
    [[nodiscard]] const std::string& version() const { return m_version; }
    [[nodiscard]] const HTTPHeaderFields& headerFields() const { return m_fields; }
    [[nodiscard]] std::optional<std::string> headerField(std::string_view name) const
    {
        return headerFieldValue(m_fields, name);
    }
    // Replaces a field of that name (any case) in its place, else appends
    // it. Line ends in a name or value are dropped, so a field never
    // becomes two.
    void setHeaderField(std::string_view name, std::string_view value);
    void removeHeaderField(std::string_view name);

    // "HTTP/1.1 200 OK\r\n", each "Name: value\r\n", then "\r\n".
    [[nodiscard]] std::string serialized() const;

private:
    int m_statusCode;
    std::string m_reasonPhrase;
    std::string m_version;
    HTTPHeaderFields m_fields;
};

} // namespace platform
