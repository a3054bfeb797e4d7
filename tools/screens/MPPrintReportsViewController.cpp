/*
 * Lists the reports a printer offers and starts the chosen one under a progress dialog. Loading
 * the view picks a reporter for the current device; appearing then shows an error view or starts a
 * retrieval, with a time-out running beside it. The reporter's answer becomes a list of title
 * keys, which feeds the rows and is also what a cell hands back to print, where the key is mapped
 * to the report name again. The retrieving and error views replace one another, and an answer of
 * either kind cancels the time-out. Disappearing forgets the rows and stops listening to the
 * reporter.
 */
#include "tools/screens/MPPrintReportsViewController.h"

#include <map>

#include "core/network/MPReachability.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"
#include "ui/UIViewController+UIAdditions.h"

// Both classes are defined here because the network screen is written wholly in the header and has
// no source file of its own. Each line pairs with a PLATFORM_CLASS in the header.
PLATFORM_DEFINE_CLASS(MPPrintReportsViewController);
PLATFORM_DEFINE_CLASS(MPNetworkReportsViewController);

namespace print_reports_screen {

// A missing reachability object counts as not being on Wi-Fi.
bool isOnWiFi()
{
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    return reachability && reachability->isReachableViaWiFi();
}

// Used only to get from a title key back to a report name; the order of the rows comes from the
// printer. A new report also needs a title in MPPrintReportProgressController::titleKeyForReport()
// to be listed, and an entry in GANLabelForTitleKey() to be labelled.
const std::vector<std::pair<std::string, std::string>>& reports()
{
    // Report name, title key, analytics label.
    static const std::vector<std::pair<std::string, std::string>> rows { { "configurationPage", "cPrinterStatus" },
        { "demoPage", "cDemoPage" }, { "networkDiagnosticPage", "cNetworkConfiguration" }, { "wirelessNetworkPage", "cWirelessTestReport" },
        { "pqDiagnosticsPage", "cPrintQualityReport" } };
    return rows;
}

} // namespace print_reports_screen

MPPrintReportsViewController::MPPrintReportsViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped)
{
}

MPPrintReportsViewController::~MPPrintReportsViewController()
{
    // The time-out is filed under the address of m_timeoutToken, so it is taken back while that
    // member still exists. Delegates are removed by raw pointer, as shared_from_this() no longer
    // works in a destructor.
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_printReporter)
        m_printReporter->removeDelegate(this);
    // The dialog is shared and may live on after the screen.
    if (m_printProgressController)
        m_printProgressController->setDelegate({});
}

// A linear search is enough for five rows. An unknown key gives no value, which
// printReportWithTitleKey() passes on to the reporter as it is.
std::optional<std::string> MPPrintReportsViewController::reportForTitleKey(const std::string& titleKey)
{
    for (const auto& [report, key] : print_reports_screen::reports())
        if (key == titleKey)
            return report;
    return std::nullopt;
}

std::optional<std::string> MPPrintReportsViewController::GANLabelForTitleKey(const std::string& titleKey)
{
    static const std::map<std::string, std::string> labels { { "cPrinterStatus", "Printer-status-report" }, { "cDemoPage", "Demo-page" },
        { "cNetworkConfiguration", "Network-configuration" }, { "cWirelessTestReport", "Wireless-test-report" },
        { "cPrintQualityReport", "Print-quality-report" } };
    auto found = labels.find(titleKey);
    return found == labels.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::string MPPrintReportsViewController::errorStatusMessageKey() const
{
    return platform::isPadIdiom() ? "cAvailablzAdadeerReportsCouldNotBeR_Message" : "cAvailablzAdadeReportsCouldNotBeR_Message";
}

// Made on first use and then kept, so one dialog serves all prints of this screen. The reference
// is to the member; copy the pointer to hold it beyond the screen's life.
const std::shared_ptr<MPPrintReportProgressController>& MPPrintReportsViewController::printProgressController()
{
    if (!m_printProgressController)
        m_printProgressController = std::make_shared<MPPrintReportProgressController>();
    return m_printProgressController;
}

void MPPrintReportsViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    // titleKey() is virtual, so the title is set here and not in the constructor, where a
    // subclass's override would not be reached yet.
    setTitle(platform::localized(titleKey()));
    // shared_from_this() requires the screen to be owned by a shared pointer by the time its view
    // loads.
    MPDevicesManager::defaultManager()->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(shared_from_this()));
    auto table = tableView();
    table->setSeparatorStyle(platform::isPadIdiom() ? platform::TableViewCellSeparatorStyle::None : platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    m_printReporter = MPPrintReporter::printReporterForDevice(MPDevicesManager::defaultManager()->currentDevice());
}

void MPPrintReportsViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    onAppear();
}

void MPPrintReportsViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    // The dialog may sit in the navigation controller's view, which stays when this screen leaves,
    // so it has to be taken down explicitly.
    if (m_printProgressController && m_printProgressController->isShowing())
        m_printProgressController->dismiss();
}

void MPPrintReportsViewController::viewDidDisappear(bool animated)
{
    platform::TableViewController::viewDidDisappear(animated);
    onDisappear();
}

