#pragma once
// One print job at the cloud print service and the machine that drives it:
// the job resource itself (a GBCloudPrintPrintJob) and the driver that
// creates it on the service ("Submit"), uploads the document bytes
// ("Upload"), rewrites the document tickets of a job the service already
// holds ("DocumentProcessingElements"), asks for a preview ("Preview") or
// for printing ("Print") and polls the status ("Status", every
// `statusInterval` seconds after the answer before). The processing status
// (0 to 16, the constants below) follows the names of the steps that start
// and finish.
//
// A job in status 4 or 10 can be updated: the service keeps its data, so a
// new submission only rewrites the tickets; a submission in any other
// status starts over with a new job resource.
//
// Not thread-safe: it lives on the thread that submits it, which must run
// a run loop (checked in Debug). Listeners are called synchronously there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloudprint/jobs/GBCPJobPrinter.h"
#include "cloudprint/operations/MPCPFinishReport.h"
#include "cloudprint/operations/MPCPOperation.h"
#include "cloudprint/operations/MPCPOperationSlot.h"
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class GBCPProcessingPrintJob;
class GBPrintInfo;

// The processing status.
enum GBCPProcessingPrintJobStatus : std::uint32_t {
    kGBCPPrintJobIdle = 0,
    kGBCPPrintJobCreating = 1,
    kGBCPPrintJobCreated = 2,
    kGBCPPrintJobUploading = 3,
    kGBCPPrintJobUploaded = 4,
    kGBCPPrintJobWritingTicket = 5,
    kGBCPPrintJobTicketWritten = 6,
    kGBCPPrintJobPreviewing = 7,
    kGBCPPrintJobPreviewDownloadStarting = 8,
    kGBCPPrintJobPreviewDownloading = 9,
    kGBCPPrintJobPreviewDownloaded = 10,
    kGBCPPrintJobPrintRequested = 11,
    kGBCPPrintJobPrintAccepted = 12,
    kGBCPPrintJobCompleted = 13,
    kGBCPPrintJobCancelling = 14,
    kGBCPPrintJobCancelled = 15,
    kGBCPPrintJobFailed = 16,
};

// Every operation optional.
class GBCPProcessingPrintJobDelegate {
public:
    virtual ~GBCPProcessingPrintJobDelegate() = default;
    // The general operation ("Print" or "Preview") starts.
    virtual void cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&) { }
    virtual void cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob&) { }
    // The running operation finished or failed, or a cancel or abort took effect.
    virtual void cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&) { }
    virtual void cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error&) { }
    // The preview file of the document; it belongs to the listeners.
    virtual void cloudPrintPrintJobDidObtainPreview(GBCPProcessingPrintJob&,
        const std::shared_ptr<GBCloudPrintPrintJobDocument>&, const std::string& outputPath) { }
};

class GBCPProcessingPrintJobDataSource {
public:
    virtual ~GBCPProcessingPrintJobDataSource() = default;
    // The bytes to upload for the document; none fails the upload.
    virtual std::optional<platform::Data> cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
        const std::shared_ptr<GBCloudPrintPrintJobDocument>&)
    {
        return std::nullopt;
    }
};

class GBCPProcessingPrintJob : public GBCloudPrintPrintJob, public MPCPOperationDelegate {
    PLATFORM_CLASS(GBCPProcessingPrintJob, GBCloudPrintPrintJob)
public:
    // Job-ticket parameter keys; every value a string but "numberOfCopies".
    static constexpr const char* kName = "name";
    static constexpr const char* kFormat = "format";
    static constexpr const char* kPrinterID = "printerID";
    static constexpr const char* kPrinterEmail = "printeremail";
    static constexpr const char* kNumberOfCopies = "numberOfCopies";
    static constexpr const char* kOrientation = "orientation";
    static constexpr const char* kMediaSize = "mediasize";
    static constexpr const char* kQuality = "quality";
    static constexpr const char* kMediaType = "mediatype";
    static constexpr const char* kInputBin = "inputbin";
    static constexpr const char* kColor = "color";
    static constexpr const char* kMarginType = "margintype";
    static constexpr const char* kPlex = "plex";

    // Use the factories: the resource tree needs the job's shared pointer.
    GBCPProcessingPrintJob() = default;
    ~GBCPProcessingPrintJob() override;

