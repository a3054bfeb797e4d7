#pragma once
// One physical printer as the print framework sees it: the print services
// that reach the same device, one of them current. The device's print
// interface builds it from the first acceptable print service and feeds it
// later ones. Every print goes through it: it hands images, PDF files and
// preview jobs to its current service and forwards the events of the
// resulting jobs to its own delegates. It answers the capability questions
// of the print screens from the current service, remembers the last-used
// settings of each preset category per printer in the user defaults, and
// keeps its display attributes so that a printer without services still
// shows its name.
//
// Lives on the main thread. Job events that a job reports on another
// thread are passed to the main run loop; all job events reach the
// delegates on the main thread in the order the jobs reported them.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/Printer/GBPrinterWendraConfig.h"
#include "PrintKit/PrintService/Settings/GBPrintSettingsPrinter.h"
#include "core/delegates/GBDelegateMultiplexer.h"
#include "platform/foundation/Coding.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class GBPrinter;

// Every operation optional.
class GBPrinterDelegate {
public:
    virtual ~GBPrinterDelegate() = default;
    virtual void printerDidBecomeAvailable(GBPrinter& printer, bool available) { }
    // Each key a saved-state key, each value {"old": …, "new": …} (a side
    // left out when that value is absent).
    virtual void printerAttributesDidChange(GBPrinter& printer, const platform::Value& changes) { }
    virtual void printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) { }
    // The job's state dictionary, unchanged (GBPrintJob.h lists its keys).
    virtual void printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job,
        const platform::Value& state) { }
    virtual void printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) { }
};

// Why a print call made no job (domain kGBPrinterErrorDomain).
inline constexpr const char* kGBPrinterErrorDomain = "GBPrinterErrorDomain";
enum GBPrinterError : int {
    kGBPrinterErrorNoPrintService = 1, // the printer has no current print service
    kGBPrinterErrorNoJob = 2,          // the service made no job of the submission
    kGBPrinterErrorNoPageSelected = 3, // the page range selects no page
};

