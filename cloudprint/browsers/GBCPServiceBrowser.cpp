/*
 * Drives a repeating tick that asks the held services to resolve again, and lets their answers
 * move them between two lists. Services enter through addUnresolvedService; answers come back
 * through the two service delegate methods, which look the object up and call resolveService or
 * unresolveService, and these edit the lists before they report. The availabilities saved by
 * browse() decide whether a repeated success is reported.
 */
#include "cloudprint/browsers/GBCPServiceBrowser.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

PLATFORM_DEFINE_CLASS(GBCPServiceBrowser);

GBCPServiceBrowser::~GBCPServiceBrowser()
{
    if (m_notificationTimer)
        m_notificationTimer->invalidate();
    platform::Clock::cancelPerforms(this);
    for (const auto& service : m_resolvedServices)
        service->removeDelegate(this);
    for (const auto& service : m_unresolvedServices)
        service->removeDelegate(this);
}

GBCPServiceBrowser::ServiceList GBCPServiceBrowser::services() const
{
    ServiceList all = m_resolvedServices;
    all.insert(all.end(), m_unresolvedServices.begin(), m_unresolvedServices.end());
    return all;
}

// Built on first use and not in a constructor, where a virtual call would not reach a subclass's
// makeDelegatesHolder(). The once flag keeps it to a single multiplexer even if several threads
// ask first.
GBDelegateMultiplexer<GBCPServiceBrowserDelegate>& GBCPServiceBrowser::delegatesHolder()
{
    std::call_once(m_delegatesOnce, [this] { m_delegatesHolder = makeDelegatesHolder(); });
    return *m_delegatesHolder;
}

std::unique_ptr<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>> GBCPServiceBrowser::makeDelegatesHolder() const
{
    return std::make_unique<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>>();
}

// The aliasing constructor shares ownership with the browser while pointing at its
// MPServiceDelegate part, so the browser must itself be owned by a shared_ptr.
std::shared_ptr<MPServiceDelegate> GBCPServiceBrowser::asServiceDelegate()
{
    return std::shared_ptr<MPServiceDelegate>(shared_from_this(), static_cast<MPServiceDelegate*>(this));
}

bool GBCPServiceBrowser::contains(const ServiceList& list, const GBCPPrintService* service)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& held) { return held.get() == service; });
}

// Compares by object, not by name or link. An absent service changes nothing, which lets
// removeService call this on both lists.
void GBCPServiceBrowser::erase(ServiceList& list, const GBCPPrintService* service)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& held) { return held.get() == service; }), list.end());
}

// Returns a shared_ptr of its own, so callers can pass it on by reference while the list entry it
// came from is erased.
std::shared_ptr<GBCPPrintService> GBCPServiceBrowser::heldService(const MPService& service) const
{
    for (const auto* list : { &m_resolvedServices, &m_unresolvedServices })
        for (const auto& held : *list)
            if (held.get() == &service)
                return held;
    return nullptr;
}

void GBCPServiceBrowser::leaveService(const std::shared_ptr<GBCPPrintService>& service)
{
    service->removeDelegate(this);
}

void GBCPServiceBrowser::start()
{
    if (m_notificationTimer)
        return;
    notifyWillStartBrowsing();
    // The browser owns the timer, so a strong capture in its callback would keep both alive
    // through each other.
    std::weak_ptr<GBCPServiceBrowser> weak = std::static_pointer_cast<GBCPServiceBrowser>(shared_from_this());
    m_notificationTimer = platform::Timer::scheduled(m_browseInterval, true, [weak](platform::Timer&) {
        if (auto browser = weak.lock())
            browser->browse();
    });
    // Brings the first tick early, without waiting for a whole interval (15 s by default).
    platform::Clock::performAfterDelay(0.1, this, [weak] {
        if (auto browser = weak.lock())
            browser->browse();
    });
}

void GBCPServiceBrowser::stop()
{
    if (m_notificationTimer) {
        m_notificationTimer->invalidate();
        m_notificationTimer.reset();
    }
    // Services are let go without removal reports; the saved availabilities are kept.
    for (const auto& service : services())
        leaveService(service);
    m_resolvedServices.clear();
    m_unresolvedServices.clear();
    notifyDidFinishBrowsing();
}

