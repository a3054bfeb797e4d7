/*
 * Runs the scan screen shared by the phone and tablet variants: it starts final and preview scans,
 * collects the pages that arrive, and shows whether the device can scan at all. A start method
 * sets m_busy and registers the screen as the scanner's delegate; the job's events then fill the
 * current page, and finishScanning releases the scanner and either shows the preview or reports
 * the pages. Pages are reported only after their reduced images are ready. Separately, device
 * changes lead to handleScanWorkflowAvailability, which chooses between the waiting overlay, the
 * disabled message and the working screen.
 */
#include "scanning/screen/MPScanViewController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/analytics/MPGANEnvironment.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "scanning/MPScanJobState.h"
#include "scanning/MPScanPagePreviewImage.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPScanViewController);

namespace scan_view_controller_detail {

constexpr const char* kFeederSource = "Adf";
constexpr const char* kScanInterface = "scan";
constexpr const char* kScanJobErrorDomain = "ScanJobErrorDomain";
// The two codes that onScanJobError treats as failures that keep the scanned pages; they count
// only together with kScanJobErrorDomain.
constexpr long kFeederJammedCode = 4;
constexpr long kJobFailedCode = 0;
constexpr double kBarButtonWidth = 36.0;
constexpr double kBarButtonHeight = 40.0;
constexpr double kBarButtonSpace = 12.0;
constexpr unsigned kScanningFeatureType = 0;

// A value above zero replaces kScannerUnavailableInterval in scheduleScannerUnavailableTimer; zero
// leaves the normal interval in force.
double g_unavailableIntervalForTesting = 0;

// A hook that only the variants implement was called on the base: a
// programming error, as an unrecognised selector is.
[[noreturn]] void unrecognizedSelector(const char* operation)
{
    std::fprintf(stderr, "MPScanViewController: %s is implemented only by the phone and tablet variants\n", operation);
    std::abort();
}

bool isFeederSource(const MPScanInfo& info)
{
    return info.inputSourceType() == kFeederSource;
}

bool sameScanner(const std::shared_ptr<MPScanner>& a, const std::shared_ptr<MPScanner>& b)
{
    // Two missing scanners count as the same, one missing scanner does not match a present one.
    // Otherwise isEqual decides, so two objects may stand for the same scanner.
    if (!a || !b)
        return a == b;
    return a->isEqual(*b);
}

std::string formatted(const char* format, double a, double b = 0)
{
    // Longer results are cut to 63 characters by snprintf. A format with a single placeholder
    // ignores b, so formatted("%f", 300) gives "300.000000".
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace scan_view_controller_detail

void MPScanViewController::setScannerUnavailableIntervalForTesting(double seconds)
{
    scan_view_controller_detail::g_unavailableIntervalForTesting = seconds;
}

// Creation and destruction.

void MPScanViewController::initWithNibName()
{
    using namespace platform;
    setTitle(localized("cScan"));
    // The notification centre keeps these handlers, so they hold the screen weakly; a strong
    // reference would keep the screen alive for as long as it is registered.
    std::weak_ptr<MPScanViewController> weak = selfScreen();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kApplicationDidEnterBackgroundNotification, nullptr, [weak](const Notification&) {
        if (auto screen = weak.lock())
            screen->applicationDidEnterBackground();
    });
    center.addObserver(this, kApplicationDidBecomeActiveNotification, nullptr, [weak](const Notification&) {
        if (auto screen = weak.lock())
            screen->applicationDidBecomeActive();
    });
    m_allowsChangeScanner = true;
    m_scanInfo = MPScanInfo::defaultScanInfo();
    // Decides later which resolution a finished page is given: with the flag set, the job's
    // preferred resolution is taken instead of its scan resolution.
    m_scanInfo->setShouldUsePreferredResolutionForScan(true);
    auto scanner = currentScanner();
    m_scanInfo->setScanner(scanner);
    MPScannersManager::defaultManager()->addDelegate(selfScreen());
    // Comes after the defaults are set, so the scanner's last used settings are laid over them.
    // With no current scanner the defaults stand.
    if (scanner)
        scanner->mergeScanInfoWithLastUsed(*m_scanInfo);
}

MPScanViewController::~MPScanViewController()
{
    // Undoes every registration this object may still hold. The raw this is passed because an
    // owning pointer can no longer be taken while the object is being destroyed. m_watchedScanner,
    // the scanner in m_scanInfo and m_device are handled separately, since they may be different
    // objects by now.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_inModalActivityList)
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(this);
    if (m_watchedScanner)
        m_watchedScanner->removeDelegate(this);
    if (m_previewWaitingService)
        m_previewWaitingService->removeDelegate(this);
    if (m_scanInfo && m_scanInfo->scanner())
        m_scanInfo->scanner()->removeDelegate(this);
    MPScannersManager::defaultManager()->removeDelegate(this);
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
    if (m_scannerUnavailableTimer)
        m_scannerUnavailableTimer->invalidate();
    // An alert still on display can outlive the screen, so its link back is cleared.
    if (m_deviceIsUnavailableAlert)
        m_deviceIsUnavailableAlert->setDelegate({});
}

std::shared_ptr<MPScanner> MPScanViewController::currentScanner() const
{
    return MPScannersManager::defaultManager()->currentScanner();
}

std::shared_ptr<MPDevice> MPScanViewController::currentDevice() const
{
    return MPDevicesManager::defaultManager()->currentDevice();
}

std::shared_ptr<MPFeaturesAvailabilityManager> MPScanViewController::makeAvailabilityManager(const std::shared_ptr<MPDevice>& device)
{
    return device ? MPFeaturesAvailabilityManager::initWithDevice(device) : nullptr;
}

// The variants' hooks.

void MPScanViewController::configureScanning()
{
    scan_view_controller_detail::unrecognizedSelector("configureScanning");
}

void MPScanViewController::changeScanInfo()
{
    scan_view_controller_detail::unrecognizedSelector("changeScanInfo");
}

void MPScanViewController::finishConfiguration()
{
    scan_view_controller_detail::unrecognizedSelector("finishConfiguration");
}

void MPScanViewController::onJobDidStart(const std::shared_ptr<MPScanJob>&)
{
    scan_view_controller_detail::unrecognizedSelector("onJobDidStart:");
}

void MPScanViewController::onCurrentScannerDidChange()
{
    scan_view_controller_detail::unrecognizedSelector("onCurrentScannerDidChange");
}

// Lazily made parts.

MPScanLayoutController& MPScanViewController::scanLayoutController()
{
    // Made on first use, and the same goes for the other parts below. Code that must not create a
    // part tests the field instead of calling the accessor.
    if (!m_scanLayoutController)
        m_scanLayoutController = MPScanLayoutController::create(nullptr);
    return *m_scanLayoutController;
}

MPScanToolbarController& MPScanViewController::toolbarController()
{
    if (!m_toolbarController)
        m_toolbarController = MPScanToolbarController::controllerWithOwner(selfScreen());
    return *m_toolbarController;
}

MPDecoratedProgressViewController& MPScanViewController::progressController()
{
    if (!m_progressController)
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    return *m_progressController;
}

MPDisabledWorkflowViewController& MPScanViewController::noScannersMessageController()
{
    if (!m_noScannersMessageController)
        m_noScannersMessageController = std::make_shared<MPDisabledWorkflowViewController>(
            platform::localized("cScan"), "Image_Scan", platform::localized("cTheScanFeatureIsOnly_Message"));
    return *m_noScannersMessageController;
}

platform::Button& MPScanViewController::configurationButton()
{
    using namespace platform;
    if (!m_configurationButton) {
        m_configurationButton = makeView<Button>(ButtonType::Custom);
        m_configurationButton->setExclusiveTouch(true);
        m_configurationButton->setImage(Image::named("icon-settings-normal"), ControlStateNormal);
        m_configurationButton->setImage(Image::named("icon-settings-pressed"), ControlStateHighlighted);
        // The screen owns the button and the button owns this action; a strong capture would make
        // a cycle that keeps both alive.
        std::weak_ptr<MPScanViewController> weak = selfScreen();
        m_configurationButton->addAction([weak](Control&) {
            if (auto screen = weak.lock())
                screen->configureScanning();
        }, ControlEventTouchUpInside);
    }
    return *m_configurationButton;
}

platform::Button& MPScanViewController::navigateForwardButton()
{
    using namespace platform;
    if (!m_navigateForwardButton) {
        m_navigateForwardButton = makeView<Button>(ButtonType::Custom);
        m_navigateForwardButton->setExclusiveTouch(true);
        auto arrow = Image::named("Ctrl_OnlyNavBarArrow_Forward");
        m_navigateForwardButton->setImage(arrow, ControlStateNormal);
        // The same arrow serves both states, so a press does not change the picture.
        m_navigateForwardButton->setImage(arrow, ControlStateHighlighted);
        m_navigateForwardButton->setContentEdgeInsets({ 4, 0, 0, 0 });
        std::weak_ptr<MPScanViewController> weak = selfScreen();
        m_navigateForwardButton->addAction([weak](Control&) {
            if (auto screen = weak.lock())
                screen->forwardButtonTapped(nullptr);
        }, ControlEventTouchUpInside);
    }
    return *m_navigateForwardButton;
}

// View building.

void MPScanViewController::loadView()
{
    using namespace platform;
    auto root = makeView<View>(Screen::main().bounds());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setBackgroundColor(Color::white(0.96, 1));
    setView(root);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        std::weak_ptr<MPScanViewController> weak = selfScreen();
        navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget([weak] {
            if (auto screen = weak.lock())
                screen->back(nullptr);
        }));
    }
    // The toolbar goes in before the layout view, so the layout view lies above it. addToolbar
    // keeps that order when it is called again later.
    addToolbar();
    auto layoutView = scanLayoutController().view();
    const auto bounds = root->bounds();
    // The layout view takes what the toolbar leaves: with a root 568 high and a toolbar of 64, it
    // covers 0 to 504 and the toolbar starts at 504. The masks then keep the toolbar at the bottom
    // with its height while the layout view absorbs changes in size.
    layoutView->setFrame({ { 0, 0 }, { bounds.size.width, bounds.size.height - toolbarController().toolbarHeight() } });
    layoutView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->addSubview(layoutView);
    scanLayoutController().updateWithScanInfo(m_scanInfo);
}

