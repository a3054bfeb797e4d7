/*
 * Runs a white-list browser and reduces its stream of events to one report about the current
 * device. Events do not report directly: they schedule a result, and the delayed step cancels the
 * search and then tells the delegate. m_finishScheduled makes the first result win within a
 * search, while m_search lets a delayed step recognise that its own search is over.
 */
#include "cloudprint/browsers/MPWhiteListCPServiceProvider.h"

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "platform/foundation/Clock.h"

PLATFORM_DEFINE_CLASS(MPWhiteListCPServiceProvider);

MPWhiteListCPServiceProvider::~MPWhiteListCPServiceProvider()
{
    platform::Clock::cancelPerforms(this);
    // Reads the member instead of calling serviceBrowser(), which could create a browser and call
    // shared_from_this(), impossible during destruction.
    if (m_serviceBrowser) {
        m_serviceBrowser->removeDelegate(this);
        m_serviceBrowser->stop();
    }
}

std::shared_ptr<GBCPServiceBrowserDelegate> MPWhiteListCPServiceProvider::asBrowserDelegate()
{
    return std::shared_ptr<GBCPServiceBrowserDelegate>(shared_from_this(), static_cast<GBCPServiceBrowserDelegate*>(this));
}

const std::shared_ptr<GBCPWhiteListServiceBrowser>& MPWhiteListCPServiceProvider::serviceBrowser()
{
    if (!m_serviceBrowser) {
        m_serviceBrowser = GBCPWhiteListServiceBrowser::browser();
        m_serviceBrowser->addDelegate(asBrowserDelegate());
    }
    return m_serviceBrowser;
}

void MPWhiteListCPServiceProvider::start()
{
    m_thread.check();
    if (isStarted())
        return;
    ++m_search;
    m_finishScheduled = false;
    // The browser outlives a search but cancel() removes this delegate, so a later search has to
    // add it again.
    serviceBrowser()->addDelegate(asBrowserDelegate());
    serviceBrowser()->start();
    setStarted(true);
}

void MPWhiteListCPServiceProvider::cancel()
{
    m_thread.check();
    // Whatever this search still had scheduled reports nothing.
    ++m_search;
    platform::Clock::cancelPerforms(this);
    auto& browser = serviceBrowser();
    // Removed before stop(), so nothing the browser reports while stopping comes back here.
    browser->removeDelegate(this);
    browser->stop();
    MPCPServiceProvider::cancel();
}

bool MPWhiteListCPServiceProvider::checkPrintService(const std::shared_ptr<GBCPPrintService>& service) const
{
    auto current = currentDeviceSerialNumber();
    return service && current && service->serialNumber() == current;
}

void MPWhiteListCPServiceProvider::finishWithComplitionResult(bool found)
{
    auto self = shared_from_this();
    cancel();
    if (found)
        notifyDidFindService();
    else
        notifyDidNotFindService();
}

void MPWhiteListCPServiceProvider::scheduleFinish(bool found)
{
    // With found already scheduled, a later failure or stop returns here, and only found is
    // delivered.
    if (!isStarted() || m_finishScheduled)
        return;
    m_finishScheduled = true;
    std::weak_ptr<MPWhiteListCPServiceProvider> weak = std::static_pointer_cast<MPWhiteListCPServiceProvider>(shared_from_this());
    // The first start() makes this 1 and cancel() makes it 2, so a step holding 1 does nothing,
    // even if a new search has since started.
    const std::uint64_t search = m_search;
    platform::Clock::performAfterDelay(0.01, this, [weak, search, found] {
        auto self = weak.lock();
        if (self && self->m_search == search && self->isStarted())
            self->finishWithComplitionResult(found);
    });
}

void MPWhiteListCPServiceProvider::cloudPrintServiceBrowserDidResolvzAdadeService(GBCPServiceBrowser&,
    const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    // Checked here as well as in scheduleFinish(), because registering has an effect of its own
    // and must not happen after the result is decided.
    if (!isStarted() || m_finishScheduled)
        return;
    // A printer the favourites cannot keep (the service gave it no
    // identifier) is not reported found: it would not be remembered.
    if (checkPrintService(service) && GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registerPrintService(service)) {
        scheduleFinish(true);
    } else if (!moreComing) {
        scheduleFinish(false);
    }
}

void MPWhiteListCPServiceProvider::cloudPrintServiceBrowserDidUnresolvzAdadeService(GBCPServiceBrowser&,
    const std::shared_ptr<GBCPPrintService>& service, bool moreComing)
{
    // Failure of the current printer settles the search at once; failure of another one does so
    // only when no more are coming.
    if (checkPrintService(service) || !moreComing)
        scheduleFinish(false);
}

void MPWhiteListCPServiceProvider::cloudPrintServiceBrowserDidStopSearch(GBCPServiceBrowser&)
{
    scheduleFinish(false);
}

void MPWhiteListCPServiceProvider::whiteListServiceBrowserDidFindEmptyWhiteList(GBCPServiceBrowser&)
{
    scheduleFinish(false);
}
