#pragma once
// One HTTP exchange's request and answer, as the onboarding client sends
// and receives them. Immutable values; thread-safe.

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

struct ULMHTTPRequest {
    std::string method; // "GET", "POST" or "PUT" here
    platform::URL URL;
    // Sent as the body when present.
    std::optional<platform::Data> data;
    // When present they replace every header field of the platform request.
    std::optional<std::map<std::string, std::string>> headers;
    // Seconds; the HTTP stack's default when absent.
    std::optional<double> timeout;
};

class ULMHTTPResponse : public platform::Object {
    PLATFORM_CLASS(ULMHTTPResponse, platform::Object)
public:
    ULMHTTPResponse() = default;
    ULMHTTPResponse(int statusCode, platform::Value headers, platform::Data body)
        : m_statusCode(statusCode)
        , m_headers(std::move(headers))
        , m_body(std::move(body))
    {
    }
    int statusCode() const { return m_statusCode; }
    // Every header field of the answer, by the name the server wrote.
    const platform::Value& headers() const { return m_headers; }
    // Empty (never missing) when the answer had none.
    const platform::Data& body() const { return m_body; }

private:
    int m_statusCode { 0 };
    platform::Value m_headers { platform::Value::dictionary() };
    platform::Data m_body;
};
