#pragma once
// One scan over the printer's TOVA scan resources: checks the scanner
// status, sends the settings to the buffer information, creates a scan job
// on the printer, polls it, and downloads each page's bytes over plain
// HTTP as the printer offers them.
//
// A failure during a feeder scan first asks the status, to tell a jam
// from other failures; the job reports its end once only, whether that
// status answers or fails too.
//
// Lives on the main thread: data-model answers, downloads and timers all
// arrive there.

#include <memory>
#include <optional>
#include <string>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "core/http/MPURLSession.h"
#include "platform/foundation/Timer.h"
#include "scanning/MPScanJob.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAScanService;
class MPTOVAScanSettings;
class MPTOVAScanStatus;
class MPTOVAScanJobInfo;

class MPTOVAScanJob : public MPScanJob, public MPTOVAProviderDelegate, public IMPURLSessionDataTaskDelegate {
    PLATFORM_CLASS(MPTOVAScanJob, MPScanJob)
public:
    static constexpr double kPollInterval = 2.0;
    static constexpr double kFeederCheckDelay = 5.0;

    MPTOVAScanJob() : MPScanJob(nullptr) { }
    explicit MPTOVAScanJob(const std::shared_ptr<MPScanInfo>& info) : MPScanJob(info) { }
    ~MPTOVAScanJob() override;

    void startJobWithScanService(const std::shared_ptr<MPTOVAScanService>& service);
    void cancel() override;
    void stop() override;
    void setShouldScanNextPage(bool value) override;
    // A page is ready on the printer and waits for setShouldScanNextPage(true).
    [[nodiscard]] bool isWaitingToScanNextPage() const { return m_waitingToScanNextPage; }
    bool isADFLoadedWithScannerStatus(const platform::Object& status) const override;
    // The settings document sent to the printer.
    std::shared_ptr<MPTOVAScanSettings> scanSettings() const;

    const std::optional<std::string>& jobPath() const { return m_jobPath; }
    // A completion waits for the feeder check.
    bool isCompletionScheduled() const { return m_completionScheduled; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // IMPURLSessionDataTaskDelegate.
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    enum class Action {
        None,
        DidRetrieveScanStatus,
        DidResolveBufferInfoURL,
        DidUpdateScanSettings,
        DidResolveScanJobInfoURL,
        DidCreateScanJob,
        DidRetrieveScanJobInfo,
        DidCancelJob,
        DidStopJob,
    };

    std::shared_ptr<MPTOVAScanJob> sharedSelf();
    void schedule(Action action, const std::shared_ptr<MPTOVARequest>& request);
    void retrieveScanStatus();
    void didRetrieveScanStatus(const std::shared_ptr<MPTOVAResponse>& response);
    void didRetrieveScanJobInfo(const std::shared_ptr<MPTOVAResponse>& response);
    void waitForScanJob();
    void setupWaitForJobTimerWithInterval(double seconds);
    void invalidateTimer();
    void retrieveBinaryDataAtURL(const std::string& url);
    void handleFailure(const platform::Error& error);
    void completeWithState(const platform::Value& state);
    void cancelScheduledCompletion();
    void reportStatusError(int code, const std::optional<std::string>& state);

    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    Action m_action { Action::None };
    bool m_waitingToScanNextPage { false };
    std::optional<std::string> m_jobPath;
    std::shared_ptr<platform::Timer> m_waitForJobTimer;
    std::shared_ptr<MPURLSession> m_session;
    bool m_hasReadyToUploadPage { false };
    bool m_completionScheduled { false };
    platform::Value m_scheduledCompletion;
    bool m_ended { false };
};