void MPScanViewController::addToolbar()
{
    using namespace platform;
    auto root = view();
    auto toolbarView = toolbarController().view();
    const double height = toolbarController().toolbarHeight();
    const auto bounds = root->bounds();
    toolbarView->setFrame({ { 0, bounds.size.height - height }, { bounds.size.width, height } });
    toolbarView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // Looks at the field so as not to create or load the layout controller here. During loadView
    // the layout view is not yet in the root, so the toolbar is simply added; on a later call it
    // is slipped in below the layout view.
    auto layoutView = m_scanLayoutController && m_scanLayoutController->isViewLoaded() ? m_scanLayoutController->view() : nullptr;
    if (layoutView && layoutView->superview() == root.get())
        root->insertSubviewBelow(toolbarView, layoutView.get());
    else
        root->addSubview(toolbarView);
    toolbarController().updateWithScanInfo(m_scanInfo);
    bringSubviewsToFront();
}

void MPScanViewController::bringSubviewsToFront()
{
    // Keeps the disabled message on top after other views were added or a scan ended. The message
    // is touched only when it exists, is loaded and is in a window.
    if (m_noScannersMessageController && m_noScannersMessageController->isViewLoaded()
        && m_noScannersMessageController->view()->window() && isViewLoaded())
        view()->bringSubviewToFront(m_noScannersMessageController->view().get());
}