void MPPrintReportsViewController::onAppear()
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // A virtual device needs no Wi-Fi. For example, an available virtual printer without Wi-Fi
    // goes on to the retrieval, while a real one gets the error view at once.
    const bool reachable = print_reports_screen::isOnWiFi() || (device && device->isVirtual());
    if ((!reachable || !device || !device->isAvailable()) && !m_retrieveUntilTimeout) {
        // Set before the error view is built, because installErrorController() reads it to choose
        // the detail text.
        m_infoDidFail = true;
        installErrorController();
        return;
    }
    // Drops a time-out left from an earlier appearance. If the screen appeared at 0 s and again at
    // 6 s, the old one would fire at 10 s, only 4 s into the new retrieval.
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    installRetrieveReportsProgressController();
    m_infoDidFail = false;
    if (m_printReporter) {
        // Listening starts before the request is scheduled, so that an early answer is not missed.
        m_printReporter->addDelegate(std::dynamic_pointer_cast<MPPrintReporterDelegate>(shared_from_this()));
        m_printReporter->scheduleRetrievingAvailableReports();
    }
    std::weak_ptr<MPPrintReportsViewController> weakSelf = std::static_pointer_cast<MPPrintReportsViewController>(shared_from_this());
    // Armed even when there is no reporter, so the retrieving view still gives way to an error
    // after 10 s. The weak pointer keeps the pending call from holding a closed screen alive.
    platform::RunLoop::main()->performAfterDelay(kRetrievalTimeout, &m_timeoutToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->installErrorController();
    });
}

void MPPrintReportsViewController::onDisappear()
{
    uninstallErrorController();
    uninstallRetrieveReportsProgressController();
    // Back to no value, which means not retrieved and differs from an empty list, which means the
    // printer offers nothing to show here.
    m_printReports.reset();
    if (m_printReporter)
        m_printReporter->removeDelegate(this);
}

bool MPPrintReportsViewController::isRetrieving() const
{
    return m_retrieveReportsProgressController && m_retrieveReportsProgressController->isPresented();
}

bool MPPrintReportsViewController::showsError() const
{
    // isViewLoaded() is asked first because view() would load the view just for the question.
    // Having a superview is what counts as being shown.
    return m_errorStatusController && m_errorStatusController->isViewLoaded() && m_errorStatusController->view()->superview();
}

bool MPPrintReportsViewController::showsNoReports() const
{
    return m_noReportsViewController && m_noReportsViewController->isViewLoaded() && m_noReportsViewController->view()->superview();
}

void MPPrintReportsViewController::installRetrieveReportsProgressController()
{
    // A retrieval view already on screen is kept, so a repeated call does not restart it.
    if (isRetrieving())
        return;
    uninstallErrorController();
    m_retrieveReportsProgressController = std::make_shared<MPProgressViewController>(0);
    m_retrieveReportsProgressController->setMessage(platform::localized(retrieveReportMessageKey()));
    m_retrieveReportsProgressController->setTextColor(platform::Color(0.5, 0.5, 0.5, 1));
    m_retrieveReportsProgressController->setTextFont(platform::Font::systemFont(18));
    m_retrieveReportsProgressController->setBackgroundColor(tableView()->backgroundColor());
    m_retrieveReportsProgressController->showInView(*view());
}

void MPPrintReportsViewController::uninstallRetrieveReportsProgressController()
{
    if (m_retrieveReportsProgressController)
        m_retrieveReportsProgressController->dismiss();
    m_retrieveReportsProgressController.reset();
}

void MPPrintReportsViewController::installErrorController()
{
    // An error already on screen keeps its text, even if the cause has changed since; uninstall it
    // first to get a new one.
    if (showsError())
        return;
    tableView()->reloadData();
    uninstallRetrieveReportsProgressController();
    const bool pad = platform::isPadIdiom();
    m_errorStatusController = std::make_shared<MPErrorStatusViewController>();
    m_errorStatusController->view();
    m_errorStatusController->setImageType(0);
    m_errorStatusController->setBackgroundColor(pad ? platform::Color(0, 0, 0, 0) : platform::Color::whiteColor());
    m_errorStatusController->setStatusMessage(platform::localized(errorStatusMessageKey()));
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    const std::string model = platform::Device::currentDevice()->localizedModel();
    std::string details;
    // Missing Wi-Fi goes before the other causes. With Wi-Fi, a time-out leaves m_infoDidFail
    // false, so an available printer that stayed silent gets the middle text; a failure the
    // reporter announced sets the flag and leads to the last text, as does a missing or
    // unavailable printer.
    if (!print_reports_screen::isOnWiFi())
        details = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cCheckTheNetworkSettingsOn_Message"), { model });
    else if (device && device->isAvailable() && !m_infoDidFail)
        details = NSString_MPExtension::stringWithPositionalArguments(
            platform::localized(pad ? "cToViewAndThenPrinter_Message" : "cToPrintAndThenViewPrinter_Message"), { model });
    else
        details = platform::localized("cMakeSureThzAdadeerIs_Message");
    m_errorStatusController->setDetailedStatusMessage(details);
    m_errorStatusController->showInView(*view());
}

