#pragma once
// The printer tools screen: asks the current printer which maintenance
// tools it offers and lists at most two (clean printhead, align printer),
// each with a button that runs it under the tool progress dialog. A
// cleaning is followed by the verification page when the printer has one,
// then by the cleaning screen for the deeper levels. While the tools are
// read a progress view covers the list; after 10 s without an answer, or
// when the phone is off Wi-Fi with a real printer or the printer is not
// available, an error view does; a printer without tools gets the no-tools
// view.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "platform/ui/TableViewController.h"
#include "tools/jobs/MPPrinterToolsHandler.h"
#include "tools/screens/MPPrintReportCell.h"
#include "tools/screens/MPPrinterToolsProgressController.h"

class MPDisabledWorkflowViewController;
class MPErrorStatusViewController;
class MPProgressViewController;

class MPPrinterToolsViewController : public platform::TableViewController,
                                     public MPPrintReportCellDelegate,
                                     public MPDevicesManagerDelegate,
                                     public MPPrinterToolsHandlerDelegate,
                                     public MPPrinterToolsProgressControllerDelegate {
    PLATFORM_CLASS(MPPrinterToolsViewController, platform::TableViewController)
public:
    static constexpr double kRetrievalTimeout = 10;

    MPPrinterToolsViewController();
    ~MPPrinterToolsViewController() override;

    static std::optional<std::string> readableNameForPrinterTool(const std::string& tool);
    static std::optional<std::string> readableNameForToolButton(const std::string& tool);

    const std::shared_ptr<MPPrinterToolsHandler>& toolsHandler() const { return m_toolsHandler; }
    const std::optional<std::vector<std::string>>& printerTools() const { return m_printerTools; }
    const std::shared_ptr<MPPrinterToolsProgressController>& progressController();
    bool isInfoDidFail() const { return m_infoDidFail; }
    bool isRetrieving() const;
    bool showsError() const;
    bool showsNoTools() const;

    void performPrinterTool(const std::string& tool);
    void finishPerformingPrinterTool(const std::string& tool);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Table.
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView& table, int section) override;
    std::optional<std::string> titleForFooter(platform::TableView& table, int section) override;

    void printReportCellWantsToPrint(MPPrintReportCell& cell) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void printerToolsHandlerDidRetrieveTools(MPPrinterToolsHandler&, const std::vector<std::string>& tools) override;
    void printerToolsHandlerDidFailRetrievingTools(MPPrinterToolsHandler&, const std::optional<platform::Error>& error) override;
    void printerToolsProgressControllerDidFinishWithTool(MPPrinterToolsProgressController&, const std::string& tool) override;
    void printerToolsProgressControllerDidDismiss(MPPrinterToolsProgressController&) override;

private:
    void onAppear();
    void onDisappear();
    void installRetrieveToolsProgressController();
    void uninstallRetrieveToolsProgressController();
    void installErrorController();
    void uninstallErrorController();
    void uninstallProgressController();
    void makeToolsHandler();
    void trackGANEventForPrinterTool(const std::string& tool);
    void setPreferredToolButtonWidthForCell(MPPrintReportCell& cell);
    std::shared_ptr<platform::View> hostView();

    std::shared_ptr<MPPrinterToolsHandler> m_toolsHandler;
    std::optional<std::vector<std::string>> m_printerTools;
    std::shared_ptr<MPPrinterToolsProgressController> m_progressController;
    std::shared_ptr<MPProgressViewController> m_retrieveToolsProgressController;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusController;
    std::shared_ptr<MPDisabledWorkflowViewController> m_noToolsViewController;
    bool m_infoDidFail { false };
    bool m_retrieveUntilTimeout { false };
    double m_actionButtonPreferredWidth { 0 };
    char m_timeoutToken { 0 };
};
