#pragma once
// Runs operations, at most maxConcurrentOperationCount at a time (1 makes a
// serial queue; the default is the number of processor cores), each when
// it is ready, in the order added among the ready ones. The main queue runs
// its operations one at a time on the main run loop (common modes); other
// queues run them on the worker pool's threads.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Operation.h"

namespace platform {

class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static constexpr long kDefaultMaxConcurrentOperationCount = -1;

    static std::shared_ptr<OperationQueue> create(std::string name = {});
    static std::shared_ptr<OperationQueue> mainQueue();
    // The queue whose operation the calling code runs in; on the main
    // thread outside any operation, the main queue; else null.
    static std::shared_ptr<OperationQueue> currentQueue();

    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    long maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(long count);

    // False (and nothing done) when the operation is already in a queue,
    // running or finished.
    bool addOperation(const std::shared_ptr<Operation>& operation);
    std::shared_ptr<Operation> addOperation(std::function<void()> block);
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished);

    // The operations added and not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    void cancelAllOperations();
    // Blocks until every operation of the queue has finished. Must not be
    // called from one of its operations (nor, for the main queue, on the
    // main thread).
    void waitUntilAllOperationsAreFinished();

    bool isSuspended() const;
    // A suspended queue starts no further operations; running ones go on.
    void setSuspended(bool suspended);

    std::string name() const;
    void setName(std::string name);

private:
    OperationQueue(std::string name, bool isMain);
    long effectiveWidth() const; // m_mutex held
    void startReadyOperations();
    void run(const std::shared_ptr<Operation>& operation);
    void operationFinished(const std::shared_ptr<Operation>& operation);

    const bool m_isMain;
    mutable std::mutex m_mutex;
    std::condition_variable m_drained;
    std::string m_name;
    long m_maxConcurrent { kDefaultMaxConcurrentOperationCount };
    bool m_suspended { false };
    long m_running { 0 };
    std::vector<std::shared_ptr<Operation>> m_operations; // not finished, in order added
    std::vector<Operation*> m_started;                    // subset of m_operations
};

} // namespace platform
