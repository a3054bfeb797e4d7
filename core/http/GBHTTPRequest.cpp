/*
 * Builds HTTP requests either from a URL or from an existing platform request. The shorter URL
 * factories pass their defaults on to the longest one, which makes an empty object and lets
 * initWithURL fill it or refuse it. Both fillers also record m_originalURL, which a later setURL
 * leaves alone, so the address first asked for survives a change of the current one.
 */
#include "core/http/GBHTTPRequest.h"

#include "core/http/GBHTTPResponse.h"
#include "platform/foundation/URL.h"

PLATFORM_DEFINE_CLASS(GBHTTPRequest);

std::shared_ptr<GBHTTPRequest> GBHTTPRequest::requestWithURL(const std::optional<platform::URL>& url)
{
    return requestWithURL(url, "GET");
}

std::shared_ptr<GBHTTPRequest> GBHTTPRequest::requestWithURL(const std::optional<platform::URL>& url, const std::string& method)
{
    return requestWithURL(url, method, kGBHTTPRequestDefaultTimeout);
}

std::shared_ptr<GBHTTPRequest> GBHTTPRequest::requestWithURL(const std::optional<platform::URL>& url, const std::string& method,
    double timeoutInterval)
{
    auto request = std::make_shared<GBHTTPRequest>();
    if (!request->initWithURL(url, method, timeoutInterval))
        return nullptr;
    return request;
}

std::shared_ptr<GBHTTPRequest> GBHTTPRequest::requestWithRequest(const std::shared_ptr<platform::URLRequest>& request)
{
    if (!request)
        return nullptr;
    auto copy = std::make_shared<GBHTTPRequest>();
    copy->initWithRequest(*request);
    return copy;
}

bool GBHTTPRequest::initWithURL(const std::optional<platform::URL>& url, const std::string& method, double timeoutInterval)
{
    // Checked before any setter runs, so a refused object is left unchanged.
    if (!url || method.empty())
        return false;
    setURL(url);
    setCachePolicy(platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    setTimeoutInterval(timeoutInterval);
    setHTTPMethod(method);
    setHTTPShouldHandleCookies(true);
    m_originalURL = url;
    return true;
}

void GBHTTPRequest::initWithRequest(const platform::URLRequest& request)
{
    setURL(request.url());
    setCachePolicy(request.cachePolicy());
    setTimeoutInterval(request.timeoutInterval());
    setMainDocumentURL(request.mainDocumentURL());
    setHTTPMethod(request.httpMethod());
    // Clears the fields first, so that only the source's headers remain after the loop.
    setAllHTTPHeaderFields(platform::Value::dictionary());
    for (const auto& [field, value] : request.headerFieldList())
        setValue(value, field);
    setHTTPShouldHandleCookies(request.httpShouldHandleCookies());
    // A stream takes precedence: when the source has one, its body bytes are not copied.
    if (request.httpBodyStream())
        setHTTPBodyStream(request.httpBodyStream());
    else
        setHTTPBody(request.httpBody());
    m_originalURL = request.url();
}

std::shared_ptr<platform::URLRequest> GBHTTPRequest::copy() const
{
    // Carries m_originalURL over as it stands, whereas initWithRequest resets it to the source's
    // current URL. A subclass that does not override this gets back a plain GBHTTPRequest.
    return std::make_shared<GBHTTPRequest>(*this);
}

const platform::ClassObject& GBHTTPRequest::prefferedResponseClass() const
{
    return GBHTTPResponse::staticClass();
}
