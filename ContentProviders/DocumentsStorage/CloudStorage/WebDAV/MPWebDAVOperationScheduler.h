#pragma once
// Runs WebDAV operations in the order they were scheduled, at most
// maxConcurrentOperationCount() at a time (1; nothing raises it here).
//
// - The scheduler learns that a started operation ended when the operation
//   assigns NO to its "running" (an observer of the operation's running
//   assignments, which stands for key-value observation); the next waiting
//   operation then starts.
// - Cancelling a waiting operation removes it: it never starts. A running
//   one is cancelled and leaves the queue when it ends.
// - Discarding the scheduler cancels its running operations; its waiting
//   ones never start.
//
// Not thread-safe: lives on the main thread (checked in debug builds), as
// do the operations it runs.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"

class MPWebDAVOperation;
class MPWebDAVOperationDelegate;

class MPWebDAVOperationScheduler {
public:
    MPWebDAVOperationScheduler();
    ~MPWebDAVOperationScheduler();
    MPWebDAVOperationScheduler(const MPWebDAVOperationScheduler&) = delete;
    MPWebDAVOperationScheduler& operator=(const MPWebDAVOperationScheduler&) = delete;

    // Appends the operation and starts it when fewer than the maximum run.
    void scheduleOperation(const std::shared_ptr<MPWebDAVOperation>& operation);
    void cancelOperation(const std::shared_ptr<MPWebDAVOperation>& operation);
    // Cancels and removes every queued operation whose delegate is `delegate`.
    void cancelOperationsForDelegate(const MPWebDAVOperationDelegate* delegate);
    void cancelAllOperations();
    // The queued operations whose resource URL equals `url`, in queue order.
    [[nodiscard]] std::vector<std::shared_ptr<MPWebDAVOperation>> scheduledOperationsForURL(const platform::URL& url) const;

    [[nodiscard]] std::size_t maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(std::size_t count);
    // How many operations were started and have not ended.
    [[nodiscard]] std::size_t operationQueueSize() const;
    // Started and waiting operations in scheduling order; the started ones
    // are the first operationQueueSize().
    [[nodiscard]] const std::vector<std::shared_ptr<MPWebDAVOperation>>& operationQueue() const;

private:
    struct Observation;
    void startOperation(const std::shared_ptr<MPWebDAVOperation>& operation);
    void startPendingOperationsIfNeeded();
    void operationDidFinish(const MPWebDAVOperation* operation);
    void stopObserving(const MPWebDAVOperation* operation);

    platform::ThreadAffinity m_threadAffinity;
    std::size_t m_maxConcurrentOperationCount { 1 };
    std::size_t m_operationQueueSize { 0 };
    std::vector<std::shared_ptr<MPWebDAVOperation>> m_queue;
    std::vector<std::unique_ptr<Observation>> m_observations;
};
