/*
 * Moves a task through its states and hands its result to the one callback kept at the start. A
 * call that does not fit the current state returns without effect, so a late completion or a
 * second cancel changes nothing.
 */
#include "onboarding/framework/ULMTask.h"

PLATFORM_DEFINE_CLASS(ULMTaskResult);
PLATFORM_DEFINE_CLASS(ULMActionTaskResult);

std::shared_ptr<ULMActionTaskResult> ULMActionResultOf(const ULMResultPtr& result)
{
    return std::dynamic_pointer_cast<ULMActionTaskResult>(result);
}

std::shared_ptr<ULMActionTaskResult> ULMMakeActionResult(int completionCode, std::optional<platform::Error> error, platform::Value value)
{
    return std::make_shared<ULMActionTaskResult>(std::move(value), completionCode, std::move(error));
}

void ULMTask::startWithCompletionBlock(CompletionBlock block)
{
    checkThread();
    if (m_state != ULMTaskStateNotStarted)
        return;
    // Set before taskDidStart, because a task may complete inside it and completeWithResult
    // ignores a task that is not running.
    m_state = ULMTaskStateRunning;
    m_completionBlock = std::move(block);
    // The work may end this task's last owner's interest in it.
    auto keepAlive = shared_from_this();
    taskDidStart();
}

void ULMTask::cancel()
{
    checkThread();
    if (m_state != ULMTaskStateNotStarted && m_state != ULMTaskStateRunning)
        return;
    taskWillCancel();
    m_state = ULMTaskStateCancelled;
    // Lets go of whatever the block captured; it will not be called any more.
    m_completionBlock = nullptr;
}

void ULMTask::completeWithResult(const ULMResultPtr& result)
{
    checkThread();
    if (m_state != ULMTaskStateRunning)
        return;
    m_state = ULMTaskStateCompleted;
    CompletionBlock block = std::move(m_completionBlock);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    m_completionBlock = nullptr;
    // The block may drop the last outside reference to this task.
    auto keepAlive = shared_from_this();
    if (block)
        block(result);
}
