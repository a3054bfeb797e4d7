/*
 * Works through m_queue with one status request in flight, held in m_resolving. A job stays in the
 * queue while it is being asked for and leaves it in forget, once its answer or failure has come;
 * processNextJob then takes the next one. Jobs may be queued before start, and wait there until it
 * is called.
 */
#include "cloudprint/history/MPCPPrintJobHistoryJobResolver.h"

#include <algorithm>

MPCPPrintJobHistoryJobResolver::MPCPPrintJobHistoryJobResolver(std::shared_ptr<GBCloudPrintServiceManager> serviceManager)
    : m_serviceManager(std::move(serviceManager))
{
}

MPCPPrintJobHistoryJobResolver::~MPCPPrintJobHistoryJobResolver()
{
    m_serviceManager->dismissSender(this);
}

void MPCPPrintJobHistoryJobResolver::start()
{
    m_thread.check();
    if (m_started)
        return;
    m_started = true;
    processNextJob();
}

void MPCPPrintJobHistoryJobResolver::stop()
{
    m_thread.check();
    if (!m_started)
        return;
    m_started = false;
    m_serviceManager->dismissSender(this);
    // The job itself is still in m_queue, so the next start asks for it again.
    m_resolving.reset();
}

void MPCPPrintJobHistoryJobResolver::resolveJob(const std::shared_ptr<GBCloudPrintPrintJob>& job, bool priority)
{
    m_thread.check();
    if (!job)
        return;
    auto id = job->jobID();
    if (!id) {
        if (auto listener = delegate.lock())
            listener->printJobHistoryResolverDidFailToResolveJob(*this, job, std::nullopt);
        return;
    }
    // The job in flight is found here too. A job already waiting keeps its place, even when it is
    // now asked for with priority.
    const bool queued = std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& held) { return held->jobID() == id; });
    if (!queued) {
        if (priority)
            m_queue.insert(m_queue.begin(), job);
        else
            m_queue.push_back(job);
    }
    processNextJob();
}

void MPCPPrintJobHistoryJobResolver::processNextJob()
{
    if (!m_started || m_resolving)
        return;
    auto next = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto& job) { return job != m_resolving; });
    if (next == m_queue.end())
        return;
    m_resolving = *next;
    // The request fills a status object, so a job without one gets an empty one first.
    if (!m_resolving->status())
        m_resolving->setStatus(std::make_shared<GBCloudPrintPrintJobStatus>());
    m_serviceManager->resolveObject(m_resolving->status(), GBCloudPrintServiceManager::Sender(shared_from_this(), this));
}

void MPCPPrintJobHistoryJobResolver::forget(const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    std::erase(m_queue, job);
    if (m_resolving == job)
        m_resolving.reset();
}

void MPCPPrintJobHistoryJobResolver::serviceManagerDidResolveObject(GBCloudPrintServiceManager&,
    const std::shared_ptr<GBCloudPrintObject>& object)
{
    auto job = object ? std::dynamic_pointer_cast<GBCloudPrintPrintJob>(object->parent()) : nullptr;
    if (!job)
        job = m_resolving;
    // The listener may release the last outside reference to the resolver, as the manager's reset
    // does; this one keeps it alive to the end of the method.
    auto keep = shared_from_this();
    if (auto listener = delegate.lock())
        listener->printJobHistoryResolverDidResolveJob(*this, job);
    forget(job);
    processNextJob();
}

void MPCPPrintJobHistoryJobResolver::serviceManagerDidFailWithError(GBCloudPrintServiceManager&,
    const platform::Error& error, const std::shared_ptr<GBCloudPrintObject>& object)
{
    auto job = object ? std::dynamic_pointer_cast<GBCloudPrintPrintJob>(object->parent()) : nullptr;
    if (!job)
        job = m_resolving;
    auto keep = shared_from_this();
    // Forgotten before the listener is told, unlike after a success, so the listener can queue the
    // same job again.
    forget(job);
    if (auto listener = delegate.lock())
        listener->printJobHistoryResolverDidFailToResolveJob(*this, job, error);
    processNextJob();
}
