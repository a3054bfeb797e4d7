#pragma once
// An HTTP request: URL, method, header fields, body (bytes or a stream),
// time-out and cache policy. One class serves both the platform's immutable
// and mutable requests; copy() gives an independent request. Subclasses
// (requests that choose their own response records) override copy().
// Not thread-safe: one thread at a time; hand another thread a copy().

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform {

class InputStream;

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

inline constexpr double kDefaultURLRequestTimeout = 60.0;

class URLRequest : public Object {
    PLATFORM_CLASS(URLRequest, Object)
public:
    URLRequest() = default;
    explicit URLRequest(std::optional<URL> url,
        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = kDefaultURLRequestTimeout);
    URLRequest(const URLRequest&) = default;
    URLRequest& operator=(const URLRequest&) = default;

    static std::shared_ptr<URLRequest> requestWithURL(std::optional<URL> url);

    virtual std::shared_ptr<URLRequest> copy() const;

    // None when the request was made without a URL (a task for it fails
    // with kURLErrorBadURL).
    const std::optional<URL>& url() const { return m_url; }
    void setURL(std::optional<URL> url) { m_url = std::move(url); }
    // The URL's text, empty without a URL.
    std::string urlString() const { return m_url ? m_url->absoluteString() : std::string(); }
    const std::optional<URL>& mainDocumentURL() const { return m_mainDocumentURL; }
    void setMainDocumentURL(std::optional<URL> url) { m_mainDocumentURL = std::move(url); }

    // "GET" unless set.
    const std::string& httpMethod() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }

    // Header field names compare without regard to case.
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // Replaces the field's value; an empty optional removes the field.
    void setValue(std::optional<std::string> value, std::string_view field);
    // Appends to the field's value with ",".
    void addValue(const std::string& value, std::string_view field);
    // Every field, in the order they were set, as a dictionary.
    Value allHTTPHeaderFields() const;
    void setAllHTTPHeaderFields(const Value& fields);
    const std::vector<std::pair<std::string, std::string>>& headerFieldList() const { return m_headers; }

    // The body: bytes, or a stream read while sending. Setting one clears
    // the other.
    const std::optional<Data>& httpBody() const { return m_body; }
    void setHTTPBody(std::optional<Data> body);
    const std::shared_ptr<InputStream>& httpBodyStream() const { return m_bodyStream; }
    void setHTTPBodyStream(std::shared_ptr<InputStream> stream);

    double timeoutInterval() const { return m_timeout; }
    void setTimeoutInterval(double seconds) { m_timeout = seconds; }
    URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(URLRequestCachePolicy policy) { m_cachePolicy = policy; }
    bool httpShouldHandleCookies() const { return m_handleCookies; }
    void setHTTPShouldHandleCookies(bool handle) { m_handleCookies = handle; }

    // The server certificate the caller has already accepted for the
    // server this request names (scheme, host and port): the SHA-256 of
    // the leaf certificate's DER, in hexadecimal (as ServerTrust gives
    // it); empty: none. Over HTTPS a server presenting exactly that
    // certificate is trusted in the one handshake, without the system's
    // verification of the certificate and its name, and the response
    // carries the trust (HTTPURLResponse::pinnedServerTrust). A server
    // presenting any other certificate is verified as if no pin were set
    // (the system's authorities and the host name; failing them, the
    // delegate's server-trust challenge). A redirection to another server
    // drops the pin.
    const std::string& pinnedServerCertificateSHA256() const { return m_pinnedCertificate; }
    void setPinnedServerCertificateSHA256(std::string leafSHA256Hex);

    // Same URL, method, fields, body, time-out, cache policy and pinned
    // certificate.
    virtual bool isEqual(const URLRequest& other) const;
    std::string description() const override;

private:
    std::optional<URL> m_url;
    std::optional<URL> m_mainDocumentURL;
    std::string m_method { "GET" };
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::optional<Data> m_body;
    std::shared_ptr<InputStream> m_bodyStream;
    double m_timeout { kDefaultURLRequestTimeout };
    URLRequestCachePolicy m_cachePolicy { URLRequestCachePolicy::UseProtocolCachePolicy };
    bool m_handleCookies { true };
    std::string m_pinnedCertificate;
};

using URLRequestRef = std::shared_ptr<URLRequest>;

} // namespace platform
