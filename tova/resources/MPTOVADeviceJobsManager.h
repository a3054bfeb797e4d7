#pragma once
// The printer's jobs as the data model knows them: the job list, one job's
// current record, and cancelling a job. One operation at a time: starting
// one before the previous completed replaces its completion and step.
// Every completion is called once, on the thread that asked, and then let
// go.
// Lives on the main thread; the provider answers there.

#include <functional>
#include <memory>
#include <optional>

#include "devices/MPDeviceJobsManager.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVAProvider.h"
#include "tova/resources/IMPJob.h"

inline constexpr const char* kMPDeviceJobManagerErrorDomain = "com.vq.devicejobmanager.domain";
enum MPDeviceJobManagerErrorCode : int {
    // No data-model provider for the device, or no job given.
    kMPDeviceJobManagerNoProviderErrorCode = 1,
    // The request failed; the provider's error is the underlying one.
    kMPDeviceJobManagerRequestErrorCode = 2,
};

// The data given to a completion: an array of one object (the list or the
// job), or null.
class MPTOVADeviceJobsManager final : public MPDeviceJobsManager, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVADeviceJobsManager, MPDeviceJobsManager)
public:
    // What MPDeviceJobsManager::deviceJobManagerWithDevice makes.
    static std::shared_ptr<MPTOVADeviceJobsManager> create(std::shared_ptr<MPDevice> device);
    MPTOVADeviceJobsManager() : MPDeviceJobsManager(nullptr) { }
    explicit MPTOVADeviceJobsManager(std::shared_ptr<MPDevice> device) : MPDeviceJobsManager(std::move(device)) { }
    ~MPTOVADeviceJobsManager() override;

    const std::shared_ptr<MPTOVAProvider>& provider() const { return m_provider; }

    // An MPTOVAJobList.
    void retrieveJobListWithCompletion(Completion completion) override;
    // The job's refreshed MPTOVAJob.
    void retrieveJob(const std::shared_ptr<IMPJob>& job, Completion completion) override;
    // Neither data nor error on success.
    void cancelJob(const std::shared_ptr<IMPJob>& job, Completion completion) override;

    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    using Action = void (MPTOVADeviceJobsManager::*)(const std::shared_ptr<MPTOVAResponse>& response);

    void handleResolvingJobListURLResponse(const std::shared_ptr<MPTOVAResponse>& response);
    void handleJobListResponse(const std::shared_ptr<MPTOVAResponse>& response);
    void handleStatusJobResponse(const std::shared_ptr<MPTOVAResponse>& response);
    void handleCancelJobResponse(const std::shared_ptr<MPTOVAResponse>& response);
    void notifyWithData(const platform::Value& data, const std::optional<platform::Error>& error);
    // False (after telling the completion) without provider or job.
    bool start(Completion completion, bool needsJob, const std::shared_ptr<IMPJob>& job);

    std::shared_ptr<MPTOVAProvider> m_provider;
    Completion m_completionBlock;
    Action m_action { nullptr };
};
