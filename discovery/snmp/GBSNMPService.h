#pragma once
// The SNMP version 1 client: sends GET and SET requests for one object
// identifier over UDP, resends them, matches the answers and tells each
// request's delegate its answer or its time-out, all on the run loop the
// service is scheduled in. One default service per thread; a service lives
// on the thread that made it and is scheduled in that thread's run loop
// (Debug builds check the entry points).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/snmp/GBSNMPRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
class Timer;
}

class MPSNMPSocketFacade;

class GBSNMPService {
public:
    virtual ~GBSNMPService() = default;

    // The calling thread's service, made on first use.
    static std::shared_ptr<GBSNMPService> defaultService();
    static void resetDefaultService();
    // A new service of the one concrete kind.
    static std::shared_ptr<GBSNMPService> create();

    virtual std::shared_ptr<GBSNMPRequest> requestForNetService(const IMPNetService& service, std::optional<std::string> oid) = 0;
    virtual std::shared_ptr<MPSNMPSetRequest> requestSETForNetService(const IMPNetService& service, std::optional<std::string> oid) = 0;
    // One run loop and mode at a time: scheduling again elsewhere, or
    // removing from a run loop or mode it is not scheduled in, does nothing.
    virtual void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) = 0;
    virtual void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) = 0;
    // False when the request was not sent at all; no delegate message follows then.
    virtual bool scheduleRequest(const std::shared_ptr<GBSNMPRequestBase>& request) = 0;
    virtual void removeRequest(const std::shared_ptr<GBSNMPRequestBase>& request) = 0;
    virtual void removeRequestsWithDelegate(const GBSNMPRequestDelegate* delegate) = 0;
};

class GBSocketSNMPService : public GBSNMPService, public std::enable_shared_from_this<GBSocketSNMPService> {
public:
    static std::shared_ptr<GBSocketSNMPService> create();
    ~GBSocketSNMPService() override;

    std::shared_ptr<GBSNMPRequest> requestForNetService(const IMPNetService& service, std::optional<std::string> oid) override;
    std::shared_ptr<MPSNMPSetRequest> requestSETForNetService(const IMPNetService& service, std::optional<std::string> oid) override;
    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    bool scheduleRequest(const std::shared_ptr<GBSNMPRequestBase>& request) override;
    void removeRequest(const std::shared_ptr<GBSNMPRequestBase>& request) override;
    void removeRequestsWithDelegate(const GBSNMPRequestDelegate* delegate) override;

    const std::vector<std::shared_ptr<GBSNMPRequestBase>>& requests() const { return m_requests; }
    bool hasRequestsTimerForTesting() const { return m_requestsTimer != nullptr; }
    const std::shared_ptr<MPSNMPSocketFacade>& socketFacade() const { return m_socketFacade; }

    bool sendRequest(GBSNMPRequestBase& request);
    void processResponse(const std::shared_ptr<GBSNMPResponce>& responce);
    void dataArrived(const platform::Data& datagram, const platform::Data& address);
    void checkRequestsTimeout();

private:
    GBSocketSNMPService() = default;
    void stopTimer();
    // Sets the clock for the earliest pending request, or drops it when
    // none is pending.
    void armRequestsTimer(const std::vector<const GBSNMPRequestBase*>& failedResends);

    std::shared_ptr<MPSNMPSocketFacade> m_socketFacade;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::vector<std::shared_ptr<GBSNMPRequestBase>> m_requests;
    std::shared_ptr<platform::Timer> m_requestsTimer;
    platform::ThreadAffinity m_threadAffinity;
};
