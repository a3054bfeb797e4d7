#pragma once
// Finds the current printer's cloud print service in the signed-in
// account's white list (a white-list browser of its own). Every outcome is
// delivered a moment later (0.01 s, on the run loop), and only the first
// outcome of a search is: later events of the same search, and any after
// a cancel, report nothing.

#include <cstdint>

#include "cloudprint/browsers/GBCPWhiteListServiceBrowser.h"
#include "cloudprint/browsers/MPCPServiceProvider.h"

class MPWhiteListCPServiceProvider : public MPCPServiceProvider, public GBCPServiceBrowserDelegate {
    PLATFORM_CLASS(MPWhiteListCPServiceProvider, MPCPServiceProvider)
public:
    MPWhiteListCPServiceProvider() = default;
    ~MPWhiteListCPServiceProvider() override;

    int providerType() const override { return 3; }
    bool isAbleToWorkInDeviceOfflineState() const override { return true; }

    [[nodiscard]] const std::shared_ptr<GBCPWhiteListServiceBrowser>& serviceBrowser();

    void start() override;
    void cancel() override;
    [[nodiscard]] bool checkPrintService(const std::shared_ptr<GBCPPrintService>& service) const;
    void finishWithComplitionResult(bool found);

    // GBCPServiceBrowserDelegate.
    void cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool moreComing) override;
    void cloudPrintServiceBrowserDidUnresolvzAdadeService(GBCPServiceBrowser&, const std::shared_ptr<GBCPPrintService>&, bool moreComing) override;
    void cloudPrintServiceBrowserDidStopSearch(GBCPServiceBrowser&) override;
    void whiteListServiceBrowserDidFindEmptyWhiteList(GBCPServiceBrowser&) override;

private:
    [[nodiscard]] std::shared_ptr<GBCPServiceBrowserDelegate> asBrowserDelegate();
    // The search's outcome, once: the first event decides.
    void scheduleFinish(bool found);

    std::shared_ptr<GBCPWhiteListServiceBrowser> m_serviceBrowser;
    std::uint64_t m_search { 0 };
    bool m_finishScheduled { false };
};
