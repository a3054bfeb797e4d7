#pragma once
// Finds DNS-SD services of one type in a domain and reports their coming
// and going. Served by the run loop of the thread that starts the search
// (default mode); the delegate is called on that thread. A browser lives on
// the thread that made it, which starts and stops the search; Debug builds
// check the entry points.
//
// The moreComing flag: the daemon says when it has told everything it
// knows for now, not whether another event follows at once. Events that
// arrive together are handed over together: every event but the last of a
// batch says moreComing, and a batch ends when the run loop has nothing
// more from the daemon or the daemon reports that all is told for now. A
// service seen on several interfaces or protocols is reported once, found
// with the first and removed with the last.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"
#include "platform/net/NetService.h"

namespace platform {

class NetServiceBrowser;

// Every operation optional.
class NetServiceBrowserDelegate {
public:
    virtual ~NetServiceBrowserDelegate() = default;
    virtual void netServiceBrowserWillSearch(NetServiceBrowser& browser) { }
    virtual void didNotSearch(NetServiceBrowser& browser, const Value& errorDict) { }
    virtual void didFindService(NetServiceBrowser& browser, const std::shared_ptr<NetService>& service, bool moreComing) { }
    virtual void didRemoveService(NetServiceBrowser& browser, const std::shared_ptr<NetService>& service, bool moreComing) { }
    virtual void netServiceBrowserDidStopSearch(NetServiceBrowser& browser) { }
};

class NetServiceBrowser : public Object {
    PLATFORM_CLASS(NetServiceBrowser, Object)
public:
    NetServiceBrowser();
    ~NetServiceBrowser() override;

    void setDelegate(std::weak_ptr<NetServiceBrowserDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<NetServiceBrowserDelegate> delegate() const { return m_delegate.lock(); }
    void scheduleInRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode) { }
    void removeFromRunLoop(const std::shared_ptr<RunLoop>& loop, std::string_view mode) { }

    // Type "_pdl-datastream._tcp.", domain "local." (empty: the default).
    void searchForServicesOfType(const std::string& type, const std::string& domain);
    void stop();

    struct Impl; // internal

private:
    friend struct NetServiceAccess;
    std::weak_ptr<NetServiceBrowserDelegate> m_delegate;
    std::shared_ptr<Impl> m_impl;
    ThreadAffinity m_threadAffinity;
};

} // namespace platform