void MPScanViewController::makeRightBarButtonItems()
{
    using namespace platform;
    using namespace scan_view_controller_detail;
    // Calling the accessor also creates the button, so m_configurationButton can be used directly
    // below. The same holds for the forward button, whose field is read just after its accessor.
    configurationButton().setFrame({ { 0, 0 }, { kBarButtonWidth, kBarButtonHeight } });
    std::vector<BarButtonItemRef> items;
    auto owner = delegate();
    if (owner && owner->scanViewControllerCanNavigateForward(*this)) {
        navigateForwardButton().setFrame({ { 0, 0 }, { kBarButtonWidth, kBarButtonHeight } });
        items.push_back(std::make_shared<BarButtonItem>(std::static_pointer_cast<View>(m_navigateForwardButton)));
        auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace);
        space->setWidth(kBarButtonSpace);
        items.push_back(space);
    }
    items.push_back(std::make_shared<BarButtonItem>(std::static_pointer_cast<View>(m_configurationButton)));
    navigationItem().setRightBarButtonItems(std::move(items));
}

// Owners' operations.

void MPScanViewController::close()
{
    // Owners cannot close the screen while a scan is under way. back() has no such check and
    // passes the wish on at once.
    if (m_busy)
        return;
    if (auto owner = delegate())
        owner->scanViewControllerWantDismiss(*this);
}

void MPScanViewController::back(platform::Object*)
{
    if (auto owner = delegate())
        owner->scanViewControllerWantDismiss(*this);
}

void MPScanViewController::forwardButtonTapped(platform::Object*)
{
    if (auto owner = delegate())
        owner->scanViewControllerWantsNavigateForward(*this);
}

void MPScanViewController::clearPreview()
{
    // Forgets the preview pages as well as the picture, so displayPreviewImage has nothing to
    // bring back. resetScanArea below removes the picture but keeps the pages.
    scanLayoutController().setImage(nullptr);
    m_previewScanPages.clear();
}

void MPScanViewController::resetScanArea()
{
    scanLayoutController().setImage(nullptr);
    scanLayoutController().resetScanArea();
}

void MPScanViewController::updateScanLayoutControllerWithScanInfo()
{
    scanLayoutController().updateWithScanInfo(m_scanInfo);
}

void MPScanViewController::displayPreviewImage()
{
    // With no preview page the picture on display is left as it is; otherwise the newest page, the
    // last in the list, is shown.
    if (m_previewScanPages.empty())
        return;
    // Read no larger than the screen: a preview page never needs more.
    scanLayoutController().setImage(MPScanPagePreviewImageForFile(m_previewScanPages.back()->pathToScannedData(), scanPagePreviewMaxSize()));
}

std::vector<std::shared_ptr<MPScanPage>> MPScanViewController::validateScanPages(const std::vector<std::shared_ptr<MPScanPage>>& pages)
{
    // Drops null pages and pages that are not synchronized, and keeps the others in their order.
    std::vector<std::shared_ptr<MPScanPage>> valid;
    for (const auto& page : pages)
        if (page && page->isSynchronized())
            valid.push_back(page);
    return valid;
}

platform::Size MPScanViewController::scanPagePreviewMaxSize()
{
    return platform::Screen::main().bounds().size;
}

// Final and preview scans.

void MPScanViewController::startScanning()
{
    // One scan at a time: m_busy stays set until finishScanning or onCancelScanning clears it.
    // Without a current scanner nothing has been changed yet, so the method can just return.
    if (m_busy)
        return;
    auto scanner = currentScanner();
    if (!scanner)
        return;
    // Pages from the feeder are numbered from 1, others from 0. The index goes up with each
    // finished page, so a feeder job yields 1, 2, 3.
    m_scanPageIndex = scan_view_controller_detail::isFeederSource(*m_scanInfo) ? 1 : 0;
    m_busy = true;
    m_previewScanning = false;
    auto& layout = scanLayoutController();
    layout.setUserInteractionEnabled(false);
    // Remembered so that finishScanning removes the delegate from this very scanner, even if
    // another has become current meanwhile.
    m_watchedScanner = scanner;
    scanner->addDelegate(selfScreen());

    // Taken before the start point is overwritten below; comparing it with the layout's point
    // tells whether the user moved the scan area.
    const auto startBefore = m_scanInfo->startPoint();
    const long option = layout.scanLayoutView().selectedPaperOption();
    const auto& papers = layout.papers();
    // An option outside the list of papers means a size of the user's own. With 5 papers, options
    // 0 to 4 are named, while -1 or 5 is reported as "Custom page size".
    trackEvent("Perform scan", std::string("Paper size"),
        option >= 0 && option < static_cast<long>(papers.size()) ? papers[static_cast<std::size_t>(option)]->name() : std::string("Custom page size"));
    trackEvent("Perform scan", std::string("Repositioning"), std::string(layout.startPoint() == startBefore ? "not used" : "used"));

    // With automatic detection the stored start point and size stay untouched; otherwise the area
    // selected on screen is copied into the job's settings.
    if (layout.detectScanAreaAutomatically()) {
        m_scanInfo->setDetectScanAreaAutomatically(true);
    } else {
        m_scanInfo->setDetectScanAreaAutomatically(false);
        m_scanInfo->setStartPoint(layout.startPoint());
        m_scanInfo->setScannedAreaSize(layout.scannedAreaSize());
    }
    (void)scanner->startJobWithScanInfo(m_scanInfo);
    if (auto owner = delegate())
        owner->scanViewControllerDidStartScanning(*this);
    trackStartOfScan(startBefore);
}

