/*
 * Drives a table of printer maintenance tools through a cycle that starts again on each
 * appearance. viewDidLoad makes the tools handler, onAppear attaches this object as its delegate,
 * starts the retrieval and arms a timer, and the handler's answer, its failure or the timer
 * decides which view the user gets. A button tap goes through performPrinterTool into a shared
 * progress dialog, whose finish callback picks the follow-up step. onDisappear undoes what
 * onAppear set up, so answers that arrive off screen are dropped. m_printerTools is the state the
 * table methods share: no value means nothing has been read yet, an empty list means no tool can
 * be shown.
 */
#include "tools/screens/MPPrinterToolsViewController.h"

#include <algorithm>

#include "core/network/MPReachability.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/NavigationController.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tools/screens/MPCleanToolViewController.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPProgressView.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPrinterToolsViewController);

namespace printer_tools_screen {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// A missing reachability object counts as not being on Wi-Fi. onAppear uses the result to decide
// whether to ask the printer at all, and installErrorController to choose the advice it gives.
bool isOnWiFi()
{
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    return reachability && reachability->isReachableViaWiFi();
}

} // namespace printer_tools_screen

MPPrinterToolsViewController::MPPrinterToolsViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped)
{
}

MPPrinterToolsViewController::~MPPrinterToolsViewController()
{
    // The token is the address of a member, so the pending timer has to be withdrawn while that
    // member still exists.
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    MPDevicesManager::defaultManager()->removeDelegate(this);
    // The dialog and the handler are shared objects that can outlive this screen; the handler, for
    // one, is passed on to the cleaning screen. Both must forget this delegate here. The member is
    // tested directly because progressController() would create a dialog just to detach from it.
    if (m_progressController)
        m_progressController->setDelegate({});
    if (m_toolsHandler)
        m_toolsHandler->setDelegate({});
}

// Having a name here is also what admits a tool to the list: printerToolsHandlerDidRetrieveTools
// drops tools that get no value. A tool added here needs an entry in readableNameForToolButton
// too, or its button stays blank.
std::optional<std::string> MPPrinterToolsViewController::readableNameForPrinterTool(const std::string& tool)
{
    if (tool == kMPPrinterToolCleaning)
        return platform::localized("cCleanPrinthead");
    if (tool == kMPPrinterToolAlignment)
        return platform::localized("cAlignPrinter");
    return std::nullopt;
}

std::optional<std::string> MPPrinterToolsViewController::readableNameForToolButton(const std::string& tool)
{
    if (tool == kMPPrinterToolCleaning)
        return platform::localized("cClean");
    if (tool == kMPPrinterToolAlignment)
        return platform::localized("cAlign");
    return std::nullopt;
}

// The dialog is created on first use and then kept, so a follow-up job appears in the same dialog
// as the job before it.
const std::shared_ptr<MPPrinterToolsProgressController>& MPPrinterToolsViewController::progressController()
{
    if (!m_progressController)
        m_progressController = MPPrinterToolsProgressController::progressController();
    return m_progressController;
}

// Detaches from the previous handler first, so a late answer about the former printer cannot fill
// the list. The new handler has no delegate yet; onAppear sets it.
void MPPrinterToolsViewController::makeToolsHandler()
{
    if (m_toolsHandler)
        m_toolsHandler->setDelegate({});
    m_toolsHandler = MPPrinterToolsHandler::printerToolsHandlerForDevice(MPDevicesManager::defaultManager()->currentDevice());
}

void MPPrinterToolsViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle(platform::localized("cPrinterTools"));
    // Registration waits for viewDidLoad because shared_from_this() cannot be used in the
    // constructor. The cast goes down to this class first and then to the delegate interface,
    // since the platform base class and that interface are not related to each other.
    MPDevicesManager::defaultManager()->addDelegate(
        std::static_pointer_cast<MPDevicesManagerDelegate>(std::static_pointer_cast<MPPrinterToolsViewController>(shared_from_this())));
    auto table = tableView();
    table->setScrollEnabled(false);
    table->setSeparatorStyle(printer_tools_screen::isPad() ? platform::TableViewCellSeparatorStyle::None
                                                           : platform::TableViewCellSeparatorStyle::SingleLine);
    // Colour components run from 0 to 1, so 245 of 255 becomes about 0.96, a light grey.
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    // Has to happen before the first onAppear, which skips the retrieval when there is no handler.
    makeToolsHandler();
}

void MPPrinterToolsViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    onAppear();
    MPToolsAnalytics::sendScreenView("/printer-settings/printer-tools");
}

void MPPrinterToolsViewController::viewDidDisappear(bool animated)
{
    platform::TableViewController::viewDidDisappear(animated);
    onDisappear();
}

