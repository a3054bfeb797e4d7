/*
 * Sends requests over one datagram socket, repeats them until answered or timed out, and hands
 * answers to their delegates. A request is sent at once when scheduled and then waits in a pending
 * list. A one-shot timer wakes for the earliest due request, resends or expires what is due, and
 * is set again. Incoming datagrams are split into answers, and each is matched against the pending
 * list. The service must be in a run loop for the timer to run, and its operations are bound to
 * one thread.
 */
#include "discovery/snmp/GBSNMPService.h"

#include <algorithm>

#include "discovery/snmp/MPSNMPSocketFacade.h"
#include "platform/foundation/Timer.h"

namespace {

constexpr double kSendTimeout = 0.3;
constexpr double kResendInterval = GBSNMPRequestBase::kResendInterval;

} // namespace

std::shared_ptr<GBSNMPService> GBSNMPService::create() { return GBSocketSNMPService::create(); }

namespace {

std::shared_ptr<GBSNMPService>& threadDefaultService()
{
    // One slot for each thread, so a default service is not shared between threads.
    thread_local std::shared_ptr<GBSNMPService> service;
    return service;
}

} // namespace

std::shared_ptr<GBSNMPService> GBSNMPService::defaultService()
{
    // Must be a reference: the new service is then stored in the thread's slot and not in a local
    // copy.
    auto& service = threadDefaultService();
    if (!service)
        service = create();
    return service;
}

void GBSNMPService::resetDefaultService() { threadDefaultService().reset(); }

std::shared_ptr<GBSocketSNMPService> GBSocketSNMPService::create()
{
    std::shared_ptr<GBSocketSNMPService> service(new GBSocketSNMPService());
    service->m_socketFacade = MPSNMPSocketFacade::sendDataSocketWithType(MPSNMPSocketType::Datagram, MPSNMPSocketProtocol::Default);
    // The service owns the facade, which holds this callback; a strong pointer here would form a
    // cycle and neither would be freed.
    std::weak_ptr<GBSocketSNMPService> weak = service;
    service->m_socketFacade->setSendDataCompletion([weak](IMPSNMPSocket&, const platform::Data& address, const platform::Data& data) {
        // The callback delivers the address first, while dataArrived takes the datagram first.
        if (auto self = weak.lock())
            self->dataArrived(data, address);
    });
    return service;
}

GBSocketSNMPService::~GBSocketSNMPService() { stopTimer(); }

std::shared_ptr<GBSNMPRequest> GBSocketSNMPService::requestForNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    return GBSNMPRequest::requestWithNetService(service, std::move(oid));
}

std::shared_ptr<MPSNMPSetRequest> GBSocketSNMPService::requestSETForNetService(const IMPNetService& service, std::optional<std::string> oid)
{
    return MPSNMPSetRequest::create(service, std::move(oid));
}

// The socket and the clock always share one run loop and mode: the facade
// ignores a second schedule elsewhere and a removal from anywhere else, and
// so does the service.
void GBSocketSNMPService::scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (m_runLoop || !loop || mode.empty())
        return;
    m_socketFacade->scheduleInRunLoop(loop, mode);
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
}

void GBSocketSNMPService::removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // Loop and mode must both equal those given when scheduling, otherwise nothing changes.
    if (!m_runLoop || m_runLoop != loop || m_runLoopMode != mode)
        return;
    m_socketFacade->removeFromRunLoop(loop, mode);
    stopTimer();
    m_runLoop.reset();
    m_runLoopMode.clear();
    // Pending requests are dropped without a time-out notice to their delegates.
    m_requests.clear();
}

void GBSocketSNMPService::stopTimer()
{
    if (m_requestsTimer) {
        m_requestsTimer->invalidate();
        m_requestsTimer.reset();
    }
}

// Tries the addresses in order until the socket accepts one, which it reports with 0. However many
// addresses are tried, a successful send uses up one retry; a failed one leaves counter and clock
// unchanged.
bool GBSocketSNMPService::sendRequest(GBSNMPRequestBase& request)
{
    m_threadAffinity.check();
    for (const auto& address : request.addresses()) {
        const auto bytes = request.requestData();
        // No bytes means the request cannot be sent at all, so other addresses would not help.
        if (bytes.empty())
            return false;
        if (m_socketFacade->sendData(bytes, address, kSendTimeout) == 0) {
            request.registerLastOperation();
            return true;
        }
    }
    return false;
}

