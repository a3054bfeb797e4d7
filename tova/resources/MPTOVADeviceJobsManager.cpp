/*
 * Runs the job list, single-job and cancel operations as short chains of provider requests. A
 * public call first goes through start, which keeps the completion, then sets m_action to the
 * member function that will handle the answer and schedules the request.
 * TOVAProviderDidReceiveResponse passes the answer to whatever m_action holds, so answers are
 * matched by the current step and not by their request. Listing takes two steps, resolving the
 * path and then fetching the list; the other two take one. The last step, or a provider failure,
 * ends in notifyWithData, which clears step and completion together.
 */
#include "tova/resources/MPTOVADeviceJobsManager.h"

#include "devices/MPDevice.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAJob.h"
#include "tova/resources/MPTOVAJobList.h"

PLATFORM_DEFINE_CLASS(MPTOVADeviceJobsManager);

namespace tova_jobs_manager_detail {

const bool kRegistered = MPDeviceJobsManager::registerRealisation(
    [](const std::shared_ptr<MPDevice>& device) -> std::shared_ptr<MPDeviceJobsManager> {
        return MPTOVADeviceJobsManager::create(device);
    });

platform::Value oneObject(const std::shared_ptr<platform::Object>& object)
{
    return platform::Value::array({ platform::Value(object) });
}

} // namespace tova_jobs_manager_detail

// The delegate is set here and not in the constructor because it needs a shared pointer that
// already owns the manager.
std::shared_ptr<MPTOVADeviceJobsManager> MPTOVADeviceJobsManager::create(std::shared_ptr<MPDevice> device)
{
    auto manager = std::make_shared<MPTOVADeviceJobsManager>(std::move(device));
    if (manager->device()) {
        manager->m_provider = MPTOVAProvider::TOVAProviderForDevice(*manager->device());
        if (manager->m_provider)
            manager->m_provider->setDelegate(std::static_pointer_cast<MPTOVAProviderDelegate>(manager));
    }
    return manager;
}

MPTOVADeviceJobsManager::~MPTOVADeviceJobsManager()
{
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

// On refusal the completion runs before this returns, and an operation already under way keeps its
// own completion. The job and URL check is what lets callers dereference job->URL() afterwards.
bool MPTOVADeviceJobsManager::start(Completion completion, bool needsJob, const std::shared_ptr<IMPJob>& job)
{
    if (!m_provider || (needsJob && (!job || !job->URL()))) {
        if (completion)
            completion({}, platform::Error(kMPDeviceJobManagerErrorDomain, kMPDeviceJobManagerNoProviderErrorCode));
        return false;
    }
    m_completionBlock = std::move(completion);
    return true;
}

void MPTOVADeviceJobsManager::retrieveJobListWithCompletion(Completion completion)
{
    if (!start(std::move(completion), false, nullptr))
        return;
    // The step is set before scheduling so the answer finds its handler whenever it arrives.
    m_action = &MPTOVADeviceJobsManager::handleResolvingJobListURLResponse;
    m_provider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAJobList::staticClass()));
}

void MPTOVADeviceJobsManager::retrieveJob(const std::shared_ptr<IMPJob>& job, Completion completion)
{
    if (!start(std::move(completion), true, job))
        return;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAJob::staticClass(), job->URL());
    // The caller wants the job's present state, which a cached object could not show.
    request->setShouldBypassObjectCache(true);
    m_action = &MPTOVADeviceJobsManager::handleStatusJobResponse;
    m_provider->scheduleRequest(request);
}

void MPTOVADeviceJobsManager::cancelJob(const std::shared_ptr<IMPJob>& job, Completion completion)
{
    if (!start(std::move(completion), true, job))
        return;
    // Cancelling is an update: a copy of the job with only its state changed, wrapped in a list
    // and sent to the job's own URL.
    auto canceled = std::make_shared<MPTOVAJob>(job->URL(), job->category(), MPDeviceJobStateCanceled, job->alertID(), job->stringID());
    auto list = std::make_shared<MPTOVAJobList>(MPDeviceJobList::JobList { canceled });
    m_action = &MPTOVADeviceJobsManager::handleCancelJobResponse;
    m_provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(list, *job->URL(), nullptr));
}

void MPTOVADeviceJobsManager::handleResolvingJobListURLResponse(const std::shared_ptr<MPTOVAResponse>& response)
{
    m_action = &MPTOVADeviceJobsManager::handleJobListResponse;
    m_provider->scheduleRequest(
        MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAJobList::staticClass(), response ? response->resolvedPath() : std::nullopt));
}

void MPTOVADeviceJobsManager::handleJobListResponse(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto list = response ? response->objectAs<MPTOVAJobList>() : nullptr;
    // A missing list gives null data without an error, unlike a missing job in
    // handleStatusJobResponse.
    notifyWithData(list ? tova_jobs_manager_detail::oneObject(list) : platform::Value(), std::nullopt);
}

void MPTOVADeviceJobsManager::handleStatusJobResponse(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto job = response ? response->objectAs<MPTOVAJob>() : nullptr;
    if (!job) {
        // Reported rather than left unanswered, so the caller never waits for ever.
        notifyWithData({}, platform::Error(kMPDeviceJobManagerErrorDomain, kMPDeviceJobManagerRequestErrorCode)
                               .withUnderlyingError(MPTOVAIncompleteOperationError()));
        return;
    }
    notifyWithData(tova_jobs_manager_detail::oneObject(job), std::nullopt);
}

void MPTOVADeviceJobsManager::handleCancelJobResponse(const std::shared_ptr<MPTOVAResponse>&)
{
    notifyWithData({}, std::nullopt);
}

void MPTOVADeviceJobsManager::notifyWithData(const platform::Value& data, const std::optional<platform::Error>& error)
{
    m_action = nullptr;
    // Step and completion are cleared before the call, so a completion may start the next
    // operation without having its new state wiped on return.
    auto block = std::move(m_completionBlock);
    m_completionBlock = nullptr;
    if (block)
        block(data, error);
}

void MPTOVADeviceJobsManager::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    // The step is null once an operation has ended, so a further answer is dropped.
    if (auto action = m_action)
        (this->*action)(response);
}

void MPTOVADeviceJobsManager::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    notifyWithData({}, platform::Error(kMPDeviceJobManagerErrorDomain, kMPDeviceJobManagerRequestErrorCode).withUnderlyingError(error));
}