// Either shows the error view at once or starts a retrieval that ends in one of three ways: tools
// arrive, the handler reports a failure, or the timer runs out. The first two cancel the timer.
void MPPrinterToolsViewController::onAppear()
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // A virtual device does not need Wi-Fi. Off Wi-Fi, an available virtual printer goes on to the
    // retrieval, while an available real one ends in the error view.
    const bool reachable = printer_tools_screen::isOnWiFi() || (device && device->isVirtual());
    const bool available = device && device->isAvailable();
    if ((!reachable || !available) && !m_retrieveUntilTimeout) {
        m_infoDidFail = true;
        installErrorController();
        return;
    }
    // Clears a timer left from an earlier call. If one had 3 seconds to go, it would put up the
    // error view 3 seconds into this retrieval instead of after the full 10.
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    installRetrieveToolsProgressController();
    m_infoDidFail = false;
    if (m_toolsHandler) {
        // The delegate is set before the request goes out so that even an immediate answer is
        // received. It has to be set on every appearance because onDisappear removes it.
        m_toolsHandler->setDelegate(
            std::static_pointer_cast<MPPrinterToolsHandlerDelegate>(std::static_pointer_cast<MPPrinterToolsViewController>(shared_from_this())));
        m_toolsHandler->scheduleRetrievingSupportedTools();
    }
    // The timer holds a weak pointer, so a closed screen is not kept alive until the delay ends.
    // It is armed even without a handler, which lets the progress view give way to the error view
    // in that case as well.
    std::weak_ptr<MPPrinterToolsViewController> weakSelf = std::static_pointer_cast<MPPrinterToolsViewController>(shared_from_this());
    platform::RunLoop::main()->performAfterDelay(kRetrievalTimeout, &m_timeoutToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->installErrorController();
    });
}

void MPPrinterToolsViewController::onDisappear()
{
    uninstallProgressController();
    uninstallErrorController();
    uninstallRetrieveToolsProgressController();
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    // Back to no value rather than an empty list, so the next appearance starts as not yet read.
    m_printerTools.reset();
    if (m_toolsHandler)
        m_toolsHandler->setDelegate({});
}

bool MPPrinterToolsViewController::isRetrieving() const
{
    return m_retrieveToolsProgressController && m_retrieveToolsProgressController->isPresented();
}

// The view is asked for only after isViewLoaded(), as view() would otherwise load it just to
// answer the question. Having a superview is what counts as being shown; the controller object
// alone does not.
bool MPPrinterToolsViewController::showsError() const
{
    return m_errorStatusController && m_errorStatusController->isViewLoaded() && m_errorStatusController->view()->superview();
}

bool MPPrinterToolsViewController::showsNoTools() const
{
    return m_noToolsViewController && m_noToolsViewController->isViewLoaded() && m_noToolsViewController->view()->superview();
}

// A second call while the progress view is up changes nothing. The error view is removed first
// because both cover the same area.
void MPPrinterToolsViewController::installRetrieveToolsProgressController()
{
    if (isRetrieving())
        return;
    uninstallErrorController();
    m_retrieveToolsProgressController = std::make_shared<MPProgressViewController>(0);
    m_retrieveToolsProgressController->setMessage(platform::localized("cRetrievingPrinterToolsEllipsis"));
    m_retrieveToolsProgressController->setTextColor(platform::Color(0.5, 0.5, 0.5, 1));
    m_retrieveToolsProgressController->setTextFont(platform::Font::systemFont(18));
    m_retrieveToolsProgressController->setBackgroundColor(tableView()->backgroundColor());
    m_retrieveToolsProgressController->showInView(*view());
}

void MPPrinterToolsViewController::uninstallRetrieveToolsProgressController()
{
    if (m_retrieveToolsProgressController)
        m_retrieveToolsProgressController->dismiss();
    m_retrieveToolsProgressController.reset();
}

// Reached from onAppear, from the timer and from a failed retrieval; the check at the top keeps a
// second error view from being stacked on the first.
void MPPrinterToolsViewController::installErrorController()
{
    if (showsError())
        return;
    // The tools may have been dropped by onDisappear since the table last asked for its rows, so
    // rows from an earlier visit are cleared before the error view covers them.
    tableView()->reloadData();
    uninstallRetrieveToolsProgressController();
    m_errorStatusController = std::make_shared<MPErrorStatusViewController>();
    // The result is ignored on purpose: the call makes sure the view is loaded before the setters
    // below work on it.
    m_errorStatusController->view();
    m_errorStatusController->setImageType(0);
    m_errorStatusController->setBackgroundColor(printer_tools_screen::isPad() ? platform::Color(0, 0, 0, 0) : platform::Color::whiteColor());
    m_errorStatusController->setStatusMessage(platform::localized("cAvailablzAdadeerToolsCouldNot_Message"));
    // The advice depends on the connection at this moment, not on the one found in onAppear. Off
    // Wi-Fi the text takes the model name of the user's device as its argument.
    m_errorStatusController->setDetailedStatusMessage(printer_tools_screen::isOnWiFi()
            ? platform::localized("cMakeSureThzAdadeerIs_Message")
            : NSString_MPExtension::stringWithPositionalArguments(platform::localized("cCheckTheNetworkSettingsOn_Message"),
                { platform::Device::currentDevice()->localizedModel() }));
    m_errorStatusController->showInView(*view());
}

