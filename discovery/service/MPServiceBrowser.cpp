#include "discovery/service/MPServiceBrowser.h"

#include "platform/foundation/Thread.h"

// The shared reachability tracker holds its delegates weakly; the browser
// owns this forwarder so that the tracker never outlives a dangling browser.
class MPServiceBrowser::ReachabilityListener : public MPReachabilityDelegate {
public:
    explicit ReachabilityListener(MPServiceBrowser& browser) : m_browser(browser) { }
    void reachabilityDidChange(MPReachability& reachability) override { m_browser.reachabilityDidChange(reachability); }

private:
    MPServiceBrowser& m_browser;
};

MPServiceBrowser::MPServiceBrowser(std::set<std::string> discoveryServiceTypes)
    : m_discoveryServiceTypes(std::move(discoveryServiceTypes))
    , m_reachability(MPReachability::sharedReachabilityForLocalWiFiConnection())
    , m_listener(std::make_shared<ReachabilityListener>(*this))
{
    if (m_reachability)
        m_reachability->addDelegate(m_listener);
}

MPServiceBrowser::~MPServiceBrowser()
{
    m_started = false;
    m_browsingThread.reset();
    if (m_reachability)
        m_reachability->removeDelegate(m_listener.get());
}

void MPServiceBrowser::start()
{
    if (m_started)
        return;
    m_started = true;
    m_browsingThread = platform::Thread::current();
    if (m_reachability && m_reachability->isReachableViaWiFi())
        startBrowserActivity();
}

void MPServiceBrowser::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_browsingThread.reset();
    stopBrowserActivity();
}

void MPServiceBrowser::reachabilityDidChange(MPReachability& reachability)
{
    std::shared_ptr<platform::Thread> thread = m_browsingThread;
    if (!thread || !thread->isExecuting())
        return;
    bool reachable = reachability.isReachableViaWiFi();
    std::weak_ptr<MPServiceBrowser> weakSelf = weak_from_this();
    thread->perform([weakSelf, reachable] {
        auto self = weakSelf.lock();
        if (!self || !self->m_started)
            return;
        if (reachable)
            self->startBrowserActivity();
        else
            self->stopBrowserActivity();
    });
}
