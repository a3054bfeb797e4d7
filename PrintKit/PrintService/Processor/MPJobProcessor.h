#pragma once
// Drives one print request that may take several jobs: submits a job,
// listens to the printer's job events while it runs, starts the next job
// 0.1 s after one completes while there is more to print, and reports
// progress and the outcome to its delegates. Subclasses say what the next
// job is and how a job's state becomes the whole request's progress.
// A submission that gives no job ends the request with an error at once:
// the printer would otherwise send no event and the request would wait
// for ever. The run succeeds only when every job of it succeeded (the last
// one not cancelled); only jobs that succeeded count as printed. A run that
// ends before any job started tells its delegate so on a later turn of the
// main run loop. A processor that goes away while it still holds a job
// cancels that job.
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

class MPJobProcessor;

// Told once, when the first job of a run starts (the print toolbar).
class MPJobProcessorDelegate {
public:
    virtual ~MPJobProcessorDelegate() = default;
    virtual void jobProcessorDidStartPrinting(MPJobProcessor& processor) { }
    // A run that ended before any job started (every photo unreadable):
    // sent on a later turn of the main run loop, so whoever waits for the
    // start is not left waiting.
    virtual void jobProcessorDidCompleteWithoutPrinting(MPJobProcessor& processor) { }
};

// Told of every change of the current job, every job state (a copy, with
// the whole run's progress) and the end of the run (the job progress).
// Every operation optional; sent on the main thread.
class MPJobProcessorProgressStateDelegate {
public:
    virtual ~MPJobProcessorProgressStateDelegate() = default;
    virtual void jobProcessorStateDidChange(MPJobProcessor& processor, const platform::Value& state) { }
    virtual void jobProcessorDidChangeCurrentPrintJob(MPJobProcessor& processor) { }
    virtual void jobProcessorDidComplete(MPJobProcessor& processor) { }
};

class MPJobProcessor : public platform::Object, public GBPrinterDelegate {
    PLATFORM_CLASS(MPJobProcessor, platform::Object)
public:
    // Hands a PDF file to the printer and answers its job, or why there is
    // none. The printer forwards the job's events to its delegates.
    using PDFSubmission = std::function<platform::Result<std::shared_ptr<GBPrintJob>>(GBPrinter& printer, const std::string& path,
        const std::shared_ptr<GBPrintInfo>& printInfo)>;
    // GBPrinter::printPDFDocument unless set otherwise (tests).
    void setPDFSubmission(PDFSubmission submission) { m_submission = std::move(submission); }
    // The printer to print on; without one, the print settings' printer.
    void setPrinter(const std::shared_ptr<GBPrinter>& printer) { m_explicitPrinter = printer; }

    ~MPJobProcessor() override;

    // Allows or stops background activity of the application while a
    // multi-job run goes on (the device environment, which lives above the
    // print framework, installs itself at load). Without a switch nothing
    // happens. Main thread.
    using BackgroundActivitySwitch = std::function<void(bool allow)>;
    static void setBackgroundActivitySwitch(BackgroundActivitySwitch backgroundSwitch);

    const std::shared_ptr<GBPrintInfo>& printInfo() const { return m_printInfo; }
    const std::shared_ptr<GBPrintJob>& currentJob() const { return m_currentJob; }
    bool isMultiJobs() const { return m_multiJob; }
    void setMultiJob(bool multiJob) { m_multiJob = multiJob; }
    std::size_t printedJobCount() const { return m_printedJobCount; }
    bool isFinished() const { return m_finished; }
    // The outcome of the run, set when the run ends.
    bool isCompletedSuccessfully() const { return m_success; }
    // A cancel made on the printer itself was reported (by the job
    // progress); the run stops after the current job.
    bool isCancelOnDevice() const { return m_cancelOnDevice; }
    void printingDidCancelOnDevice() { m_cancelOnDevice = true; }
    // Jobs completed successfully in a multi-job run; otherwise the pages
    // the current job reports.
    [[nodiscard]] virtual std::size_t printedPageCount() const;
    // Why the request failed, when it failed without a job to tell.
    const std::optional<platform::Error>& error() const { return m_error; }

    // Both held weakly.
    std::shared_ptr<MPJobProcessorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPJobProcessorDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<MPJobProcessorProgressStateDelegate> progressDelegate() const { return m_progressDelegate.lock(); }
    void setProgressDelegate(const std::shared_ptr<MPJobProcessorProgressStateDelegate>& delegate) { m_progressDelegate = delegate; }

    // GBPrinterDelegate: events of this processor's printer and job only.
    void printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;
    void printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job, const platform::Value& state) override;
    void printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;

protected:
    MPJobProcessor() = default;
    void setPrintInfo(std::shared_ptr<GBPrintInfo> printInfo) { m_printInfo = std::move(printInfo); }
    void setPrintedJobCount(std::size_t count) { m_printedJobCount = count; }

    // Printed-job count 0; becomes the settings' printer's delegate.
    virtual void startPrinting();
    // Submits the file; when no job comes of it the request ends with an
    // error.
    void submitPDFFile(const std::string& path);
    // Submits what `submit` hands the printer, with the same rule.
    using Submission = std::function<platform::Result<std::shared_ptr<GBPrintJob>>(GBPrinter& printer)>;
    void submitJob(const Submission& submit);
    virtual bool isNextDocumentAvailable() const { return m_multiJob; }
    virtual void increaseDocumentIndex() = 0;
    virtual void printNextDocument() = 0;
    virtual void updateJobState(platform::Value& state) = 0;
    // Stops listening to the printer, drops the current job and stops the
    // background activity.
    virtual void cleanup();
    // Ends the run when there is nothing (more) to submit: successful when
    // at least one job ran and every job succeeded.
    void finishWithoutNextDocument();

    platform::ThreadAffinity m_threadAffinity;

private:
    void finish(bool success, std::optional<platform::Error> error);
    void tellCompletedWithoutPrintingLater();
    static void switchBackgroundActivity(bool allow);
    bool isOurs(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) const;

    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::weak_ptr<GBPrinter> m_printer;
    std::weak_ptr<GBPrinter> m_explicitPrinter;
    std::shared_ptr<GBPrintJob> m_currentJob;
    PDFSubmission m_submission;
    std::weak_ptr<MPJobProcessorDelegate> m_delegate;
    std::weak_ptr<MPJobProcessorProgressStateDelegate> m_progressDelegate;
    std::size_t m_printedJobCount { 0 };
    // Jobs of this run that completed, and those of them that failed or
    // were cancelled (the printed-job count is the subclasses' to adjust).
    std::size_t m_completedJobCount { 0 };
    std::size_t m_failedJobCount { 0 };
    // The delegate heard of the start of this run.
    bool m_startTold { false };
    bool m_multiJob { false };
    bool m_cancelRequested { false };
    bool m_cancelOnDevice { false };
    std::size_t m_lastJobPageCount { 0 };
    bool m_finished { false };
    bool m_success { false };
    bool m_nextScheduled { false };
    std::optional<platform::Error> m_error;
};
