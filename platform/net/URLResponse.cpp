#include "platform/net/URLResponse.h"

#include <strings.h>

#include <cctype>

namespace platform {

PLATFORM_DEFINE_CLASS(URLResponse);
PLATFORM_DEFINE_CLASS(HTTPURLResponse);

URLResponse::URLResponse(std::optional<URL> url, std::string mimeType, std::int64_t expectedContentLength, std::string textEncodingName)
{
    setURLResponseFields(std::move(url), std::move(mimeType), expectedContentLength, std::move(textEncodingName));
}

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
    return name.empty() || name == "/" ? "Unknown" : name;
}

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

std::string lowercase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

HTTPURLResponse::HTTPURLResponse(std::optional<URL> url, int statusCode, std::string httpVersion, Value headerFields)
    : m_statusCode(statusCode)
    , m_httpVersion(std::move(httpVersion))
    , m_headerFields(headerFields.isDictionary() ? std::move(headerFields) : Value::dictionary())
{
    // Both fields found in one pass over the fields held, without copying
    // them.
    std::optional<std::string> type;
    std::optional<std::string> lengthText;
    auto same = [](const std::string& name, std::string_view field) {
        return name.size() == field.size() && strncasecmp(name.data(), field.data(), name.size()) == 0;
    };
    if (const Dictionary* dict = m_headerFields.asDictionary()) {
        for (const auto& [name, value] : *dict) {
            if (!type && same(name, "Content-Type"))
                type = value.stringValue();
            else if (!lengthText && same(name, "Content-Length"))
                lengthText = value.stringValue();
        }
    }
    std::string mime;
    std::string encoding;
    if (type) {
        auto semicolon = type->find(';');
        mime = lowercase(trimmed(type->substr(0, semicolon)));
        if (semicolon != std::string::npos) {
            std::string params = type->substr(semicolon + 1);
            auto charset = lowercase(params).find("charset=");
            if (charset != std::string::npos) {
                std::string value = params.substr(charset + 8);
                value = trimmed(value.substr(0, value.find(';')));
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                encoding = lowercase(value);
            }
        }
    }
    std::int64_t length = -1;
    if (lengthText) {
        try {
            length = std::stoll(*lengthText);
        } catch (...) {
            length = -1;
        }
    }
    setURLResponseFields(std::move(url), std::move(mime), length, std::move(encoding));
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    Value fields = allHeaderFields();
    if (const Dictionary* dict = fields.asDictionary())
        for (const auto& [name, value] : *dict)
            if (name.size() == field.size() && strncasecmp(name.data(), field.data(), name.size()) == 0)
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
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode < 300) return "success";
    if (statusCode < 400) return "redirected";
    if (statusCode < 500) return "client error";
    return "server error";
}

} // namespace platform
