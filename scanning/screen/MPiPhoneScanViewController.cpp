/*
 * Trades the scan toolbar for a progress sheet during a job and puts it back in finishScanning.
 * The sheet and the settings controller are made on demand and then kept, so later scanner changes
 * have to be handed to the settings controller. The busy flag ties the paths together: opening the
 * settings sets it, which turns away scans and a second opening until the settings close by Done
 * or because a scanner went away.
 */
#include "scanning/screen/MPiPhoneScanViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "scanning/progress/MPiPhoneScanProgressController.h"
#include "scanning/screen/ScanVariantAnalytics.h"
#include "scanning/settings/MPScannerConfigurationController.h"

PLATFORM_DEFINE_CLASS(MPiPhoneScanViewController);

namespace iphone_scan_view_controller_detail {

constexpr const char* kFeederSource = "Adf";

bool isFeeder(const MPScanInfo& info)
{
    return info.inputSourceType() == kFeederSource;
}

} // namespace iphone_scan_view_controller_detail

MPiPhoneScanViewController::~MPiPhoneScanViewController()
{
    // The sheet is shared and may outlive this screen, so its link back is cut before the screen
    // goes.
    if (m_scanProgressController)
        m_scanProgressController->setOwner(nullptr);
}

MPiPhoneScanProgressController& MPiPhoneScanViewController::scanProgressController()
{
    if (!m_scanProgressController)
        m_scanProgressController = MPiPhoneScanProgressController::makeWithOwner(std::static_pointer_cast<MPScanning>(
            std::static_pointer_cast<MPScanViewController>(selfRef())));
    return *m_scanProgressController;
}

MPIPhoneScannerConfigurationController& MPiPhoneScanViewController::configurationController()
{
    if (!m_configurationController) {
        std::weak_ptr<MPScanning> owner = std::static_pointer_cast<MPScanViewController>(selfRef());
        // Settings and the scanner-change permission are read once, when the controller is made.
        // Later scanner changes reach it through updateWithScanInfo.
        m_configurationController = MPIPhoneScannerConfigurationController::create(scanInfo(), owner, allowsChangeScanner() ? 1 : 0);
    }
    return *m_configurationController;
}

unsigned MPiPhoneScanViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskPortrait;
}

std::shared_ptr<platform::View> MPiPhoneScanViewController::navigationStackView()
{
    if (auto* navigation = navigationController())
        return navigation->view();
    return view();
}

void MPiPhoneScanViewController::setFirstRightBarButtonEnabled(bool enabled)
{
    const auto& items = navigationItem().rightBarButtonItems();
    if (items.empty())
        return;
    items.front()->setEnabled(enabled);
    // A bar item can wrap a control with an enabled state of its own, so both are set; otherwise
    // the control could still look and act enabled.
    if (auto control = std::dynamic_pointer_cast<platform::Control>(items.front()->customView()))
        control->setEnabled(enabled);
}

bool MPiPhoneScanViewController::isConfigurationOnScreen() const
{
    // The order matters: view() is asked only once it is known to be loaded, so this query never
    // creates the sheet's view. Made but not in a window counts as not on screen.
    return m_configurationController && m_configurationController->isViewLoaded() && m_configurationController->view()->window();
}

// Scans.

void MPiPhoneScanViewController::startScanning()
{
    if (isBusy())
        return;
    // Disabled before the base starts the scan; finishScanning is the counterpart that enables it
    // again.
    setFirstRightBarButtonEnabled(false);
    MPScanViewController::startScanning();
    scan_variant_analytics::trackScanStarted(*scanInfo());
}

void MPiPhoneScanViewController::startPreviewScanning()
{
    if (isBusy())
        return;
    MPScanViewController::startPreviewScanning();
    if (iphone_scan_view_controller_detail::isFeeder(*scanInfo())) {
        // The base refused the feeder; the sheet says why and, closing
        // after its delay, calls finishScanning.
        removeToolbarView();
        scanProgressController().showMessageInView(platform::localized("cPreviewIsSupportedOnlyWhen_Message"), navigationStackView());
    } else {
        setFirstRightBarButtonEnabled(false);
    }
    scan_variant_analytics::trackPreviewStarted();
}

void MPiPhoneScanViewController::finishScanning()
{
    setFirstRightBarButtonEnabled(true);
    addToolbar();
    MPScanViewController::finishScanning();
}