void GBCPServiceBrowser::addUnresolvedService(const std::shared_ptr<GBCPPrintService>& service)
{
    if (!service)
        return;
    // The browser must be the delegate and hold the service before resolve(), as an answer for a
    // service that heldService can't find is dropped.
    service->addDelegate(asServiceDelegate());
    m_unresolvedServices.push_back(service);
    notifyDidFindService(service, false);
    service->resolve();
}

void GBCPServiceBrowser::removeService(const std::shared_ptr<GBCPPrintService>& service)
{
    if (!service || !(contains(m_resolvedServices, service.get()) || contains(m_unresolvedServices, service.get())))
        return;
    leaveService(service);
    erase(m_resolvedServices, service.get());
    erase(m_unresolvedServices, service.get());
    notifyDidRemoveService(service, false);
}

void GBCPServiceBrowser::resolveService(const std::shared_ptr<GBCPPrintService>& service)
{
    if (!service)
        return;
    if (contains(m_unresolvedServices, service.get())) {
        erase(m_unresolvedServices, service.get());
        m_resolvedServices.push_back(service);
        notifyDidResolveService(service, false);
        return;
    }
    if (!contains(m_resolvedServices, service.get()))
        return;
    // A repeated success is measured against the last tick: saved true and now false gives a
    // report, true and true gives none. A service without a name or a saved entry stays silent.
    if (auto name = service->name()) {
        auto saved = m_savedServiceAvaiability.find(*name);
        if (saved != m_savedServiceAvaiability.end() && saved->second != service->isAvailable())
            notifyDidResolveService(service, false);
    }
}

void GBCPServiceBrowser::unresolveService(const std::shared_ptr<GBCPPrintService>& service)
{
    // A service that fails while already unresolved ends here, so failed retries are not reported
    // again.
    if (!service || !contains(m_resolvedServices, service.get()))
        return;
    erase(m_resolvedServices, service.get());
    m_unresolvedServices.push_back(service);
    notifyDidUnresolveService(service, false);
}

void GBCPServiceBrowser::browse()
{
    // Walks a copy, since an answer moves services between the lists.
    for (const auto& service : ServiceList(m_unresolvedServices))
        service->resolve();
    const ServiceList resolved = m_resolvedServices;
    // Availabilities are saved before this snapshot is resolved, because resolveService compares
    // the answers with them; saving afterwards could hide a change.
    for (const auto& service : resolved) {
        if (auto name = service->name())
            m_savedServiceAvaiability[*name] = service->isAvailable();
        service->setResolvingEmail(m_resolvingEmail);
    }
    for (const auto& service : resolved)
        service->resolve();
}

void GBCPServiceBrowser::notifyWillStartBrowsing()
{
    delegatesHolder().makeDelegatesPerform([&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserWillSearch(*this); });
}

void GBCPServiceBrowser::notifyDidFinishBrowsing()
{
    delegatesHolder().makeDelegatesPerform([&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserDidStopSearch(*this); });
}

// The flag is only passed through, and the callers in this class give false; a subclass overrides
// the method to put in its own value.
void GBCPServiceBrowser::notifyDidFindService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    delegatesHolder().makeDelegatesPerform(
        [&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserDidFindPrintService(*this, service, moreComing); });
}

void GBCPServiceBrowser::notifyDidRemoveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    delegatesHolder().makeDelegatesPerform(
        [&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserDidRemovzAdadeService(*this, service, moreComing); });
}

void GBCPServiceBrowser::notifyDidResolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    delegatesHolder().makeDelegatesPerform(
        [&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserDidResolvzAdadeService(*this, service, moreComing); });
}

void GBCPServiceBrowser::notifyDidUnresolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    delegatesHolder().makeDelegatesPerform(
        [&](GBCPServiceBrowserDelegate& d) { d.cloudPrintServiceBrowserDidUnresolvzAdadeService(*this, service, moreComing); });
}

void GBCPServiceBrowser::serviceDidResolveAttributes(MPService& service)
{
    if (auto held = heldService(service))
        resolveService(held);
}

void GBCPServiceBrowser::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    if (auto held = heldService(service))
        unresolveService(held);
}
