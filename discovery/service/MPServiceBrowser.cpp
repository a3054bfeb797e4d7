#include "discovery/service/MPServiceBrowser.h"

#include <mutex>

#include "platform/foundation/Thread.h"

// The shared reachability tracker holds its delegates weakly but calls them
// from a snapshot on its own thread, so a delivery may reach this forwarder
// while the browser is being destroyed, or after. The forwarder therefore
// holds the browser weakly (from start(), once an owner exists) and a
// delivery works on a strong reference it took under the lock, or on none.
class MPServiceBrowser::ReachabilityListener : public MPReachabilityDelegate {
public:
    void reachabilityDidChange(MPReachability& reachability) override
    {
        std::shared_ptr<MPServiceBrowser> browser;
        {
            std::lock_guard lock(m_mutex);
            browser = m_browser.lock();
        }
        if (!browser)
            return;
        browser->reachabilityDidChange(reachability);
        // This reference may be the last one; the browser goes on its
        // browsing thread, where its destructor may stop it.
        if (auto thread = browser->browsingThread())
            thread->perform([browser = std::move(browser)] { });
    }

    void attach(std::weak_ptr<MPServiceBrowser> browser)
    {
        std::lock_guard lock(m_mutex);
        m_browser = std::move(browser);
    }

    void detach() { attach({}); }

private:
    std::mutex m_mutex;
    std::weak_ptr<MPServiceBrowser> m_browser;
};

MPServiceBrowser::MPServiceBrowser(std::set<std::string> discoveryServiceTypes)
    : m_discoveryServiceTypes(std::move(discoveryServiceTypes))
    , m_reachability(MPReachability::sharedReachabilityForLocalWiFiConnection())
    , m_listener(std::make_shared<ReachabilityListener>())
{
    if (m_reachability)
        m_reachability->addDelegate(m_listener);
}

MPServiceBrowser::~MPServiceBrowser()
{
    m_listener->detach();
    if (m_reachability)
        m_reachability->removeDelegate(m_listener.get());
    m_started = false;
    setBrowsingThread(nullptr);
}

std::shared_ptr<platform::Thread> MPServiceBrowser::browsingThread() const
{
    std::lock_guard lock(m_threadMutex);
    return m_browsingThread;
}

void MPServiceBrowser::setBrowsingThread(std::shared_ptr<platform::Thread> thread)
{
    std::lock_guard lock(m_threadMutex);
    m_browsingThread = std::move(thread);
}

void MPServiceBrowser::start()
{
    // The thread that starts a stopped browser becomes its browsing thread.
    if (!m_started)
        m_threadAffinity.rebindToCurrentThread();
    m_threadAffinity.check();
    if (m_started)
        return;
    m_started = true;
    setBrowsingThread(platform::Thread::current());
    m_listener->attach(weak_from_this());
    if (m_reachability && m_reachability->isReachableViaWiFi())
        startBrowserActivity();
}

void MPServiceBrowser::stop()
{
    if (!m_started)
        return;
    m_threadAffinity.check();
    m_started = false;
    setBrowsingThread(nullptr);
    stopBrowserActivity();
}

void MPServiceBrowser::reachabilityDidChange(MPReachability& reachability)
{
    std::shared_ptr<platform::Thread> thread = browsingThread();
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
