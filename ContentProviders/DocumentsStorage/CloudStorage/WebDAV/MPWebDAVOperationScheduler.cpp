#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationScheduler.h"

struct MPWebDAVOperationScheduler::Observation { };

MPWebDAVOperationScheduler::MPWebDAVOperationScheduler() = default;

MPWebDAVOperationScheduler::~MPWebDAVOperationScheduler() = default;

void MPWebDAVOperationScheduler::scheduleOperation(const std::shared_ptr<MPWebDAVOperation>& operation)
{
    m_threadAffinity.check();
    m_queue.push_back(operation);
}

void MPWebDAVOperationScheduler::cancelOperation(const std::shared_ptr<MPWebDAVOperation>&)
{
    m_threadAffinity.check();
}

void MPWebDAVOperationScheduler::cancelOperationsForDelegate(const MPWebDAVOperationDelegate*)
{
    m_threadAffinity.check();
}

void MPWebDAVOperationScheduler::cancelAllOperations()
{
    m_threadAffinity.check();
    m_queue.clear();
    m_operationQueueSize = 0;
}

std::vector<std::shared_ptr<MPWebDAVOperation>> MPWebDAVOperationScheduler::scheduledOperationsForURL(const platform::URL&) const
{
    m_threadAffinity.check();
    return {};
}

std::size_t MPWebDAVOperationScheduler::maxConcurrentOperationCount() const
{
    m_threadAffinity.check();
    return m_maxConcurrentOperationCount;
}

void MPWebDAVOperationScheduler::setMaxConcurrentOperationCount(std::size_t count)
{
    m_threadAffinity.check();
    m_maxConcurrentOperationCount = count;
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

void MPWebDAVOperationScheduler::startOperation(const std::shared_ptr<MPWebDAVOperation>&) { }

void MPWebDAVOperationScheduler::startPendingOperationsIfNeeded() { }

void MPWebDAVOperationScheduler::operationDidFinish(const std::shared_ptr<MPWebDAVOperation>&) { }

void MPWebDAVOperationScheduler::stopObserving(const MPWebDAVOperation*) { }
