// The user-consent retriever (app/agreements) reads a printer's consent
// source with the usage-data operation: one reading at a time, as its queue
// runs them, so its queue thread waits here for the operation's block.

#include <future>
#include <memory>

#include "app/agreements/MPUserConsentSourceRetriever.h"
#include "setup/onboarding/MPUsageDataCollectionOperation.h"

namespace consent_source_reading_detail {

void readConsentSource(const std::shared_ptr<MPDevice>& device, std::function<void(unsigned source)> success,
    std::function<void()> failure)
{
    auto operation = MPUsageDataCollectionOperation::initWithDevice(device);
    if (!operation) {
        failure();
        return;
    }
    operation->setOperationType(MPUsageDataCollectionOperationReadConsentSource);
    auto answered = std::make_shared<std::promise<void>>();
    auto done = answered->get_future();
    operation->setSuccessBlock([success, answered](int source) {
        success(static_cast<unsigned>(source));
        answered->set_value();
    });
    operation->setFailureBlock([failure, answered](const platform::Error&) {
        failure();
        answered->set_value();
    });
    operation->start();
    done.wait();
}

const bool kInstalled = [] {
    MPUserConsentSourceRetriever::setSourceReader(readConsentSource);
    return true;
}();

} // namespace consent_source_reading_detail