void MPiPhoneScanViewController::addToolbar()
{
    using namespace platform;
    MPScanViewController::addToolbar();
    auto toolbarView = toolbarController().view();
    // A toolbar that still turns its autoresizing mask into constraints is placed by its frame,
    // and pinning it as well would give it two conflicting sets.
    if (toolbarView->translatesAutoresizingMaskIntoConstraints())
        return;
    // This runs again after each finished scan, so the previous set is switched off before the
    // member is replaced; otherwise old constraints would pile up with nothing left to deactivate
    // them.
    LayoutConstraint::deactivate(m_toolbarConstraints);
    auto root = view();
    m_toolbarConstraints = {
        LayoutConstraint::make(toolbarView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left, 1, 0),
        LayoutConstraint::make(toolbarView, LayoutAttribute::Right, LayoutRelation::Equal, root, LayoutAttribute::Right, 1, 0),
        LayoutConstraint::make(toolbarView, LayoutAttribute::Bottom, LayoutRelation::Equal, root, LayoutAttribute::Bottom, 1, 0),
    };
    LayoutConstraint::activate(m_toolbarConstraints);
}

void MPiPhoneScanViewController::removeToolbarView()
{
    platform::LayoutConstraint::deactivate(m_toolbarConstraints);
    m_toolbarConstraints.clear();
    // Asking for the view of a toolbar that has not loaded it would build one just to remove it.
    if (toolbarController().isViewLoaded())
        toolbarController().view()->removeFromSuperview();
}

void MPiPhoneScanViewController::onJobDidStart(const std::shared_ptr<MPScanJob>& job)
{
    removeToolbarView();
    scanProgressController().showInViewForScanJob(navigationStackView(), job);
}

// Settings.

void MPiPhoneScanViewController::configureScanning()
{
    if (isBusy())
        return;
    scanLayoutController().setUserInteractionEnabled(false);
    // From here startScanning, startPreviewScanning and another configureScanning return at once.
    // Both ways out of the settings must therefore clear the flag and give the scan area its
    // touches back.
    setBusy(true);
    presentViewController(configurationController().selfRef(), true);
}

void MPiPhoneScanViewController::finishConfiguration()
{
    // This can be called with no sheet up, for instance when the application enters the
    // background. Going on would clear a busy flag that may belong to a running scan.
    if (!isConfigurationOnScreen())
        return;
    auto& layout = scanLayoutController();
    layout.setUserInteractionEnabled(true);
    layout.view()->setHidden(false);
    if (auto scanner = scanInfo()->scanner())
        scanner->saveScanInfoAsLastUsed(*scanInfo());
    // The sheet has edited the shared scan info directly, so toolbar and layout are still showing
    // the old values until these two calls.
    toolbarController().updateWithScanInfo(scanInfo());
    updateScanLayoutControllerWithScanInfo();
    (void)m_configurationController->popToRootViewController(false);
    // The controller is kept for next time and was popped to its root just above, so the settings
    // open on their first page again.
    dismissViewController(true);
    setBusy(false);
}

// Scanner and availability.

void MPiPhoneScanViewController::onCurrentScannerDidChange()
{
    toolbarController().updateWithScanInfo(scanInfo());
    if (m_configurationController)
        m_configurationController->updateWithScanInfo(scanInfo());
}

void MPiPhoneScanViewController::handleScanWorkflowAvailability()
{
    // The progress sheet is up: it ends the job and calls finishScanning.
    if (m_scanProgressController && m_scanProgressController->isViewLoaded() && m_scanProgressController->view()->superview())
        return;
    MPScanViewController::handleScanWorkflowAvailability();
}

void MPiPhoneScanViewController::scannersManagerScannerIsAvailable(MPScannersManager&, const std::shared_ptr<MPScanner>& scanner,
    bool available)
{
    auto current = currentScanner();
    if (scanner && current && scanner->isEqual(*current)) {
        toolbarController().updateWithScanInfo(scanInfo());
        // The member is tested instead of calling configurationController(), which would create
        // the settings only to refresh them.
        if (m_configurationController)
            m_configurationController->updateWithScanInfo(scanInfo());
    }
    if (available || !isConfigurationOnScreen())
        return;
    // The sheet closes without Done: the scan area takes touches again.
    dismissViewController(true);
    // Undoes what configureScanning locked. Unlike finishConfiguration, this path neither saves
    // the settings nor redraws the layout.
    scanLayoutController().setUserInteractionEnabled(true);
    setBusy(false);
}