void MPPrintReportsViewController::uninstallErrorController()
{
    if (m_errorStatusController)
        m_errorStatusController->dismiss();
    m_errorStatusController.reset();
}

void MPPrintReportsViewController::printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& reports)
{
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    uninstallErrorController();
    uninstallRetrieveReportsProgressController();
    // Starts a fresh, empty list, so rows of an earlier answer do not stay and the answer counts
    // as received even if nothing passes the filter.
    m_printReports.emplace();
    for (const auto& report : reports)
        if (auto key = MPPrintReportProgressController::titleKeyForReport(report); key && showsReport(report))
            m_printReports->push_back(*key);
    if (m_printReports->empty() && !showsNoReports()) {
        m_noReportsViewController = std::make_shared<MPDisabledWorkflowViewController>(platform::localized("cNetworkReports"),
            "Image_Report", platform::localized("cNoNetworkReportsAre_Message"));
        m_noReportsViewController->showInView(*view());
    }
    // Comes last, as the table reads m_printReports again through numberOfRows() and cellForRow().
    tableView()->reloadData();
}

void MPPrintReportsViewController::printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error&)
{
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    // Tells an announced failure from a mere time-out when the detail text is chosen, so it must
    // be set before the next call.
    m_infoDidFail = true;
    installErrorController();
}

int MPPrintReportsViewController::numberOfRows(platform::TableView&, int)
{
    return m_printReports ? static_cast<int>(m_printReports->size()) : 0;
}

platform::TableViewCellRef MPPrintReportsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Relies on numberOfRows() giving 0 while there is no list, so a row is asked for only when
    // one exists. A row out of range throws.
    const std::string& key = m_printReports->at(static_cast<std::size_t>(path.row));
    auto cell = std::dynamic_pointer_cast<MPPrintReportCell>(table.dequeueReusableCell(MPPrintReportCell::kReuseIdentifier));
    // Only a new cell needs the delegate; a reused one was given it when it was made here.
    if (!cell) {
        cell = platform::makeView<MPPrintReportCell>(key);
        cell->setDelegate(std::dynamic_pointer_cast<MPPrintReportCellDelegate>(shared_from_this()));
    }
    // A reused cell still carries the key of its former row, and its button would print that
    // report if the key were not replaced.
    cell->setPrintReportName(key);
    cell->setTitle(platform::localized(key));
    cell->setButtonTitle(platform::localized("cPrint"));
    return cell;
}

double MPPrintReportsViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return 56;
}

double MPPrintReportsViewController::heightForHeader(platform::TableView&, int)
{
    return platform::isPadIdiom() ? 44 : 0;
}

// On the pad the dialog goes over the main controller's view. If that is not to be had, or on a
// phone, the navigation controller's view is used, and the screen's own view as the last resort.
std::shared_ptr<platform::View> MPPrintReportsViewController::hostView()
{
    if (platform::isPadIdiom())
        if (auto main = std::dynamic_pointer_cast<platform::ViewController>(UIViewController_UIAdditions::mainController()))
            return main->view();
    return navigationController() ? navigationController()->view() : view();
}

void MPPrintReportsViewController::printReportCellWantsToPrint(MPPrintReportCell& cell)
{
    // What the cell calls its report name is the title key that cellForRow() gave it.
    printReportWithTitleKey(cell.printReportName());
}

void MPPrintReportsViewController::printReportWithTitleKey(const std::string& titleKey)
{
    auto dialog = printProgressController();
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Checked again at the tap, as the printer may have gone since the rows were listed. The
    // dialog then shows a single message and no job is started.
    if (!device || !device->isAvailable()) {
        dialog->showMessageInView(platform::localized("cPrinterIsNotAvailable"), hostView());
        return;
    }
    auto report = reportForTitleKey(titleKey);
    auto job = m_printReporter ? m_printReporter->startPrintJobWithPrintReportName(report) : nullptr;
    // Set anew for each print, because both dialog callbacks below clear it.
    dialog->setDelegate(std::dynamic_pointer_cast<MPPrintReportProgressControllerDelegate>(shared_from_this()));
    dialog->showInViewForPrintReportJob(hostView(), job);
    MPToolsAnalytics::sendEvent("Settings", std::string("Print-report"), GANLabelForTitleKey(titleKey), 0);
}

void MPPrintReportsViewController::printReportProgressControllerCancellsPrinting(MPPrintReportProgressController& dialog)
{
    dialog.setDelegate({});
}

void MPPrintReportsViewController::printReportProgressControllerDidFinish(MPPrintReportProgressController& dialog)
{
    // The job is over for this screen, so it stops listening until the next print.
    dialog.setDelegate({});
}

void MPPrintReportsViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    // Has to happen before the pointer is replaced, since onDisappear() and the destructor reach
    // only the current reporter. The new reporter gets this screen as its delegate in onAppear().
    if (m_printReporter)
        m_printReporter->removeDelegate(this);
    m_printReporter = MPPrintReporter::printReporterForDevice(manager.currentDevice());
}
