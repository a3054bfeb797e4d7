#pragma once
// The base of the service browsers (Bonjour, typed addresses). A browser is
// started on its browsing thread and runs its browsing activity there only
// while the local Wi-Fi network is reachable; reachability changes, which
// arrive on the main thread, are handed to the browsing thread.
//
// Browsers are owned by std::shared_ptr (a browser not so owned ignores
// reachability changes). A subclass's destructor calls stop() itself: the
// base cannot reach the subclass's activity once it is being destroyed.
//
// Lives on its browsing thread; only reachabilityDidChange and
// browsingThread() may be called from other threads (Debug builds check).

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/network/MPReachability.h"
#include "discovery/service/MPDeviceDescriptor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
class Thread;
}

class MPRawService;
class MPServiceBrowser;

// What a browser reports to its delegate (the devices manager); every
// operation optional.
class MPServiceBrowserDelegate {
public:
    virtual ~MPServiceBrowserDelegate() = default;
    virtual void serviceBrowserWillSearch(MPServiceBrowser& browser) { }
    virtual void serviceBrowserDidStopSearch(MPServiceBrowser& browser) { }
    virtual void serviceBrowser(MPServiceBrowser& browser, const std::shared_ptr<MPRawService>& didFindService) { }
    virtual void serviceBrowser(MPServiceBrowser& browser, const std::shared_ptr<MPRawService>& didRemoveService,
        bool moreComing) { }
    virtual void serviceBrowserDidComplete(MPServiceBrowser& browser) { }
    virtual void serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser& browser,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor) { }
};

class MPServiceBrowser : public MPReachabilityDelegate, public std::enable_shared_from_this<MPServiceBrowser> {
public:
    explicit MPServiceBrowser(std::set<std::string> discoveryServiceTypes);
    ~MPServiceBrowser() override;
    MPServiceBrowser(const MPServiceBrowser&) = delete;
    MPServiceBrowser& operator=(const MPServiceBrowser&) = delete;

    const std::set<std::string>& discoveryServiceTypes() const { return m_discoveryServiceTypes; }
    std::shared_ptr<MPServiceBrowserDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPServiceBrowserDelegate>& delegate) { m_delegate = delegate; }
    bool isStarted() const { return m_started; }
    // Null while stopped.
    std::shared_ptr<platform::Thread> browsingThread() const;

    // On the browsing thread.
    void start();
    void stop();

    // From any thread (the tracker tells on the main thread): hands the
    // change to the browsing thread without waiting.
    void reachabilityDidChange(MPReachability& reachability) override;

    // Subclasses attach and detach their browsing here.
    virtual void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) { }
    virtual void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) { }

    // Searches for one described printer; a failure is reported with
    // serviceBrowserDidFailToFindServiceWithDescriptor.
    virtual void searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor,
        const std::string& serviceType) = 0;
    virtual void cancelSearch() = 0;
    virtual void startBrowserActivity() = 0;
    virtual void stopBrowserActivity() = 0;

protected:
    // The browsing thread, from start(); subclasses check it at their entry
    // points (search, cancel, activity, scheduling).
    platform::ThreadAffinity m_threadAffinity;

private:
    class ReachabilityListener;
    void setBrowsingThread(std::shared_ptr<platform::Thread> thread);

    std::set<std::string> m_discoveryServiceTypes;
    std::weak_ptr<MPServiceBrowserDelegate> m_delegate;
    std::atomic<bool> m_started { false };
    mutable std::mutex m_threadMutex;
    std::shared_ptr<platform::Thread> m_browsingThread; // guarded by m_threadMutex
    std::shared_ptr<MPReachability> m_reachability;
    std::shared_ptr<ReachabilityListener> m_listener;
};
