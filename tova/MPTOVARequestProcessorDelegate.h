#pragma once
// What a request processor tells the scheduler about the request it is
// working on. Every operation is optional. Called on the data-model thread.

#include <memory>

#include "platform/foundation/Error.h"

class MPTOVADiscoveryTree;
class MPTOVARequest;
class MPTOVARequestProcessor;
class MPTOVAResponse;

class MPTOVARequestProcessorDelegate {
public:
    virtual ~MPTOVARequestProcessorDelegate() = default;

    virtual void TOVARequestProcessorDidReceiveResponse(MPTOVARequestProcessor* processor,
        const std::shared_ptr<MPTOVAResponse>& response, const std::shared_ptr<MPTOVARequest>& request) { }
    virtual void TOVARequestProcessorDidObtainDiscoveryTree(MPTOVARequestProcessor* processor,
        const std::shared_ptr<MPTOVADiscoveryTree>& tree, const std::shared_ptr<MPTOVARequest>& request) { }
    virtual void TOVARequestProcessorDidFailWithError(MPTOVARequestProcessor* processor, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) { }
};