void MPScanViewController::startPreviewScanning()
{
    if (m_busy)
        return;
    // Both flags are set before the feeder is checked, so that when the variant finishes such a
    // preview, finishScanning clears m_busy and takes its preview branch.
    m_previewScanning = true;
    m_busy = true;
    // The feeder cannot preview: the variant says so and finishes.
    if (scan_view_controller_detail::isFeederSource(*m_scanInfo))
        return;
    auto scanner = currentScanner();
    if (!scanner) {
        m_busy = false;
        return;
    }
    scanLayoutController().setUserInteractionEnabled(false);
    m_watchedScanner = scanner;
    scanner->addDelegate(selfScreen());
    // The preview takes the whole bed at the lowest resolution. Until the
    // scanner's service has its capabilities the bed is unknown (zero): the
    // preview asks the service for them (a resolution under way just goes
    // on) and starts when they arrive.
    auto service = scanner->scanService();
    if (service && scanner->maxSize().isEmpty()) {
        // This field marks the wait: the service's callbacks act only when it names their service.
        // The delegate is added before resolve() is called, so that the answer cannot arrive
        // unheard.
        m_previewWaitingService = service;
        service->addDelegate(std::static_pointer_cast<MPServiceDelegate>(selfScreen()));
        showWaitingOverlay();
        service->resolve();
        return;
    }
    startPreviewJob(*scanner);
}

void MPScanViewController::startPreviewJob(MPScanner& scanner)
{
    // The preview gets settings of its own, so the area and resolution chosen for the final scan
    // in m_scanInfo are not overwritten. Last used settings are merged first and the preview's
    // values set after them, because the later ones win.
    auto preview = MPScanInfo::defaultScanInfo();
    auto shared = std::static_pointer_cast<MPScanner>(scanner.shared_from_this());
    preview->setScanner(shared);
    scanner.mergeScanInfoWithLastUsed(*preview);
    // The source first: setting it re-applies the quality's resolution.
    preview->setInputSourceType(m_scanInfo->inputSourceType());
    preview->setColorSpace(m_scanInfo->colorSpace());
    preview->setStartPoint({ 0, 0 });
    preview->setScannedAreaSize(scanner.maxSize());
    preview->setScanResolution(scanner.minResolution());
    preview->setDetectScanAreaAutomatically(false);
    preview->setPreview(true);
    (void)scanner.startJobWithScanInfo(preview);
}

void MPScanViewController::stopWaitingForPreviewCapabilities()
{
    if (!m_previewWaitingService)
        return;
    // The field is emptied before the service and the overlay are touched, so a repeated call
    // returns at once. The local pointer keeps the service alive for removeDelegate.
    auto service = std::move(m_previewWaitingService);
    m_previewWaitingService.reset();
    service->removeDelegate(this);
    dismissWaitingOverlay();
}

void MPScanViewController::serviceDidResolveAttributes(MPService& service)
{
    // Ignores services other than the awaited one, including answers that come after the wait was
    // ended.
    if (&service != m_previewWaitingService.get())
        return;
    stopWaitingForPreviewCapabilities();
    auto scanner = m_watchedScanner;
    // The current scanner may have changed during the wait, or the bed may still be unknown. The
    // job starts only for the same scanner with a real size; in other cases the preview ends here,
    // which also unlocks the layout.
    if (scanner && scanner == currentScanner() && !scanner->maxSize().isEmpty()) {
        startPreviewJob(*scanner);
        return;
    }
    finishScanning();
}

void MPScanViewController::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    if (&service != m_previewWaitingService.get())
        return;
    stopWaitingForPreviewCapabilities();
    // Nothing to preview with: the screen is idle again and says what it knows.
    finishScanning();
}

bool MPScanViewController::isScanning() const
{
    auto scanner = currentScanner();
    return scanner && scanner->isScanning();
}

// Job events.

void MPScanViewController::scannerJobDidStart(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job)
{
    // A new job starts with an empty page list and no open page, so nothing left from an earlier
    // scan can be reported with it.
    m_scanJob = job;
    scanPages().clear();
    m_currentScanPage.reset();
    onJobDidStart(job);
    trackEvent(m_previewScanning ? "Preview started" : "Scanning started", scanner.humanReadableName(), std::nullopt);
}

void MPScanViewController::scannerJobDidReceiveData(MPScanner&, const std::shared_ptr<MPScanJob>&, const platform::Data& data)
{
    // Bytes with no page to take them (before the page was announced, or
    // after it was finished) are a broken exchange: the scan is cancelled.
    if (!m_currentScanPage || !m_currentScanPage->appendScannedData(data))
        cancelScanning();
}

