/*
 * Browses for network services with one platform browser per service type and resolves what they
 * find through a shared queue, with a limit on how many resolve at once. didFindService fills the
 * queue, processRawNetServices moves one entry into the resolving list, and the end of each
 * resolve, good or bad, frees its place and pulls in the next. The delegate hears of a found
 * service once it has resolved to at least one address. A search for a named printer uses the same
 * queue but enters at its front. The methods that change this state check the thread first, as it
 * has no lock.
 */
#include "discovery/service/MPBonjourServiceBrowser.h"

#include <algorithm>

#include "discovery/service/MPNetRawService.h"

namespace bonjour_service_browser_detail {

template <class Delegate>
std::weak_ptr<Delegate> delegateOf(MPBonjourServiceBrowser& browser)
{
    // Empty when no shared_ptr owns the browser: the platform then has no one to tell.
    std::shared_ptr<MPServiceBrowser> owner = browser.weak_from_this().lock();
    if (!owner)
        return {};
    // Shares the owner's reference count but points at the delegate part of the browser. The
    // caller gets it as a weak pointer, so the platform objects do not keep the browser alive.
    return std::shared_ptr<Delegate>(owner, static_cast<Delegate*>(&browser));
}

} // namespace bonjour_service_browser_detail

MPBonjourServiceBrowser::MPBonjourServiceBrowser(std::set<std::string> discoveryServiceTypes)
    : MPServiceBrowser(std::move(discoveryServiceTypes))
{
}

MPBonjourServiceBrowser::~MPBonjourServiceBrowser()
{
    stop();
    // Reads the member directly, because serviceBrowsers() would create the platform browsers just
    // to tear them down.
    if (m_serviceBrowsers) {
        for (auto& [type, browser] : *m_serviceBrowsers)
            browser->setDelegate({});
    }
}

const std::map<std::string, std::shared_ptr<platform::NetServiceBrowser>>& MPBonjourServiceBrowser::serviceBrowsers()
{
    // Created on first use and then kept, so scheduling, starting and stopping all work on the
    // same objects.
    if (!m_serviceBrowsers) {
        m_serviceBrowsers.emplace();
        for (const auto& type : discoveryServiceTypes())
            m_serviceBrowsers->emplace(type, std::make_shared<platform::NetServiceBrowser>());
    }
    return *m_serviceBrowsers;
}

void MPBonjourServiceBrowser::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // The first loop stays in force: another call is ignored, even for a different loop, until
    // removeFromRunLoop has been called.
    if (m_runLoop)
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
    for (const auto& [type, browser] : serviceBrowsers())
        browser->scheduleInRunLoop(loop, mode);
}

void MPBonjourServiceBrowser::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // Both loop and mode must match those scheduled; otherwise nothing changes.
    if (!m_runLoop || m_runLoop != loop || m_runLoopMode != mode)
        return;
    m_runLoop.reset();
    m_runLoopMode.clear();
    for (const auto& [type, browser] : serviceBrowsers())
        browser->removeFromRunLoop(loop, mode);
}

void MPBonjourServiceBrowser::startBonjourBrowsing()
{
    m_threadAffinity.check();
    // Needs the base class to be started already, and a second call while browsing does nothing.
    if (!isStarted() || m_bonjourBrowsingStarted)
        return;
    m_bonjourBrowsingStarted = true;
    auto self = bonjour_service_browser_detail::delegateOf<platform::NetServiceBrowserDelegate>(*this);
    for (const auto& [type, browser] : serviceBrowsers()) {
        // Set before the search begins, so that its first callbacks have a receiver.
        browser->setDelegate(self);
        browser->searchForServicesOfType(type, kBrowsingDomain);
    }
}

void MPBonjourServiceBrowser::stopBonjourBrowsing()
{
    m_threadAffinity.check();
    if (!m_bonjourBrowsingStarted)
        return;
    m_bonjourBrowsingStarted = false;
    for (const auto& [type, browser] : serviceBrowsers())
        browser->stop();
    // Taken out first: stopping may call back into this browser.
    auto resolving = std::move(m_resolvingRawServices);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    m_resolvingRawServices.clear();
    for (const auto& service : resolving) {
        // Detached before the stop, so that stopping does not report back as a failed resolve. The
        // local list keeps the services alive meanwhile.
        service->setDelegate({});
        stopResolving(*service);
    }
    m_rawServicesResolvingQueue.clear();
}

void MPBonjourServiceBrowser::startResolving(platform::NetService& service, double timeout)
{
    service.resolveWithTimeout(timeout);
}

void MPBonjourServiceBrowser::stopResolving(platform::NetService& service)
{
    service.stop();
}

void MPBonjourServiceBrowser::netServiceBrowserWillSearch(platform::NetServiceBrowser&)
{
    m_threadAffinity.check();
    if (auto d = delegate())
        d->serviceBrowserWillSearch(*this);
}

void MPBonjourServiceBrowser::netServiceBrowserDidStopSearch(platform::NetServiceBrowser&)
{
    m_threadAffinity.check();
    if (auto d = delegate())
        d->serviceBrowserDidStopSearch(*this);
}

void MPBonjourServiceBrowser::didFindService(platform::NetServiceBrowser&,
    const std::shared_ptr<platform::NetService>& service, bool moreComing)
{
    m_threadAffinity.check();
    ++m_moreComingCounter;
    // The last find of a batch sets how many resolves to wait for: three finds flagged true, true,
    // false give a threshold of 3 and put the counter back to 0.
    if (!moreComing) {
        m_resolvedServicesThreshold = m_moreComingCounter;
        m_moreComingCounter = 0;
    }
    m_rawServicesResolvingQueue.push_back(service);
    processRawNetServices();
}

