#pragma once
// Asks a printer's embedded web server which of its pages it offers
// ("/web/SupportedPages", a JSON array of page identifiers) and, when that
// list cannot be had, which version it runs ("/web/version.json", an object
// whose "ewsVersion" of 2 or more makes it capable). Plain HTTP to the
// first address (an IPv6 address in brackets); one delegate call at the
// end, none after stop.
// Main thread (Debug builds check).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "core/network/MPIPAddress.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"

class MPEWSSupportResolver;
class MPURLSession;

class MPEWSSupportResolverDelegate {
public:
    virtual ~MPEWSSupportResolverDelegate() = default;
    virtual void EWSSupportResolverDidFinish(MPEWSSupportResolver&) = 0;
    virtual void EWSSupportResolverDidFailWithError(MPEWSSupportResolver&, const platform::Error& error) = 0;
};

class MPEWSSupportResolver : public platform::Object, public IMPURLSessionDataTaskDelegate {
    PLATFORM_CLASS(MPEWSSupportResolver, platform::Object)
public:
    static constexpr const char* kSupportedPagesPath = "/web/SupportedPages";
    static constexpr const char* kVersionPath = "/web/version.json";
    // Answers larger than this are refused (a page list is a few hundred bytes).
    static constexpr std::size_t kMaximumAnswerSize = 256 * 1024;

    // Null for no addresses.
    static std::shared_ptr<MPEWSSupportResolver> resolverWithIPAddresses(std::vector<std::shared_ptr<MPIPAddress>> addresses);
    explicit MPEWSSupportResolver(std::vector<std::shared_ptr<MPIPAddress>> addresses);
    ~MPEWSSupportResolver() override;

    // The web server's port: 80, or another for tests.
    static void setHTTPPortForTesting(unsigned port);

    void setDelegate(std::weak_ptr<MPEWSSupportResolverDelegate> delegate) { m_delegate = std::move(delegate); }
    void start();
    void stop();

    const std::optional<std::set<std::string>>& supportedEWSPages() const { return m_supportedEWSPages; }
    bool isEWSCapable() const { return m_EWSCapable; }
    // The URL a request for `path` goes to.
    std::string URLStringForPath(const std::string& path) const;

    // IMPURLSessionDataTaskDelegate.
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    void sendRequestWithPath(const std::string& path);
    void handleEWSSupportedPagesResponse();
    void handleEWSCapabilityResponse();
    void finish();
    void fail(const platform::Error& error);

    std::vector<std::shared_ptr<MPIPAddress>> m_addresses;
    std::weak_ptr<MPEWSSupportResolverDelegate> m_delegate;
    std::optional<std::set<std::string>> m_supportedEWSPages;
    bool m_EWSCapable { false };
    std::shared_ptr<MPURLSession> m_session;
    std::string m_path;
    int m_status { 0 };
    platform::Data m_data;
    bool m_oversized { false };
    platform::ThreadAffinity m_threadAffinity;
};
