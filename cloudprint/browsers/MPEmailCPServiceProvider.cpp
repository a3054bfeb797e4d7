/*
 * Makes one service from the typed address, resolves it, and lets that single answer decide the
 * outcome. Both answers go through cancel() before the report, so the delegate sees a stopped
 * search and may start another from its callback.
 */
#include "cloudprint/browsers/MPEmailCPServiceProvider.h"

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "platform/foundation/UserDefaults.h"

PLATFORM_DEFINE_CLASS(MPEmailCPServiceProvider);

MPEmailCPServiceProvider::~MPEmailCPServiceProvider()
{
    if (m_printService)
        m_printService->removeDelegate(this);
}

void MPEmailCPServiceProvider::leavePrintService()
{
    if (m_printService)
        m_printService->removeDelegate(this);
    m_printService.reset();
}

void MPEmailCPServiceProvider::start()
{
    m_thread.check();
    if (isStarted() || !m_email || m_email->empty())
        return;
    platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*m_email), kMPManualWendraerEmailDefaultsKey);
    leavePrintService();
    m_printService = GBCPPrintService::serviceWithEmail(m_email);
    if (!m_printService) {
        cancel();
        return;
    }
    // Shares ownership with this provider but points at its delegate base, so no second owner
    // count is made.
    m_printService->addDelegate(std::shared_ptr<MPServiceDelegate>(shared_from_this(), static_cast<MPServiceDelegate*>(this)));
    // Set before resolve(): an answer arriving within that call clears the flag through cancel(),
    // and setting it afterwards would leave it on.
    setStarted(true);
    m_printService->resolve();
}

void MPEmailCPServiceProvider::cancel()
{
    m_thread.check();
    leavePrintService();
    MPCPServiceProvider::cancel();
}

void MPEmailCPServiceProvider::serviceDidResolveAttributes(MPService& service)
{
    if (&service != m_printService.get())
        return;
    // cancel() resets m_printService, and the service is still needed below.
    auto resolved = m_printService;
    // Kept alive through the delegate's answer.
    auto self = shared_from_this();
    cancel();
    auto current = currentDeviceSerialNumber();
    // The serial number is compared first, so another printer is not registered: an address
    // resolving to SN0001 while SN0002 is current gives not found.
    if (current && resolved->serialNumber() == current
        && GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registerPrintService(resolved)) {
        notifyDidFindService();
    } else {
        notifyDidNotFindService();
    }
}

void MPEmailCPServiceProvider::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    if (&service != m_printService.get())
        return;
    auto self = shared_from_this();
    cancel();
    notifyDidNotFindService();
}
