/*
 * Holds one process-wide factory for each of the two abstract classes and makes their instances
 * through it; a job list can also be searched by category and state. Registering replaces the
 * previous factory, and one mutex guards both slots. The creating functions copy the factory under
 * the lock and call it after release, so a factory may itself register or create without deadlock.
 */
#include "devices/MPDeviceJobsManager.h"

#include <mutex>

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceJobList);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPDeviceJobsManager);

namespace device_jobs_manager_detail {

std::mutex& factoryLock()
{
    static std::mutex lock;
    return lock;
}

MPDeviceJobList::Factory& listFactory()
{
    // A function-local static is built on first use, so a registration made during static
    // initialisation in another source file finds it ready.
    static MPDeviceJobList::Factory factory;
    return factory;
}

MPDeviceJobsManager::Factory& managerFactory()
{
    static MPDeviceJobsManager::Factory factory;
    return factory;
}

} // namespace device_jobs_manager_detail

bool MPDeviceJobList::registerRealisation(Factory factory)
{
    std::lock_guard lock(device_jobs_manager_detail::factoryLock());
    device_jobs_manager_detail::listFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPDeviceJobList> MPDeviceJobList::jobListWithJobs(JobList jobs)
{
    Factory factory;
    {
        std::lock_guard lock(device_jobs_manager_detail::factoryLock());
        factory = device_jobs_manager_detail::listFactory();
    }
    return factory ? factory(std::move(jobs)) : nullptr;
}

// Scans in list order and skips null entries; null when no job has both values.
std::shared_ptr<IMPJob> MPDeviceJobList::fetchJobForCategory(int category, int state) const
{
    for (const auto& job : m_jobs)
        if (job && job->category() == category && job->state() == state)
            return job;
    return nullptr;
}

bool MPDeviceJobsManager::registerRealisation(Factory factory)
{
    std::lock_guard lock(device_jobs_manager_detail::factoryLock());
    device_jobs_manager_detail::managerFactory() = std::move(factory);
    return true;
}

std::shared_ptr<MPDeviceJobsManager> MPDeviceJobsManager::deviceJobManagerWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    Factory factory;
    {
        std::lock_guard lock(device_jobs_manager_detail::factoryLock());
        factory = device_jobs_manager_detail::managerFactory();
    }
    return factory ? factory(device) : nullptr;
}
