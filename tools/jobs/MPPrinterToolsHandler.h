#pragma once
// Which maintenance tools a printer offers: the reports it lists that are
// tool names (cleaning levels 1 to 3, the cleaning verification page, the
// alignment page), in the printer's order, plus the alignment page when the
// printer's alignment mode is not manual. Starts a tool by name and knows
// the order of the cleaning levels.
//
// A retrieval answers once both reads have answered: the list when either
// succeeded, the failure when both failed. Every retrieval starts with
// clean flags, so an earlier failure never counts for a later one. When the
// report side never answers (no internal print) the handler never answers.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); the delegate is held weakly and told on that thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevice.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tools/jobs/MPAlignmentService.h"
#include "tools/jobs/MPPrintReporter.h"

class MPPrinterToolsHandler;
class MPTOVAPrintReportJob;

inline constexpr const char* kMPPrinterToolCleaning = "cleaningPage";
inline constexpr const char* kMPPrinterToolCleaningLevel2 = "cleaningPageLevel2";
inline constexpr const char* kMPPrinterToolCleaningLevel3 = "cleaningPageLevel3";
inline constexpr const char* kMPPrinterToolCleaningVerification = "cleaningVerificationPage";
inline constexpr const char* kMPPrinterToolAlignment = "alignmentPage";

class MPPrinterToolsHandlerDelegate {
public:
    virtual ~MPPrinterToolsHandlerDelegate() = default;
    virtual void printerToolsHandlerDidRetrieveTools(MPPrinterToolsHandler&, const std::vector<std::string>& tools) = 0;
    // The error is always empty.
    virtual void printerToolsHandlerDidFailRetrievingTools(MPPrinterToolsHandler&, const std::optional<platform::Error>& error) = 0;
};

class MPPrinterToolsHandler : public platform::Object, public MPPrintReporterDelegate, public MPAlignmentServiceDelegate {
    PLATFORM_CLASS(MPPrinterToolsHandler, platform::Object)
public:
    static std::shared_ptr<MPPrinterToolsHandler> printerToolsHandlerForDevice(const std::shared_ptr<MPDevice>& device);
    explicit MPPrinterToolsHandler(std::shared_ptr<MPDevice> device);
    ~MPPrinterToolsHandler() override;

    void setDelegate(std::weak_ptr<MPPrinterToolsHandlerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPPrinterToolsHandlerDelegate> delegate() const { return m_delegate.lock(); }

    void scheduleRetrievingSupportedTools();
    // The running job (an alignment job for the alignment page); the name is
    // not checked against the supported tools.
    std::shared_ptr<MPTOVAPrintReportJob> startJobWithPrinterToolName(const std::string& tool);
    // The next cleaning level when the printer supports it.
    std::optional<std::string> nextLevelToolForCleanTool(const std::string& tool) const;
    bool isSupportedPrinterTool(const std::string& tool) const;
    const std::vector<std::string>& supportedTools() const { return m_supportedTools; }

    static bool isCleaningTool(const std::string& tool);
    static bool isCalibrationTool(const std::string& tool);
    static bool isPrinterTool(const std::string& tool);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::shared_ptr<MPPrintReporter>& printReporter() const { return m_printReporter; }
    const std::shared_ptr<MPAlignmentService>& alignmentService() const { return m_alignmentService; }

    // MPPrintReporterDelegate.
    void printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& reports) override;
    void printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error& error) override;
    // MPAlignmentServiceDelegate.
    void alignmentServiceDidRetrieveAlignmentMode(MPAlignmentService&, const std::optional<std::string>& mode) override;
    void alignmentServiceDidFailRetrieveAlignmentMode(MPAlignmentService&, const platform::Error& error) override;

private:
    void attach();
    void addTool(const std::string& tool);
    void didFinishRetrievingTools();

    std::shared_ptr<MPDevice> m_device;
    std::weak_ptr<MPPrinterToolsHandlerDelegate> m_delegate;
    std::shared_ptr<MPPrintReporter> m_printReporter;
    std::shared_ptr<MPAlignmentService> m_alignmentService;
    std::vector<std::string> m_supportedTools;
    bool m_attached { false };
    bool m_cleanReady { false };
    bool m_cleanFailed { false };
    bool m_alignReady { false };
    bool m_alignFailed { false };
    platform::ThreadAffinity m_threadAffinity;
};
