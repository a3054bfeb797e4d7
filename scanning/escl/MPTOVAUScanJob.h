#pragma once
// One scan over eSCL: checks the scanner's status, creates a job by posting
// the settings to the printer's ScanJobs resource, fetches the pages one
// after the other from the job's NextDocument resource and passes their
// bytes on as they arrive, while it watches the job through the scanner
// status until the printer reports it finished. Cancel deletes the job.
//
// Unlike a printer that keeps answering 503 for ever, the job asks again
// after a growing wait and gives up with error 0 after a bound; and only
// the bodies of successful page answers reach the listeners (a 404, 410
// or 503 answer's body is not page data).
//
// The watch judges the status entry whose JobUri is this job's path
// (compared as paths, wherever the entry stands in the list), and a job
// the printer reports completed before any page arrived ends with error 0.
//
// Lives on the main thread: the data-model answers, the page transfer and
// the timers all run there.

#include <memory>
#include <optional>
#include <string>

#include "core/http/IMPURLSessionTaskDelegate.h"
#include "core/http/MPURLSession.h"
#include "core/network/MPIPAddress.h"
#include "platform/foundation/Timer.h"
#include "scanning/MPScanJob.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAUScanService;
class MPTOVAUScanSettings;
class MPTOVAUScannerStatus;

class MPTOVAUScanJob : public MPScanJob, public MPTOVAProviderDelegate, public IMPURLSessionDataTaskDelegate {
    PLATFORM_CLASS(MPTOVAUScanJob, MPScanJob)
public:
    // Waits before asking again for a page the printer cannot give yet:
    // 2 s, doubled each time up to 16 s; after this many refusals in a
    // row the job ends with error 0.
    static constexpr unsigned kMaxServiceUnavailableRetries = 10;

    MPTOVAUScanJob() : MPScanJob(nullptr) { }
    explicit MPTOVAUScanJob(const std::shared_ptr<MPScanInfo>& info) : MPScanJob(info) { }
    ~MPTOVAUScanJob() override;

    void startJobWithScanService(const std::shared_ptr<MPTOVAUScanService>& service);
    void cancel() override;
    void stop() override;
    bool isADFLoadedWithScannerStatus(const platform::Object& status) const override;
    std::shared_ptr<MPTOVAUScanSettings> composeScanSettings() const;

    const std::optional<std::string>& jobPath() const { return m_jobPath; }
    // The page request's time-out: 240 s for scanners taller than 10000
    // three-hundredths of an inch, else 120 s.
    double pageRequestTimeout() const;

    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

    // IMPURLSessionDataTaskDelegate.
    void didReceiveResponse(MPURLSession& session, const MPURLTaskRef& task, const std::shared_ptr<platform::URLResponse>& response,
        std::function<void(platform::URLSessionResponseDisposition)> completion) override;
    void didReceiveData(MPURLSession& session, const MPURLTaskRef& task, const platform::Data& data) override;
    void didCompleteWithError(MPURLSession& session, const MPURLTaskRef& task, const std::optional<platform::Error>& error,
        bool moreComing) override;

private:
    enum class Action { None, DidRetrieveScannerStatus, DidResolveScanJobsURL, DidCreateScanJob, DidCancelJob, DidStopJob };

    std::shared_ptr<MPTOVAUScanJob> sharedSelf();
    void retrieveScannerStatus();
    void didRetrieveScannerStatus(const std::shared_ptr<MPTOVAResponse>& response);
    void handleInitialScannerStatus(const MPTOVAUScannerStatus& status);
    void watchJob(const MPTOVAUScannerStatus& status);
    void resolveScanJobsURL();
    void didResolveScanJobsURL(const std::shared_ptr<MPTOVAResponse>& response);
    void didCreateScanJob(const std::shared_ptr<MPTOVAResponse>& response);
    void retrieveNextDocument();
    void requestNextDocumentAfter(double seconds);
    void handleSessionDidFinishLoading();
    void handleSessionDidFailWithError(const platform::Error& error);
    void setupWaitForJobTimerWithInterval(double seconds);
    void invalidateTimer();
    void dropSession();
    void reportError(int code, platform::Value userInfo);
    void completeWithError(const platform::Error& error);
    void perform(Action action, const std::shared_ptr<MPTOVAResponse>& response);

    bool m_jobIsCanceled { false };
    bool m_startToReceivePage { false };
    bool m_retrievingInitialScannerStatus { false };
    // The answer now arriving is a page (2xx): only its bytes are passed on.
    bool m_pageAnswerAccepted { false };
    bool m_pageHasData { false };
    // Pages that arrived whole with at least one byte.
    unsigned m_pagesReceived { 0 };
    unsigned m_serviceUnavailableRetries { 0 };
    std::optional<std::string> m_jobPath;
    std::shared_ptr<MPIPAddress> m_jobHost;
    std::shared_ptr<MPURLSession> m_session;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::shared_ptr<platform::Timer> m_waitForJobTimer;
    std::optional<std::string> m_version;
    Action m_action { Action::None };
};
