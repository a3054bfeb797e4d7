#pragma once
// The browser of the signed-in account's white list: the printers
// registered to the account, fetched from the cloud print service, one
// cloud print service per listed printer. The list is fetched on the first
// tick and again whenever no listed printer waits for its first
// resolution; a failed fetch stops the browser. Resolve and unresolve
// reports carry "more coming" while listed printers still wait.
//
// Stopping forgets the printers that waited, so a browser started again
// fetches its white list again. A white list is taken up to
// `maximumWhiteListEntries` printers (a setting); the rest are skipped.
//
// Lives on the thread that starts it (the main thread), whose run loop runs.

#include <cstddef>

#include "cloudprint/browsers/GBCPServiceBrowser.h"
#include "cloudprint/resources/GBCloudPrintPrinter.h"
#include "platform/foundation/ThreadAffinity.h"

class GBCPWhiteListServiceBrowser : public GBCPServiceBrowser {
    PLATFORM_CLASS(GBCPWhiteListServiceBrowser, GBCPServiceBrowser)
public:
    static constexpr std::size_t kDefaultMaximumWhiteListEntries = 100;

    GBCPWhiteListServiceBrowser() = default;
    ~GBCPWhiteListServiceBrowser() override;
    [[nodiscard]] static std::shared_ptr<GBCPWhiteListServiceBrowser> browser()
    {
        return browserWithBrowseInterval<GBCPWhiteListServiceBrowser>(kDefaultBrowseInterval);
    }

    [[nodiscard]] bool isStarted() const { return m_started; }
    // A manager of its own for the account's service.
    [[nodiscard]] const std::shared_ptr<GBCloudPrintServiceManager>& serviceManager();
    [[nodiscard]] const std::shared_ptr<GBCloudPrintPrinterReferences>& printers();
    [[nodiscard]] const ServiceList& resolvingServices() const { return m_resolvingServices; }

    std::size_t maximumWhiteListEntries { kDefaultMaximumWhiteListEntries };

    void start() override;
    void stop() override;
    void browse() override;
    void removeService(const std::shared_ptr<GBCPPrintService>& service) override;
    void resolveService(const std::shared_ptr<GBCPPrintService>& service) override;
    void notifyDidResolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing) override;
    void notifyDidUnresolveService(const std::shared_ptr<GBCPPrintService>& service, bool moreComing) override;

    void obtainReferences();
    void setupServices();
    void addPrintServiceWithReference(const std::shared_ptr<GBCloudPrintPrinterReference>& reference);
    void removzAdadeServiceWithLink(const std::string& link);
    [[nodiscard]] std::shared_ptr<GBCPPrintService> printServiceWithLink(const std::string& link) const;
    [[nodiscard]] std::vector<std::string> linksFromReferences() const;

    // GBCloudPrintServiceManagerDelegate.
    void serviceManagerDidResolveObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override;
    void serviceManagerDidFailWithError(GBCloudPrintServiceManager&, const platform::Error&,
        const std::shared_ptr<GBCloudPrintObject>&) override;

private:
    bool m_started { false };
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    std::shared_ptr<GBCloudPrintPrinterReferences> m_printers;
    ServiceList m_resolvingServices;
    platform::ThreadAffinity m_thread;
};
