/*
 * Wraps the base screen's scan steps with three pieces of its own: a bottom toolbar, a dimming
 * view and a settings popover. An accepted start raises the dimming view, the toolbar follows the
 * job, and finishScanning brings the toolbar's buttons back and lowers the dimming view. Edited
 * settings go through changeScanInfo, which saves them and redraws layout and toolbar from the one
 * scan info they share.
 */
#include "scanning/screen/MPiPadScanViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewController.h"
#include "scanning/screen/ScanVariantAnalytics.h"
#include "scanning/settings/MPScannerConfigurationController.h"
#include "scanning/toolbar/MPiPadScanToolbarController.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPadScanViewController);

namespace ipad_scan_view_controller_detail {

constexpr const char* kFeederSource = "Adf";

bool isFeeder(const MPScanInfo& info)
{
    return info.inputSourceType() == kFeederSource;
}

} // namespace ipad_scan_view_controller_detail

MPiPadScanViewController::~MPiPadScanViewController()
{
    if (m_settingsPopover)
        m_settingsPopover->dismissPopoverAnimated(false, {});
    // The parent can be the main toolbar controller's view, which keeps its subviews alive, so
    // dropping the pointer alone would leave the window dimmed after this screen is gone.
    if (m_translucentView)
        m_translucentView->removeFromSuperview();
}

unsigned MPiPadScanViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskLandscape;
}

MPiPadScanToolbarController* MPiPadScanViewController::padToolbar()
{
    // Casting the address rather than the reference yields null on a mismatch instead of throwing,
    // which is why callers test the result.
    return dynamic_cast<MPiPadScanToolbarController*>(&toolbarController());
}

bool MPiPadScanViewController::isToolbarProgressActive()
{
    auto* toolbar = padToolbar();
    return toolbar && toolbar->isProgressActive();
}

std::shared_ptr<platform::View> MPiPadScanViewController::navigationStackView()
{
    if (auto* navigation = navigationController())
        return navigation->view();
    return view();
}

// Layout: the toolbar at the bottom with its own height, the scan area above.

void MPiPadScanViewController::viewDidLoad()
{
    using namespace platform;
    MPScanViewController::viewDidLoad();
    auto root = view();
    const auto bounds = root->bounds();
    auto& toolbar = toolbarController();
    auto toolbarView = toolbar.view();
    const double height = toolbar.toolbarHeight();
    addChildViewController(toolbar.selfRef());
    // Toolbar and scan area share one edge: with bounds 768 high and a toolbar of 100, the toolbar
    // starts at y 668 and the scan area below gets the height 668.
    toolbarView->setFrame({ { 0, bounds.size.height - height }, { bounds.size.width, height } });
    root->addSubview(toolbarView);
    toolbar.updateWithScanInfo(scanInfo());

    auto& layout = scanLayoutController();
    auto layoutView = layout.view();
    layoutView->setFrame({ { 0, 0 }, { bounds.size.width, bounds.size.height - height } });
    layoutView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addChildViewController(layout.selfRef());
    root->addSubview(layoutView);
    layout.updateWithScanInfo(scanInfo());
}

void MPiPadScanViewController::viewDidDisappear(bool animated)
{
    // The dimming view may hang in a view that stays on screen when this one leaves, so it has to
    // be taken down here. If it is already out of the window it stays stored until the next
    // install, a finish or the destructor.
    if (m_translucentView && m_translucentView->window())
        removeTranslucentView();
    MPScanViewController::viewDidDisappear(animated);
}

// The dimming view.

void MPiPadScanViewController::installTranslucentView()
{
    using namespace platform;
    std::shared_ptr<View> host;
    if (auto main = UIViewController_UIAdditions::mainToolbarControllerAsViewController())
        host = main->view();
    if (!host)
        host = navigationStackView();
    // The old view goes first: the member is overwritten below, and an earlier view still attached
    // to its host could then no longer be reached.
    removeTranslucentView();
    auto bounds = host->bounds();
    // A host 768 high and a toolbar of 100 give a dimming view of 668, so the bottom strip with
    // the progress stays uncovered.
    bounds.size.height -= toolbarController().toolbarHeight();
    m_translucentView = makeView<View>(bounds);
    m_translucentView->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    host->addSubview(m_translucentView);
}

void MPiPadScanViewController::removeTranslucentView()
{
    if (!m_translucentView)
        return;
    m_translucentView->removeFromSuperview();
    m_translucentView.reset();
}

// Scans.

void MPiPadScanViewController::startScanning()
{
    // A second start while busy would stack a second dimming view.
    if (isBusy())
        return;
    MPScanViewController::startScanning();
    installTranslucentView();
    scan_variant_analytics::trackScanStarted(*scanInfo());
}