void MPBonjourServiceBrowser::didRemoveService(platform::NetServiceBrowser&,
    const std::shared_ptr<platform::NetService>& service, bool)
{
    m_threadAffinity.check();
    auto lost = MPNetRawService::rawServiceWithNetService(service);
    if (auto d = delegate())
        d->serviceBrowser(*this, lost, false);
}

void MPBonjourServiceBrowser::processRawNetServices()
{
    // Starts at most one resolve per call. That is enough to keep going, since a find, a finished
    // resolve and a named search each call it once.
    if (m_rawServicesResolvingQueue.empty() || m_resolvingRawServices.size() >= m_maxNumberOfResolvingServices)
        return;
    auto service = m_rawServicesResolvingQueue.front();
    m_rawServicesResolvingQueue.erase(m_rawServicesResolvingQueue.begin());
    // Listed and given its delegate before the resolve starts, so that a result finds both the
    // receiver and the entry finishResolving looks for.
    m_resolvingRawServices.push_back(service);
    service->setDelegate(bonjour_service_browser_detail::delegateOf<platform::NetServiceDelegate>(*this));
    startResolving(*service, kResolveTimeout);
}

std::shared_ptr<platform::NetService> MPBonjourServiceBrowser::finishResolving(platform::NetService& service)
{
    // Detaching first means that further results for this service no longer arrive and it is
    // counted once.
    service.setDelegate({});
    auto it = std::find_if(m_resolvingRawServices.begin(), m_resolvingRawServices.end(),
        [&](const auto& entry) { return entry.get() == &service; });
    if (it == m_resolvingRawServices.end())
        return nullptr;
    // Handed to the caller so that the service outlives its removal from the list; the callbacks
    // still work with a plain reference to it. Null if it was not being resolved.
    auto kept = *it;
    m_resolvingRawServices.erase(it);
    return kept;
}

void MPBonjourServiceBrowser::netServiceDidResolveAddress(platform::NetService& service)
{
    m_threadAffinity.check();
    auto self = shared_from_this(); // a delegate may let the browser go
    auto found = MPNetRawService::rawServiceWithNetService(
        std::static_pointer_cast<platform::NetService>(service.shared_from_this()));
    // A service without addresses is not reported, but it still counts as resolved below, or the
    // batch would wait for it.
    if (!found->IPAddresses().empty()) {
        if (auto d = delegate())
            d->serviceBrowser(*this, std::static_pointer_cast<MPRawService>(found));
    }
    ++m_resolvedServicesCount;
    auto kept = finishResolving(service);
    processRawNetServices();
    notifyDidComleteIfReady();
}

void MPBonjourServiceBrowser::didNotResolve(platform::NetService& service, const platform::Value&)
{
    m_threadAffinity.check();
    auto self = shared_from_this();
    notifyDelegateDidFailToFindServiceWithName(service.name());
    auto kept = finishResolving(service);
    processRawNetServices();
    // A failed resolve is one less to wait for: with 3 expected and 2 resolved, the third failing
    // lowers the threshold to 2 and the batch is complete.
    --m_resolvedServicesThreshold;
    notifyDidComleteIfReady();
}

void MPBonjourServiceBrowser::notifyDidComleteIfReady()
{
    // A threshold of 0 means that no batch has been closed yet, so there is nothing to complete.
    if (m_resolvedServicesThreshold == 0 || m_resolvedServicesCount < m_resolvedServicesThreshold)
        return;
    m_resolvedServicesThreshold -= m_resolvedServicesCount;
    // Reset before the delegate is told, so that what it starts from the callback begins with a
    // fresh count.
    m_resolvedServicesCount = 0;
    if (auto d = delegate())
        d->serviceBrowserDidComplete(*this);
}

void MPBonjourServiceBrowser::searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor,
    const std::string& serviceType)
{
    m_threadAffinity.check();
    std::optional<std::string> name = descriptor ? descriptor->name() : std::nullopt;
    if (!name || name->empty() || serviceType.empty()) {
        notifyDelegateDidFailToFindServiceWithName(name);
        return;
    }
    m_searchServiceName = name;
    // Goes ahead of the services found by browsing, so it takes the next free place; if all places
    // are taken it waits for one.
    m_rawServicesResolvingQueue.insert(m_rawServicesResolvingQueue.begin(),
        platform::NetService::create(kBrowsingDomain, serviceType, *name));
    processRawNetServices();
}

void MPBonjourServiceBrowser::cancelSearch()
{
    m_threadAffinity.check();
    // Only forgets the name. A resolve already queued or running goes on, but its failure is no
    // longer reported as a failed search.
    m_searchServiceName.reset();
}

void MPBonjourServiceBrowser::notifyDelegateDidFailToFindServiceWithName(const std::optional<std::string>& name)
{
    // Failures of services nobody searched for by name stop here, as does a missing name.
    if (!name || !m_searchServiceName || *name != *m_searchServiceName)
        return;
    // Cleared before the delegate is told, so one search fails at most once and the delegate can
    // start another from the callback. The name is read after this line, so callers must not pass
    // m_searchServiceName itself.
    m_searchServiceName.reset();
    if (auto d = delegate())
        d->serviceBrowserDidFailToFindServiceWithDescriptor(*this, std::make_shared<MPDeviceDescriptor>(*name, nullptr));
}