// Archived with exactly "WendraConfig" (the e-mail printing configuration),
// "savedState" and "serialNumber"; services, capabilities, delegates and
// jobs are not archived.
class GBPrinter : public platform::Object,
                  public platform::Coding,
                  public MPServiceDelegate,
                  public GBPrintJobDelegate,
                  public GBPrintSettingsPrinter {
    PLATFORM_CLASS(GBPrinter, platform::Object)
public:
    using PrintServiceList = std::vector<std::shared_ptr<GBPrintService>>;
    using JobList = std::vector<std::shared_ptr<GBPrintJob>>;

    static const platform::ClassObject& servicesFactory() { return GBPrintService::staticClass(); }
    static bool isServiceAcceptable(const std::shared_ptr<MPService>& service);
    // Null without a service.
    static std::shared_ptr<GBPrinter> initWithPrintService(const std::shared_ptr<GBPrintService>& service);
    static int defaultServiceType() { return 1; }

    GBPrinter() = default;
    ~GBPrinter() override;

    [[nodiscard]] bool addPrintService(const std::shared_ptr<GBPrintService>& service);
    [[nodiscard]] bool removzAdadeService(const std::shared_ptr<GBPrintService>& service);
    bool containsPrintService(const std::shared_ptr<GBPrintService>& service) const;
    PrintServiceList printServicesOfType(int type) const;
    const PrintServiceList& printServices() const { return m_printServices; }
    std::shared_ptr<GBPrintService> currentPrintService() const { return m_currentPrintService.lock(); }
    void setCurrentPrintService(const std::shared_ptr<GBPrintService>& service);

    // Attributes: the current service's, else the saved state's.
    std::optional<std::string> name() const override;
    std::optional<std::string> humanReadableName() const;
    std::optional<std::string> makeAndModelName() const;
    std::optional<std::string> location() const;
    bool isAvailable() const;
    bool canPrintDocuments() const;
    bool canPrintProtectedDocuments() const;
    platform::Value canPrintDocumentsNumber() const;
    platform::Value canPrintProtectedDocumentsNumber() const;
    const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
    const platform::Value& savedState() const { return m_savedState; }
    // The e-mail printing configuration, made on first use with this
    // printer set as its printer.
    const std::shared_ptr<GBPrinterWendraConfigImplementation>& WendraConfig();
    bool isPrinting() const;
    bool isNumericProgressReportingSupported() const;
    bool isPageSizeSelectionSupported() const;

    // Capabilities of the current service, read once per current service.
    GBPrintService::PaperList papers() override;
    GBPrintService::PresetList presets();
    std::vector<std::string> namesOfChangeableSettings() override;
    // A dictionary, or null.
    platform::Value defaultSettings() override;
    bool isAutoTraySupported() override;
    // An array of tray names, or null.
    platform::Value supportedTrays() override;
    // Asks the current service to recompute its margins for the tray type
    // (only a service that has the operation) and keeps its new papers.
    void refreshPaperListWithTrayType(unsigned trayType) override;
    std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo& info) override;
    std::shared_ptr<GBPrintSettingsConstrains> printModesConstrainsForPrintInfo(const GBPrintInfo& info);

    // Printing through the current service. The job's events reach the
    // delegates; when the submission gives no job the answer says why.
    [[nodiscard]] platform::Result<std::shared_ptr<GBPrintJob>> printImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info);
    [[nodiscard]] platform::Result<std::shared_ptr<GBPrintJob>> printPDFDocument(const std::string& path,
        const std::shared_ptr<GBPrintInfo>& info);
    [[nodiscard]] platform::Result<std::shared_ptr<GBPrintJob>> printPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
        const std::shared_ptr<GBPrintInfo>& info);
    // Cancels every active job.
    void cancelJob();
    // Jobs submitted through this printer that have not completed.
    const JobList& activeJobs() const { return m_activeJobs; }

    // Last-used settings, per printer and preset category, in the user
    // default "printers-last-used-settings".
    void savzAdadeInfoAsLastUsed(const GBPrintInfo& info);
    std::shared_ptr<GBPrintInfo> lastUsedPrintInfoForCategory(const std::string& category) const;
    void mergzAdadeInfoWithLastUsed(GBPrintInfo& info);
    // The key of one record; none for a printer without a serial number:
    // such printers cannot be told apart, so they keep no record rather
    // than one shared by all of them.
    std::optional<std::string> lastUsedSettingsKeyForCategory(const std::string& category) const;

    void addDelegate(const std::shared_ptr<GBPrinterDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const GBPrinterDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    std::vector<std::shared_ptr<GBPrinterDelegate>> delegates() const { return m_delegatesHolder.delegates(); }

    // GBPrintJobDelegate: the events of the printer's jobs, from any thread.
    void jobDidStart(GBPrintJob& job) override;
    void jobStateDidChange(GBPrintJob& job, const platform::Value& state) override;
    void jobDidComplete(GBPrintJob& job) override;

    // MPServiceDelegate.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override { }

    void encode(platform::Coder& coder) const override;
    bool decode(platform::Decoder& decoder) override;

    std::string description() const override;

private:
    struct Capabilities {
        std::optional<GBPrintService::PaperList> availablePapers;
        std::optional<GBPrintService::PresetList> supportedPresets;
        std::optional<std::vector<std::string>> namesOfChangeableSettings;
        platform::Value defaultSettings;
    };
    enum class JobEventKind { Start, StateChange, Completion };
    struct JobEvent {
        JobEventKind kind { JobEventKind::Start };
        std::shared_ptr<GBPrintJob> job;
        platform::Value state;
    };

    static bool selectsNoPage(const GBPrintInfo& info);
    std::shared_ptr<MPServiceDelegate> selfAsServiceDelegate();
    std::shared_ptr<GBPrintJobDelegate> selfAsJobDelegate();
    void updateCurrentPrintService();
    void savePrinterState();
    void notifyAvailability();
    std::optional<std::string> savedString(const char* key) const;
    const Capabilities& readDeviceCapabilities();
    platform::Result<std::shared_ptr<GBPrintJob>> didSubmit(const std::shared_ptr<GBPrintJob>& job);
    void enqueueJobEvent(JobEvent event);
    void drainJobEvents();
    void deliverJobEvent(const JobEvent& event);
    void deliverCompletion(const std::shared_ptr<GBPrintJob>& job);

    PrintServiceList m_printServices;
    std::weak_ptr<GBPrintService> m_currentPrintService;
    std::optional<std::string> m_serialNumber;
    platform::Value m_savedState;
    std::shared_ptr<GBPrinterWendraConfigImplementation> m_WendraConfigImplementation;
    std::optional<Capabilities> m_deviceCapabilities;
    JobList m_activeJobs;
    // Jobs whose completion went out ahead of their own report.
    std::vector<std::weak_ptr<GBPrintJob>> m_earlyCompletions;
    GBDelegateMultiplexer<GBPrinterDelegate> m_delegatesHolder;
    // Job events waiting for the main thread, oldest first.
    std::mutex m_jobEventsMutex;
    std::deque<JobEvent> m_pendingJobEvents;
    bool m_jobEventsDrainPosted { false };
    platform::ThreadAffinity m_threadAffinity;
};
