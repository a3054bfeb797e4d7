#pragma once
// Test doubles of the print framework: a job the test drives by hand, a
// raw service and a print service whose jobs are such jobs, and a
// listener that records job events in order.
// Used on the thread of the test.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"
#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"

namespace printservice_testing {

// A job whose life the test (or its service) drives: start(), report(),
// finish(). cancel() finishes it cancelled.
class ManualPrintJob : public GBPrintJobBase {
    PLATFORM_CLASS(ManualPrintJob, GBPrintJobBase)
public:
    ManualPrintJob() = default;
    explicit ManualPrintJob(std::string label) : label(std::move(label)) { }

    void start();
    void report(const platform::Value& state) { notifyJobStateChanged(state); }
    // Completes once; later calls do nothing.
    void finish(bool success = true);

    void cancel() override;
    void abort() override;
    void handleServiceError() override { ++serviceErrors; }

    std::shared_ptr<GBDocument> jobDocument() const override { return nullptr; }
    bool isPending() const override { return !isStarted(); }
    bool isHeld() const override { return false; }
    bool isWaitingForDeviceReadiness() const override { return false; }
    bool isProcessing() const override { return isStarted() && !m_completed; }
    bool isCompleted() const override { return m_completed; }
    bool isStopped() const override { return false; }
    bool isCancelled() const override { return m_cancelled; }
    bool isAborted() const override { return m_aborted; }
    bool isCompletedSuccessfully() const override { return m_completed && m_success; }
    std::optional<platform::Error> jobError() const override { return m_error; }
    unsigned printedPagesCount() const override { return 0; }

    std::string label;
    int cancels { 0 };
    int serviceErrors { 0 };

protected:
    // For jobs whose cancelling ends later: marks the job cancelled
    // without finishing it.
    void markCancelled() { m_cancelled = true; }
    // Completes once, unsuccessfully, with `error` as the job's error.
    void finishWithError(platform::Error error);

private:
    bool m_completed { false };
    bool m_success { false };
    bool m_cancelled { false };
    bool m_aborted { false };
    std::optional<platform::Error> m_error;
};

// A raw service with a name and, optionally, a serial number.
class NamedRawService : public MPRawService {
    PLATFORM_CLASS(NamedRawService, MPRawService)
public:
    NamedRawService() = default;
    NamedRawService(std::string name, std::optional<std::string> serial) : m_name(std::move(name)), m_serial(std::move(serial)) { }
    std::optional<std::string> name() const override { return m_name; }
    std::optional<std::string> serialNumber() const override { return m_serial; }
    std::optional<DiscoveryInfo> discoveryInfo() const override { return info; }
    int type() const override { return 1; }
    void resolve() override { }
    bool getInputStream(std::shared_ptr<platform::InputStream>*, std::shared_ptr<platform::OutputStream>*) override { return false; }
    bool isEqual(const MPService& other) const override;
    // Equal services hash alike.
    std::size_t hash() const override { return std::hash<std::string>()(m_name); }

    std::optional<DiscoveryInfo> info;

private:
    std::string m_name;
    std::optional<std::string> m_serial;
};

// A print service whose factories make ManualPrintJobs (or what `makeJob`
// gives) and whose startJob starts them, or runs `onStart`.
class ManualPrintService : public GBPrintServiceBase {
    PLATFORM_CLASS(ManualPrintService, GBPrintServiceBase)
public:
    static std::shared_ptr<ManualPrintService> make(const std::string& name = "Office", std::optional<std::string> serial = "SN-1");

    std::function<std::shared_ptr<GBPrintJob>(const std::string& what)> makeJob;
    std::function<void(const std::shared_ptr<GBPrintJob>&)> onStart;
    std::vector<std::shared_ptr<GBPrintJob>> started;
    int paperBuilds { 0 };
    int presetBuilds { 0 };

protected:
    void startJob(const std::shared_ptr<GBPrintJob>& job) override;
    std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>&, const std::shared_ptr<GBPrintInfo>&) override;
    std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>&) override;
    std::shared_ptr<GBPrintJob> newJobWithPreviewJob(const std::shared_ptr<platform::Object>&, const std::shared_ptr<GBPrintInfo>&) override;
    std::optional<PaperList> buildAvailablePapers() override;
    std::optional<PresetList> buildSupportedPresets() override;
};

// One recorded job event: "start", "state" or "complete", with the job,
// the state and whether it came on the main thread.
struct JobEvent {
    std::string kind;
    GBPrintJob* job { nullptr };
    platform::Value state;
    bool onMainThread { false };
};

class JobEventRecorder : public GBPrintJobDelegate {
public:
    void jobDidStart(GBPrintJob& job) override;
    void jobStateDidChange(GBPrintJob& job, const platform::Value& state) override;
    void jobDidComplete(GBPrintJob& job) override;
    std::vector<JobEvent> events;
    // Called after recording a completion.
    std::function<void(GBPrintJob&)> afterComplete;
};

} // namespace printservice_testing
