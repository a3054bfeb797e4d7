/*
 * Runs up to two HTTP requests, one after the other, and turns their JSON into a page set or a
 * capability flag. start() asks for the page list; the session's callbacks collect status and body
 * in m_status and m_data, and didCompleteWithError() picks the handler by m_path. The list handler
 * either finishes or sends the version request through the same members, so these are cleared in
 * between. A run ends in finish() or fail(), a cancelled one silently.
 */
#include "tools/ews/MPEWSSupportResolver.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/http/MPURLSession.h"
#include "core/http/MPURLTask.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

PLATFORM_DEFINE_CLASS(MPEWSSupportResolver);

namespace ews_support_resolver {

unsigned httpPort = 80;

constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
constexpr int kBadServerResponse = -1020; // status outside 2xx, or no version
constexpr int kCannotParseResponse = -3007; // JSON of the wrong kind
constexpr int kCancelled = -999;

platform::Error urlError(int code)
{
    return platform::Error(kURLErrorDomain, code);
}

// The JSON of a 2xx answer; nothing (with the reason) otherwise.
std::optional<nlohmann::json> JSONObjectFromResponse(int status, const platform::Data& data, bool oversized, int& code)
{
    // An oversized answer is treated like a bad status, since didReceiveData() has already emptied
    // the body.
    if (status < 200 || status > 299 || oversized) {
        code = kBadServerResponse;
        return std::nullopt;
    }
    // Parsed with exceptions off: malformed text, an empty body included, gives a discarded value
    // instead of a throw.
    auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded()) {
        code = kCannotParseResponse;
        return std::nullopt;
    }
    return json;
}

// A version as its whole number: text is read as a number, fractions are
// cut, numbers past the range count as large.
long long integerValue(const nlohmann::json& value)
{
    // Must come before the integer check, which is true for unsigned numbers too.
    // 9223372036854775808 (2^63) is one above the largest long long and is clamped; a plain cast
    // could turn it negative and fail the comparison with 2.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        return number > std::uint64_t(std::numeric_limits<long long>::max()) ? std::numeric_limits<long long>::max()
                                                                                : static_cast<long long>(number);
    }
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        // NaN is the one number unequal to itself; it can get here from text such as "nan".
        if (!(number == number))
            return 0;
        // Casting a double outside the range of long long is undefined, and 9.2e18 lies just below
        // 2^63 (about 9.223e18). A version of 2.5 passes both bounds and becomes 2.
        if (number >= 9.2e18)
            return std::numeric_limits<long long>::max();
        if (number <= -9.2e18)
            return std::numeric_limits<long long>::min();
        return static_cast<long long>(number);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            // "2" becomes 2.0 and goes through the float branch to 2. Text that does not begin
            // with a number makes stod throw and counts as 0.
            double number = std::stod(text, &used);
            return used ? integerValue(nlohmann::json(number)) : 0;
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

} // namespace ews_support_resolver

std::shared_ptr<MPEWSSupportResolver> MPEWSSupportResolver::resolverWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses)
{
    // URLStringForPath() uses the first address unchecked, so a null first entry is refused like
    // an empty list. Later entries are not examined.
    if (addresses.empty() || !addresses.front())
        return nullptr;
    return std::make_shared<MPEWSSupportResolver>(std::move(addresses));
}

MPEWSSupportResolver::MPEWSSupportResolver(std::vector<std::shared_ptr<MPIPAddress>> addresses)
    : m_addresses(std::move(addresses))
{
}

MPEWSSupportResolver::~MPEWSSupportResolver()
{
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
}

void MPEWSSupportResolver::setHTTPPortForTesting(unsigned port)
{
    ews_support_resolver::httpPort = port;
}

std::string MPEWSSupportResolver::URLStringForPath(const std::string& path) const
{
    const auto& address = m_addresses.front();
    std::string host = address->addressString();
    // The brackets keep an IPv6 address's colons apart from the one before the port.
    if (address->isIPv6Address() || host.find(':') != std::string::npos)
        host = "[" + host + "]";
    std::string url = "http://" + host;
    if (ews_support_resolver::httpPort != 80)
        url += ":" + std::to_string(ews_support_resolver::httpPort);
    return url + path;
}

void MPEWSSupportResolver::start()
{
    m_threadAffinity.check();
    // Results of an earlier run are cleared, so a run that fails leaves no old pages behind.
    m_EWSCapable = false;
    m_supportedEWSPages.reset();
    sendRequestWithPath(kSupportedPagesPath);
}

void MPEWSSupportResolver::stop()
{
    m_threadAffinity.check();
    if (m_session)
        m_session->cancelAllTasksAndInvalidate();
    m_session.reset();
    m_data.clear();
    m_status = 0;
}

