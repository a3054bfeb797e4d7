#pragma once
// Finds the printer being set up over Bonjour: the service of that name,
// or, without a name, the first printer service announced (the set-up
// network carries only the new printer). The completion gets the resolved
// service (with its host name) or nothing, at most once; cancel (or
// dropping the resolver) means it never comes. Browsing has no time-out of
// its own (the caller bounds the search); resolving has 4 seconds.
//
// Lives on the thread that made it, whose run loop must run: the platform's
// Bonjour answers there.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ThreadAffinity.h"
#include "platform/net/NetService.h"
#include "platform/net/NetServiceBrowser.h"

class MPSetupServiceResolver : public platform::NetServiceBrowserDelegate,
                               public platform::NetServiceDelegate,
                               public std::enable_shared_from_this<MPSetupServiceResolver> {
public:
    using Completion = std::function<void(std::shared_ptr<platform::NetService>)>;
    static constexpr const char* kDefaultServiceType = "_pdl-datastream._tcp.";
    static constexpr const char* kDomain = "local.";
    static constexpr double kResolveTimeout = 4;

    // Either may be nothing: the first service found; the printers' raw port type.
    MPSetupServiceResolver(std::optional<std::string> serviceName, std::optional<std::string> serviceType);
    ~MPSetupServiceResolver() override;
    MPSetupServiceResolver(const MPSetupServiceResolver&) = delete;
    MPSetupServiceResolver& operator=(const MPSetupServiceResolver&) = delete;

    void resolveWithCompletion(Completion completion);
    void cancel();

    const std::optional<std::string>& serviceName() const { return m_serviceName; }
    const std::optional<std::string>& serviceType() const { return m_serviceType; }

    void didFindService(platform::NetServiceBrowser& browser, const std::shared_ptr<platform::NetService>& service, bool moreComing) override;
    void netServiceDidResolveAddress(platform::NetService& service) override;
    void didNotResolve(platform::NetService& service, const platform::Value& errorDict) override;

private:
    void resolve(std::shared_ptr<platform::NetService> service);
    void stopService();
    void notifyDidFindService(std::shared_ptr<platform::NetService> service);

    std::optional<std::string> m_serviceName;
    std::optional<std::string> m_serviceType;
    std::shared_ptr<platform::NetServiceBrowser> m_serviceBrowser;
    std::shared_ptr<platform::NetService> m_netService;
    Completion m_completion;
    platform::ThreadAffinity m_threadAffinity;
};
