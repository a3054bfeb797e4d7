/*
 * Drives a queue of subtask descriptors, one at a time. scheduleNextTask creates and starts the
 * subtask at the front, whose descriptor stays there while it runs; subtaskDidComplete removes it,
 * settles its result and schedules again until the queue is empty. Counts of dependent subtasks
 * decide how long a finished result is kept.
 */
#include "onboarding/framework/ULMCompoundTask.h"

#include <algorithm>

ULMCompoundTask::~ULMCompoundTask()
{
    // Destroying a compound stops the subtask it runs.
    if (m_currentTask)
        m_currentTask->cancel();
}

ULMTaskDescriptorPtr ULMCompoundTask::addSubtaskWithDependencies(const ULMTaskDescriptor::Dependencies& dependencies,
    ULMTaskDescriptor::CreationBlock creationBlock, ULMTaskDescriptor::CompletionBlock completionBlock)
{
    checkThread();
    if (!creationBlock)
        return nullptr;
    // All dependencies are checked before any count is raised, so a refusal changes nothing. A
    // finished subtask has left the queue and can no longer be named as a dependency.
    for (const auto& [name, dependency] : dependencies) {
        if (!dependency || std::find(m_taskQueue.begin(), m_taskQueue.end(), dependency) == m_taskQueue.end())
            return nullptr;
    }
    auto descriptor = std::make_shared<ULMTaskDescriptor>();
    descriptor->dependencies = dependencies;
    descriptor->creationBlock = std::move(creationBlock);
    descriptor->completionBlock = std::move(completionBlock);
    for (const auto& [name, dependency] : dependencies)
        ++dependency->dependentTasksCount;
    m_taskQueue.push_back(descriptor);
    return descriptor;
}

void ULMCompoundTask::taskDidStart()
{
    compoundTaskDidStart();
    scheduleNextTask();
}

void ULMCompoundTask::taskWillCancel()
{
    cancelAllSubtasks();
}

void ULMCompoundTask::cancelAllSubtasks()
{
    checkThread();
    // The local copy keeps the subtask alive during cancel, even if m_currentTask is reset
    // meanwhile.
    if (ULMTaskPtr running = m_currentTask)
        running->cancel();
    m_taskQueue.clear();
    m_completedTasks.clear();
}

void ULMCompoundTask::scheduleNextTask()
{
    if (m_taskQueue.empty()) {
        cancelAllSubtasks();
        completeWithResult(m_lastResult);
        return;
    }
    ULMTaskDescriptorPtr descriptor = m_taskQueue.front();
    m_lastResult = nullptr;

    ULMTaskDescriptor::Inputs inputs;
    for (const auto& [name, dependency] : descriptor->dependencies) {
        // A dependency that ended without a result is left out of the inputs, so creation blocks
        // must allow for a missing name.
        if (dependency->result)
            inputs[name] = dependency->result;
        // With two dependents the count goes from 2 to 1 and the result stays; the second
        // dependent brings it to 0 and the result is released.
        if (--dependency->dependentTasksCount <= 0) {
            m_completedTasks.erase(dependency);
            dependency->result = nullptr;
        }
    }
    auto create = std::move(descriptor->creationBlock);
    descriptor->creationBlock = nullptr;
    ULMTaskPtr subtask = create(inputs);
    if (!subtask) // every creation block returns a task; a missing one ends the compound empty
        subtask = std::make_shared<ULMEmptyTask>(nullptr);
    // Set before the start, because a subtask may complete at once and schedule its successor from
    // inside that call; setting it afterwards would overwrite the newer task.
    m_currentTask = subtask;
    std::weak_ptr<ULMCompoundTask> weak = weakSelf<ULMCompoundTask>();
    subtask->startWithCompletionBlock([weak](const ULMResultPtr& result) {
        if (auto self = weak.lock())
            self->subtaskDidComplete(result);
    });
}

void ULMCompoundTask::subtaskDidComplete(const ULMResultPtr& subtaskResult)
{
    // An empty queue means the subtasks were cancelled, so a late completion is ignored.
    if (m_taskQueue.empty())
        return;
    ULMTaskDescriptorPtr descriptor = m_taskQueue.front();
    m_taskQueue.pop_front();
    bool hasDependents = descriptor->dependentTasksCount >= 1;
    if (hasDependents)
        m_completedTasks.insert(descriptor);
    ULMResultPtr result = subtaskResult;
    if (auto complete = std::move(descriptor->completionBlock)) {
        descriptor->completionBlock = nullptr;
        // If this block calls cancelAllSubtasks, the queue is empty when scheduleNextTask runs
        // below, and the compound ends with the result returned here.
        result = complete(result);
    }
    if (hasDependents)
        descriptor->result = result;
    m_lastResult = result;
    descriptor->completionBlock = nullptr;
    m_currentTask = nullptr;
    scheduleNextTask();
}
