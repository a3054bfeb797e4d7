#pragma once
// How every subsystem reads and writes a printer's data model. A caller
// hands an MPTOVARequest to the printer's provider and gets the response or
// an error (domain "kMPTOVAProviderDomain", or the HTTP client's own error
// for a transport failure) back on its own thread, through the delegate, a
// completion block, or both. The provider first finds which of the
// printer's addresses answers, once, then passes requests to the shared
// scheduler. It does no networking itself.
//
// A provider is used from the thread that made it, whose run loop must run
// (Debug builds check). Providers are not shared; all of them share the
// scheduler, processors and caches.
//
// Results always come later, from the run loop, never inside the call
// that schedules. A request for the discovery tree of a printer whose tree
// the data-model thread holds already, while no request this provider sent
// before it is unanswered, is answered here from that tree (through this
// thread's run loop) without a trip to the data-model thread; so is such a
// request waiting for the printer's address when the address is found.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVARequestSchedulerDelegate.h"

class MPTOVAHostResolver;
class MPTOVAProvider;

// Keys of the completion dictionary.
inline constexpr const char* kMPTOVARequestValueKey = "TOVARequestValue";
inline constexpr const char* kMPTOVAResponseValueKey = "TOVAResponseValue";
inline constexpr const char* kMPTOVADiscoveryTreeValueKey = "TOVADiscoveryTreeValue";

// Every operation is optional.
class MPTOVAProviderDelegate {
public:
    virtual ~MPTOVAProviderDelegate() = default;
    virtual void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) { }
    virtual void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree) { }
    virtual void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) { }
};

class MPTOVAProvider : public MPTOVARequestSchedulerDelegate, public std::enable_shared_from_this<MPTOVAProvider> {
public:
    // The dictionary holds some of the keys above; either argument may be empty.
    using Completion = std::function<void(const platform::Value& values, const std::optional<platform::Error>& error)>;

    // Nothing for an empty list. Every call makes a new provider.
    static std::shared_ptr<MPTOVAProvider> TOVAProviderForDeviceURIs(std::vector<std::shared_ptr<MPIPAddress>> hosts);
    // For anything with IPAddresses() (a device, a service).
    template <class T>
    static std::shared_ptr<MPTOVAProvider> TOVAProviderForDevice(const T& device)
    {
        return TOVAProviderForDeviceURIs(device.IPAddresses());
    }
    template <class T>
    static std::shared_ptr<MPTOVAProvider> TOVAProviderForService(const T& service)
    {
        return TOVAProviderForDeviceURIs(service.IPAddresses());
    }

    explicit MPTOVAProvider(std::vector<std::shared_ptr<MPIPAddress>> hosts);
    ~MPTOVAProvider() override;

    void scheduleRequest(const std::shared_ptr<MPTOVARequest>& request);
    void scheduleRequest(const std::shared_ptr<MPTOVARequest>& request, Completion completion);
    // Drops the request's block at once; nothing once it was answered.
    void cancelRequest(const std::shared_ptr<MPTOVARequest>& request);
    // Cancels every request sent and drops every block. Requests still
    // waiting for the host are sent later; only the delegate hears of them.
    void cancel();

    std::shared_ptr<MPTOVAProviderDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPTOVAProviderDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::shared_ptr<MPIPAddress>>& hosts() const { return m_hosts; }
    const std::shared_ptr<MPIPAddress>& resolvedHost() const { return m_resolvedHost; }

    void TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler* scheduler, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAHostResolver>& hostResolver();
    void sendToScheduler(const std::shared_ptr<MPTOVARequest>& request);
    // True when the request is answered from a tree the scheduler knows.
    bool answerFromKnownTree(const std::shared_ptr<MPTOVARequest>& request);
    void forgetRequest(const std::shared_ptr<MPTOVARequest>& request);
    void hostResolved(std::shared_ptr<MPIPAddress> host);
    Completion takeCompletion(const std::shared_ptr<MPTOVARequest>& request);

    std::shared_ptr<MPTOVAHostResolver> m_hostResolver;
    std::vector<std::shared_ptr<MPTOVARequest>> m_requestsQueue;
    std::vector<std::shared_ptr<MPIPAddress>> m_hosts;
    std::weak_ptr<MPTOVAProviderDelegate> m_delegate;
    std::map<std::string, Completion> m_requestCompletionsMap;
    // Identifiers of the requests sent to the scheduler and not answered
    // yet, and of the tree requests whose answer is on its way here.
    std::unordered_set<std::string> m_requestsSent;
    std::unordered_set<std::string> m_treeAnswersDue;
    std::shared_ptr<MPIPAddress> m_resolvedHost;
    platform::ThreadAffinity m_threadAffinity;
};