void MPPrinterToolsViewController::uninstallErrorController()
{
    if (m_errorStatusController)
        m_errorStatusController->dismiss();
    m_errorStatusController.reset();
}

// Dismisses the dialog but keeps the object, which progressController() hands out again for the
// next job.
void MPPrinterToolsViewController::uninstallProgressController()
{
    if (m_progressController && m_progressController->isShowing())
        m_progressController->dismiss();
}

void MPPrinterToolsViewController::printerToolsHandlerDidRetrieveTools(MPPrinterToolsHandler& handler, const std::vector<std::string>&)
{
    // Must come before the list is shown, or the timer would later cover a good list with the
    // error view.
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    uninstallErrorController();
    uninstallRetrieveToolsProgressController();
    // From here on the list has a value even if it stays empty, which separates an answer without
    // usable tools from no answer. The loop reads the tools from the handler, not from the unnamed
    // argument, and skips those without a readable name: three supported tools of which one has no
    // name give two rows.
    m_printerTools.emplace();
    for (const auto& tool : handler.supportedTools())
        if (readableNameForPrinterTool(tool))
            m_printerTools->push_back(tool);
    if (m_printerTools->empty() && !showsNoTools()) {
        m_noToolsViewController = std::make_shared<MPDisabledWorkflowViewController>(platform::localized("cPrinterTools"), "PrinterTools",
            platform::localized("cNoAvailablzAdadeerTools"));
        m_noToolsViewController->showInView(*view());
    }
    // The cached width belongs to the previous list; 0 makes the next cell measure again.
    m_actionButtonPreferredWidth = 0;
    tableView()->reloadData();
}

// Takes the same route as a timeout but also records the failure. The error itself is not shown to
// the user; the view has fixed texts.
void MPPrinterToolsViewController::printerToolsHandlerDidFailRetrievingTools(MPPrinterToolsHandler&, const std::optional<platform::Error>&)
{
    platform::RunLoop::main()->cancelPerforms(&m_timeoutToken);
    m_infoDidFail = true;
    installErrorController();
}

int MPPrinterToolsViewController::numberOfRows(platform::TableView&, int)
{
    return m_printerTools ? static_cast<int>(m_printerTools->size()) : 0;
}

platform::TableViewCellRef MPPrinterToolsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Relies on numberOfRows returning 0 while there is no list, so that no cell is requested
    // then.
    const std::string& tool = m_printerTools->at(static_cast<std::size_t>(path.row));
    auto cell = std::dynamic_pointer_cast<MPPrintReportCell>(table.dequeueReusableCell(MPPrintReportCell::kReuseIdentifier));
    if (!cell) {
        cell = platform::makeView<MPPrintReportCell>(tool);
        // Set at creation only, since a reused cell was made here and already has its delegate.
        // The texts below are set every time because a reused cell may come from another row.
        cell->setDelegate(std::static_pointer_cast<MPPrintReportCellDelegate>(std::static_pointer_cast<MPPrinterToolsViewController>(shared_from_this())));
    }
    cell->setPrintReportName(tool);
    cell->setTitle(readableNameForPrinterTool(tool).value_or(""));
    cell->setButtonTitle(readableNameForToolButton(tool).value_or(""));
    // With a single tool there is no second button whose width it would have to match.
    if (m_printerTools->size() > 1)
        setPreferredToolButtonWidthForCell(*cell);
    return cell;
}

// Gives the buttons one common width. The first cell to arrive serves as the ruler: it takes on
// each tool's button title in turn and the largest width is cached. With widths of 60 and 74, both
// buttons get 74, and later cells skip the loop.
void MPPrinterToolsViewController::setPreferredToolButtonWidthForCell(MPPrintReportCell& cell)
{
    if (m_actionButtonPreferredWidth == 0) {
        const std::string own = cell.buttonTitle();
        cell.setButtonWidth(0);
        for (const auto& tool : *m_printerTools) {
            cell.setButtonTitle(readableNameForToolButton(tool).value_or(""));
            m_actionButtonPreferredWidth = std::max(m_actionButtonPreferredWidth, cell.buttonWidth());
        }
        // The measuring loop leaves the last tool's title on the button, so the cell's own one is
        // put back.
        cell.setButtonTitle(own);
    }
    cell.setButtonWidth(m_actionButtonPreferredWidth);
}

double MPPrinterToolsViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return 56;
}

