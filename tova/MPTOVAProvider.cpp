#include "tova/MPTOVAProvider.h"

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
    MPTOVARequestScheduler::defaultRequestScheduler()->scheduleRequest(request, shared_from_this());
}

void MPTOVAProvider::hostResolved(std::shared_ptr<MPIPAddress> host)
{
    m_threadAffinity.check();
    auto queue = std::move(m_requestsQueue);
    m_requestsQueue.clear();
    if (host) {
        m_resolvedHost = host;
        for (const auto& request : queue) {
            request->setHost(host);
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
}

void MPTOVAProvider::cancel()
{
    m_threadAffinity.check();
    MPTOVARequestScheduler::defaultRequestScheduler()->cancelAllRequestsForSender(shared_from_this());
    m_requestCompletionsMap.clear();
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
    auto self = shared_from_this();
    if (auto completion = takeCompletion(request))
        completion(Value::dictionary({ { kMPTOVARequestValueKey, Value(std::static_pointer_cast<platform::Object>(request)) } }),
            error);
    if (auto listener = delegate())
        listener->TOVAProviderDidFailWithError(this, error, request);
}
