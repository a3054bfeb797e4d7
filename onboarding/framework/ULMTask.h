#pragma once
// The asynchronous unit of the onboarding client: a task with a four-state
// life (not started, running, cancelled, completed) and one completion
// callback, its result records, and two trivial tasks (one that completes
// with a preset result as it starts, one driven by blocks).
//
// A task and all its subtasks live on the thread that made the outermost
// one (the main thread in the application); checked in Debug. Tasks are
// always held by std::shared_ptr (make them with std::make_shared).

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

// The outcome of a task: a value, or a failure (a result with an error is
// failed whatever its value). A value is a Value; objects travel in it as
// Value objects.
class ULMTaskResult : public platform::Object {
    PLATFORM_CLASS(ULMTaskResult, platform::Object)
public:
    ULMTaskResult() = default;
    ULMTaskResult(platform::Value value, std::optional<platform::Error> error)
        : m_value(std::move(value))
        , m_error(std::move(error))
    {
    }
    static std::shared_ptr<ULMTaskResult> withValue(platform::Value value)
    {
        return std::make_shared<ULMTaskResult>(std::move(value), std::nullopt);
    }
    static std::shared_ptr<ULMTaskResult> withError(platform::Error error)
    {
        return std::make_shared<ULMTaskResult>(platform::Value(), std::move(error));
    }

    const platform::Value& value() const { return m_value; }
    const std::optional<platform::Error>& error() const { return m_error; }

private:
    platform::Value m_value;
    std::optional<platform::Error> m_error;
};

using ULMResultPtr = std::shared_ptr<ULMTaskResult>;

// The outcome of one server action, with the code reported to the service:
// 0 done, negative for a failure.
class ULMActionTaskResult : public ULMTaskResult {
    PLATFORM_CLASS(ULMActionTaskResult, ULMTaskResult)
public:
    ULMActionTaskResult() = default;
    ULMActionTaskResult(platform::Value value, int completionCode, std::optional<platform::Error> error)
        : ULMTaskResult(std::move(value), std::move(error))
        , m_completionCode(completionCode)
    {
    }
    int completionCode() const { return m_completionCode; }

private:
    int m_completionCode { 0 };
};

// The action result of `result`, or none when it is not one.
std::shared_ptr<ULMActionTaskResult> ULMActionResultOf(const ULMResultPtr& result);
std::shared_ptr<ULMActionTaskResult> ULMMakeActionResult(int completionCode, std::optional<platform::Error> error, platform::Value value = {});

enum ULMTaskState {
    ULMTaskStateNotStarted = 0,
    ULMTaskStateRunning = 1,
    ULMTaskStateCancelled = 2,
    ULMTaskStateCompleted = 3,
};

class ULMTask : public std::enable_shared_from_this<ULMTask> {
public:
    using CompletionBlock = std::function<void(const ULMResultPtr&)>;

    ULMTask() = default;
    virtual ~ULMTask() = default;
    ULMTask(const ULMTask&) = delete;
    ULMTask& operator=(const ULMTask&) = delete;

    // Acts only before the start: running, keeps the block, taskDidStart.
    void startWithCompletionBlock(CompletionBlock block);
    // Acts only while not started or running: taskWillCancel, then cancelled.
    void cancel();

    ULMTaskState state() const { return m_state; }

protected:
    // For subclasses: acts only while running; completed, then the block.
    void completeWithResult(const ULMResultPtr& result);
    virtual void taskDidStart() { }
    virtual void taskWillCancel() { }
    void checkThread() const { m_thread.check(); }

private:
    ULMTaskState m_state { ULMTaskStateNotStarted };
    CompletionBlock m_completionBlock;
    platform::ThreadAffinity m_thread;
};

using ULMTaskPtr = std::shared_ptr<ULMTask>;

// Completes with its preset result as soon as it starts (inside the start).
class ULMEmptyTask : public ULMTask {
public:
    explicit ULMEmptyTask(ULMResultPtr result)
        : m_result(std::move(result))
    {
    }
    const ULMResultPtr& result() const { return m_result; }

protected:
    void taskDidStart() override { completeWithResult(m_result); }

private:
    ULMResultPtr m_result;
};

// A task whose work is supplied as blocks; the starting block begins work
// that ends with completeBlockTaskWithResult.
class ULMBlockTask : public ULMTask {
public:
    using Block = std::function<void(ULMBlockTask&)>;
    ULMBlockTask(Block startingBlock, Block cancellingBlock)
        : m_startingBlock(std::move(startingBlock))
        , m_cancellingBlock(std::move(cancellingBlock))
    {
    }
    void completeBlockTaskWithResult(const ULMResultPtr& result) { completeWithResult(result); }
    const Block& startingBlock() const { return m_startingBlock; }
    const Block& cancellingBlock() const { return m_cancellingBlock; }

protected:
    void taskDidStart() override
    {
        if (m_startingBlock)
            m_startingBlock(*this);
    }
    void taskWillCancel() override
    {
        if (m_cancellingBlock)
            m_cancellingBlock(*this);
    }

private:
    Block m_startingBlock;
    Block m_cancellingBlock;
};
