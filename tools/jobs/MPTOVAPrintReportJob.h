#pragma once
// A printer report (a page the printer prints from its own memory: a
// configuration page, a cleaning page …) run as a job of the printer's data
// model: the internal print capability is read, a request naming the report
// is posted to its JobUrl, and the job resource the printer names in its
// answer is read at once, then again 5 s after each answer, until the
// printer says "Completed" or "Canceled". Listeners get job-state
// dictionaries with one key each ("progressMessage", "warningMessage" or
// "errorInfo") and jobDidComplete; never jobDidStart.
//
// Each answer goes to the step that `action` names; the alignment job
// derives from this one and drives the calibration resources through the
// same steps.
//
// Lives on the thread that starts it, whose run loop must run (Debug
// builds check); the next read and the delayed cancel notice wait as delayed
// performs on its run loop and keep the job alive until they run.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "devices/MPDevice.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAResponse;

class MPTOVAPrintReportJob : public GBPrintJobBase, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVAPrintReportJob, GBPrintJobBase)
public:
    using Step = void (MPTOVAPrintReportJob::*)(const std::shared_ptr<MPTOVAResponse>& response);

    // Null without a name.
    static std::shared_ptr<MPTOVAPrintReportJob> printReportJobWithPrintReportName(const std::optional<std::string>& name);
    explicit MPTOVAPrintReportJob(std::string printReportName);
    ~MPTOVAPrintReportJob() override;

    // Seconds between an answer and the next job read (5), and from a cancel
    // before the printer named the job to its "Canceled" notice (5).
    static double pollInterval();
    static double cancelNoticeDelay();
    static void setIntervalsForTesting(double pollSeconds, double cancelNoticeSeconds);

    // Starts the job; a null device is ignored.
    virtual void startJobOnDevice(const std::shared_ptr<MPDevice>& device);

    virtual std::string printReportName() const { return m_printReportName; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::optional<std::string>& jobPath() const { return m_jobPath; }
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_TOVAProvider; }

    // GBPrintJob.
    void cancel() override;
    void abort() override { cancel(); }
    std::shared_ptr<GBDocument> jobDocument() const override { return nullptr; }
    bool isPending() const override { return false; }
    bool isHeld() const override { return false; }
    bool isWaitingForDeviceReadiness() const override { return false; }
    bool isProcessing() const override { return m_processing; }
    bool isCompleted() const override { return m_completed; }
    bool isStopped() const override { return m_completed || m_cancelled; }
    bool isCancelled() const override { return m_cancelled; }
    bool isAborted() const override { return false; }
    bool isCompletedSuccessfully() const override { return m_completed && !m_cancelled; }
    std::optional<platform::Error> jobError() const override { return m_error; }
    unsigned printedPagesCount() const override { return 0; }

    // MPTOVAProviderDelegate.
    void TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider* provider, const std::shared_ptr<MPTOVADiscoveryTree>& tree) override;
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

protected:
    // The steps; each that handles an answer takes it.
    virtual void processTOVAInternalPrintCap(const std::shared_ptr<MPTOVAResponse>& response);
    void createInternalPrintDynWithResponce(const std::shared_ptr<MPTOVAResponse>& response);
    virtual void processTOVAInternalPrintDyn(const std::shared_ptr<MPTOVAResponse>& response);
    virtual void processTOVAJobInfo(const std::shared_ptr<MPTOVAResponse>& response);
    void didCancelJob(const std::shared_ptr<MPTOVAResponse>& response);
    void setupWaitForJobTimerWithInterval(double seconds);
    virtual void waitForPrintReportJob();

    // A job path from a "Location": only a plain absolute path (no "." or
    // ".." segments) names a job to follow.
    static std::optional<std::string> acceptableJobPath(const std::optional<std::string>& path);
    void setJobPath(std::optional<std::string> path);
    Step action() const { return m_action; }
    void setAction(Step step) { m_action = step; }
    void setProcessing(bool value) { m_processing = value; }
    void setCompleted(bool value) { m_completed = value; }
    void setCancelled(bool value) { m_cancelled = value; }
    // A GET of `cls` at `path` that always reaches the printer.
    void scheduleFreshRead(const platform::ClassObject& cls, const std::string& path);
    void schedule(const std::shared_ptr<MPTOVARequest>& request);
    void notifyState(const char* key, const char* value);
    void withdrawDelayedCancelNotice();
    // "Initiated": the printer took the request without naming a job.
    void finishWithoutJobPath();

    platform::ThreadAffinity m_threadAffinity;

    void stopTimer();

private:
    std::shared_ptr<MPTOVAPrintReportJob> sharedSelf();
    platform::RunLoop& runLoop();

    std::string m_printReportName;
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::optional<std::string> m_jobPath;
    // The run loop of the starting thread, where the next read and the
    // delayed cancel notice wait (each keyed by its token's address).
    std::shared_ptr<platform::RunLoop> m_runLoop;
    char m_waitForJobToken { 0 };
    char m_cancelNoticeToken { 0 };
    // Set while a job request posted before a cancel awaits its answer.
    std::shared_ptr<MPTOVAPrintReportJob> m_keepAliveForJobRequest;
    Step m_action { nullptr };
    bool m_processing { false };
    bool m_completed { false };
    bool m_cancelled { false };
    std::optional<platform::Error> m_error;
};
