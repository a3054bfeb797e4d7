/*
 * Lets a test run one SOAP request and look at how it ended. Exchange joins a provider to a
 * recording delegate on the current run loop; run() schedules a request and spins that loop until
 * the delegate has recorded something new.
 */
#pragma once
// Test helpers of the SOAP layer: a provider delegate that records each
// outcome, and one exchange run to its end on the calling thread's run loop.

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "scanning/soap/MPSOAPProvider.h"

namespace soap_testing {

// The delegate fills in either the response or the error. An outcome with neither, and no request,
// is what run() returns when its limit runs out.
struct Outcome {
    std::shared_ptr<platform::Object> response;
    std::optional<platform::Error> error;
    std::shared_ptr<const MPSOAPObject> request;
};

class RecordingDelegate : public MPSOAPProviderDelegate {
public:
    void SOAPProviderDidReceiveResponse(MPSOAPProvider*, const std::shared_ptr<platform::Object>& response,
        const std::shared_ptr<const MPSOAPObject>& request) override
    {
        outcomes.push_back({ response, std::nullopt, request });
    }
    void SOAPProviderDidFailWithError(MPSOAPProvider*, const platform::Error& error,
        const std::shared_ptr<const MPSOAPObject>& request) override
    {
        outcomes.push_back({ nullptr, error, request });
    }
    std::vector<Outcome> outcomes;
};

struct Exchange {
    std::shared_ptr<MPSOAPScanProvider> provider;
    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };

    // The timeout goes to the provider, whereas the limit of run() bounds the test's own wait; the
    // default limit of 60 exceeds the default timeout of 10.
    explicit Exchange(std::vector<std::shared_ptr<MPIPAddress>> addresses, double timeout = 10)
    {
        provider = MPSOAPScanProvider::initWithIPAddresses(std::move(addresses),
            platform::Value::dictionary({ { kMPSOAPTimeoutKey, timeout } }));
        provider->setDelegate(delegate);
        provider->scheduleInRunLoop(platform::RunLoop::current(), std::string(platform::kDefaultRunLoopMode));
    }
    // Schedules one request and waits for its outcome.
    Outcome run(std::shared_ptr<const MPSOAPObject> request, const platform::ClassObject& responseClass, double limit = 60)
    {
        // Counted before scheduling, so an outcome recorded during scheduleRequest itself still
        // ends the wait.
        std::size_t before = delegate->outcomes.size();
        provider->scheduleRequest(std::move(request), &responseClass);
        if (!platform::testing::spinUntil([&] { return delegate->outcomes.size() > before; }, limit))
            return {};
        return delegate->outcomes.back();
    }
};

inline std::shared_ptr<MPIPAddress> address(const std::string& text)
{
    return MPIPAddress::addressWithString(text, 8289);
}

} // namespace soap_testing
