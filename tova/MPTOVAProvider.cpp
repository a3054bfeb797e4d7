#include "tova/MPTOVAProvider.h"

#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAHostResolver.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/MPTOVAResponse.h"

using platform::Value;

std::shared_ptr<MPTOVAProvider> MPTOVAProvider::TOVAProviderForDeviceURIs(std::vector<std::shared_ptr<MPIPAddress>> hosts)
{
    if (hosts.empty())
        return nullptr;
    return std::make_shared<MPTOVAProvider>(std::move(hosts));
}

MPTOVAProvider::MPTOVAProvider(std::vector<std::shared_ptr<MPIPAddress>> hosts) : m_hosts(std::move(hosts)) { }

MPTOVAProvider::~MPTOVAProvider()
{
    if (m_hostResolver)
        m_hostResolver->cancel();
}

const std::shared_ptr<MPTOVAHostResolver>& MPTOVAProvider::hostResolver()
{
    if (!m_hostResolver)
        m_hostResolver = std::make_shared<MPTOVAHostResolver>(m_hosts);
    return m_hostResolver;
}

void MPTOVAProvider::scheduleRequest(const std::shared_ptr<MPTOVARequest>& request, Completion completion)
{
    m_threadAffinity.check();
    if (!request)
        return;
    if (completion && !request->identifier().empty())
        m_requestCompletionsMap[request->identifier()] = std::move(completion);
    scheduleRequest(request);
}

void MPTOVAProvider::scheduleRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!request)
        return;
    request->setHost(m_resolvedHost);
    if (m_resolvedHost) {
        if (!answerFromKnownTree(request))
            sendToScheduler(request);
        return;
    }
    m_requestsQueue.push_back(request);
    // The resolver may be owned by a provider that is gone by the time it
    // answers; then the queued requests simply go with it.
    std::weak_ptr<MPTOVAProvider> weakSelf = weak_from_this();
    hostResolver()->resolveHostWithCompletion([weakSelf](std::shared_ptr<MPIPAddress> host) {
        if (auto self = weakSelf.lock())
            self->hostResolved(std::move(host));
    });
}

void MPTOVAProvider::sendToScheduler(const std::shared_ptr<MPTOVARequest>& request)
{
    m_requestsSent.insert(request->identifier());
    MPTOVARequestScheduler::defaultRequestScheduler()->scheduleRequest(request, shared_from_this());
}

// Answered later, from this thread's run loop, as an answer of the
// data-model thread would be: never inside the call, and after the
// answers of every request sent before it (there are none outstanding).
bool MPTOVAProvider::answerFromKnownTree(const std::shared_ptr<MPTOVARequest>& request)
{
    if (!request->isDiscoveryTreeRequest() || !m_requestsSent.empty())
        return false;
    // The same request is answered once, as the scheduler runs it once.
    if (m_treeAnswersDue.contains(request->identifier()))
        return true;
    auto tree = MPTOVARequestScheduler::defaultRequestScheduler()->knownDiscoveryTree(*m_resolvedHost);
    if (!tree)
        return false;
    m_treeAnswersDue.insert(request->identifier());
    std::weak_ptr<MPTOVAProvider> weakSelf = weak_from_this();
    platform::RunLoop::current()->perform([weakSelf, request, tree = std::move(tree)] {
        auto self = weakSelf.lock();
        // Cancelled meanwhile: nothing is heard of it.
        if (!self || !self->m_treeAnswersDue.erase(request->identifier()))
            return;
        self->TOVARequestSchedulerDidObtainDiscoveryTree(nullptr, tree, request);
    });
    return true;
}

void MPTOVAProvider::forgetRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    if (request)
        m_requestsSent.erase(request->identifier());
}

void MPTOVAProvider::hostResolved(std::shared_ptr<MPIPAddress> host)
{
    m_threadAffinity.check();
    auto queue = std::move(m_requestsQueue);
    m_requestsQueue.clear();
    if (host) {
        m_resolvedHost = host;
        // As scheduleRequest does once the host is known: a tree request
        // first in line (a new provider's usual first) is answered from the
        // tree the data-model thread holds, without a trip there.
        for (const auto& request : queue) {
            request->setHost(host);
            if (!answerFromKnownTree(request))
                sendToScheduler(request);
        }
        return;
    }
    for (const auto& request : queue)
        TOVARequestSchedulerDidFailWithError(nullptr, MPTOVAError(kMPTOVAErrorNoHost), request);
}

void MPTOVAProvider::cancelRequest(const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!request)
        return;
    MPTOVARequestScheduler::defaultRequestScheduler()->cancelRequest(request, shared_from_this());
    m_requestCompletionsMap.erase(request->identifier());
    m_requestsSent.erase(request->identifier());
    m_treeAnswersDue.erase(request->identifier());
}

void MPTOVAProvider::cancel()
{
    m_threadAffinity.check();
    // The scheduler lets go of a request before its last result comes back
    // here, so with every request this provider sent answered it holds none
    // of them: no trip to the data-model thread (owners cancel their
    // provider whenever they go, mostly with nothing out).
    if (!m_requestsSent.empty())
        MPTOVARequestScheduler::defaultRequestScheduler()->cancelAllRequestsForSender(shared_from_this());
    m_requestCompletionsMap.clear();
    m_requestsSent.clear();
    m_treeAnswersDue.clear();
}

MPTOVAProvider::Completion MPTOVAProvider::takeCompletion(const std::shared_ptr<MPTOVARequest>& request)
{
    auto found = m_requestCompletionsMap.find(request->identifier());
    if (found == m_requestCompletionsMap.end())
        return nullptr;
    Completion completion = std::move(found->second);
    m_requestCompletionsMap.erase(found);
    return completion;
}

void MPTOVAProvider::TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler*,
    const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    forgetRequest(request);
    // Keep this provider while its owner may drop it from inside a callback.
    auto self = shared_from_this();
    if (auto completion = takeCompletion(request))
        completion(Value::dictionary({ { kMPTOVARequestValueKey, Value(std::static_pointer_cast<platform::Object>(request)) },
                       { kMPTOVAResponseValueKey, Value(std::static_pointer_cast<platform::Object>(response)) } }),
            std::nullopt);
    if (auto listener = delegate())
        listener->TOVAProviderDidReceiveResponse(this, response, request);
}

void MPTOVAProvider::TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler*,
    const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (request && request->isDiscoveryTreeRequest())
        forgetRequest(request);
    auto self = shared_from_this();
    if (request && request->isDiscoveryTreeRequest())
        if (auto completion = takeCompletion(request))
            completion(Value::dictionary({ { kMPTOVADiscoveryTreeValueKey, Value(std::static_pointer_cast<platform::Object>(tree)) } }),
                std::nullopt);
    if (auto listener = delegate())
        listener->TOVAProviderDidObtainDiscoveryTree(this, tree);
}

void MPTOVAProvider::TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    forgetRequest(request);
    auto self = shared_from_this();
    if (auto completion = takeCompletion(request))
        completion(Value::dictionary({ { kMPTOVARequestValueKey, Value(std::static_pointer_cast<platform::Object>(request)) } }),
            error);
    if (auto listener = delegate())
        listener->TOVAProviderDidFailWithError(this, error, request);
}
