#pragma once
// The concrete base of print services. Jobs run one at a time in the order
// they were submitted: a submitted job starts at once when the service is
// idle and otherwise waits; when the active job completes it leaves the
// list and the oldest waiting job starts within the same call. The service
// keeps its idle and printing flags and caches its paper list.
// A subclass supplies startJob, the three job factories and
// buildAvailablePapers (the base answers no job and no papers).
// Used on the main thread (it may be made on the discovery thread and is
// handed over whole, so it keeps no thread check); no lock. Starting the next job happens inside
// the completion callback of the previous one, on the thread that
// delivered it.

#include <memory>
#include <vector>

#include "PrintKit/PrintService/Printer/GBPrintService.h"

class GBPrintServiceBase : public GBPrintService, public GBPrintJobDelegate {
    PLATFORM_CLASS(GBPrintServiceBase, GBPrintService)
public:
    using JobList = std::vector<std::shared_ptr<GBPrintJob>>;

    GBPrintServiceBase() = default;
    // Drops every job first (removeAllJobs).
    ~GBPrintServiceBase() override;

    std::shared_ptr<GBPrintJob> submitJobWithCGImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info) override;
    std::shared_ptr<GBPrintJob> submitJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info) override;
    std::shared_ptr<GBPrintJob> submitJobForPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
        const std::shared_ptr<GBPrintInfo>& info) override;
    std::shared_ptr<platform::Object> previewJobWithMIMEType(const std::string&) override { return nullptr; }

    // Listens to the job, appends it and, with no job active, starts it.
    void addJob(const std::shared_ptr<GBPrintJob>& job);
    // Stops listening and drops the job; dropping the active job starts
    // the oldest waiting one.
    void removeJob(const std::shared_ptr<GBPrintJob>& job);
    // Stops listening to every job, cancels those that are processing and
    // empties the list; the service ends idle.
    void removeAllJobs();
    const JobList& jobs() const { return m_jobs; }
    std::shared_ptr<GBPrintJob> activeJob() const { return m_activeJob.lock(); }
    // Starts the job unless it is active already, then sets the flags.
    void setActiveJob(const std::shared_ptr<GBPrintJob>& job);

    bool isPrinting() const override { return m_printing; }
    void setPrinting(bool printing) { m_printing = printing; }
    bool isIdle() const { return m_idle; }
    void setIdle(bool idle) { m_idle = idle; }

    // Hands the loss of the service to the active job; waiting jobs stay.
    void printServiceBecameUnavailable() override;

    // Built anew on every call: buildSupportedPresets.
    std::optional<PresetList> supportedPresets() override { return buildSupportedPresets(); }
    // Built by buildAvailablePapers on first use and kept.
    std::optional<PaperList> availablePapers() override;
    void resetAvailablePapers() { m_availablePapers.reset(); }

    // GBPrintJobDelegate: a completed job leaves and the next one starts.
    void jobDidComplete(GBPrintJob& job) override;

protected:
    // Subclass operations.
    virtual void startJob(const std::shared_ptr<GBPrintJob>& job) { }
    virtual std::shared_ptr<GBPrintJob> newJobWithCGImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info)
    {
        return nullptr;
    }
    virtual std::shared_ptr<GBPrintJob> newJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info)
    {
        return nullptr;
    }
    virtual std::shared_ptr<GBPrintJob> newJobWithPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
        const std::shared_ptr<GBPrintInfo>& info)
    {
        return nullptr;
    }
    virtual std::optional<PaperList> buildAvailablePapers() { return std::nullopt; }
    // The framework's default presets unless a subclass knows better.
    virtual std::optional<PresetList> buildSupportedPresets();

private:
    std::shared_ptr<GBPrintJobDelegate> selfAsJobDelegate();
    std::shared_ptr<GBPrintJob> submitted(std::shared_ptr<GBPrintJob> job);

    JobList m_jobs;
    std::weak_ptr<GBPrintJob> m_activeJob;
    bool m_printing { false };
    bool m_idle { true };
    std::optional<PaperList> m_availablePapers;
};
