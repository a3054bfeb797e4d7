#pragma once
// The system's own response record: the answer's head as the platform
// delivered it (`originalResponse`) and the body collected in memory.
// Subclasses (download and cloud print responses) override appendData() to
// put the body elsewhere. Used by one task at a time; takes no lock.
// It lives on the thread its task delivers on.

#include <memory>
#include <optional>

#include "core/http/IMPURLResponse.h"
#include "platform/foundation/Data.h"
#include "platform/net/URLResponse.h"

class GBHTTPResponse : public platform::HTTPURLResponse, public IMPURLResponse {
    PLATFORM_CLASS(GBHTTPResponse, platform::HTTPURLResponse)
public:
    GBHTTPResponse() = default;

    // A record of this class for the platform's answer.
    static std::shared_ptr<GBHTTPResponse> responseWithOriginalResponse(std::shared_ptr<platform::URLResponse> response);

    // Copies URL, MIME type, expected length and text encoding of the given
    // answer and keeps it (when it is an HTTP answer) as `originalResponse`.
    virtual void initWithOriginalResponse(std::shared_ptr<platform::URLResponse> response);

    int statusCode() const override;
    platform::Value allHeaderFields() const override;

    // An immutable copy of the bytes collected so far; empty, never
    // nothing, when none arrived.
    std::optional<platform::Data> body() const override;
    void appendData(const std::optional<platform::Data>& chunk) override;

    const std::shared_ptr<platform::HTTPURLResponse>& originalResponse() const { return m_originalResponse; }
    void setOriginalResponse(std::shared_ptr<platform::HTTPURLResponse> response) { m_originalResponse = std::move(response); }
    const std::optional<platform::Data>& mutableData() const { return m_mutableData; }
    void setMutableData(std::optional<platform::Data> data) { m_mutableData = std::move(data); }

private:
    std::shared_ptr<platform::HTTPURLResponse> m_originalResponse;
    std::optional<platform::Data> m_mutableData;
};
