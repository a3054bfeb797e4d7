#pragma once
// One HTTP exchange with the onboarding service on the platform's shared
// URL session, its outcome handed back on the thread that started it, and
// the recovery policies that decide whether a failed transfer is sent
// again. Lives on the thread that starts it, which must run its run loop.
//
// A restart waits before sending again: 0.25 s after the first failure,
// doubling each time, so a peer that fails at once is not hammered for the
// whole recovery window.

#include <functional>
#include <memory>
#include <optional>

#include "onboarding/framework/ULMHTTPMessages.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {
class RunLoop;
class URLSessionDataTask;
class URLResponse;
} // namespace platform

class IULMHTTPConnectionRecoveryPolicy {
public:
    virtual ~IULMHTTPConnectionRecoveryPolicy() = default;
    // Each time the request is sent, the first time and every restart.
    virtual void connectionDidStartLoadingRequest(const ULMHTTPRequest& request) = 0;
    // Each time a transfer fails (the code-2 error wrapping the failure).
    virtual void connectionDidFailWithError(const platform::Error& error) = 0;
    // Asked right after connectionDidFailWithError.
    virtual bool shouldRestartRequest() = 0;
};

// Never restarts.
class ULMHTTPConnectionDefaultRecoveryPolicy : public IULMHTTPConnectionRecoveryPolicy {
public:
    void connectionDidStartLoadingRequest(const ULMHTTPRequest&) override { }
    void connectionDidFailWithError(const platform::Error&) override { }
    bool shouldRestartRequest() override { return false; }
};

// Restarts every failure until the threshold has passed since the first.
class ULMHTTPConnectionTimerBasedRecoveryPolicy : public IULMHTTPConnectionRecoveryPolicy {
public:
    explicit ULMHTTPConnectionTimerBasedRecoveryPolicy(double thresholdTimeInterval)
        : m_thresholdTimeInterval(thresholdTimeInterval)
    {
    }
    void connectionDidStartLoadingRequest(const ULMHTTPRequest& request) override;
    void connectionDidFailWithError(const platform::Error& error) override;
    bool shouldRestartRequest() override { return m_shouldRestartRequest; }

    double thresholdTimeInterval() const { return m_thresholdTimeInterval; }
    bool isLoading() const { return m_loading; }
    const std::optional<platform::Date>& firstFailureDate() const { return m_firstFailureDate; }

private:
    double m_thresholdTimeInterval;
    bool m_loading { false };
    bool m_shouldRestartRequest { false };
    std::optional<platform::Date> m_firstFailureDate;
};

class ULMHTTPConnection : public std::enable_shared_from_this<ULMHTTPConnection> {
public:
    using Completion = std::function<void(std::shared_ptr<ULMHTTPResponse>, const std::optional<platform::Error>&)>;
    static constexpr double kFirstRestartDelay = 0.25;

    // No policy: a new default policy (no restart).
    ULMHTTPConnection(ULMHTTPRequest request, std::shared_ptr<IULMHTTPConnectionRecoveryPolicy> recoveryPolicy);
    ~ULMHTTPConnection();
    ULMHTTPConnection(const ULMHTTPConnection&) = delete;
    ULMHTTPConnection& operator=(const ULMHTTPConnection&) = delete;

    // Ignored while a start is pending. The block is called once, with a
    // response or with a ULMError, unless the connection is cancelled first.
    void startWithCompletion(Completion completion);
    // Stops the transfer; nothing is reported afterwards.
    void cancel();

    const ULMHTTPRequest& request() const { return m_request; }
    const std::shared_ptr<IULMHTTPConnectionRecoveryPolicy>& recoveryPolicy() const { return m_recoveryPolicy; }

private:
    void restartConnection();
    void handleResponse(std::shared_ptr<platform::URLResponse> response, platform::Data body, std::optional<platform::Error> error);
    void cleanUp();
    void cleanUpAndReportResponse(std::shared_ptr<ULMHTTPResponse> response, const std::optional<platform::Error>& error);

    ULMHTTPRequest m_request;
    std::shared_ptr<IULMHTTPConnectionRecoveryPolicy> m_recoveryPolicy;
    Completion m_completion;
    std::shared_ptr<platform::URLSessionDataTask> m_dataTask;
    double m_nextRestartDelay { kFirstRestartDelay };
    platform::ThreadAffinity m_thread;
};
