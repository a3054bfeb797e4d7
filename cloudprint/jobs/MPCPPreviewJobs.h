#pragma once
// The two preview jobs of the cloud print service:
// - MPCPPrintPreviewJob, for a cloud printer: a processing print job with
//   the preview flag; the service renders a preview of the real job, which
//   can then print without a second upload (the cloud print service makes
//   a print job over the same processing job, taking it away from the
//   preview job).
// - MPCPRenderPreviewJob, for any other printer: a render job converts the
//   document into PDF, which the local print path prints.
// Main thread only (see MPPreviewJob.h).

#include <memory>

#include "cloudprint/jobs/GBCPProcessingPrintJob.h"
#include "cloudprint/jobs/GBCPProcessingRenderJob.h"
#include "cloudprint/jobs/MPPreviewJob.h"

class GBCPPrintService;

class MPCPPrintPreviewJob : public MPPreviewJobBase,
                            public GBCPProcessingPrintJobDelegate,
                            public GBCPProcessingPrintJobDataSource {
    PLATFORM_CLASS(MPCPPrintPreviewJob, MPPreviewJobBase)
public:
    // None unless the service is a cloud print service.
    [[nodiscard]] static std::shared_ptr<MPCPPrintPreviewJob> previewJobWithMIMEType(const std::string& MIMEType,
        const std::shared_ptr<GBPrintService>& printService);
    MPCPPrintPreviewJob(std::string MIMEType, std::shared_ptr<GBCPPrintService> service);
    // Cancels and lets go of the processing job.
    ~MPCPPrintPreviewJob() override;

    [[nodiscard]] std::shared_ptr<GBCPPrintService> cloudPrintService() const;
    [[nodiscard]] const std::shared_ptr<GBCPProcessingPrintJob>& printJob() const { return m_printJob; }
    // This job becomes the new one's listener and data source and stops
    // being the old one's.
    void setPrintJob(std::shared_ptr<GBCPProcessingPrintJob> job);
    [[nodiscard]] const std::optional<platform::Error>& error() const { return m_error; }
    // Manager the processing jobs made from now on send through (tests).
    void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager) { m_serviceManager = std::move(manager); }
    double statusInterval { 5.0 };

    // A held processing job that rests where it can be updated.
    bool isCanBzAdadeed() const override;
    void cancel() override;
    void abort() override;
    void reset() override;

    // GBCPProcessingPrintJobDelegate
    void cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&) override;
    void cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob& job) override;
    void cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&) override;
    void cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error& error) override;
    void cloudPrintPrintJobDidObtainPreview(GBCPProcessingPrintJob&, const std::shared_ptr<GBCloudPrintPrintJobDocument>&,
        const std::string& outputPath) override;
    // GBCPProcessingPrintJobDataSource
    std::optional<platform::Data> cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
        const std::shared_ptr<GBCloudPrintPrintJobDocument>&) override;

protected:
    void performPreviewGeneration() override;

private:
    void release(bool cancel);

    std::shared_ptr<GBCPProcessingPrintJob> m_printJob;
    std::optional<platform::Error> m_error;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
};

class MPCPRenderPreviewJob : public MPPreviewJobBase,
                             public GBCPProcessingRenderJobDelegate,
                             public GBCPProcessingRenderJobDataSource {
    PLATFORM_CLASS(MPCPRenderPreviewJob, MPPreviewJobBase)
public:
    // Any print service.
    [[nodiscard]] static std::shared_ptr<MPCPRenderPreviewJob> previewJobWithMIMEType(const std::string& MIMEType,
        const std::shared_ptr<GBPrintService>& printService);
    using MPPreviewJobBase::MPPreviewJobBase;
    // Cancels and lets go of the render job.
    ~MPCPRenderPreviewJob() override;

    [[nodiscard]] bool isCanBePreviewed() const { return true; }
    [[nodiscard]] const std::shared_ptr<GBCPProcessingRenderJob>& renderJob() const { return m_renderJob; }
    // The held one stops being listened to and is cancelled.
    void setRenderJob(std::shared_ptr<GBCPProcessingRenderJob> job);
    [[nodiscard]] const std::optional<platform::Error>& error() const { return m_error; }
    void setServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager) { m_serviceManager = std::move(manager); }
    double statusInterval { 5.0 };

    void cancel() override;
    void abort() override;
    void reset() override;

    // GBCPProcessingRenderJobDelegate
    void cloudPrintRenderJobDidStart(GBCPProcessingRenderJob&) override;
    void cloudPrintRenderJobStateDidChange(GBCPProcessingRenderJob& job) override;
    void cloudPrintRenderJobDidObtainOutput(GBCPProcessingRenderJob&, const std::shared_ptr<GBCloudPrintRenderJobDocument>&,
        const std::string& outputPath) override;
    void cloudPrintRenderJobDidFinish(GBCPProcessingRenderJob&) override;
    void cloudPrintRenderJobErrorOccurred(GBCPProcessingRenderJob&, const platform::Error& error) override;
    // GBCPProcessingRenderJobDataSource
    std::optional<platform::Data> cloudPrintRenderJobRequiredDataForDocument(GBCPProcessingRenderJob&,
        const std::shared_ptr<GBCloudPrintRenderJobDocument>&) override;

protected:
    void performPreviewGeneration() override;

private:
    std::shared_ptr<GBCPProcessingRenderJob> m_renderJob;
    std::optional<platform::Error> m_error;
    std::shared_ptr<GBCloudPrintServiceManager> m_serviceManager;
};
