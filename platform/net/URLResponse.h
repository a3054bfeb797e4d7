#pragma once
// The head of an answer: URL, MIME type, expected length and text encoding,
// and for HTTP the status code and header fields. Subclasses (response
// records that keep or write the body) may override the HTTP accessors.
// Made by the session and handed whole to the delegate's thread; not
// changed afterwards.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLAuthentication.h"

namespace platform {

class URLResponse : public Object {
    PLATFORM_CLASS(URLResponse, Object)
public:
    URLResponse() = default;
    URLResponse(std::optional<URL> url, std::string mimeType, std::int64_t expectedContentLength, std::string textEncodingName);

    const std::optional<URL>& url() const { return m_url; }
    const std::string& mimeType() const { return m_mimeType; }
    // -1 when unknown.
    std::int64_t expectedContentLength() const { return m_expectedContentLength; }
    const std::string& textEncodingName() const { return m_textEncodingName; }
    // The last path component of the URL, else "Unknown".
    std::string suggestedFilename() const;

protected:
    void setURLResponseFields(std::optional<URL> url, std::string mimeType, std::int64_t length, std::string encoding);

private:
    std::optional<URL> m_url;
    std::string m_mimeType;
    std::int64_t m_expectedContentLength { -1 };
    std::string m_textEncodingName;
};

class HTTPURLResponse : public URLResponse {
    PLATFORM_CLASS(HTTPURLResponse, URLResponse)
public:
    using HeaderLines = std::vector<std::pair<std::string, std::string>>;

    HTTPURLResponse() = default;
    // MIME type, length and encoding come from the header fields.
    HTTPURLResponse(std::optional<URL> url, int statusCode, std::string httpVersion, Value headerFields);
    // The fields as they were received, in order (a name may repeat), less
    // the one named `without` when given: the dictionary of
    // allHeaderFields() is made from them only when first asked for, and
    // valueForHTTPHeaderField reads them as they are.
    HTTPURLResponse(std::optional<URL> url, int statusCode, std::string httpVersion, HeaderLines lines,
        std::string_view without = {});

    virtual int statusCode() const { return m_statusCode; }
    // A dictionary from field name (as the server wrote it) to value; fields
    // that occur several times are joined with ", ".
    virtual Value allHeaderFields() const;
    // Case-insensitive lookup; a field that occurs several times reads as
    // allHeaderFields() gives it.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    const std::string& httpVersion() const { return m_httpVersion; }

    // For a response that came over a connection trusted by its request's
    // pinned server certificate (URLRequest::pinnedServerCertificateSHA256):
    // the server's trust, its chain led by that certificate; else none.
    const std::shared_ptr<const ServerTrust>& pinnedServerTrust() const { return m_pinnedTrust; }
    void setPinnedServerTrust(std::shared_ptr<const ServerTrust> trust) { m_pinnedTrust = std::move(trust); }

    static std::string localizedStringForStatusCode(int statusCode);

private:
    // Fields kept as received until their dictionary is asked for (from any
    // thread: made once, under the flag).
    struct ReceivedFields {
        HeaderLines lines;
        std::once_flag made;
        Value dictionary;
    };
    // MIME type, length and encoding from the Content-Type and
    // Content-Length fields' text (none when absent).
    void setFieldsFromHeaderText(std::optional<std::string_view> type, std::optional<std::string_view> length,
        std::optional<URL> url);

    int m_statusCode { 0 };
    std::string m_httpVersion;
    Value m_headerFields { Value::dictionary() };
    std::shared_ptr<ReceivedFields> m_received; // set by the received-lines constructor
    std::shared_ptr<const ServerTrust> m_pinnedTrust;
};

} // namespace platform
