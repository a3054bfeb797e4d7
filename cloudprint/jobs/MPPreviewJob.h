#pragma once
// A preview job turns a document the phone cannot lay out itself (an
// office document or a web archive, named by its MIME type) into a file
// the print screens can show and print, with the cloud print service's
// help. The print service gives one (previewJobWithMIMEType); the spool
// generator starts it with the print settings and follows its state.
//
// MPPreviewJob is the interface; MPPreviewJobBase the common part (start,
// state changes, delegate reports, the data source); the cloud print
// preview (MPCPPrintPreviewJob) and the render preview
// (MPCPRenderPreviewJob) do the work.
//
// Not thread-safe: the main thread (checked in Debug); the cloud jobs
// report there and the delegate is called synchronously.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"

class GBPrintInfo;
class GBPrintService;
class MPPreviewJob;

enum MPPreviewJobState : int {
    MPPreviewJobStateIdle = 0,
    MPPreviewJobStateStarted = 1,
    MPPreviewJobStateJobStarted = 2,
    MPPreviewJobStateRendering = 3,
    MPPreviewJobStateDownloading = 4,
    MPPreviewJobStateDownloaded = 5,
    MPPreviewJobStateCancelled = 6,
    MPPreviewJobStateFailed = 7,
};

// Every operation optional.
class MPPreviewJobDelegate {
public:
    virtual ~MPPreviewJobDelegate() = default;
    virtual void previewJobDidStart(MPPreviewJob&) { }
    virtual void previewJobStateChanged(MPPreviewJob&) { }
    virtual void previewJobFailedWithError(MPPreviewJob&, const platform::Error&) { }
    virtual void previewJobDidComplete(MPPreviewJob&) { }
};

class MPPreviewJobDatasource {
public:
    virtual ~MPPreviewJobDatasource() = default;
    // The document's bytes; none fails the upload.
    virtual std::optional<platform::Data> previewJobRequiresData(MPPreviewJob&) = 0;
};

class MPPreviewJob : public platform::Object {
    PLATFORM_CLASS(MPPreviewJob, platform::Object)
public:
    [[nodiscard]] virtual const std::string& MIMEType() const = 0;
    [[nodiscard]] virtual std::shared_ptr<GBPrintService> printService() const = 0;
    // The print settings of the last start.
    [[nodiscard]] virtual const std::shared_ptr<GBPrintInfo>& printInfo() const = 0;
    // None until a file arrived.
    [[nodiscard]] virtual const std::optional<std::string>& previewFilePath() const = 0;
    // The preview job itself can be handed to the print service as a job.
    [[nodiscard]] virtual bool isCanBzAdadeed() const = 0;
    [[nodiscard]] virtual MPPreviewJobState state() const = 0;

    virtual void startWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) = 0;
    virtual void cancel() = 0;
    virtual void abort() = 0;
    // Back to idle, without telling the delegate.
    virtual void reset() = 0;

    // Both held weakly.
    void setDelegate(const std::shared_ptr<MPPreviewJobDelegate>& delegate) { m_delegate = delegate; }
    [[nodiscard]] std::shared_ptr<MPPreviewJobDelegate> delegate() const { return m_delegate.lock(); }
    void setDataSource(const std::shared_ptr<MPPreviewJobDatasource>& source) { m_dataSource = source; }
    [[nodiscard]] std::shared_ptr<MPPreviewJobDatasource> dataSource() const { return m_dataSource.lock(); }

private:
    std::weak_ptr<MPPreviewJobDelegate> m_delegate;
    std::weak_ptr<MPPreviewJobDatasource> m_dataSource;
};

class MPPreviewJobBase : public MPPreviewJob {
    PLATFORM_CLASS(MPPreviewJobBase, MPPreviewJob)
public:
    MPPreviewJobBase(std::string MIMEType, std::shared_ptr<GBPrintService> printService);

    const std::string& MIMEType() const override { return m_MIMEType; }
    std::shared_ptr<GBPrintService> printService() const override { return m_printService; }
    const std::shared_ptr<GBPrintInfo>& printInfo() const override { return m_printInfo; }
    const std::optional<std::string>& previewFilePath() const override { return m_previewFilePath; }
    bool isCanBzAdadeed() const override { return false; }
    MPPreviewJobState state() const override { return m_state; }

    // Keeps the settings, tells the delegate it started, enters state 1,
    // clears the file path, then generates.
    void startWithPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;
    void cancel() override { }
    void abort() override { }
    void reset() override;

    // A different state is stored and told to the delegate.
    void setState(MPPreviewJobState state);

    // The preview state a cloud processing print job's status (0 to 16)
    // and a render job's status (0 to 11) lead to; none for a status that
    // leaves the state as it is, unknown statuses included.
    [[nodiscard]] static std::optional<MPPreviewJobState> stateForPrintJobStatus(std::uint32_t status);
    [[nodiscard]] static std::optional<MPPreviewJobState> stateForRenderJobStatus(std::uint32_t status);

protected:
    virtual void performPreviewGeneration() { }
    void setPreviewFilePath(std::optional<std::string> path) { m_previewFilePath = std::move(path); }
    [[nodiscard]] std::optional<platform::Data> obtainData();
    void notifyDelegateDidStart();
    void notifyDelegateStateChanged();
    void notifyDelegateDidFailedWithError(const platform::Error& error);
    void notifyDelegateDidComplete();

    platform::ThreadAffinity m_thread;

private:
    std::string m_MIMEType;
    std::shared_ptr<GBPrintService> m_printService;
    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::optional<std::string> m_previewFilePath;
    MPPreviewJobState m_state { MPPreviewJobStateIdle };
};