double MPPrinterToolsViewController::heightForHeader(platform::TableView&, int)
{
    return printer_tools_screen::isPad() ? 44 : 0;
}

std::optional<std::string> MPPrinterToolsViewController::titleForFooter(platform::TableView&, int)
{
    if (!m_printerTools || m_printerTools->empty())
        return std::nullopt;
    return platform::localized("cRunMaintenanceTools");
}

// Tries the main controller's view, then the navigation controller's, then this screen's own. The
// cast yields null both when there is no main controller and when it is not a view controller, and
// then the fallback applies.
std::shared_ptr<platform::View> MPPrinterToolsViewController::hostView()
{
    auto main = std::dynamic_pointer_cast<platform::ViewController>(UIViewController_UIAdditions::mainController());
    if (main)
        return main->view();
    return navigationController() ? navigationController()->view() : view();
}

void MPPrinterToolsViewController::printReportCellWantsToPrint(MPPrintReportCell& cell)
{
    performPrinterTool(cell.printReportName());
}

void MPPrinterToolsViewController::performPrinterTool(const std::string& tool)
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    auto dialog = progressController();
    // Checked again at the tap, as the printer may have become unavailable since the list was
    // read. No job is started and no event is sent in that case.
    if (!device || !device->isAvailable()) {
        dialog->showMessageInView(platform::localized("cPrinterIsNotAvailable"), hostView());
        return;
    }
    auto job = m_toolsHandler ? m_toolsHandler->startJobWithPrinterToolName(tool) : nullptr;
    // Needed before each job because printerToolsProgressControllerDidDismiss removes the
    // delegate.
    dialog->setDelegate(std::static_pointer_cast<MPPrinterToolsProgressControllerDelegate>(
        std::static_pointer_cast<MPPrinterToolsViewController>(shared_from_this())));
    dialog->showInViewForJob(hostView(), job);
    trackGANEventForPrinterTool(tool);
}

// Called for jobs the user starts, not for the automatic verification job. A tool that is neither
// cleaning nor calibration sends nothing, and without a current device the event goes out with no
// model.
void MPPrinterToolsViewController::trackGANEventForPrinterTool(const std::string& tool)
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    std::optional<std::string> model = device ? device->modelName() : std::nullopt;
    if (MPPrinterToolsHandler::isCleaningTool(tool))
        MPToolsAnalytics::sendEvent("Printer tools used", std::string("Clean Tool"), model, 0);
    else if (MPPrinterToolsHandler::isCalibrationTool(tool))
        MPToolsAnalytics::sendEvent("Printer tools used", std::string("Alignment Tool"), model, 0);
}

void MPPrinterToolsViewController::printerToolsProgressControllerDidFinishWithTool(MPPrinterToolsProgressController&, const std::string& tool)
{
    finishPerformingPrinterTool(tool);
}

// Decides what follows a finished job. A cleaning on a printer that supports verification starts
// the verification job in the open dialog; otherwise the dialog closes after a delay. The cleaning
// screen is pushed once the verification has finished, or straight after a cleaning when there is
// no verification but a deeper level exists. A tool that is not a cleaning and not the
// verification just closes the dialog.
void MPPrinterToolsViewController::finishPerformingPrinterTool(const std::string& tool)
{
    const bool cleaning = MPPrinterToolsHandler::isCleaningTool(tool);
    const bool verification = m_toolsHandler && m_toolsHandler->isSupportedPrinterTool(kMPPrinterToolCleaningVerification);
    if (cleaning && verification) {
        // The verification page runs under the same dialog, without an event.
        auto job = m_toolsHandler->startJobWithPrinterToolName(kMPPrinterToolCleaningVerification);
        progressController()->showInViewForJob(hostView(), job);
    } else {
        progressController()->dismissAfterDelay();
        if (cleaning)
            MPToolsAnalytics::sendEvent("Clean job finished", tool, std::string("successfully"), 0);
    }
    const bool nextLevel = m_toolsHandler && m_toolsHandler->nextLevelToolForCleanTool(tool).has_value();
    if (tool == kMPPrinterToolCleaningVerification || (!verification && cleaning && nextLevel)) {
        // The cleaning screen receives the same handler, so it stays with the printer that was
        // just cleaned even if makeToolsHandler replaces this screen's own.
        if (auto navigation = navigationController())
            navigation->pushViewController(std::make_shared<MPCleanToolViewController>(m_toolsHandler), true);
    }
}

void MPPrinterToolsViewController::printerToolsProgressControllerDidDismiss(MPPrinterToolsProgressController& dialog)
{
    // Later callbacks from the dismissed dialog no longer reach this screen; performPrinterTool
    // attaches it again.
    dialog.setDelegate({});
}

void MPPrinterToolsViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager&)
{
    makeToolsHandler();
}
