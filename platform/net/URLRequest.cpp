/*
 * Implements the request's header list, body and comparison. Headers are kept as an ordered list
 * of pairs, and the lookups scan it without regard to case and act on the first match. The body is
 * held either as bytes or as a stream, and the two setters keep them from being set together.
 */
#include "platform/net/URLRequest.h"

#include <strings.h>

#include <cctype>
#include <sstream>

#include "platform/net/Stream.h"

namespace platform {

PLATFORM_DEFINE_CLASS(URLRequest);

namespace {

bool sameField(std::string_view a, std::string_view b)
{
    // The size test comes first because string views need not end in a null, and it keeps
    // strncasecmp within both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

URLRequest::URLRequest(std::optional<URL> url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url))
    , m_timeout(timeoutInterval)
    , m_cachePolicy(cachePolicy)
{
}

std::shared_ptr<URLRequest> URLRequest::requestWithURL(std::optional<URL> url)
{
    return std::make_shared<URLRequest>(std::move(url));
}

std::shared_ptr<URLRequest> URLRequest::copy() const
{
    // Only the pointer to a body stream is copied, so both requests then share one stream.
    return std::make_shared<URLRequest>(*this);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    for (const auto& [name, value] : m_headers)
        if (sameField(name, field))
            return value;
    return std::nullopt;
}

void URLRequest::setValue(std::optional<std::string> value, std::string_view field)
{
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (!sameField(it->first, field))
            continue;
        if (value)
            it->second = std::move(*value);
        else
            m_headers.erase(it);
        // Returning at once matters after erase, which has invalidated the iterator. The name
        // keeps its first spelling when only the value is replaced.
        return;
    }
    if (value)
        m_headers.emplace_back(std::string(field), std::move(*value));
}

void URLRequest::addValue(const std::string& value, std::string_view field)
{
    for (auto& [name, existing] : m_headers) {
        if (sameField(name, field)) {
            // Joined without a space: "a" and then "b" gives "a,b".
            existing += "," + value;
            return;
        }
    }
    m_headers.emplace_back(std::string(field), value);
}

Value URLRequest::allHTTPHeaderFields() const
{
    Value fields = Value::dictionary();
    for (const auto& [name, value] : m_headers)
        fields.set(name, value);
    return fields;
}

void URLRequest::setAllHTTPHeaderFields(const Value& fields)
{
    // Cleared before the type check, so a value that is not a dictionary leaves no fields.
    m_headers.clear();
    if (const Dictionary* dict = fields.asDictionary())
        for (const auto& [name, value] : *dict)
            m_headers.emplace_back(name, value.stringValue());
}

void URLRequest::setHTTPBody(std::optional<Data> body)
{
    m_body = std::move(body);
    // Only a body that is present displaces the stream; passing none clears the bytes and leaves a
    // stream alone.
    if (m_body)
        m_bodyStream.reset();
}

void URLRequest::setHTTPBodyStream(std::shared_ptr<InputStream> stream)
{
    m_bodyStream = std::move(stream);
    if (m_bodyStream)
        m_body.reset();
}

bool URLRequest::isEqual(const URLRequest& other) const
{
    // Header lists must match in order and spelling, and streams by identity. The main document
    // URL and the cookie flag are not compared.
    return m_url == other.m_url && m_method == other.m_method && m_headers == other.m_headers
        && m_body == other.m_body && m_bodyStream == other.m_bodyStream && m_timeout == other.m_timeout
        && m_cachePolicy == other.m_cachePolicy && m_pinnedCertificate == other.m_pinnedCertificate;
}

void URLRequest::setPinnedServerCertificateSHA256(std::string leafSHA256Hex)
{
    // Lowered to match the form ServerTrust gives, so "AB12" and "ab12" are the same pin.
    for (char& c : leafSHA256Hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    m_pinnedCertificate = std::move(leafSHA256Hex);
}

std::string URLRequest::description() const
{
    std::ostringstream out;
    out << "<" << objectClass().name() << " " << m_method << " " << urlString() << ">";
    return out.str();
}

} // namespace platform