void MPiPadScanViewController::startPreviewScanning()
{
    if (isBusy())
        return;
    MPScanViewController::startPreviewScanning();
    installTranslucentView();
    // For the feeder the toolbar carries a message in place of job progress. The dimming view is
    // already up by now, so this path needs finishScanning just as a real preview does.
    if (ipad_scan_view_controller_detail::isFeeder(*scanInfo())) {
        if (auto* toolbar = padToolbar())
            toolbar->showProgressMessage(platform::localized("cPreviewIsSupportedOnlyWhen_Message"));
    }
    scan_variant_analytics::trackPreviewStarted();
}

void MPiPadScanViewController::finishScanning()
{
    MPScanViewController::finishScanning();
    if (auto* toolbar = padToolbar())
        toolbar->showButtons();
    toolbarController().updateWithScanInfo(scanInfo());
    removeTranslucentView();
}

void MPiPadScanViewController::onJobDidStart(const std::shared_ptr<MPScanJob>& job)
{
    if (auto* toolbar = padToolbar())
        toolbar->showProgressForScanJob(job);
}

// Settings: a popover whose changes apply at once.

void MPiPadScanViewController::configureScanning()
{
    using namespace platform;
    // The owner is passed weakly, so this handle does not keep the screen alive. The cast to the
    // base screen type comes first because that type converts to MPScanning.
    std::weak_ptr<MPScanning> owner = std::static_pointer_cast<MPScanViewController>(selfRef());
    auto configuration = MPIPadScannerConfigurationController::create(scanInfo(), owner, allowsChangeScanner() ? 1 : 0);
    // The delegate interface is a second base class beside the screen's own, so reaching it from
    // selfRef takes a dynamic cast. It brings didShowViewController the tables pushed and popped
    // later.
    configuration->setDelegate(std::dynamic_pointer_cast<NavigationControllerDelegate>(selfRef()));
    if (isPadIdiom()) {
        UIViewController_UIAdditions::setupNavigationBarForPopover(*configuration);
    } else if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        builder->setupNavigationBar(configuration->navigationBar());
    }
    if (m_settingsPopover)
        m_settingsPopover->dismissPopoverAnimated(false, {});
    m_settingsPopover = MPPopoverController::create(configuration);
    if (auto* top = dynamic_cast<TableViewController*>(configuration->topViewController()))
        top->tableView()->reloadData();
    auto stackView = navigationStackView();
    auto& button = configurationButton();
    Rect anchor = button.frame();
    // The frame is in the coordinates of the button's parent while the popover is placed in the
    // stack's view. A button at x 20 inside an unscaled bar at x 700 must give 720; without a
    // parent the frame is used unchanged.
    if (auto* superview = button.superview())
        anchor = superview->convertRectTo(anchor, stackView.get());
    m_settingsPopover->presentPopoverFromRect(anchor, stackView, PopoverArrowDirectionUp, true, {});
}

void MPiPadScanViewController::finishConfiguration()
{
    changeScanInfo();
}

void MPiPadScanViewController::changeScanInfo()
{
    // With no scanner nothing is saved, but the layout and the toolbar still take the new
    // settings.
    if (auto scanner = scanInfo()->scanner())
        scanner->saveScanInfoAsLastUsed(*scanInfo());
    updateScanLayoutControllerWithScanInfo();
    toolbarController().updateWithScanInfo(scanInfo());
}

void MPiPadScanViewController::didShowViewController(platform::NavigationController&, platform::ViewController& controller, bool animated)
{
    if (!animated)
        return;
    if (auto* table = dynamic_cast<platform::TableViewController*>(&controller))
        table->tableView()->reloadData();
}

// Scanner and availability.

void MPiPadScanViewController::onCurrentScannerDidChange()
{
    toolbarController().updateWithScanInfo(scanInfo());
}

void MPiPadScanViewController::handleScanWorkflowAvailability()
{
    // The toolbar's progress ends the job and calls finishScanning.
    if (isToolbarProgressActive())
        return;
    MPScanViewController::handleScanWorkflowAvailability();
}

void MPiPadScanViewController::showDisabledScanWorkflowView()
{
    MPScanViewController::showDisabledScanWorkflowView();
    // Runs after the base so that the toolbar ends up above whatever the base has just shown and a
    // running job's progress stays visible. The loaded test keeps view() from creating the view
    // only for this.
    if (isToolbarProgressActive() && isViewLoaded())
        view()->bringSubviewToFront(toolbarController().view().get());
}

void MPiPadScanViewController::scannersManagerScannerIsAvailable(MPScannersManager&, const std::shared_ptr<MPScanner>& scanner,
    bool available)
{
    auto current = currentScanner();
    // Scanners are compared with isEqual rather than by pointer, so another object for the same
    // scanner still counts, and news about other scanners changes nothing here.
    if (!scanner || !current || !scanner->isEqual(*current))
        return;
    toolbarController().updateWithScanInfo(scanInfo());
    configurationButton().setEnabled(available);
    if (!available && m_settingsPopover && m_settingsPopover->isPopoverVisible()) {
        m_settingsPopover->dismissPopoverAnimated(true, {});
        m_settingsPopover.reset();
    }
}
