#pragma once
// The request and the response as the WebDAV method processors see them.
// Main thread only, like the server that hands them out.

#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/net/HTTPMessage.h"

class MPHTTPServerRequest {
public:
    virtual ~MPHTTPServerRequest() = default;
    // None of these until the head is complete.
    [[nodiscard]] virtual std::optional<platform::URL> URL() const = 0;
    [[nodiscard]] virtual std::optional<std::string> method() const = 0;
    [[nodiscard]] virtual const platform::HTTPHeaderFields& headerFields() const = 0;
    [[nodiscard]] virtual std::optional<std::string> headerField(std::string_view name) const = 0;
    [[nodiscard]] virtual bool isBodyStoredInFile() const = 0;
    [[nodiscard]] virtual std::optional<platform::URL> bodyFileURL() const = 0;
    [[nodiscard]] virtual std::optional<platform::Data> bodyData() const = 0;
};

class MPHTTPServerResponse {
public:
    virtual ~MPHTTPServerResponse() = default;
    // Each answers whether it took effect. The status comes first: it
    // replaces the whole message, fields included. Code 0 is 200, no
    // reason "OK".
    virtual bool setStatusCode(int code, const std::optional<std::string>& reason) = 0;
    virtual bool setHeaderFieldValue(const std::string& value, const std::string& name) = 0;
    virtual bool setBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) = 0;
    // The fields of that body without the body (a HEAD answer).
    virtual bool setupHeaderForBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) = 0;
    virtual bool setBodyDataWithFile(const std::string& path, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) = 0;
    virtual bool setupHeaderForBodyDataWithFile(const std::string& path, const std::optional<std::string>& mimeType,
        const std::optional<std::string>& charset) = 0;
};