bool GBSocketSNMPService::scheduleRequest(const std::shared_ptr<GBSNMPRequestBase>& request)
{
    m_threadAffinity.check();
    // A request whose first send fails is not queued, and the caller learns this from the false
    // result.
    if (!request || !sendRequest(*request))
        return false;
    m_requests.push_back(request);
    // A clock already set wakes for an earlier request; this one's turn is
    // taken at that wake.
    if (!m_requestsTimer)
        armRequestsTimer({});
    return true;
}

// The clock wakes when the earliest pending request is due, not on a fixed
// beat: a beat that comes a hair before a request is due would leave it a
// whole beat more. A request whose resend failed is tried again one
// interval later.
void GBSocketSNMPService::armRequestsTimer(const std::vector<const GBSNMPRequestBase*>& failedResends)
{
    stopTimer();
    if (m_requests.empty() || !m_runLoop)
        return;
    // The upper limit of the wait. With requests due in 0.7 and 0.2 seconds, the minimum below
    // gives 0.2.
    double wait = kResendInterval;
    for (const auto& request : m_requests) {
        const bool failed = std::find(failedResends.begin(), failedResends.end(), request.get()) != failedResends.end();
        // A failed resend did not move the request's clock, so its own remaining time is 0 and
        // would wake the timer again at once.
        wait = std::min(wait, failed ? kResendInterval : request->timeUntilNextOperation());
    }
    std::weak_ptr<GBSocketSNMPService> weak = weak_from_this();
    m_requestsTimer = platform::Timer::create(wait, false, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->checkRequestsTimeout();
    });
    m_runLoop->addTimer(m_requestsTimer, m_runLoopMode);
}

// Leaves the timer alone; a wake with nothing pending just does not set it again.
void GBSocketSNMPService::removeRequest(const std::shared_ptr<GBSNMPRequestBase>& request)
{
    m_threadAffinity.check();
    m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), request), m_requests.end());
}

// A null delegate removes nothing, since hasDelegate is false for null.
void GBSocketSNMPService::removeRequestsWithDelegate(const GBSNMPRequestDelegate* delegate)
{
    m_threadAffinity.check();
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(),
                         [delegate](const auto& request) { return request->hasDelegate(delegate); }),
        m_requests.end());
}

// With three sends one second apart, an unanswered request goes out at about 0, 1 and 2 seconds
// and times out at about 3.
void GBSocketSNMPService::checkRequestsTimeout()
{
    m_threadAffinity.check();
    // Keeps the service alive if a delegate releases the last other reference during its callback.
    auto self = shared_from_this();
    // Delegates may schedule or remove requests while being notified, which would invalidate an
    // iteration over m_requests itself.
    const auto snapshot = m_requests;
    std::vector<std::shared_ptr<GBSNMPRequestBase>> expired;
    std::vector<const GBSNMPRequestBase*> failedResends;
    for (const auto& request : snapshot) {
        if (request->shouldBeResent()) {
            if (!sendRequest(*request))
                failedResends.push_back(request.get());
        } else if (request->timeoutExpired()) {
            request->notifyTimeout();
            expired.push_back(request);
        }
    }
    for (const auto& request : expired) {
        request->setDelegate(nullptr);
        removeRequest(request);
    }
    // Comes after the removal, because an expired request still in the list would have 0 seconds
    // left and cause an immediate wake.
    armRequestsTimer(failedResends);
}

// One answer completes every request it matches, and each is removed after its first answer. An
// answer that matches none is ignored.
void GBSocketSNMPService::processResponse(const std::shared_ptr<GBSNMPResponce>& responce)
{
    m_threadAffinity.check();
    const auto snapshot = m_requests;
    std::vector<std::shared_ptr<GBSNMPRequestBase>> answered;
    for (const auto& request : snapshot) {
        if (request->matchesResponce(*responce)) {
            request->notifyResponce(responce);
            answered.push_back(request);
        }
    }
    for (const auto& request : answered)
        removeRequest(request);
}

void GBSocketSNMPService::dataArrived(const platform::Data& datagram, const platform::Data& address)
{
    m_threadAffinity.check();
    // Several answers may follow from one datagram, and a delegate called for the first could
    // release the service before the rest are handled.
    auto self = shared_from_this();
    auto answers = GBSNMPResponce::responcesListWithData(datagram, address);
    if (!answers)
        return;
    for (const auto& answer : *answers)
        processResponse(answer);
}
