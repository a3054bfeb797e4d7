#pragma once
// A task made of named subtasks run strictly one after another, in the
// order added. A subtask may depend on earlier ones: its creation block is
// given their kept results by the names of its dependency table. A
// subtask's completion block may replace its result, and may end the
// compound early by calling cancelAllSubtasks and returning the result the
// compound is to end with. The compound's result is the result kept from
// its last finished subtask.
// Lives on its task's thread, like every task.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "onboarding/framework/ULMTask.h"

class ULMTaskDescriptor {
public:
    using Inputs = std::map<std::string, ULMResultPtr>;
    using CreationBlock = std::function<ULMTaskPtr(const Inputs&)>;
    using CompletionBlock = std::function<ULMResultPtr(const ULMResultPtr&)>;
    using Dependencies = std::map<std::string, std::shared_ptr<ULMTaskDescriptor>>;

    Dependencies dependencies;
    CreationBlock creationBlock;
    CompletionBlock completionBlock;
    // Later subtasks still to be created with this one's result.
    int dependentTasksCount { 0 };
    // Kept only while later subtasks need it.
    ULMResultPtr result;
};

using ULMTaskDescriptorPtr = std::shared_ptr<ULMTaskDescriptor>;

class ULMCompoundTask : public ULMTask {
public:
    ULMCompoundTask() = default;
    ~ULMCompoundTask() override;

    // Null when refused: a dependency that is not a subtask still waiting
    // in this compound's queue, or no creation block.
    ULMTaskDescriptorPtr addSubtaskWithDependencies(const ULMTaskDescriptor::Dependencies& dependencies,
        ULMTaskDescriptor::CreationBlock creationBlock, ULMTaskDescriptor::CompletionBlock completionBlock = nullptr);
    ULMTaskDescriptorPtr addSubtask(ULMTaskDescriptor::CreationBlock creationBlock, ULMTaskDescriptor::CompletionBlock completionBlock = nullptr)
    {
        return addSubtaskWithDependencies({}, std::move(creationBlock), std::move(completionBlock));
    }

    // Cancels the running subtask and forgets every waiting and kept one.
    void cancelAllSubtasks();

    const ULMResultPtr& lastResult() const { return m_lastResult; }
    void setLastResult(ULMResultPtr result) { m_lastResult = std::move(result); }
    const ULMTaskPtr& currentTask() const { return m_currentTask; }
    const std::deque<ULMTaskDescriptorPtr>& taskQueue() const { return m_taskQueue; }
    const std::set<ULMTaskDescriptorPtr>& completedTasks() const { return m_completedTasks; }

protected:
    // Called once at the start, before the first subtask runs: add the
    // subtasks here.
    virtual void compoundTaskDidStart() { }
    void scheduleNextTask();

    void taskDidStart() final;
    void taskWillCancel() final;

    // A weak reference to this compound for the blocks it keeps.
    template <class T>
    std::weak_ptr<T> weakSelf()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    void subtaskDidComplete(const ULMResultPtr& result);

    std::deque<ULMTaskDescriptorPtr> m_taskQueue;
    std::set<ULMTaskDescriptorPtr> m_completedTasks;
    ULMTaskPtr m_currentTask;
    ULMResultPtr m_lastResult;
};
