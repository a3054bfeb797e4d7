#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationScheduler.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"

// The scheduler's observer of one started operation's `running`.
struct MPWebDAVOperationScheduler::Observation {
    const MPWebDAVOperation* operation { nullptr };
    std::weak_ptr<MPWebDAVOperation> weakOperation;
    MPWebDAVOperation::RunningObserverToken token { 0 };
};

MPWebDAVOperationScheduler::MPWebDAVOperationScheduler() = default;

MPWebDAVOperationScheduler::~MPWebDAVOperationScheduler()
{
    m_threadAffinity.check();
    // Nothing may call back into a scheduler that is going away: stop
    // observing first, then cancel what runs. The waiting ones never start.
    std::vector<std::shared_ptr<MPWebDAVOperation>> running(m_queue.begin(),
        m_queue.begin() + static_cast<std::ptrdiff_t>(std::min(m_operationQueueSize, m_queue.size())));
    for (const auto& operation : m_queue)
        stopObserving(operation.get());
    m_queue.clear();
    m_operationQueueSize = 0;
    for (const auto& operation : running)
        operation->cancel();
}

void MPWebDAVOperationScheduler::scheduleOperation(const std::shared_ptr<MPWebDAVOperation>& operation)
{
    m_threadAffinity.check();
    if (!operation || std::find(m_queue.begin(), m_queue.end(), operation) != m_queue.end())
        return;
    m_queue.push_back(operation);
    if (m_operationQueueSize < m_maxConcurrentOperationCount)
        startPendingOperationsIfNeeded();
}

void MPWebDAVOperationScheduler::cancelOperation(const std::shared_ptr<MPWebDAVOperation>& operation)
{
    m_threadAffinity.check();
    const auto found = std::find(m_queue.begin(), m_queue.end(), operation);
    if (!operation || found == m_queue.end())
        return;
    const bool started = static_cast<std::size_t>(found - m_queue.begin()) < m_operationQueueSize;
    if (!started) {
        // Never started and never will: it only loses its delegate.
        m_queue.erase(found);
        operation->cancel();
        return;
    }
    // It leaves the queue when it assigns NO to `running`.
    operation->cancel();
    if (std::find(m_queue.begin(), m_queue.end(), operation) != m_queue.end() && !operation->isRunning())
        // It had ended without telling (it was not running any more).
        operationDidFinish(operation.get());
}

void MPWebDAVOperationScheduler::cancelOperationsForDelegate(const MPWebDAVOperationDelegate* delegate)
{
    m_threadAffinity.check();
    if (!delegate)
        return;
    std::vector<std::shared_ptr<MPWebDAVOperation>> cancelled;
    std::vector<std::shared_ptr<MPWebDAVOperation>> kept;
    std::size_t startedCancelled = 0;
    for (std::size_t index = 0; index < m_queue.size(); ++index) {
        const auto& operation = m_queue[index];
        if (operation->delegate().get() != delegate) {
            kept.push_back(operation);
            continue;
        }
        if (index < m_operationQueueSize) {
            stopObserving(operation.get());
            ++startedCancelled;
        }
        cancelled.push_back(operation);
    }
    m_queue = std::move(kept);
    m_operationQueueSize -= startedCancelled;
    for (const auto& operation : cancelled)
        operation->cancel();
    // The places of the cancelled running ones go to the waiting ones.
    startPendingOperationsIfNeeded();
}

void MPWebDAVOperationScheduler::cancelAllOperations()
{
    m_threadAffinity.check();
    auto queued = std::exchange(m_queue, {});
    for (const auto& operation : queued)
        stopObserving(operation.get());
    m_operationQueueSize = 0;
    for (const auto& operation : queued)
        operation->cancel();
}

std::vector<std::shared_ptr<MPWebDAVOperation>> MPWebDAVOperationScheduler::scheduledOperationsForURL(const platform::URL& url) const
{
    m_threadAffinity.check();
    std::vector<std::shared_ptr<MPWebDAVOperation>> found;
    for (const auto& operation : m_queue)
        if (operation->resourceURL() == url)
            found.push_back(operation);
    return found;
}

std::size_t MPWebDAVOperationScheduler::maxConcurrentOperationCount() const
{
    m_threadAffinity.check();
    return m_maxConcurrentOperationCount;
}

void MPWebDAVOperationScheduler::setMaxConcurrentOperationCount(std::size_t count)
{
    m_threadAffinity.check();
    if (count == m_maxConcurrentOperationCount)
        return;
    m_maxConcurrentOperationCount = count;
    startPendingOperationsIfNeeded();
}

std::size_t MPWebDAVOperationScheduler::operationQueueSize() const
{
    m_threadAffinity.check();
    return m_operationQueueSize;
}

const std::vector<std::shared_ptr<MPWebDAVOperation>>& MPWebDAVOperationScheduler::operationQueue() const
{
    m_threadAffinity.check();
    return m_queue;
}

void MPWebDAVOperationScheduler::startOperation(const std::shared_ptr<MPWebDAVOperation>& operation)
{
    auto observation = std::make_unique<Observation>();
    observation->operation = operation.get();
    observation->weakOperation = operation;
    observation->token = operation->addRunningObserver([this](MPWebDAVOperation& observed, bool running) {
        if (running)
            return;
        operationDidFinish(&observed);
    });
    m_observations.push_back(std::move(observation));
    // Counted before it starts: an operation may end within start() (no
    // request to send), and its end then finds it counted.
    ++m_operationQueueSize;
    operation->start();
}

void MPWebDAVOperationScheduler::startPendingOperationsIfNeeded()
{
    // An operation that ends within its start() starts the next one from
    // inside; the loop reads the state afresh each time.
    while (m_operationQueueSize < m_maxConcurrentOperationCount && m_operationQueueSize < m_queue.size())
        startOperation(m_queue[m_operationQueueSize]);
}

void MPWebDAVOperationScheduler::operationDidFinish(const MPWebDAVOperation* operation)
{
    stopObserving(operation);
    const auto found = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto& queued) { return queued.get() == operation; });
    if (found == m_queue.end())
        return;
    const bool started = static_cast<std::size_t>(found - m_queue.begin()) < m_operationQueueSize;
    // Kept until the next ones started: the queue may hold its last reference.
    auto finished = std::move(*found);
    m_queue.erase(found);
    if (started)
        --m_operationQueueSize;
    startPendingOperationsIfNeeded();
}

void MPWebDAVOperationScheduler::stopObserving(const MPWebDAVOperation* operation)
{
    const auto found = std::find_if(m_observations.begin(), m_observations.end(),
        [&](const auto& observation) { return observation->operation == operation; });
    if (found == m_observations.end())
        return;
    auto observation = std::move(*found);
    m_observations.erase(found);
    if (auto observed = observation->weakOperation.lock())
        observed->removeRunningObserver(observation->token);
}
