/*
 * Turns Avahi browse events into delegate calls that name a service once, however many interfaces
 * and protocols carry it. A search creates the Avahi browser when the thread's daemon connection
 * is running; its callback records where a name is seen and queues found and removed events, which
 * a flush hands to the delegate as a batch. Starting and stopping both raise a generation number,
 * so a connection callback left over from an earlier search is ignored. A mutex-guarded list of
 * weak references lets a failed re-confirmation reach the browsers, each doing the work on its own
 * run loop.
 */
#include "platform/net/NetServiceBrowser.h"

#include <avahi-client/lookup.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/net/private/AvahiSupport.h"

namespace platform {

using namespace avahi_support;

PLATFORM_DEFINE_CLASS(NetServiceBrowser);

struct NetServiceBrowser::Impl : std::enable_shared_from_this<NetServiceBrowser::Impl> {
    NetServiceBrowser* owner { nullptr };
    std::shared_ptr<RunLoop> loop;
    AvahiServiceBrowser* browser { nullptr };
    // True from the start of a search until it stops or fails. Callbacks test it before they use
    // owner, because the destructor clears it and owner is a plain pointer.
    bool searching { false };
    unsigned generation { 0 };
    std::string type;   // with final dot
    std::string domain; // with final dot
    std::map<std::string, std::set<std::pair<int, int>>> seen; // name -> (interface, protocol)
    struct Pending {
        bool found;
        std::string name;
    };
    std::vector<Pending> pending;
    bool flushQueued { false };

    ~Impl() { clearBrowser(); }

    void clearBrowser()
    {
        if (browser)
            avahi_service_browser_free(browser);
        browser = nullptr;
    }

    void queue(bool found, const std::string& name)
    {
        pending.push_back({ found, name });
        // One queued flush serves all events that arrive before it runs.
        if (flushQueued)
            return;
        flushQueued = true;
        std::weak_ptr<Impl> weak = weak_from_this();
        loop->perform([weak] {
            if (auto self = weak.lock())
                self->flush();
        });
    }

    void flush()
    {
        flushQueued = false;
        // Taken out before the walk, so events queued while the delegate runs go into the next
        // batch and don't alter this one.
        auto events = std::move(pending);
        pending.clear();
        if (!searching || events.empty())
            return;
        // The delegate may release the last outside reference to the browser; this one keeps owner
        // valid until the loop ends.
        auto keep = owner->weak_from_this().lock();
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto delegate = owner->delegate();
            // Asked again for each event, since the delegate may stop the search or be replaced or
            // freed during the previous call.
            if (!delegate || !searching)
                return;
            auto service = NetService::create(domain, type, events[i].name);
            // Three events give true, true, false.
            bool moreComing = i + 1 < events.size();
            if (events[i].found)
                delegate->didFindService(*owner, service, moreComing);
            else
                delegate->didRemoveService(*owner, service, moreComing);
        }
    }

    static void changed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
        const char* name, const char*, const char*, AvahiLookupResultFlags, void* context)
    {
        auto* self = static_cast<Impl*>(context);
        if (!self->searching)
            return;
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            // A name new on (2, 0) is queued as found; the same name on (2, 1) only joins the set.
            // Removing (2, 0) leaves one entry and reports nothing, and removing (2, 1) empties
            // the set and queues the removal.
            auto& where = self->seen[name];
            bool first = where.empty();
            where.insert({ interface, protocol });
            if (first)
                self->queue(true, name);
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            auto it = self->seen.find(name);
            // A name that dropStale has already taken out ends here, so its removal isn't reported
            // twice.
            if (it == self->seen.end())
                break;
            it->second.erase({ interface, protocol });
            if (it->second.empty()) {
                self->seen.erase(it);
                self->queue(false, name);
            }
            break;
        }
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            // Ends the batch now; the flush still waiting on the run loop then finds nothing
            // pending and returns.
            self->flush();
            break;
        case AVAHI_BROWSER_FAILURE:
            self->fail(kNetServicesUnknownError);
            break;
        }
    }

    void fail(long code)
    {
        // Cleared before the delegate is told, so that it can start a new search from didNotSearch
        // without getting kNetServicesActivityInProgress.
        searching = false;
        clearBrowser();
        auto keep = owner->weak_from_this().lock();
        if (auto delegate = owner->delegate())
            delegate->didNotSearch(*owner, errorDict(code));
    }

    // The instance failed re-confirmation: report it gone.
    void dropStale(const std::string& name)
    {
        auto it = seen.find(name);
        if (!searching || it == seen.end())
            return;
        seen.erase(it);
        queue(false, name);
    }
};

