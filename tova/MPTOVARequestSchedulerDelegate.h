#pragma once
// How the request scheduler hands results back to whoever sent a request
// (a provider, the host resolver, the scheduler's own sender holders).
// Called on the sender's thread. (The operations of the protocol, each
// named after its selector's first two keywords.) A missing payload (null response or tree)
// reaches a sender only through a holder, which turns it into a failure.

#include <memory>

#include "platform/foundation/Error.h"

class MPTOVARequest;
class MPTOVARequestScheduler;
class MPTOVAResponse;
class MPTOVADiscoveryTree;

class MPTOVARequestSchedulerDelegate {
public:
    virtual ~MPTOVARequestSchedulerDelegate() = default;

    virtual void TOVARequestSchedulerDidReceiveResponse(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) = 0;
    virtual void TOVARequestSchedulerDidObtainDiscoveryTree(MPTOVARequestScheduler* scheduler,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) = 0;
    virtual void TOVARequestSchedulerDidFailWithError(MPTOVARequestScheduler* scheduler, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) = 0;
};
