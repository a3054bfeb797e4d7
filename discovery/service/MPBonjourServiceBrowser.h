#pragma once
// Finds printers by DNS-SD: browses each of its service types in "local.",
// resolves what it finds (at most maxNumberOfResolvingServices at once, the
// rest waiting in order of discovery, a targeted search ahead of all) and
// reports each service that resolved with at least one address as an
// MPNetRawService. Tells its delegate when a burst of found services has
// been worked through, and resolves one named service on demand.
//
// Owned by std::shared_ptr (it hands itself to the platform's browsers and
// services as their delegate). Lives on its browsing thread, the thread
// that schedules and starts it; the platform's browsers and services report
// there. Debug builds check the entry points.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discovery/service/MPServiceBrowser.h"
#include "platform/net/NetService.h"
#include "platform/net/NetServiceBrowser.h"

class MPBonjourServiceBrowser : public MPServiceBrowser,
                                public platform::NetServiceBrowserDelegate,
                                public platform::NetServiceDelegate {
public:
    static constexpr const char* kBrowsingDomain = "local.";
    static constexpr double kResolveTimeout = 4.0;

    explicit MPBonjourServiceBrowser(std::set<std::string> discoveryServiceTypes);
    ~MPBonjourServiceBrowser() override;

    bool bonjourBrowsingStarted() const { return m_bonjourBrowsingStarted; }
    unsigned maxNumberOfResolvingServices() const { return m_maxNumberOfResolvingServices; }
    const std::optional<std::string>& searchServiceName() const { return m_searchServiceName; }
    int resolvedServicesCount() const { return m_resolvedServicesCount; }
    int resolvedServicesThreshold() const { return m_resolvedServicesThreshold; }
    int moreComingCounter() const { return m_moreComingCounter; }
    const std::vector<std::shared_ptr<platform::NetService>>& rawServicesResolvingQueue() const { return m_rawServicesResolvingQueue; }
    const std::vector<std::shared_ptr<platform::NetService>>& resolvingRawServices() const { return m_resolvingRawServices; }
    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_runLoopMode; }

    // Only the first scheduling counts; removal only from that run loop and mode.
    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;

    void searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor,
        const std::string& serviceType) override;
    // A resolution already queued or running goes on and is reported as an
    // ordinary find.
    void cancelSearch() override;
    void startBrowserActivity() override { startBonjourBrowsing(); }
    void stopBrowserActivity() override { stopBonjourBrowsing(); }

    // Platform browser delegate.
    void netServiceBrowserWillSearch(platform::NetServiceBrowser& browser) override;
    void netServiceBrowserDidStopSearch(platform::NetServiceBrowser& browser) override;
    void didFindService(platform::NetServiceBrowser& browser, const std::shared_ptr<platform::NetService>& service,
        bool moreComing) override;
    void didRemoveService(platform::NetServiceBrowser& browser, const std::shared_ptr<platform::NetService>& service,
        bool moreComing) override;

    // Platform service delegate.
    void netServiceDidResolveAddress(platform::NetService& service) override;
    void didNotResolve(platform::NetService& service, const platform::Value& errorDict) override;

protected:
    // The platform calls, overridable so that the queue can be driven
    // without a service-discovery daemon.
    virtual void startResolving(platform::NetService& service, double timeout);
    virtual void stopResolving(platform::NetService& service);

private:
    void startBonjourBrowsing();
    void stopBonjourBrowsing();
    void processRawNetServices();
    void notifyDidComleteIfReady();
    void notifyDelegateDidFailToFindServiceWithName(const std::optional<std::string>& name);
    // Takes the service out of the resolving list; the shared reference
    // that was there, or null.
    std::shared_ptr<platform::NetService> finishResolving(platform::NetService& service);
    const std::map<std::string, std::shared_ptr<platform::NetServiceBrowser>>& serviceBrowsers();

    bool m_bonjourBrowsingStarted { false };
    std::vector<std::shared_ptr<platform::NetService>> m_rawServicesResolvingQueue;
    std::vector<std::shared_ptr<platform::NetService>> m_resolvingRawServices;
    unsigned m_maxNumberOfResolvingServices { 20 };
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::optional<std::string> m_searchServiceName;
    int m_resolvedServicesCount { 0 };
    int m_resolvedServicesThreshold { 0 };
    int m_moreComingCounter { 0 };
    std::optional<std::map<std::string, std::shared_ptr<platform::NetServiceBrowser>>> m_serviceBrowsers;
};