    // A new job in status 0 with a fresh resource tree.
    [[nodiscard]] static std::shared_ptr<GBCPProcessingPrintJob> processingPrintJob();
    [[nodiscard]] static std::shared_ptr<GBCPProcessingPrintJob> printJobWithParameters(
        const platform::Value::Dictionary& parameters);
    // The ticket parameters for the print settings on the printer, each
    // value the printer's name matcher gives; never "format" (the caller
    // adds it).
    [[nodiscard]] static platform::Value::Dictionary printJobParametersForPrintInfo(GBPrintInfo& printInfo,
        const GBCPJobPrinter& printer);

    // Merges the entries over the held ones and writes them into the
    // resource tree; parameters equal to the held ones change nothing.
    void setParameters(const platform::Value::Dictionary& parameters);
    [[nodiscard]] const platform::Value::Dictionary& parameters() const { return m_parameters; }

    void submitJob();
    void cancelJob();
    void cancelPreview();
    void abortJob();

    void addDelegate(const std::shared_ptr<GBCPProcessingPrintJobDelegate>& delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(const GBCPProcessingPrintJobDelegate* delegate) { m_delegates.removeDelegate(delegate); }

    [[nodiscard]] std::uint32_t processingStatus() const { return m_status; }
    // An operation runs.
    [[nodiscard]] bool isProcessing() const { return bool(m_operation); }
    // A cancel's or abort's finish report waits to be sent.
    [[nodiscard]] bool isFinishReportPending() const { return m_finishReport.isPending(); }
    // Status 4 or 10: the service holds the job and its data.
    [[nodiscard]] bool isCanUpdate() const
    {
        return m_status == kGBCPPrintJobUploaded || m_status == kGBCPPrintJobPreviewDownloaded;
    }
    [[nodiscard]] bool isDataUploaded() const { return m_dataUploaded; }
    [[nodiscard]] bool shouldPreview() const { return m_shouldPreview; }
    void setShouldPreview(bool preview) { m_shouldPreview = preview; }
    [[nodiscard]] std::shared_ptr<GBCPProcessingPrintJobDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<GBCPProcessingPrintJobDataSource>& source) { m_dataSource = source; }
    [[nodiscard]] const std::shared_ptr<MPCPOperation>& operation() const { return m_operation.shared(); }

    // Seconds between an answer of the status (or preview status) and the
    // next read; the delay of a cancel or abort's finish report.
    double statusInterval { 5.0 };
    double finishReportDelay { 0.1 };
    // The manager the operations send through (the shared one by default).
    void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager) { m_serviceManager = std::move(manager); }

    // MPCPOperationDelegate
    void operationWillStart(MPCPOperation& operation) override;
    void operationDidFinish(MPCPOperation& operation) override;
    void operationDidFailWithError(MPCPOperation& operation, const platform::Error& error) override;
    void compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation) override;
    void compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation) override;

private:
    void resetParameters();
    void buildResourceTree();
    void applyParameters();
    void setUpActions();
    [[nodiscard]] std::shared_ptr<MPCPOperation> makeGeneralOperation();
    void runOperation(std::shared_ptr<MPCPOperation> operation);
    void retireOperation();
    void cancelStep();
    void setProcessingStatus(std::uint32_t status);
    void reportFinishLater();
    void notify(const std::function<void(GBCPProcessingPrintJobDelegate&)>& message);
    [[nodiscard]] std::shared_ptr<MPCPOperationDelegate> selfAsOperationDelegate();
    [[nodiscard]] std::shared_ptr<GBCPProcessingPrintJob> self();

    GBDelegateMultiplexer<GBCPProcessingPrintJobDelegate> m_delegates;
    platform::Value::Dictionary m_parameters;
    bool m_hasParameters { false };
    std::uint32_t m_status { kGBCPPrintJobIdle };
    std::weak_ptr<GBCPProcessingPrintJobDataSource> m_dataSource;
    bool m_deferredCancel { false };
    MPCPOperationSlot m_operation;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    bool m_shouldPreview { false };
    bool m_dataUploaded { false };
    MPCPFinishReport m_finishReport;
    platform::ThreadAffinity m_thread;
};
