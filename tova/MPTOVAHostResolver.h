#pragma once
// Finds the first of a printer's addresses on which the data model answers,
// by asking each in turn, in list order, for the product configuration
// (10 s time-out each, bypassing the answer cache). With one address the
// answer is that address at once. An address that refuses (401) counts as
// answering: the printer is there, and its requests hear the refusal. Used on its owner's thread, the one that
// made it (Debug builds check); the tries run on the data-model thread and
// their results come back here.

#include <functional>
#include <memory>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tova/MPTOVARequestSchedulerDelegate.h"

class MPTOVAHostResolver : public MPTOVARequestSchedulerDelegate,
                           public std::enable_shared_from_this<MPTOVAHostResolver> {
public:
    using Completion = std::function<void(std::shared_ptr<MPIPAddress>)>;
    static constexpr double kTryTimeout = 10.0;

    explicit MPTOVAHostResolver(std::vector<std::shared_ptr<MPIPAddress>> hosts);

    // Ignored while a resolution runs (its block is never called).
    void resolveHostWithCompletion(Completion completion);
    // Forgets the block and cancels every request sent.
    void cancel();

    const std::vector<std::shared_ptr<MPIPAddress>>& hosts() const { return m_hosts; }
    const std::shared_ptr<MPIPAddress>& currentHost() const { return m_currentHost; }
    bool isResolving() const { return static_cast<bool>(m_completion); }

    void TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler* scheduler, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    void performResolveRequestForCurrentHost();
    void notifyDidFinishWithHost(std::shared_ptr<MPIPAddress> host);

    std::vector<std::shared_ptr<MPIPAddress>> m_hosts;
    std::shared_ptr<MPIPAddress> m_currentHost;
    Completion m_completion;
    // The try in flight; results of earlier ones are ignored.
    std::shared_ptr<MPTOVARequest> m_currentRequest;
    bool m_hasSentRequests { false };
    platform::ThreadAffinity m_threadAffinity;
};