void MPEWSSupportResolver::sendRequestWithPath(const std::string& path)
{
    // Drops the previous body and status; otherwise the version answer would be appended to the
    // bytes of the refused page list.
    stop();
    m_path = path;
    m_oversized = false;
    auto request = std::make_shared<platform::URLRequest>(platform::URL::parse(URLStringForPath(path)),
        platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 120);
    m_session = MPURLSession::sessionWithCallBacksQueue(platform::RunLoop::current());
    // A 404 for the page list has to arrive as an ordinary answer, because its status is what
    // leads to the version request.
    m_session->setTreatInvalidResponseAsError(false);
    m_session->addDataTaskWithRequest(request, std::dynamic_pointer_cast<IMPURLSessionDataTaskDelegate>(shared_from_this()));
}

void MPEWSSupportResolver::didReceiveResponse(MPURLSession&, const MPURLTaskRef&, const std::shared_ptr<platform::URLResponse>& response,
    std::function<void(platform::URLSessionResponseDisposition)> completion)
{
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // A response that is not HTTP counts as status 0, which is outside 2xx and therefore refused.
    m_status = http ? http->statusCode() : 0;
    completion(platform::URLSessionResponseDisposition::Allow);
}

void MPEWSSupportResolver::didReceiveData(MPURLSession&, const MPURLTaskRef&, const platform::Data& data)
{
    // m_data never exceeds the limit, so the subtraction cannot wrap. With 200000 bytes held,
    // 62144 more still fit; 62145 set the flag, and later chunks are dropped.
    if (m_oversized || data.size() > kMaximumAnswerSize - m_data.size()) {
        m_oversized = true;
        m_data.clear();
        return;
    }
    m_data.insert(m_data.end(), data.begin(), data.end());
}

void MPEWSSupportResolver::didCompleteWithError(MPURLSession&, const MPURLTaskRef&, const std::optional<platform::Error>& error, bool)
{
    m_threadAffinity.check();
    // The delegate may release the resolver during its callback; this reference holds it until the
    // method returns.
    auto keep = shared_from_this();
    // The finished session is detached before the handlers run, because the version request stores
    // a new one in m_session.
    auto session = std::move(m_session);
    m_session.reset();
    if (session)
        session->cancelAllTasksAndInvalidate();
    if (error) {
        // A cancellation is not reported. Other transport errors fail at once, without trying the
        // version.
        if (!error->is(ews_support_resolver::kURLErrorDomain, ews_support_resolver::kCancelled))
            fail(*error);
        return;
    }
    if (m_path == kSupportedPagesPath)
        handleEWSSupportedPagesResponse();
    else
        handleEWSCapabilityResponse();
}

void MPEWSSupportResolver::handleEWSSupportedPagesResponse()
{
    int code = 0;
    auto json = ews_support_resolver::JSONObjectFromResponse(m_status, m_data, m_oversized, code);
    // The reason in `code` is not used here: a list that cannot be had is no failure yet.
    if (!json || !json->is_array()) {
        sendRequestWithPath(kVersionPath);
        return;
    }
    std::set<std::string> pages;
    for (const auto& element : *json)
        if (element.is_string())
            pages.insert(element.get<std::string>());
    // Set even for an empty list, so that the delegate can tell "no pages" from "no list".
    m_supportedEWSPages = pages;
    m_EWSCapable = !pages.empty();
    finish();
}

void MPEWSSupportResolver::handleEWSCapabilityResponse()
{
    int code = 0;
    auto json = ews_support_resolver::JSONObjectFromResponse(m_status, m_data, m_oversized, code);
    if (!json) {
        fail(ews_support_resolver::urlError(code));
        return;
    }
    if (!json->is_object()) {
        fail(ews_support_resolver::urlError(ews_support_resolver::kCannotParseResponse));
        return;
    }
    auto version = json->find("ewsVersion");
    // A null version counts as missing; integerValue() would read it as 0 and the run would end
    // without an error.
    if (version == json->end() || version->is_null()) {
        fail(ews_support_resolver::urlError(ews_support_resolver::kBadServerResponse));
        return;
    }
    // Below 2 the run still ends through finish(), with neither pages nor capability.
    if (ews_support_resolver::integerValue(*version) >= 2)
        m_EWSCapable = true;
    finish();
}

void MPEWSSupportResolver::finish()
{
    m_data.clear();
    if (auto delegate = m_delegate.lock())
        delegate->EWSSupportResolverDidFinish(*this);
}

void MPEWSSupportResolver::fail(const platform::Error& error)
{
    m_data.clear();
    if (auto delegate = m_delegate.lock())
        delegate->EWSSupportResolverDidFailWithError(*this, error);
}
