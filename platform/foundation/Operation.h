#pragma once
// A unit of work for an operation queue, with cancellation, dependencies
// and a completion block. Subclass and override main(), or use
// BlockOperation. An operation that starts work elsewhere and ends later
// overrides isAsynchronous() to return true and calls finish() itself.
//
// Cancelling only sets a flag that main() should read; an operation
// cancelled before it starts is finished without running main(), and no
// longer waits for its dependencies.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
public:
    using Block = std::function<void()>;

    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Runs the operation on the calling thread: main() unless cancelled; a
    // synchronous operation is finished when main() returns. Does nothing
    // when it has already started.
    void start();
    virtual void main() { }
    virtual bool isAsynchronous() const { return false; }

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isExecuting() const { return m_state == State::Executing; }
    bool isFinished() const { return m_state == State::Finished; }
    // Not finished, and every dependency finished (or this one cancelled).
    bool isReady() const;

    // This operation starts only after `other` has finished. Add
    // dependencies before the operation starts.
    void addDependency(const std::shared_ptr<Operation>& other);
    void removeDependency(const std::shared_ptr<Operation>& other);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Runs on the thread that finished the operation, once it is finished.
    void setCompletionBlock(Block block);

    // Blocks until the operation has finished and its completion block has run.
    void waitUntilFinished();

    std::string name() const;
    void setName(std::string name);

protected:
    // Marks an asynchronous operation finished; later calls do nothing.
    void finish();

private:
    friend class OperationQueue;
    enum class State { Pending, Executing, Finished };

    void notifyReadinessChanged();
    // Set by the queue that holds the operation.
    void setQueueHooks(std::function<void()> readinessChanged, std::function<void()> finished);

    std::atomic<State> m_state { State::Pending };
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_claimed { false }; // taken by a queue or by start()
    mutable std::mutex m_mutex;
    std::condition_variable m_finishedCondition;
    bool m_completionRan { false };
    std::string m_name;
    Block m_completion;
    std::vector<std::shared_ptr<Operation>> m_dependencies;
    std::vector<std::weak_ptr<Operation>> m_dependents;
    std::function<void()> m_queueReadinessChanged;
    std::function<void()> m_queueFinished;
};

// An operation that runs one or more blocks, in the order added.
class BlockOperation : public Operation {
public:
    static std::shared_ptr<BlockOperation> create(Block block);
    void addExecutionBlock(Block block);
    void main() override;

private:
    std::mutex m_blocksMutex;
    std::vector<Block> m_blocks;
};

} // namespace platform
