/*
 * Turns a service name, or the first service a browse reports, into a resolved Bonjour service and
 * hands it to a completion that is used once. A named search goes straight to resolve; an unnamed
 * one gets there through didFindService. The resolver must already be owned by a shared_ptr when a
 * search starts, because the delegates are made with shared_from_this.
 */
#include "setup/wireless/MPSetupServiceResolver.h"

MPSetupServiceResolver::MPSetupServiceResolver(std::optional<std::string> serviceName, std::optional<std::string> serviceType)
    : m_serviceName(std::move(serviceName))
    , m_serviceType(std::move(serviceType))
{
}

MPSetupServiceResolver::~MPSetupServiceResolver()
{
    cancel();
}

void MPSetupServiceResolver::resolveWithCompletion(Completion completion)
{
    m_threadAffinity.check();
    m_completion = std::move(completion);
    // Only an absent type gets the default; an empty one stays empty.
    const std::string type = m_serviceType.value_or(kDefaultServiceType);
    if (m_serviceName) {
        // An empty name or type cannot name a service.
        if (m_serviceName->empty() || type.empty()) {
            // This answer comes before resolveWithCompletion returns, so the caller must be ready
            // for it.
            notifyDidFindService(nullptr);
            return;
        }
        resolve(platform::NetService::create(kDomain, type, *m_serviceName));
        return;
    }
    m_serviceBrowser = std::make_shared<platform::NetServiceBrowser>();
    m_serviceBrowser->setDelegate(std::shared_ptr<platform::NetServiceBrowserDelegate>(shared_from_this(), this));
    m_serviceBrowser->searchForServicesOfType(type, kDomain);
}

void MPSetupServiceResolver::resolve(std::shared_ptr<platform::NetService> service)
{
    m_netService = std::move(service);
    if (!m_netService) {
        notifyDidFindService(nullptr);
        return;
    }
    m_netService->setDelegate(std::shared_ptr<platform::NetServiceDelegate>(shared_from_this(), this));
    m_netService->resolveWithTimeout(kResolveTimeout);
}

void MPSetupServiceResolver::didFindService(platform::NetServiceBrowser& browser, const std::shared_ptr<platform::NetService>& service, bool)
{
    // Also turns away a late report from a browser that cancel has already dropped.
    if (m_netService || !m_serviceBrowser || &browser != m_serviceBrowser.get())
        return; // only the first one counts
    m_serviceBrowser->stop();
    m_serviceBrowser->setDelegate({});
    resolve(service);
}

void MPSetupServiceResolver::stopService()
{
    if (!m_netService)
        return;
    // The delegate goes first, so stopping cannot call back. m_netService stays set, which keeps
    // didFindService from taking another service.
    m_netService->setDelegate({});
    m_netService->stop();
}

void MPSetupServiceResolver::netServiceDidResolveAddress(platform::NetService& service)
{
    if (&service != m_netService.get())
        return;
    stopService();
    // A service resolved without a host name counts as not found.
    notifyDidFindService(service.hostName().empty() ? nullptr : m_netService);
}

void MPSetupServiceResolver::didNotResolve(platform::NetService& service, const platform::Value&)
{
    if (&service != m_netService.get())
        return;
    stopService();
    notifyDidFindService(nullptr);
}

void MPSetupServiceResolver::notifyDidFindService(std::shared_ptr<platform::NetService> service)
{
    // Moved out before the call, so the completion may cancel or start a new search without
    // destroying the function that is running.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(std::move(service));
}

void MPSetupServiceResolver::cancel()
{
    m_completion = nullptr;
    if (m_serviceBrowser) {
        m_serviceBrowser->setDelegate({});
        m_serviceBrowser->stop();
        m_serviceBrowser.reset();
    }
    stopService();
    m_netService.reset();
}
