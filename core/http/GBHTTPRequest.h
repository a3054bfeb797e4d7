#pragma once
// The system's own HTTP request record: a platform request that remembers
// the URL it was made for and asks the queued session for a GBHTTPResponse
// (which keeps the body in memory). Requests made here ignore locally
// cached data, handle cookies and wait 120 s by default. Subclasses in
// other subsystems override prefferedResponseClass() to stream bodies
// elsewhere, and copy() to keep their kind.
// Not thread-safe: one thread at a time; hand another thread a copy().

#include <memory>
#include <optional>
#include <string>

#include "core/http/IMPURLRequest.h"
#include "platform/foundation/Object.h"
#include "platform/net/URLRequest.h"

inline constexpr double kGBHTTPRequestDefaultTimeout = 120.0;

class GBHTTPRequest : public platform::URLRequest, public IMPURLRequest {
    PLATFORM_CLASS(GBHTTPRequest, platform::URLRequest)
public:
    GBHTTPRequest() = default;

    // Method "GET".
    // Nothing without a URL or with an empty method.
    static std::shared_ptr<GBHTTPRequest> requestWithURL(const std::optional<platform::URL>& url);
    static std::shared_ptr<GBHTTPRequest> requestWithURL(const std::optional<platform::URL>& url, const std::string& method);
    static std::shared_ptr<GBHTTPRequest> requestWithURL(const std::optional<platform::URL>& url, const std::string& method,
        double timeoutInterval);
    // A copy of any request (URL, cache policy, time-out, main document URL,
    // method, header fields, cookie flag, body stream or else body bytes);
    // `originalURL` is the source's current URL. Nothing for no request.
    static std::shared_ptr<GBHTTPRequest> requestWithRequest(const std::shared_ptr<platform::URLRequest>& request);

    std::shared_ptr<platform::URLRequest> copy() const override;

    const platform::ClassObject& prefferedResponseClass() const override;
    std::optional<platform::URL> requestedURL() const override { return m_originalURL; }

    // The data-model request riding on this request: never one for a plain
    // HTTP request.
    virtual std::shared_ptr<platform::Object> TOVARequest() const { return nullptr; }

    const std::optional<platform::URL>& originalURL() const { return m_originalURL; }
    void setOriginalURL(std::optional<platform::URL> url) { m_originalURL = std::move(url); }

protected:
    // Fills a newly made request (of any subclass) as requestWithURL does;
    // false when the URL or the method is empty.
    bool initWithURL(const std::optional<platform::URL>& url, const std::string& method, double timeoutInterval);
    // Fills it as requestWithRequest does.
    void initWithRequest(const platform::URLRequest& request);

private:
    std::optional<platform::URL> m_originalURL;
};