void MPScanViewController::scannerJobStateDidChange(MPScanner&, const std::shared_ptr<MPScanJob>& job, const platform::Value& state)
{
    using namespace NSDictionary_MPScanJobExtension;
    // Opens the page that the following data is appended to. Bytes arriving before this state find
    // no page and cancel the scan.
    if (isScanJobPageReadyToUpload(state)) {
        m_currentScanPage = std::make_shared<MPScanPage>(m_scanPageIndex);
        return;
    }
    const auto error = scanJobError(state);
    // Checked before page completion, so a state carrying both an error and a finished page counts
    // as a failure. A cancel by the client or the device comes here without an error: it is not
    // tracked as one, and onScanJobError then discards the scan.
    if (isScanJobCanceledByClient(state) || error || isScanJobCanceledByDevice(state)) {
        if (error)
            trackJobEvent("Scanning done with error", "Preview done with error");
        onScanJobError(error);
        return;
    }
    // A completed page without any bytes is not added to the list. The open page stays in place in
    // that case.
    if (isScanJobPageUploadCompleted(state) && m_currentScanPage && m_currentScanPage->scannedDataLength() != 0) {
        // Moved out and cleared, so that bytes arriving after the end of the page are noticed in
        // scannerJobDidReceiveData.
        auto page = std::move(m_currentScanPage);
        m_currentScanPage.reset();
        scanPages().push_back(page);
        ++m_scanPageIndex;
        const auto settings = job ? job->scanInfo() : nullptr;
        if (settings)
            page->setScanResolution(settings->shouldUsePreferredResolutionForScan() ? settings->preferredScanResolution() : settings->scanResolution());
        // Has to come before the page's file is read below. validateScanPages also accepts only
        // pages that report themselves synchronized.
        page->synchronize();
        // The page is read reduced (a 600-dpi page is never decoded in full
        // here); a page that does not decode keeps no preview image.
        auto source = MPScanPagePreviewSourceForFile(page->pathToScannedData(), scanPagePreviewMaxSize());
        // A page without a picture is not queued, so it cannot hold up the report to the delegate;
        // it stays in the page list all the same.
        if (source.image)
            queuePageForPreview(page, source.image, source.scaleFactor);
        trackJobEvent("Scanning done", "Preview done");
    }
}

void MPScanViewController::scannerJobDidComplete(MPScanner&, const std::shared_ptr<MPScanJob>& job, const platform::Value& state)
{
    // With the "Automatic" source the job's own settings hold the resolution to keep, so it is
    // copied back to the screen's settings.
    if (m_scanInfo->inputSourceType() == std::string("Automatic") && job && job->scanInfo())
        m_scanInfo->setScanResolution(job->scanInfo()->scanResolution());
    // Only a failure is acted on here. After a good end the screen stays busy until finishScanning
    // is called.
    if (auto error = NSDictionary_MPScanJobExtension::scanJobError(state)) {
        trackJobEvent("Scanning done with error", "Preview done with error");
        onScanJobError(error);
    }
}

// Preview images.

void MPScanViewController::queuePageForPreview(const std::shared_ptr<MPScanPage>& page, const platform::ImageRef& image, double factor)
{
    // Scaling answers through a callback, so a unique id ties the result to its page. The record
    // is stored before the request is made, since the callback looks it up.
    const auto id = platform::UUID::create().string();
    m_scannedPagesAwaitingPreview.push_back({ page, id });
    MPImageProcessingManager::sharedImageProcessingManager()->scaleImage(
        image, platform::Value::dictionary({ { "scaleFactor", platform::Value(factor) } }), selfScreen(), id);
}

void MPScanViewController::imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager&, const platform::ImageRef& image,
    const platform::Value&, const std::string& operationID)
{
    auto found = std::find_if(m_scannedPagesAwaitingPreview.begin(), m_scannedPagesAwaitingPreview.end(),
        [&](const AwaitingPreview& record) { return record.id == operationID; });
    // A result whose id is not on the list belongs to no waiting page and is dropped.
    if (found == m_scannedPagesAwaitingPreview.end())
        return;
    found->page->setPreviewImage(image);
    m_scannedPagesAwaitingPreview.erase(found);
    // Reports once, after the last waiting image. With two pages waiting, the first result leaves
    // one record and nothing happens; the second empties the list and sends the notification if
    // finishScanning has asked for it. The flag is cleared first, so the call to the delegate
    // cannot trigger a second report.
    if (m_shouldNotifyDidScanPages && m_scannedPagesAwaitingPreview.empty()) {
        m_shouldNotifyDidScanPages = false;
        notifyDidScanPages();
    }
}

void MPScanViewController::notifyDidScanPages()
{
    const auto pages = validateScanPages(scanPages());
    // The delegate is not called for a scan that yielded no usable page.
    if (pages.empty())
        return;
    if (auto owner = delegate())
        owner->scanControllerDidScanPages(*this, pages);
}

void MPScanViewController::scheduleDidScanPagesNotification()
{
    // Pages may still be waiting for their images when the scan finishes. The report is then left
    // to imageProcessingManagerDidFinishImageScaling.
    if (!m_scannedPagesAwaitingPreview.empty())
        m_shouldNotifyDidScanPages = true;
    else
        notifyDidScanPages();
}

// Finishing, cancel and errors.

void MPScanViewController::finishScanning()
{
    // Returns the screen to its idle state: unlocks the layout, clears m_busy and lets go of the
    // watched scanner. This comes before the results are handled and before availability is
    // judged, since handleScanWorkflowAvailability treats a busy screen differently.
    scanLayoutController().setUserInteractionEnabled(true);
    m_busy = false;
    bringSubviewsToFront();
    if (m_watchedScanner) {
        m_watchedScanner->removeDelegate(this);
        m_watchedScanner.reset();
    }
    if (m_previewScanning) {
        m_scanJob.reset();
        // Usable preview pages are appended to the earlier ones, and displayPreviewImage picks the
        // last. With no new page the previous preview is shown again.
        for (const auto& page : validateScanPages(m_tempPreviewScanPages))
            m_previewScanPages.push_back(page);
        displayPreviewImage();
    } else {
        trackEvent("Scan", std::string("Number-of-pages"), std::to_string(scanPages().size()));
        scheduleDidScanPagesNotification();
    }
    handleScanWorkflowAvailability();
}

