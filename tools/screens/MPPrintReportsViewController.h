#pragma once
// The printer reports screen: lists the general reports the current printer
// offers (printer status, demo page, network configuration, wireless test,
// print quality), each with a Print button that starts it under the report
// progress dialog. A retrieving view, a 10 s time-out with an error view,
// and a no-reports view as on the tools screen.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevicesManager.h"
#include "platform/ui/TableViewController.h"
#include "tools/jobs/MPPrintReporter.h"
#include "tools/screens/MPPrintReportCell.h"
#include "tools/screens/MPPrintReportProgressController.h"

class MPDisabledWorkflowViewController;
class MPErrorStatusViewController;
class MPProgressViewController;

class MPPrintReportsViewController : public platform::TableViewController,
                                     public MPPrintReporterDelegate,
                                     public MPDevicesManagerDelegate,
                                     public MPPrintReportCellDelegate,
                                     public MPPrintReportProgressControllerDelegate {
    PLATFORM_CLASS(MPPrintReportsViewController, platform::TableViewController)
public:
    static constexpr double kRetrievalTimeout = 10;

    MPPrintReportsViewController();
    ~MPPrintReportsViewController() override;

    // The report name that a title key stands for.
    static std::optional<std::string> reportForTitleKey(const std::string& titleKey);
    // The analytics label of a title key.
    static std::optional<std::string> GANLabelForTitleKey(const std::string& titleKey);

    const std::optional<std::vector<std::string>>& printReports() const { return m_printReports; }
    const std::shared_ptr<MPPrintReportProgressController>& printProgressController();
    bool isInfoDidFail() const { return m_infoDidFail; }
    bool isRetrieving() const;
    bool showsError() const;
    bool showsNoReports() const;
    void printReportWithTitleKey(const std::string& titleKey);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForHeader(platform::TableView& table, int section) override;

    void printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& reports) override;
    void printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error& error) override;
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override;
    void printReportCellWantsToPrint(MPPrintReportCell& cell) override;
    void printReportProgressControllerCancellsPrinting(MPPrintReportProgressController&) override;
    void printReportProgressControllerDidFinish(MPPrintReportProgressController&) override;

protected:
    // What a screen of some of the reports changes.
    [[nodiscard]] virtual std::string titleKey() const { return "cPrinterReports"; }
    [[nodiscard]] virtual bool showsReport(const std::string& report) const { return true; }
    [[nodiscard]] virtual std::string retrieveReportMessageKey() const { return "cRetrievingPrinterReportsEllipsis"; }
    [[nodiscard]] virtual std::string errorStatusMessageKey() const;

private:
    void onAppear();
    void onDisappear();
    void installRetrieveReportsProgressController();
    void uninstallRetrieveReportsProgressController();
    void installErrorController();
    void uninstallErrorController();
    std::shared_ptr<platform::View> hostView();

    std::shared_ptr<MPPrintReporter> m_printReporter;
    std::optional<std::vector<std::string>> m_printReports; // title keys
    std::shared_ptr<MPPrintReportProgressController> m_printProgressController;
    std::shared_ptr<MPProgressViewController> m_retrieveReportsProgressController;
    std::shared_ptr<MPErrorStatusViewController> m_errorStatusController;
    std::shared_ptr<MPDisabledWorkflowViewController> m_noReportsViewController;
    bool m_infoDidFail { false };
    bool m_retrieveUntilTimeout { false };
    char m_timeoutToken { 0 };
};

// The phone's network reports: network configuration and wireless test
// only, opened from the printer's network information.
class MPNetworkReportsViewController : public MPPrintReportsViewController {
    PLATFORM_CLASS(MPNetworkReportsViewController, MPPrintReportsViewController)
protected:
    [[nodiscard]] std::string titleKey() const override { return "cNetworkReports"; }
    [[nodiscard]] bool showsReport(const std::string& report) const override
    {
        return report == "networkDiagnosticPage" || report == "wirelessNetworkPage";
    }
    [[nodiscard]] std::string retrieveReportMessageKey() const override { return "cRetrievingNetworkReportsEllipsis"; }
    [[nodiscard]] std::string errorStatusMessageKey() const override { return "cAvailableNetworkReports_Message"; }
};
