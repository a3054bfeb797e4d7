#pragma once
// A document converted into PDF by the cloud print service: the render job
// resource itself (a GBCloudPrintRenderJob) and the driver that creates it
// ("Submit"), uploads the document ("Upload"), polls the job's status
// ("Status", every `statusInterval` seconds after the answer before) and
// downloads the rendered output ("Download"). A job runs once; its
// processing status (0 to 11, the constants below) follows the steps.
//
// The status poll ends when the job reaches a final state or its last
// document reads "completed"; after `maximumStatusPolls` answers without
// either it gives up with the failure report (CloudPrintDomain code 0,
// status 11), instead of polling for ever.
//
// The output file is handed on as the service sent it: whether it is a
// usable PDF is for its user to check.
//
// Not thread-safe: it lives on the thread that submits it, which must run
// a run loop (checked in Debug). Listeners are called synchronously there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloudprint/operations/MPCPFinishReport.h"
#include "cloudprint/operations/MPCPOperation.h"
#include "cloudprint/operations/MPCPOperationSlot.h"
#include "cloudprint/resources/GBCloudPrintRenderJob.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class GBCPProcessingRenderJob;
class GBPrintInfo;

enum GBCPProcessingRenderJobStatus : std::uint32_t {
    kGBCPRenderJobIdle = 0,
    kGBCPRenderJobCreating = 1,
    kGBCPRenderJobCreated = 2,
    kGBCPRenderJobUploading = 3,
    kGBCPRenderJobUploaded = 4,
    kGBCPRenderJobRendering = 5,
    kGBCPRenderJobRendered = 6,
    kGBCPRenderJobDownloading = 7,
    kGBCPRenderJobDownloaded = 8,
    kGBCPRenderJobCancelling = 9,
    kGBCPRenderJobCancelled = 10,
    kGBCPRenderJobFailed = 11,
};

// Every operation optional.
class GBCPProcessingRenderJobDelegate {
public:
    virtual ~GBCPProcessingRenderJobDelegate() = default;
    // The operation named "General" starts.
    virtual void cloudPrintRenderJobDidStart(GBCPProcessingRenderJob&) { }
    virtual void cloudPrintRenderJobStateDidChange(GBCPProcessingRenderJob&) { }
    // The output of the document, as downloaded; the file belongs to the
    // listeners.
    virtual void cloudPrintRenderJobDidObtainOutput(GBCPProcessingRenderJob&,
        const std::shared_ptr<GBCloudPrintRenderJobDocument>&, const std::string& outputPath) { }
    virtual void cloudPrintRenderJobDidFinish(GBCPProcessingRenderJob&) { }
    virtual void cloudPrintRenderJobErrorOccurred(GBCPProcessingRenderJob&, const platform::Error&) { }
};

class GBCPProcessingRenderJobDataSource {
public:
    virtual ~GBCPProcessingRenderJobDataSource() = default;
    // The bytes to upload for the document; none fails the upload.
    virtual std::optional<platform::Data> cloudPrintRenderJobRequiredDataForDocument(GBCPProcessingRenderJob&,
        const std::shared_ptr<GBCloudPrintRenderJobDocument>&)
    {
        return std::nullopt;
    }
};

class GBCPProcessingRenderJob : public GBCloudPrintRenderJob, public MPCPOperationDelegate {
    PLATFORM_CLASS(GBCPProcessingRenderJob, GBCloudPrintRenderJob)
public:
    // Render parameter keys (string values).
    static constexpr const char* kName = "name";
    static constexpr const char* kFormat = "format";
    static constexpr const char* kOrientation = "orientation";
    static constexpr const char* kMediaSize = "mediasize";

    // Use the factories: the resource tree needs the job's shared pointer.
    GBCPProcessingRenderJob() = default;
    ~GBCPProcessingRenderJob() override;

    [[nodiscard]] static std::shared_ptr<GBCPProcessingRenderJob> processingRenderJob();
    [[nodiscard]] static std::shared_ptr<GBCPProcessingRenderJob> renderJobWithParameters(
        const platform::Value::Dictionary& parameters);
    // "orientation" and "mediasize" of the print settings, through the
    // default name matcher.
    [[nodiscard]] static platform::Value::Dictionary renderJobParametersForPrintInfo(const GBPrintInfo& printInfo);
    [[nodiscard]] static std::shared_ptr<GBCPProcessingRenderJob> renderJobWithPrintInfo(const GBPrintInfo& printInfo);

    // Runs once: only in status 0.
    void submitJob();
    void cancelJob();
    void abortJob();

    void addDelegate(const std::shared_ptr<GBCPProcessingRenderJobDelegate>& delegate) { m_delegates.addDelegate(delegate); }
    void removeDelegate(const GBCPProcessingRenderJobDelegate* delegate) { m_delegates.removeDelegate(delegate); }
    [[nodiscard]] std::uint32_t processingStatus() const { return m_status; }
    [[nodiscard]] std::shared_ptr<GBCPProcessingRenderJobDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<GBCPProcessingRenderJobDataSource>& source) { m_dataSource = source; }
    [[nodiscard]] const std::shared_ptr<MPCPOperation>& operation() const { return m_operation.shared(); }
    // An abort's finish report waits to be sent.
    [[nodiscard]] bool isFinishReportPending() const { return m_finishReport.isPending(); }

    // Seconds between a status answer and the next read.
    double statusInterval { 5.0 };
    // Status answers after which an unfinished render is given up (ten
    // minutes at the standard interval).
    int maximumStatusPolls { 120 };
    void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager) { m_serviceManager = std::move(manager); }

    // MPCPOperationDelegate
    void operationWillStart(MPCPOperation& operation) override;
    void operationDidFinish(MPCPOperation& operation) override;
    void operationDidFailWithError(MPCPOperation& operation, const platform::Error& error) override;
    void compositeOperationWillPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation) override;
    void compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation) override;

private:
    void buildResourceTree();
    void applyParameters(const platform::Value::Dictionary& parameters);
    void setUpActions();
    [[nodiscard]] std::shared_ptr<MPCPOperation> makeGeneralOperation();
    void runOperation(std::shared_ptr<MPCPOperation> operation);
    void retireOperation();
    void fail(const platform::Error& error);
    void pollAnswered(MPCPOperation& poll);
    void setProcessingStatus(std::uint32_t status);
    void notify(const std::function<void(GBCPProcessingRenderJobDelegate&)>& message);
    [[nodiscard]] std::shared_ptr<GBCPProcessingRenderJob> self();

    GBDelegateMultiplexer<GBCPProcessingRenderJobDelegate> m_delegates;
    std::uint32_t m_status { kGBCPRenderJobIdle };
    std::weak_ptr<GBCPProcessingRenderJobDataSource> m_dataSource;
    MPCPOperationSlot m_operation;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
    int m_polls { 0 };
    MPCPFinishReport m_finishReport;
    platform::ThreadAffinity m_thread;
};
