#pragma once
// Keeps a set of cloud print services up to date: every `browseInterval`
// seconds each service is resolved against the cloud print service, and the
// services are sorted into resolved and unresolved ones. Delegates hear when
// a service is found, removed, resolved (again, when its availability
// changed since the last tick) or unresolved. Where the services come from
// is the subclasses' business.
//
// The base class takes no locks: it lives on the thread that starts it,
// whose run loop runs the browse timer and the services' answers. A
// subclass driven from more than one thread locks around it and gives a
// thread-safe delegate multiplexer (makeDelegatesHolder).

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloudprint/printers/GBCPPrintService.h"
#include "cloudprint/service/GBCloudPrintServiceManager.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "discovery/service/MPService.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Timer.h"

class GBCPServiceBrowser;

// Every operation optional.
class GBCPServiceBrowserDelegate {
public:
    virtual ~GBCPServiceBrowserDelegate() = default;
    virtual void cloudPrintServiceBrowserWillSearch(GBCPServiceBrowser&) { }
    virtual void cloudPrintServiceBrowserDidStopSearch(GBCPServiceBrowser&) { }
    virtual void cloudPrintServiceBrowserDidFindPrintService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool /*moreComing*/) { }
    virtual void cloudPrintServiceBrowserDidRemovzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool /*moreComing*/) { }
    virtual void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool /*moreComing*/) { }
    virtual void cloudPrintServiceBrowserDidUnresolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool /*moreComing*/) { }
    // White-list browsers only: a fetched white list holds no printer.
    virtual void whiteListServiceBrowserDidFindEmptyWhiteList(GBCPServiceBrowser&) { }
};

class GBCPServiceBrowser : public platform::Object, public MPServiceDelegate, public GBCloudPrintServiceManagerDelegate {
    PLATFORM_CLASS(GBCPServiceBrowser, platform::Object)
public:
    using ServiceList = std::vector<std::shared_ptr<GBCPPrintService>>;
    static constexpr double kDefaultBrowseInterval = 15.0;

    GBCPServiceBrowser() = default;
    ~GBCPServiceBrowser() override;

    // Null for an interval of 0 or less.
    template <class Browser = GBCPServiceBrowser>
    [[nodiscard]] static std::shared_ptr<Browser> browserWithBrowseInterval(double interval)
    {
        if (!(interval > 0))
            return nullptr;
        auto browser = std::make_shared<Browser>();
        browser->m_browseInterval = interval;
        return browser;
    }

    [[nodiscard]] double browseInterval() const { return m_browseInterval; }
    [[nodiscard]] const ServiceList& resolvedServices() const { return m_resolvedServices; }
    [[nodiscard]] const ServiceList& unresolvedServices() const { return m_unresolvedServices; }
    // The resolved services, then the unresolved ones.
    [[nodiscard]] ServiceList services() const;
    [[nodiscard]] bool isResolvingEmail() const { return m_resolvingEmail; }
    virtual void setResolvingEmail(bool resolving) { m_resolvingEmail = resolving; }
    // Started while the browse timer exists.
    [[nodiscard]] bool isBrowsing() const { return m_notificationTimer != nullptr; }
    // Name → availability at the last tick.
    [[nodiscard]] const std::map<std::string, bool>& savedServiceAvaiability() const { return m_savedServiceAvaiability; }

    virtual void start();
    virtual void stop();

    void addDelegate(const std::shared_ptr<GBCPServiceBrowserDelegate>& delegate) { delegatesHolder().addDelegate(delegate); }
    void removeDelegate(const GBCPServiceBrowserDelegate* delegate) { delegatesHolder().removeDelegate(delegate); }
    GBDelegateMultiplexer<GBCPServiceBrowserDelegate>& delegatesHolder();

    virtual void addUnresolvedService(const std::shared_ptr<GBCPPrintService>& service);
    virtual void removeService(const std::shared_ptr<GBCPPrintService>& service);
    virtual void resolveService(const std::shared_ptr<GBCPPrintService>& service);
    virtual void unresolveService(const std::shared_ptr<GBCPPrintService>& service);
    // One browse tick.
    virtual void browse();

    void notifyWillStartBrowsing();
    void notifyDidFinishBrowsing();
    virtual void notifyDidFindService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing);
    virtual void notifyDidRemoveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing);
    virtual void notifyDidResolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing);
    virtual void notifyDidUnresolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing);

    // MPServiceDelegate: cloud print services only; the error is ignored.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;

protected:
    // The multiplexer's class: the plain one here.
    virtual std::unique_ptr<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>> makeDelegatesHolder() const;
    [[nodiscard]] std::shared_ptr<MPServiceDelegate> asServiceDelegate();
    // The held service that is this object, or null.
    [[nodiscard]] std::shared_ptr<GBCPPrintService> heldService(const MPService& service) const;
    [[nodiscard]] static bool contains(const ServiceList& list, const GBCPPrintService* service);
    static void erase(ServiceList& list, const GBCPPrintService* service);
    void leaveService(const std::shared_ptr<GBCPPrintService>& service);

    ServiceList m_resolvedServices;
    ServiceList m_unresolvedServices;

private:
    double m_browseInterval { kDefaultBrowseInterval };
    std::atomic<bool> m_resolvingEmail { false };
    std::shared_ptr<platform::Timer> m_notificationTimer;
    std::map<std::string, bool> m_savedServiceAvaiability;
    std::once_flag m_delegatesOnce;
    std::unique_ptr<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>> m_delegatesHolder;
};
