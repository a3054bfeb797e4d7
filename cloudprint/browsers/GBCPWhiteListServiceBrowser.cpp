/*
 * Turns the account's white list into services and keeps them in step with it. A tick asks the
 * manager for the references; the answer runs setupServices, which adds services for new links and
 * removes those whose link is gone. m_resolvingServices holds added printers that have not
 * resolved yet: it holds back the next fetch and sets the "more coming" flag, so the overrides
 * update it before they call the base class.
 */
#include "cloudprint/browsers/GBCPWhiteListServiceBrowser.h"

#include <algorithm>

#include "cloudprint/account/MPOAuthCenter.h"

PLATFORM_DEFINE_CLASS(GBCPWhiteListServiceBrowser);

GBCPWhiteListServiceBrowser::~GBCPWhiteListServiceBrowser()
{
    if (m_serviceManager)
        m_serviceManager->dismissSender(this);
}

const std::shared_ptr<GBCloudPrintServiceManager>& GBCPWhiteListServiceBrowser::serviceManager()
{
    m_thread.check();
    if (!m_serviceManager)
        m_serviceManager = GBCloudPrintServiceManager::managerForAccountService();
    return m_serviceManager;
}

// The same object is handed to each fetch, then read by setupServices and linksFromReferences.
const std::shared_ptr<GBCloudPrintPrinterReferences>& GBCPWhiteListServiceBrowser::printers()
{
    if (!m_printers)
        m_printers = std::make_shared<GBCloudPrintPrinterReferences>();
    return m_printers;
}

void GBCPWhiteListServiceBrowser::start()
{
    m_thread.check();
    GBCPServiceBrowser::start();
    // m_started pairs the two analytics events: a second start, or a stop when not started, sends
    // none.
    if (!m_started) {
        m_started = true;
        MPOAuthAnalytics::sendEvent("Wendra white-list requested");
    }
}

void GBCPWhiteListServiceBrowser::stop()
{
    m_thread.check();
    if (m_serviceManager)
        m_serviceManager->dismissSender(this);
    // Printers that waited for their first resolution are forgotten with
    // the services, so the next start fetches the white list again.
    m_resolvingServices.clear();
    GBCPServiceBrowser::stop();
    if (m_started) {
        m_started = false;
        MPOAuthAnalytics::sendEvent("Wendra white-list request finished");
    }
}

void GBCPWhiteListServiceBrowser::browse()
{
    m_thread.check();
    // With one of two printers still waiting, the tick skips the fetch but resolves both again,
    // and that retry can empty the waiting list.
    if (m_resolvingServices.empty())
        obtainReferences();
    GBCPServiceBrowser::browse();
}

void GBCPWhiteListServiceBrowser::obtainReferences()
{
    auto sender = std::shared_ptr<GBCloudPrintServiceManagerDelegate>(shared_from_this(),
        static_cast<GBCloudPrintServiceManagerDelegate*>(this));
    serviceManager()->resolveObject(printers(), sender);
}

void GBCPWhiteListServiceBrowser::removeService(const std::shared_ptr<GBCPPrintService>& service)
{
    // A removed printer must not go on holding back fetches.
    if (service)
        erase(m_resolvingServices, service.get());
    GBCPServiceBrowser::removeService(service);
}

void GBCPWhiteListServiceBrowser::resolveService(const std::shared_ptr<GBCPPrintService>& service)
{
    // Taken out before the report looks at the rest: of two waiting printers, the first to resolve
    // leaves 1 and reports more coming, the second leaves 0 and does not.
    if (service)
        erase(m_resolvingServices, service.get());
    GBCPServiceBrowser::resolveService(service);
}

void GBCPWhiteListServiceBrowser::notifyDidResolveService(const std::shared_ptr<GBCPPrintService>& service, bool)
{
    GBCPServiceBrowser::notifyDidResolveService(service, !m_resolvingServices.empty());
}

// A printer that resolved once and then fails is not put back among the waiting ones, so it holds
// back no fetch.
void GBCPWhiteListServiceBrowser::notifyDidUnresolveService(const std::shared_ptr<GBCPPrintService>& service, bool)
{
    GBCPServiceBrowser::notifyDidUnresolveService(service, !m_resolvingServices.empty());
}

std::shared_ptr<GBCPPrintService> GBCPWhiteListServiceBrowser::printServiceWithLink(const std::string& link) const
{
    for (const auto* list : { &m_resolvedServices, &m_unresolvedServices })
        for (const auto& service : *list)
            if (service->link() == link)
                return service;
    return nullptr;
}

void GBCPWhiteListServiceBrowser::addPrintServiceWithReference(const std::shared_ptr<GBCloudPrintPrinterReference>& reference)
{
    if (!reference || !reference->link() || !reference->link()->href)
        return;
    const std::string& href = *reference->link()->href;
    // Keeps the known service and its state when the list is fetched again, and covers a link
    // listed twice.
    if (printServiceWithLink(href))
        return;
    auto service = GBCPPrintService::serviceWithLink(href, reference->printerName, reference->modelNumber, reference->serialNumber);
    if (!service)
        return;
    // Must come first, as addUnresolvedService starts the resolution whose answer takes the
    // service out again.
    m_resolvingServices.push_back(service);
    addUnresolvedService(service);
}

void GBCPWhiteListServiceBrowser::removzAdadeServiceWithLink(const std::string& link)
{
    if (auto service = printServiceWithLink(link))
        removeService(service);
}

std::vector<std::string> GBCPWhiteListServiceBrowser::linksFromReferences() const
{
    std::vector<std::string> links;
    if (!m_printers)
        return links;
    std::size_t taken = 0;
    for (const auto& reference : m_printers->references()) {
        // Counts entries with or without a link, just as setupServices does; if the two differed,
        // an entry could be added and removed in the same pass. A bound of 20 takes counts 0 to
        // 19.
        if (taken++ >= maximumWhiteListEntries)
            break;
        if (reference && reference->link() && reference->link()->href)
            links.push_back(*reference->link()->href);
    }
    return links;
}

void GBCPWhiteListServiceBrowser::setupServices()
{
    // A copy: reports may reach delegates that change the browser.
    const auto references = printers()->references();
    std::size_t taken = 0;
    for (const auto& reference : references) {
        if (taken++ >= maximumWhiteListEntries)
            break;
        addPrintServiceWithReference(reference);
    }
    const auto links = linksFromReferences();
    for (const auto* list : { &m_resolvedServices, &m_unresolvedServices }) {
        // A copy, because removing a service edits the list being walked.
        const ServiceList copy = *list;
        for (const auto& service : copy) {
            auto link = service->link();
            if (link && std::find(links.begin(), links.end(), *link) == links.end())
                removzAdadeServiceWithLink(*link);
        }
    }
    // Looks at the fetched entries, not the services: a list whose entries all lack links is not
    // reported as empty.
    if (references.empty())
        delegatesHolder().makeDelegatesPerform(
            [&](GBCPServiceBrowserDelegate& d) { d.whiteListServiceBrowserDidFindEmptyWhiteList(*this); });
}

void GBCPWhiteListServiceBrowser::serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&)
{
    setupServices();
}

void GBCPWhiteListServiceBrowser::serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&,
    const std::shared_ptr<GBCloudPrintObject>&)
{
    stop();
}
