/*
 * Tries a printer's addresses one at a time. resolveHostWithCompletion keeps the block and sends a
 * request to the current address; a failure other than a refusal moves on to the next one, and a
 * response, a refusal or the end of the list ends the run through notifyDidFinishWithHost. A
 * stored m_completion marks a run in progress, and m_currentRequest tells the live try from stale
 * ones.
 */
#include "tova/MPTOVAHostResolver.h"

#include <algorithm>

#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

MPTOVAHostResolver::MPTOVAHostResolver(std::vector<std::shared_ptr<MPIPAddress>> hosts)
    : m_hosts(std::move(hosts))
    , m_currentHost(m_hosts.empty() ? nullptr : m_hosts.front())
{
}

void MPTOVAHostResolver::resolveHostWithCompletion(Completion completion)
{
    m_threadAffinity.check();
    if (m_completion || !completion)
        return;
    // A single address is handed over inside this call, without a request, and m_completion stays
    // empty.
    if (m_hosts.size() == 1) {
        completion(m_hosts.front());
        return;
    }
    if (m_hosts.empty()) {
        completion(nullptr);
        return;
    }
    m_completion = std::move(completion);
    performResolveRequestForCurrentHost();
}

void MPTOVAHostResolver::cancel()
{
    m_threadAffinity.check();
    m_completion = nullptr;
    m_currentRequest.reset();
    if (m_hasSentRequests)
        MPTOVARequestScheduler::defaultRequestScheduler()->cancelAllRequestsForSender(shared_from_this());
}

void MPTOVAHostResolver::performResolveRequestForCurrentHost()
{
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass());
    request->setHost(m_currentHost);
    request->setTimeout(kTryTimeout);
    request->setShouldBypassObjectCache(true);
    // Set before scheduling, so that a result can be matched to this try by pointer.
    m_currentRequest = request;
    m_hasSentRequests = true;
    MPTOVARequestScheduler::defaultRequestScheduler()->scheduleRequest(request, shared_from_this());
}

void MPTOVAHostResolver::notifyDidFinishWithHost(std::shared_ptr<MPIPAddress> host)
{
    Completion completion = std::move(m_completion);
    // A moved-from std::function has an unspecified value, and a leftover block would make the
    // next resolution be ignored.
    m_completion = nullptr;
    m_currentRequest.reset();
    if (!completion)
        return;
    // Reset first: the block may start the next resolution.
    m_currentHost = m_hosts.empty() ? nullptr : m_hosts.front();
    completion(std::move(host));
}

void MPTOVAHostResolver::TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler*,
    const std::shared_ptr<MPTOVAResponse>&, const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (request != m_currentRequest)
        return;
    // The address goes by value, so resetting m_currentHost inside does not change what the block
    // receives.
    notifyDidFinishWithHost(m_currentHost);
}

void MPTOVAHostResolver::TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler*,
    const std::shared_ptr<MPTOVADiscoveryTree>&, const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
}

void MPTOVAHostResolver::TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    m_threadAffinity.check();
    if (!m_completion || request != m_currentRequest)
        return;
    // A printer that refuses (401) is there: its requests should hear the
    // refusal, not that no address answers.
    if (error.is(kMPTOVAProviderDomain, kMPTOVAErrorUnauthorized)) {
        notifyDidFinishWithHost(m_currentHost);
        return;
    }
    // With addresses A, B, C, a failure on A leads to B, and a failure on C ends the run with
    // null.
    auto current = std::find(m_hosts.begin(), m_hosts.end(), m_currentHost);
    if (current == m_hosts.end() || current + 1 == m_hosts.end()) {
        notifyDidFinishWithHost(nullptr);
        return;
    }
    m_currentHost = *(current + 1);
    performResolveRequestForCurrentHost();
}
