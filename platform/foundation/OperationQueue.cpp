/*
 * Chooses ready operations up to a width and hands them to the main run loop or the worker pool.
 * addOperation() claims an operation, installs its hooks and lists it; startReadyOperations()
 * picks and posts; run() starts it; operationFinished() frees the slot and picks again. m_mutex
 * guards the lists and counters. It is held while isReady() takes an operation's own mutex, so the
 * reverse order must not occur.
 */
#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerPool.h"

namespace platform {

namespace {

thread_local OperationQueue* t_currentOperationQueue = nullptr;

// Restores the earlier queue on exit, so that when an operation runs a nested operation on the
// same thread, currentQueue() is right again afterwards.
class RunningIn {
public:
    explicit RunningIn(OperationQueue* queue) : m_previous(t_currentOperationQueue) { t_currentOperationQueue = queue; }
    ~RunningIn() { t_currentOperationQueue = m_previous; }
    RunningIn(const RunningIn&) = delete;
    RunningIn& operator=(const RunningIn&) = delete;

private:
    OperationQueue* m_previous;
};

} // namespace

OperationQueue::OperationQueue(std::string name, bool isMain)
    : m_isMain(isMain)
    , m_name(std::move(name))
{
    if (isMain)
        m_maxConcurrent = 1;
}

OperationQueue::~OperationQueue() = default;

std::shared_ptr<OperationQueue> OperationQueue::create(std::string name)
{
    return std::shared_ptr<OperationQueue>(new OperationQueue(std::move(name), false));
}

std::shared_ptr<OperationQueue> OperationQueue::mainQueue()
{
    // The pointer is never deleted, so the main queue is not destroyed with the static objects at
    // exit.
    static auto* queue = new std::shared_ptr<OperationQueue>(new OperationQueue("NSOperationQueue Main Queue", true));
    return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::currentQueue()
{
    if (t_currentOperationQueue)
        return t_currentOperationQueue->shared_from_this();
    if (RunLoop::isMainThread())
        return mainQueue();
    return nullptr;
}

long OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(long count)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isMain)
            return;
        // Any negative count becomes -1, so -5 gives the default width, while 0 is kept and lets
        // nothing start.
        m_maxConcurrent = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
    }
    startReadyOperations();
}

long OperationQueue::effectiveWidth() const
{
    if (m_maxConcurrent >= 0)
        return m_maxConcurrent;
    // hardware_concurrency() may return 0 when the count is unknown, which would otherwise stop
    // the queue.
    return std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
}

bool OperationQueue::addOperation(const std::shared_ptr<Operation>& operation)
{
    // The claim comes last, so an operation refused for its state is not marked. It is not given
    // back after finishing, so one operation enters one queue once.
    if (!operation || operation->isExecuting() || operation->isFinished() || operation->m_claimed.exchange(true))
        return false;
    std::weak_ptr<OperationQueue> weakSelf = shared_from_this();
    std::weak_ptr<Operation> weakOperation = operation;
    // The hooks hold weak pointers because the queue owns its operations; a strong one would form
    // a cycle. They go in before the operation is listed, so even a very early finish reaches
    // operationFinished().
    operation->setQueueHooks(
        [weakSelf] {
            if (auto self = weakSelf.lock())
                self->startReadyOperations();
        },
        [weakSelf, weakOperation] {
            auto self = weakSelf.lock();
            auto finished = weakOperation.lock();
            if (self && finished)
                self->operationFinished(finished);
        });
    {
        std::lock_guard lock(m_mutex);
        m_operations.push_back(operation);
    }
    startReadyOperations();
    return true;
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void()> block)
{
    auto operation = BlockOperation::create(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished)
{
    for (const auto& operation : operations)
        addOperation(operation);
    if (!waitUntilFinished)
        return;
    for (const auto& operation : operations)
        if (operation)
            operation->waitUntilFinished();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(m_mutex);
    return m_operations;
}

std::size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_operations.size();
}

void OperationQueue::cancelAllOperations()
{
    // This walks a copy, since cancel() calls back into startReadyOperations(), which locks
    // m_mutex.
    for (const auto& operation : operations())
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(m_mutex);
    m_drained.wait(lock, [&] { return m_operations.empty(); });
}

bool OperationQueue::isSuspended() const
{
    std::lock_guard lock(m_mutex);
    return m_suspended;
}

void OperationQueue::setSuspended(bool suspended)
{
    {
        std::lock_guard lock(m_mutex);
        m_suspended = suspended;
    }
    if (!suspended)
        startReadyOperations();
}

std::string OperationQueue::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void OperationQueue::setName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

void OperationQueue::startReadyOperations()
{
    std::vector<std::shared_ptr<Operation>> toRun;
    {
        std::lock_guard lock(m_mutex);
        if (m_suspended)
            return;
        const long width = effectiveWidth();
        // With width 2, A already running, B waiting, and C and D ready, this skips A and B, takes
        // C, and stops at D because m_running is now 2.
        for (const auto& operation : m_operations) {
            if (m_running >= width)
                break;
            if (std::find(m_started.begin(), m_started.end(), operation.get()) != m_started.end())
                continue;
            if (!operation->isReady())
                continue;
            // Marked under the same lock that chose it, so a concurrent call cannot pick it again.
            m_started.push_back(operation.get());
            ++m_running;
            toRun.push_back(operation);
        }
    }
    auto self = shared_from_this();
    for (auto& operation : toRun) {
        if (m_isMain)
            RunLoop::main()->perform([self, operation] { self->run(operation); });
        else
            WorkerPool::shared().submit([self, operation] { self->run(operation); });
    }
}

void OperationQueue::run(const std::shared_ptr<Operation>& operation)
{
    RunningIn running(this);
    operation->start();
}

void OperationQueue::operationFinished(const std::shared_ptr<Operation>& operation)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_operations, operation);
        auto started = std::find(m_started.begin(), m_started.end(), operation.get());
        // An operation started directly while still listed holds no slot, so m_running is lowered
        // only for those in m_started.
        if (started != m_started.end()) {
            m_started.erase(started);
            --m_running;
        }
        m_drained.notify_all();
    }
    startReadyOperations();
}

} // namespace platform
