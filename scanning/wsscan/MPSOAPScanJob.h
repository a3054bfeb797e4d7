#pragma once
// One scan over WS-Scan: checks the scanner's elements, creates a job with
// a scan ticket, retrieves one image per page (the bytes arrive as DIME
// attachments and are passed on as they come), asks for the job's final
// state, and cancels the job on the scanner when the user cancels.
//
// Beyond the bare exchange:
// - a cancel that arrives while the job is being created is carried out
//   when the creation answer comes, however late: the job keeps itself
//   alive until the scanner has been told (or the creation failed), so no
//   job is left on the scanner;
// - after a failed feeder page the scanner's status is asked once per job
//   to tell a jam; a failing status check ends the job with its one error;
// - a page is complete only when its reply ended well: a reply that
//   breaks off mid-page ends the job with error 0 and no "UploadCompleted".
//
// Lives on the main thread: it is started there and its provider answers
// there. Only the DIME receiver runs on the provider's worker thread; it
// reads the cancel flag (atomic) and posts the page events to the main
// run loop, ahead of the request's answer.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "scanning/MPScanJob.h"
#include "scanning/soap/MPSOAPProvider.h"

class MPSOAPScanService;
class MPSOAPScanCreateScanJobRequest;
class MPSOAPScanCreateScanJobResponse;
class MPSOAPScanJobSummaryResponse;
class MPSOAPScanRetrieveImageResponse;
class MPSOAPScanScanElementsResponse;
class MPSOAPScanScannerConfiguration;

class MPSOAPScanJob : public MPScanJob, public MPSOAPProviderDelegate {
    PLATFORM_CLASS(MPSOAPScanJob, MPScanJob)
public:
    // The SOAP time-out of the job's requests, in seconds.
    static constexpr double kRequestTimeout = 120;
    // After a failed feeder page: how long the status check may take before
    // the error is reported anyway.
    static constexpr double kStatusCheckDelay = 5.0;
    // A cancel during creation is reported after this even without an answer.
    static constexpr double kCancelNoticeDelay = 10.0;

    MPSOAPScanJob() : MPScanJob(nullptr) { }
    explicit MPSOAPScanJob(const std::shared_ptr<MPScanInfo>& info) : MPScanJob(info) { }
    ~MPSOAPScanJob() override;

    void startJobWithScanService(const std::shared_ptr<MPSOAPScanService>& service);
    void cancel() override;
    void stop() override { cancel(); }
    bool isADFLoadedWithScannerStatus(const platform::Object& status) const override;
    bool isScanJobStarted() const { return m_createScanJobResponse != nullptr; }
    bool isCanceled() const { return m_canceled->load(); }

    // The creation request for the job counter's value `number`, from the
    // settings, the service's sizes (none: zero sizes) and the glass's
    // colours of the configuration copied at start (none: the fallbacks).
    [[nodiscard]] static std::shared_ptr<MPSOAPScanCreateScanJobRequest> createScanJobRequest(int number, const MPScanInfo* info,
        const MPSOAPScanService* service, const MPSOAPScanScannerConfiguration* configuration);
    // The process-wide count of submitted jobs.
    static int submittedJobCount();

    // MPSOAPProviderDelegate.
    void SOAPProviderDidReceiveResponse(MPSOAPProvider* provider, const std::shared_ptr<platform::Object>& response,
        const std::shared_ptr<const MPSOAPObject>& request) override;
    void SOAPProviderDidFailWithError(MPSOAPProvider* provider, const platform::Error& error,
        const std::shared_ptr<const MPSOAPObject>& request) override;

private:
    enum class Action { None, DidRetrieveScanElements, DidCreateScanJob, DidRetrieveImage, DidGetJobInfo };

    std::shared_ptr<MPSOAPScanJob> sharedSelf();
    void setupSOAPProviderForScanService(const MPSOAPScanService& service);
    void sendRetrieveScannerStatusRequest();
    void didRetrieveScanElements(const std::shared_ptr<MPSOAPScanScanElementsResponse>& response);
    void submitJob();
    void didCreateScanJob(const std::shared_ptr<MPSOAPScanCreateScanJobResponse>& response);
    void sendRetrieveImageRequest();
    void didRetrieveImage(const std::shared_ptr<MPSOAPScanRetrieveImageResponse>& response);
    void sendGetJobInfoRequest();
    void didGetJobInfo(const std::shared_ptr<MPSOAPScanJobSummaryResponse>& response);
    void sendCancellationRequest();
    void handleFailure(const platform::Error& error);
    bool isFeederJob() const;

    void notifyClientCancellation();
    void reportCanceledByClient();
    // Ends the job with {"kMPScanJobErrorKey": error}; nothing of it runs on.
    void reportError(platform::Error error);
    void reportError(int code, platform::Value userInfo = {});
    void cancelDelayedPerforms();
    void releaseKeepAlive();
    // Page events posted from the worker thread, run on the main thread.
    void pageDidBegin();
    void pageDidEnd();

    std::shared_ptr<MPSOAPScanProvider> m_SOAPProvider;
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::shared_ptr<MPSOAPScanCreateScanJobResponse> m_createScanJobResponse;
    std::shared_ptr<MPSOAPScanScannerConfiguration> m_scannerConfiguration;
    std::shared_ptr<MPSOAPScanScanElementsResponse> m_scannerStatusResponse;
    std::weak_ptr<MPSOAPScanService> m_service;
    Action m_action { Action::None };
    bool m_shouldRetrieveNextImageFromADF { false };
    bool m_shouldSendCancellationRequest { false };
    bool m_cancellationSent { false };
    bool m_ended { false };
    // The one status check after a failed feeder page is under way; its
    // error waits for it.
    bool m_statusCheckedAfterFailure { false };
    std::optional<platform::Error> m_pendingError;
    // Page events: begun and not yet ended; ended and waiting for the reply.
    bool m_pageOpen { false };
    bool m_pageAwaitingReply { false };
    // Set on the main thread, read by the DIME receiver on the worker thread.
    std::shared_ptr<std::atomic<bool>> m_canceled { std::make_shared<std::atomic<bool>>(false) };
    // Held while the scanner may still hold a job that is to be cancelled.
    std::shared_ptr<MPSOAPScanJob> m_keepAlive;
    // Keys of the two delayed performs.
    char m_errorDelayKey { 0 };
    char m_cancelNoticeKey { 0 };
};