void MPScanViewController::cancelScanning()
{
    auto scanner = currentScanner();
    // A running job is told to stop, and its cancelled state later leads through onScanJobError to
    // onCancelScanning. With no running job no such event will come, so the clean-up is done
    // directly.
    if (scanner && scanner->isScanning())
        scanner->cancelJob();
    else
        onCancelScanning();
}

void MPScanViewController::onCancelScanning()
{
    // Discards the pages and the job and clears m_busy. The layout's lock and the delegate on the
    // watched scanner are left to finishScanning.
    scanPages().clear();
    m_scanJob.reset();
    m_busy = false;
}

void MPScanViewController::onScanJobError(const std::optional<platform::Error>& error)
{
    using namespace scan_view_controller_detail;
    // A jammed feeder and a failed job keep what was scanned; the progress
    // display reports them.
    if (error && error->domain() == kScanJobErrorDomain && (error->code() == kFeederJammedCode || error->code() == kJobFailedCode))
        return;
    m_currentScanPage.reset();
    onCancelScanning();
}

// Availability.

void MPScanViewController::handleScanWorkflowAvailability()
{
    // Sorts the device into one of three cases. Without a device or without a scan interface the
    // disabled message is shown; with an interface that is not available the screen waits under
    // the overlay; otherwise it is opened for use.
    auto interface = m_device ? m_device->interfaceForIdentifier(scan_view_controller_detail::kScanInterface) : nullptr;
    if (!interface) {
        showDisabledScanWorkflowView();
        dismissWaitingOverlay();
        dismissUnavailableAlert();
        return;
    }
    // A scan under way is not covered by the overlay: with m_busy set, control goes on to the last
    // stage. A virtual device also goes on there even if its interface is unavailable.
    if (!interface->isAvailable() && !m_busy) {
        hideDisabledScanWorkflowView();
        if (!m_device->isVirtual()) {
            // Must follow hideDisabledScanWorkflowView, which makes the buttons visible again.
            setSettingsButtonsHidden(true);
            showWaitingOverlay();
            // The timer is started only if the device itself is away and none is running, so
            // repeated state changes do not push the alert further into the future.
            if (!m_device->isAvailable() && !isScannerUnavailableTimerRunning())
                scheduleScannerUnavailableTimer();
            return;
        }
    }
    hideDisabledScanWorkflowView();
    stopScannerUnavailableTimer();
    dismissUnavailableAlert();
    // The first pass asks whether scanning is allowed and leaves the overlay until the answer
    // comes. Later passes find the manager in place and just take the overlay away.
    if (!m_availabilityManager) {
        m_availabilityManager = makeAvailabilityManager(m_device);
        if (m_availabilityManager)
            askAvailability();
    } else {
        dismissWaitingOverlay();
    }
}

void MPScanViewController::askAvailability()
{
    // The answer may come after the screen has gone, so the callback holds it weakly and then does
    // nothing.
    std::weak_ptr<MPScanViewController> weak = selfScreen();
    m_availabilityManager->availabilityWithType(scan_view_controller_detail::kScanningFeatureType,
        [weak](bool available, const std::optional<platform::Error>&) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // Lifts or keeps the block that viewWillAppear puts on the toolbar while no
            // availability manager exists.
            screen->toolbarController().setButtonsBlocked(!available);
            if (!available) {
                if (auto manager = screen->m_availabilityManager)
                    manager->showFeatureDisabledAlert();
                screen->trackScreenView("/scan/scan-disabled");
            }
            screen->dismissWaitingOverlay();
        });
}

void MPScanViewController::showDisabledScanWorkflowView()
{
    // The buttons are hidden even if the message is already up or the view is not loaded, so both
    // guards come after this.
    setSettingsButtonsHidden(true);
    if (isDisabledWorkflowViewShown() || !isViewLoaded())
        return;
    noScannersMessageController().showInView(*view());
}

void MPScanViewController::hideDisabledScanWorkflowView()
{
    setSettingsButtonsHidden(false);
    if (m_noScannersMessageController && isDisabledWorkflowViewShown())
        m_noScannersMessageController->view()->removeFromSuperview();
}

bool MPScanViewController::isDisabledWorkflowViewShown()
{
    if (!m_noScannersMessageController || !m_noScannersMessageController->isViewLoaded() || !isViewLoaded())
        return false;
    // Walks up the whole chain of superviews, so the message counts as shown even when it sits
    // inside another view of this screen.
    for (auto* ancestor = m_noScannersMessageController->view()->superview(); ancestor; ancestor = ancestor->superview())
        if (ancestor == view().get())
            return true;
    return false;
}

void MPScanViewController::setSettingsButtonsHidden(bool hidden)
{
    // The accessors create missing buttons, so the hidden state is already in place when the bar
    // items are made.
    configurationButton().setHidden(hidden);
    navigateForwardButton().setHidden(hidden);
}

void MPScanViewController::showWaitingOverlay()
{
    // The flag makes showing and dismissing safe to repeat: two calls to show put up one overlay,
    // and a single dismissal takes it down.
    if (m_waitingOverlayShown || !isViewLoaded())
        return;
    auto& overlay = progressController();
    overlay.setMessage(platform::localized("cProcessingEllipsis"));
    overlay.setAnimating(true);
    overlay.showInView(view());
    m_waitingOverlayShown = true;
}

void MPScanViewController::dismissWaitingOverlay()
{
    if (!m_waitingOverlayShown)
        return;
    m_waitingOverlayShown = false;
    progressController().dismiss();
}

