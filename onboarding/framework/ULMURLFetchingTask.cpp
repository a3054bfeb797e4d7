/*
 * Runs one HTTP connection for the task: the start opens it with a timed recovery policy, and its
 * completion becomes the task's result.
 */
#include "onboarding/framework/ULMURLFetchingTask.h"

// Covers a task dropped while its exchange is still running, without a call to cancel.
ULMURLFetchingTask::~ULMURLFetchingTask()
{
    if (m_connection)
        m_connection->cancel();
}

void ULMURLFetchingTask::taskDidStart()
{
    auto policy = std::make_shared<ULMHTTPConnectionTimerBasedRecoveryPolicy>(kRecoveryThreshold);
    m_connection = std::make_shared<ULMHTTPConnection>(m_request, policy);
    // The task owns the connection, so a strong reference in its callback would keep both alive.
    std::weak_ptr<ULMURLFetchingTask> weak = std::static_pointer_cast<ULMURLFetchingTask>(shared_from_this());
    m_connection->startWithCompletion([weak](std::shared_ptr<ULMHTTPResponse> response, const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self)
            return;
        // Taken out of the member first, so neither the destructor nor a later cancel reaches this
        // connection again.
        if (auto connection = std::move(self->m_connection))
            connection->cancel();
        platform::Value value = response ? platform::Value(std::static_pointer_cast<platform::Object>(response)) : platform::Value();
        self->completeWithResult(std::make_shared<ULMTaskResult>(std::move(value), error));
    });
}

void ULMURLFetchingTask::taskWillCancel()
{
    if (auto connection = std::move(m_connection))
        connection->cancel();
}