namespace {

std::mutex& browserRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::weak_ptr<NetServiceBrowser::Impl>>& browserRegistry()
{
    static std::vector<std::weak_ptr<NetServiceBrowser::Impl>> browsers;
    return browsers;
}

} // namespace

NetServiceBrowser::NetServiceBrowser()
    : m_impl(std::make_shared<Impl>())
{
    m_impl->owner = this;
}

NetServiceBrowser::~NetServiceBrowser()
{
    m_impl->searching = false;
    m_impl->clearBrowser();
}

void NetServiceBrowser::searchForServicesOfType(const std::string& type, const std::string& domain)
{
    m_threadAffinity.check();
    auto delegate = this->delegate();
    if (m_impl->searching) {
        if (delegate)
            delegate->didNotSearch(*this, errorDict(kNetServicesActivityInProgress));
        return;
    }
    if (type.empty()) {
        if (delegate)
            delegate->didNotSearch(*this, errorDict(kNetServicesBadArgumentError));
        return;
    }
    m_impl->searching = true;
    m_impl->loop = RunLoop::current();
    // Kept with the final dot, as handed to delegates and compared in
    // dropStaleServiceFromBrowsers; the dot is taken off only for Avahi.
    m_impl->type = withFinalDot(type);
    m_impl->domain = withFinalDot(domain.empty() ? std::string("local.") : domain);
    m_impl->seen.clear();
    unsigned generation = ++m_impl->generation;
    {
        std::lock_guard lock(browserRegistryMutex());
        auto& browsers = browserRegistry();
        // Drops entries of destroyed browsers. One that searches again is listed twice; its second
        // dropStale finds the name gone and does nothing.
        browsers.erase(std::remove_if(browsers.begin(), browsers.end(), [](auto& w) { return w.expired(); }), browsers.end());
        browsers.push_back(m_impl);
    }
    if (delegate)
        delegate->netServiceBrowserWillSearch(*this);
    std::weak_ptr<Impl> weak = m_impl;
    AvahiConnection::forCurrentThread().whenRunning([weak, generation](bool ok) {
        auto impl = weak.lock();
        // Search, stop, search before the daemon is up leaves the first callback with generation 1
        // while the count is 3, so only the last one creates a browser.
        if (!impl || !impl->searching || generation != impl->generation)
            return;
        if (!ok) {
            impl->fail(kNetServicesNotFoundError);
            return;
        }
        impl->browser = avahi_service_browser_new(AvahiConnection::forCurrentThread().client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            withoutFinalDot(impl->type).c_str(), withoutFinalDot(impl->domain).c_str(), static_cast<AvahiLookupFlags>(0),
            &Impl::changed, impl.get());
        if (!impl->browser)
            impl->fail(kNetServicesBadArgumentError);
    });
}

void NetServiceBrowser::stop()
{
    m_threadAffinity.check();
    if (!m_impl->searching)
        return;
    m_impl->searching = false;
    ++m_impl->generation;
    m_impl->clearBrowser();
    // A flush already queued then has nothing to report after the stop.
    m_impl->pending.clear();
    if (auto delegate = this->delegate())
        delegate->netServiceBrowserDidStopSearch(*this);
}

// The type must carry its final dot, or it matches no browser.
void avahi_support::dropStaleServiceFromBrowsers(const std::string& type, const std::string& name)
{
    std::lock_guard lock(browserRegistryMutex());
    for (auto& weak : browserRegistry()) {
        auto browser = weak.lock();
        if (!browser || !browser->loop)
            continue;
        std::weak_ptr<NetServiceBrowser::Impl> target = browser;
        browser->loop->perform([target, type, name] {
            auto b = target.lock();
            if (b && b->type == type)
                b->dropStale(name);
        });
    }
}

} // namespace platform