// The scanner-unavailable timer and alert.

void MPScanViewController::scheduleScannerUnavailableTimer()
{
    // Registers with the modal activity list just once, however often the timer is restarted. The
    // registration covers the alert that may follow too, so stopping the timer does not remove it.
    if (!m_inModalActivityList) {
        MPModalActivityTaskManager::defaultManager()->addModalActivityTask(this);
        m_inModalActivityList = true;
    }
    // Ends an earlier timer first, so at most one runs and the interval starts afresh.
    stopScannerUnavailableTimer();
    const double interval = scan_view_controller_detail::g_unavailableIntervalForTesting > 0
        ? scan_view_controller_detail::g_unavailableIntervalForTesting
        : kScannerUnavailableInterval;
    std::weak_ptr<MPScanViewController> weak = selfScreen();
    m_scannerUnavailableTimer = platform::Timer::scheduled(interval, false, [weak](platform::Timer&) {
        if (auto screen = weak.lock())
            screen->scannerUnavailableTimerFire();
    });
}

void MPScanViewController::stopScannerUnavailableTimer()
{
    if (m_scannerUnavailableTimer) {
        // Releasing a timer does not by itself stop it, so it is invalidated before the pointer is
        // dropped.
        m_scannerUnavailableTimer->invalidate();
        m_scannerUnavailableTimer.reset();
    }
}

void MPScanViewController::scannerUnavailableTimerFire()
{
    // The device is judged anew now, as its state may have changed while the timer ran. A device
    // that is away gets the alert; one that is there without a working scan interface gets the
    // disabled message; in other cases only the overlay goes.
    dismissWaitingOverlay();
    if (m_device && !m_device->isAvailable()) {
        m_deviceIsUnavailableAlert = std::make_shared<platform::AlertView>(platform::localized("cPrinterIsNotAvailable"), "",
            std::weak_ptr<platform::AlertViewDelegate>(selfScreen()), "", std::vector<std::string> { platform::localized("cOk") });
        m_deviceIsUnavailableAlert->show();
        return;
    }
    auto interface = m_device ? m_device->interfaceForIdentifier(scan_view_controller_detail::kScanInterface) : nullptr;
    if (interface && !interface->isAvailable())
        showDisabledScanWorkflowView();
}

void MPScanViewController::dismissUnavailableAlert(bool animated)
{
    // The local copy keeps the alert alive during the call, because didDismissWithButtonIndex
    // drops the field.
    if (auto alert = m_deviceIsUnavailableAlert)
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), animated);
}

void MPScanViewController::willDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    // dismissUnavailableAlert closes the alert with the cancel index, and the screen then stays
    // open. The other index comes from a tap on the button, which asks the owner to close the
    // screen.
    if (index == alert.cancelButtonIndex())
        return;
    if (m_inModalActivityList) {
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(this);
        m_inModalActivityList = false;
    }
    if (auto owner = delegate())
        owner->scanViewControllerWantDismiss(*this);
}

void MPScanViewController::didDismissWithButtonIndex(platform::AlertView&, int)
{
    // Runs for both ways of closing. After a tap willDismissWithButtonIndex has already removed
    // the entry, and the flag prevents a second removal.
    if (m_inModalActivityList) {
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(this);
        m_inModalActivityList = false;
    }
    m_deviceIsUnavailableAlert.reset();
}

bool MPScanViewController::hasModalActivity() const
{
    return (m_deviceIsUnavailableAlert && m_deviceIsUnavailableAlert->isVisible()) || isScannerUnavailableTimerRunning();
}

void MPScanViewController::interruptModalActivity()
{
    // Ends both things hasModalActivity reports: the running timer and the visible alert, which
    // goes without animation.
    stopScannerUnavailableTimer();
    dismissUnavailableAlert(false);
}

// Scanner and device changes.

void MPScanViewController::scannersManagerCurrentScannerDidChange(MPScannersManager&, const std::shared_ptr<MPScanner>& scanner, int)
{
    // Must be compared before setScanner below replaces the old scanner. Previews of a different
    // scanner are dropped, while the same scanner announced again keeps them.
    if (!scan_view_controller_detail::sameScanner(scanner, m_scanInfo->scanner()))
        m_previewScanPages.clear();
    hideDisabledScanWorkflowView();
    m_scanInfo->setScanner(scanner);
    if (scanner)
        scanner->mergeScanInfoWithLastUsed(*m_scanInfo);
    // The old area is cleared before the layout is updated, so that the settings merged for the
    // new scanner are what ends up on screen.
    resetScanArea();
    updateScanLayoutControllerWithScanInfo();
    onCurrentScannerDidChange();
}

void MPScanViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager&)
{
    setDevice(currentDevice());
    // Started ahead of the check; if the device proves ready, handleScanWorkflowAvailability stops
    // the timer again.
    scheduleScannerUnavailableTimer();
    handleScanWorkflowAvailability();
}

void MPScanViewController::deviceStateDidChange(MPDevice&)
{
    // The scanner's settings are merged in again before the layout is refreshed from m_scanInfo at
    // the end.
    if (auto scanner = m_scanInfo->scanner())
        scanner->mergeScanInfoWithLastUsed(*m_scanInfo);
    handleScanWorkflowAvailability();
    updateScanLayoutControllerWithScanInfo();
}

void MPScanViewController::setDevice(const std::shared_ptr<MPDevice>& device)
{
    // Returning early for the same device avoids removing and adding the delegate again. A null
    // device is allowed and just ends the watch on the old one.
    if (device == m_device)
        return;
    if (m_device)
        m_device->removeDelegate(this);
    m_device = device;
    if (m_device)
        m_device->addDelegate(selfScreen());
}

