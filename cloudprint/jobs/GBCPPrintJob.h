#pragma once
// The print framework's job for one print on a cloud printer. It drives a
// processing print job (the document uploaded, the ticket written, printing
// asked for), gives it the document's bytes, turns its reports into the
// framework's job reports and registers it in the job history once the
// service knows it. A cloud print is done when the service accepted the
// print request (processing status 12): the job then stops the status poll
// (an abort of the processing job) and completes successfully.
//
// A job made from a finished preview keeps that processing job: if it can
// still be updated only its tickets are rewritten before it prints.
//
// Not thread-safe: the thread that submits it (the main thread), which
// must run a run loop.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "cloudprint/jobs/GBCPJobPrinter.h"
#include "cloudprint/jobs/GBCPProcessingPrintJob.h"
#include "cloudprint/printers/GBCPDocument.h"

class MPCPPrintJobHistoryManager;

class GBCPPrintJob : public GBPrintJobBase,
                     public GBCPProcessingPrintJobDelegate,
                     public GBCPProcessingPrintJobDataSource {
    PLATFORM_CLASS(GBCPPrintJob, GBPrintJobBase)
public:
    // Each gives none without print settings or printer (the printer is
    // read for the ticket only and not kept).
    [[nodiscard]] static std::shared_ptr<GBCPPrintJob> jobWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo,
        const GBCPJobPrinter* printer);
    [[nodiscard]] static std::shared_ptr<GBCPPrintJob> jobWithDocument(const std::shared_ptr<GBPrintInfo>& printInfo,
        const GBCPJobPrinter* printer, std::shared_ptr<GBCPDocument> document);
    [[nodiscard]] static std::shared_ptr<GBCPPrintJob> jobWithProcessingPrintJob(
        const std::shared_ptr<GBPrintInfo>& printInfo, const GBCPJobPrinter* printer,
        std::shared_ptr<GBCPProcessingPrintJob> processingPrintJob);
    // The history the jobs register in: the shared one unless one is set.
    static void setHistoryManager(std::shared_ptr<MPCPPrintJobHistoryManager> manager);

    GBCPPrintJob() = default;
    ~GBCPPrintJob() override;

    void submit();
    void cancel() override;
    void abort() override;

    [[nodiscard]] std::optional<std::string> name() const;
    [[nodiscard]] std::string progressMessage() const;
    bool isWendra() const override { return true; }
    // The document as the print framework knows it (the image or PDF
    // document); none for a job made from a preview.
    std::shared_ptr<GBDocument> jobDocument() const override;
    bool isPending() const override { return false; }
    bool isHeld() const override { return false; }
    bool isWaitingForDeviceReadiness() const override { return false; }
    bool isProcessing() const override;
    bool isCompleted() const override;
    bool isStopped() const override { return m_error.has_value(); }
    bool isCancelled() const override;
    bool isAborted() const override;
    bool isCompletedSuccessfully() const override { return m_completedSuccessfully; }
    std::optional<platform::Error> jobError() const override { return m_error; }
    // The selected pages times the copies once the service accepted the
    // print; 0 otherwise.
    unsigned printedPagesCount() const override;

    [[nodiscard]] const std::shared_ptr<GBCPDocument>& document() const { return m_document; }
    [[nodiscard]] const std::shared_ptr<GBCPProcessingPrintJob>& printJob() const { return m_printJob; }

    // GBCPProcessingPrintJobDataSource
    std::optional<platform::Data> cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
        const std::shared_ptr<GBCloudPrintPrintJobDocument>&) override;
    // GBCPProcessingPrintJobDelegate
    void cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&) override;
    void cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob&) override;
    void cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error& error) override;
    void cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&) override;

private:
    void setUp(GBPrintInfo& printInfo, const GBCPJobPrinter& printer);
    void reportState();
    void registerInHistory();

    bool m_completedSuccessfully { false };
    std::shared_ptr<GBCPDocument> m_document;
    std::shared_ptr<GBCPProcessingPrintJob> m_printJob;
    std::optional<platform::Error> m_error;
};
