/*
 * Sends one request through the shared URL session and turns the outcome into a response or a
 * wrapped error. A held completion marks the exchange as pending: starting sets it, and cancelling
 * or reporting clears it. A failed transfer goes to the recovery policy, which either has the
 * request built and sent again after a pause or lets the error through. Answers from the session
 * and delayed restarts reach the connection through weak references, so neither keeps it alive.
 */
#include "onboarding/framework/ULMHTTPConnection.h"

#include "onboarding/framework/ULMError.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"

void ULMHTTPConnectionTimerBasedRecoveryPolicy::connectionDidStartLoadingRequest(const ULMHTTPRequest&)
{
    m_loading = true;
}

void ULMHTTPConnectionTimerBasedRecoveryPolicy::connectionDidFailWithError(const platform::Error&)
{
    if (!m_loading)
        return;
    platform::Date now = platform::Clock::now();
    // The window is measured from the first failure, not the latest. With a threshold of 30, a
    // failure at 15.75 s is sent again and one at 31.75 s is not; exactly 30 also ends it.
    if (m_firstFailureDate && now.timeIntervalSince(*m_firstFailureDate) >= m_thresholdTimeInterval) {
        m_shouldRestartRequest = false;
        return;
    }
    if (!m_firstFailureDate)
        m_firstFailureDate = now;
    m_shouldRestartRequest = true;
}

ULMHTTPConnection::ULMHTTPConnection(ULMHTTPRequest request, std::shared_ptr<IULMHTTPConnectionRecoveryPolicy> recoveryPolicy)
    : m_request(std::move(request))
    , m_recoveryPolicy(recoveryPolicy ? std::move(recoveryPolicy) : std::make_shared<ULMHTTPConnectionDefaultRecoveryPolicy>())
{
}

ULMHTTPConnection::~ULMHTTPConnection()
{
    platform::Clock::cancelPerforms(this);
    if (m_dataTask)
        m_dataTask->cancel();
}

void ULMHTTPConnection::startWithCompletion(Completion completion)
{
    m_thread.check();
    // A held completion means a start is pending, also during the pause before a restart. An empty
    // one is refused because it could not mark the exchange as pending.
    if (m_completion || !completion)
        return;
    m_completion = std::move(completion);
    restartConnection();
}

void ULMHTTPConnection::cancel()
{
    m_thread.check();
    cleanUp();
}

void ULMHTTPConnection::restartConnection()
{
    auto request = std::make_shared<platform::URLRequest>(m_request.URL);
    request->setHTTPMethod(m_request.method);
    if (m_request.data)
        request->setHTTPBody(*m_request.data);
    if (m_request.headers) {
        platform::Value fields = platform::Value::dictionary();
        for (const auto& [name, value] : *m_request.headers)
            fields.set(name, value);
        request->setAllHTTPHeaderFields(fields);
    }
    if (m_request.timeout)
        request->setTimeoutInterval(*m_request.timeout);

    // Answers come on this thread's run loop; the block holds the
    // connection weakly, so a connection let go of hears nothing.
    std::shared_ptr<platform::RunLoop> delivery = platform::RunLoop::current();
    // The connection must be owned by a shared_ptr; otherwise this is empty and the answer is
    // dropped.
    std::weak_ptr<ULMHTTPConnection> weak = weak_from_this();
    m_dataTask = platform::URLSession::shared()->dataTaskWithRequest(request,
        [weak, delivery](const platform::Data& received, std::shared_ptr<platform::URLResponse> response, const std::optional<platform::Error>& error) {
            // Copied because the hand-over may run after this block has returned.
            platform::Data body = received;
            if (!weak.lock())
                return;
            auto handOver = [weak, response, body = std::move(body), error]() mutable {
                if (auto self = weak.lock())
                    self->handleResponse(std::move(response), std::move(body), error);
            };
            if (delivery->isCurrent())
                handOver();
            else
                delivery->perform(std::move(handOver));
        });
    m_dataTask->resume();
    m_recoveryPolicy->connectionDidStartLoadingRequest(m_request);
}

void ULMHTTPConnection::handleResponse(std::shared_ptr<platform::URLResponse> response, platform::Data body, std::optional<platform::Error> error)
{
    m_thread.check();
    // Cancelled while the answer was waiting on the run loop: drop it.
    if (!m_completion)
        return;
    m_dataTask = nullptr;
    if (error) {
        platform::Error wrapped = ULMError::errorWithCode(ULMErrorTransferFailed, *error);
        m_recoveryPolicy->connectionDidFailWithError(wrapped);
        if (m_recoveryPolicy->shouldRestartRequest()) {
            // The pauses run 0.25, 0.5, 1, 2 s and so on. The completion stays set meanwhile.
            double delay = m_nextRestartDelay;
            m_nextRestartDelay *= 2;
            std::weak_ptr<ULMHTTPConnection> weak = weak_from_this();
            // Registered under this object, so that cleanUp and the destructor can withdraw it.
            platform::Clock::performAfterDelay(delay, this, [weak] {
                if (auto self = weak.lock(); self && self->m_completion)
                    self->restartConnection();
            });
            return;
        }
        cleanUpAndReportResponse(nullptr, wrapped);
        return;
    }
    // A null response also ends up here as a bad response.
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    if (!http) {
        cleanUpAndReportResponse(nullptr, ULMError::errorWithCode(ULMErrorBadResponse));
        return;
    }
    // Any HTTP status counts as an answer, 404 and 500 included; judging it is left to the caller.
    cleanUpAndReportResponse(std::make_shared<ULMHTTPResponse>(http->statusCode(), http->allHeaderFields(), std::move(body)), std::nullopt);
}

void ULMHTTPConnection::cleanUp()
{
    // Cleared before the task is cancelled, so an answer that cancelling sets off finds nobody to
    // report to.
    m_completion = nullptr;
    platform::Clock::cancelPerforms(this);
    if (auto running = std::move(m_dataTask))
        running->cancel();
    m_dataTask = nullptr;
}

void ULMHTTPConnection::cleanUpAndReportResponse(std::shared_ptr<ULMHTTPResponse> response, const std::optional<platform::Error>& error)
{
    // Taken out and cleaned up before the call, so the completion may start this connection again
    // without the clean-up wiping the new start.
    Completion completion = std::move(m_completion);
    cleanUp();
    auto keepAlive = shared_from_this();
    if (completion)
        completion(std::move(response), error);
}