// Appearing and disappearing.

void MPScanViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    makeRightBarButtonItems();
    // Brings back the preview picture that viewDidDisappear took away, read again from the newest
    // preview page.
    displayPreviewImage();
    scanLayoutController().setCentersSelectedArea(scan_view_controller_detail::isFeederSource(*m_scanInfo));
    // The screen follows the devices manager only between appearing and disappearing, so a change
    // made in between is picked up here.
    auto device = currentDevice();
    if (device != m_device)
        setDevice(device);
    scheduleScannerUnavailableTimer();
    handleScanWorkflowAvailability();
    MPDevicesManager::defaultManager()->addDelegate(selfScreen());
    scanLayoutController().viewWillAppear(animated);
    toolbarController().viewWillAppear(animated);
    // Until availability has been asked for, the scan buttons stay blocked; the answer in
    // askAvailability unblocks them.
    if (!m_availabilityManager)
        toolbarController().setButtonsBlocked(true);
    trackScreenView("/scan", { { 6, "Scan" } });
}

void MPScanViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    scanLayoutController().viewDidAppear(animated);
    toolbarController().viewDidAppear(animated);
}

void MPScanViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // A preview still waiting for the scanner's capabilities is given up when the screen goes.
    // Ending the wait first means a late answer is ignored, and finishScanning then clears m_busy
    // and the delegate.
    if (isPreviewWaitingForCapabilities()) {
        stopWaitingForPreviewCapabilities();
        finishScanning();
    }
    scanLayoutController().viewWillDisappear(animated);
    toolbarController().viewWillDisappear(animated);
    stopScannerUnavailableTimer();
    // The timer is stopped just above, so the entry in the modal activity list goes with it;
    // viewWillAppear registers again through the timer.
    if (m_inModalActivityList) {
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(this);
        m_inModalActivityList = false;
    }
    MPDevicesManager::defaultManager()->removeDelegate(this);
}

void MPScanViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    toolbarController().viewDidDisappear(animated);
    scanLayoutController().viewDidDisappear(animated);
    // Only the picture is let go while the screen is out of sight. The preview pages stay, and
    // viewWillAppear shows the newest again.
    scanLayoutController().setImage(nullptr);
}

// Application state.

void MPScanViewController::applicationDidEnterBackground()
{
    stopScannerUnavailableTimer();
    dismissUnavailableAlert();
    // Covers an idle screen of a real device while the application is away; a running scan stays
    // visible. The overlay goes after the return, at the latest when the restarted timer fires.
    if (!m_busy && m_device && !m_device->isVirtual())
        showWaitingOverlay();
    finishConfiguration();
}

void MPScanViewController::applicationDidBecomeActive()
{
    // The timer is started again only for a loaded screen that is in a window and has a real
    // device. A visible alert already says what the timer would bring up.
    const bool alertVisible = m_deviceIsUnavailableAlert && m_deviceIsUnavailableAlert->isVisible();
    if (!alertVisible && isViewLoaded() && view()->window() && m_device && !m_device->isVirtual())
        scheduleScannerUnavailableTimer();
}

// Analytics: the environment sends nothing while "MPGANEnable" is off and
// adds the user identifier to every hit.

void MPScanViewController::trackEvent(const std::string& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label)
{
    (void)MPGANEnvironment::environment().trackEvent(category, action, label, 0);
}

void MPScanViewController::trackScreenView(const std::string& screen, const std::map<int, std::string>& dimensions)
{
    MPGANEnvironment::environment().trackScreenView(screen, dimensions);
}

void MPScanViewController::trackJobEvent(const char* final, const char* preview)
{
    // With m_previewScanning set the preview's wording is sent, otherwise the final scan's.
    trackEvent(m_previewScanning ? preview : final, std::nullopt, std::nullopt);
}

void MPScanViewController::trackStartOfScan(const platform::Point&)
{
    using scan_view_controller_detail::formatted;
    const auto& info = *m_scanInfo;
    trackEvent("Scan", std::string("Resolution"), formatted("%f", info.scanResolution().width));
    const auto colour = info.colorSpace();
    // "Gray" and "K" are reported as GRAYSCALE; other values count as COLOR.
    trackEvent("Scan", std::string("Color"), std::string(colour == std::string("Gray") || colour == std::string("K") ? "GRAYSCALE" : "COLOR"));
    const auto area = info.scannedAreaSize();
    // The area is held in units of 1/300 inch and reported in millimetres: 2550 x 3300 gives 2550
    // / 300 * 25.4 = 215.9 and 3300 / 300 * 25.4 = 279.4, so "215.9x279.4mm".
    trackEvent("Scan", std::string("Area"), formatted("%.1fx%.1fmm", area.width / 300.0 * 25.4, area.height / 300.0 * 25.4));
    const auto source = info.inputSourceType().value_or("");
    // "Platen" and "Adf" are renamed for the report; another source is sent as it stands, and a
    // missing one as an empty text.
    std::string action = source;
    if (source == "Platen")
        action = "Glass";
    else if (source == "Adf")
        action = "Document-feeder";
    // The action names the source used, the label what the scanner offers. "Both" stays when the
    // scanner is not limited to one source, and also when the settings hold no scanner.
    std::string label = "Both";
    if (auto scanner = info.scanner()) {
        if (scanner->isOnlyADFInputSource())
            label = "Document-feeder";
        else if (scanner->isOnlyGlassInputSource())
            label = "Glass";
    }
    trackEvent("Scan", action, label);
    trackScreenView("/scan/scanning");
}
