/*
 * Runs document capture from the camera or photo library to a saved PDF. A large photo goes
 * through the boundary screen and a small capture goes on directly; both end in
 * composePageWithImage, which has a preview scaled and then adds the page and shows the preview
 * screen. m_lastPictureWasAddedToPages decides whether the next page replaces the last one or
 * follows it. Saving writes the PDF on a worker, asks for a name, moves the file and hands it to
 * the storage. Screens are made on demand with this task as delegate; clearResources cuts those
 * links.
 */
#include "capture/task/MPScanByCameraTaskController.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "capture/MPDocumentCaptureImageUtils.h"
#include "capture/task/MPScanByCameraInterface.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FreeMemoryRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "scanning/task/MPScanTaskAnalytics.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

PLATFORM_DEFINE_CLASS(MPScanByCameraTaskController);

namespace capture_task_detail {

// The preview sizes a page's picture is scaled to fit.
constexpr platform::Size kPhonePreviewSize { 230, 332 };
constexpr platform::Size kPadPreviewSize { 415, 604 };
// The import popover's content.
constexpr platform::Size kImportContentSize { 320, 548 };
// The photo picker's presenting styles.
constexpr unsigned kPushedStyle = 0;
constexpr unsigned kPopoverStyle = 1;

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// "Desk Receipts.pdf" gives "pdf", and so does "a.b.pdf"; a name without a dot, or with its only
// dot in front as in ".pdf", gives an empty string.
std::string extensionOf(const std::string& path)
{
    const auto last = platform::FileManager::lastPathComponent(path);
    const auto dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

// Uses the same rule as extensionOf, so the two agree on where a name ends: ".pdf" stays whole and
// "a.b.pdf" becomes "a.b".
std::string nameWithoutExtension(const std::string& path)
{
    auto last = platform::FileManager::lastPathComponent(path);
    const auto dot = last.rfind('.');
    if (dot != std::string::npos && dot != 0)
        last.erase(dot);
    return last;
}

std::string rootFolderPath()
{
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    return root ? root->path() : std::string();
}

double resolutionOf(const platform::Value& metadata, const char* key)
{
    if (!metadata.isDictionary() || !metadata.contains(key))
        return MPScanByCameraTaskController::kDefaultResolution;
    // A zero or negative value falls back to the default just as a missing key does, so a page
    // does not get a resolution without meaning.
    const double value = metadata[key].realValue(0);
    return value > 0 ? value : MPScanByCameraTaskController::kDefaultResolution;
}

} // namespace capture_task_detail

// ---- Life ----

MPScanByCameraTaskController::MPScanByCameraTaskController()
{
    // The manager receives a plain pointer, so the destructor has to take it back. taskSelf() is
    // not usable yet: no shared_ptr owns the object while its constructor runs.
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->addBackgroundTask(this);
    m_imagePickerVisible = true;
    if (capture_task_detail::isPad()) {
        if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
            manager->addModalActivityTask(this);
            // Remembered, because the destructor must undo this registration even if the idiom
            // answers differently by then.
            m_registeredForModalActivity = true;
        }
    }
}

MPScanByCameraTaskController::~MPScanByCameraTaskController()
{
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
    if (m_registeredForModalActivity)
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
    // Drops the delayed camera check that backgroundTaskWillEnterForeground may have queued under
    // this pointer.
    platform::RunLoop::main()->cancelPerforms(this);
    if (m_previewController) {
        m_previewController->setDataSource({});
        m_previewController->setDelegate({});
    }
    if (m_saveAsViewController)
        m_saveAsViewController->setDelegate({});
    if (m_exitCaptureFlowAlert)
        m_exitCaptureFlowAlert->setDelegate({});
    if (m_importImagePopover)
        m_importImagePopover->setDelegate({});
}

std::shared_ptr<MPScanByCameraTaskController> MPScanByCameraTaskController::taskSelf()
{
    // Gives the task in its own type, which the callers then cast to the delegate interface they
    // need. It works only while a shared_ptr owns the task, so the constructor and destructor must
    // not call it.
    return std::dynamic_pointer_cast<MPScanByCameraTaskController>(shared_from_this());
}

bool MPScanByCameraTaskController::isPad() const
{
    return capture_task_detail::isPad();
}

// ---- Rules ----

bool MPScanByCameraTaskController::isFramewiseImageSize(platform::Size size)
{
    // Either orientation counts: the short side may be the width or the height, and both limits
    // are inclusive.
    return (size.width >= kFramewiseShortSide && size.height >= kFramewiseLongSide)
        || (size.width >= kFramewiseLongSide && size.height >= kFramewiseShortSide);
}

double MPScanByCameraTaskController::previewScaleFactor(platform::Size imageSize)
{
    const auto fit = capture_task_detail::isPad() ? capture_task_detail::kPadPreviewSize : capture_task_detail::kPhonePreviewSize;
    // An empty picture would divide by zero below, so it gets the neutral factor 1.
    if (imageSize.width <= 0 || imageSize.height <= 0)
        return 1;
    // The smaller ratio wins so that the whole picture fits. On the phone a 2592 by 1936 picture
    // gives min(230 / 2592, 332 / 1936) = min(0.089, 0.171) = 0.089. Nothing caps the factor, so
    // for a picture smaller than the box it is above 1.
    return std::min(fit.width / imageSize.width, fit.height / imageSize.height);
}

platform::Size MPScanByCameraTaskController::scanResolutionWithImageMetadata(const platform::Value& metadata)
{
    // The two axes fall back separately: metadata with only one of the keys gives one read value
    // and one default.
    return { capture_task_detail::resolutionOf(metadata, "DPIWidth"), capture_task_detail::resolutionOf(metadata, "DPIHeight") };
}

// ---- The tile ----

std::string MPScanByCameraTaskController::title() const
{
    return platform::localized("cDocumentCapture");
}

std::shared_ptr<platform::Image> MPScanByCameraTaskController::icon() const
{
    return platform::Image::named("icon-doc-capture-normal");
}

std::shared_ptr<platform::Image> MPScanByCameraTaskController::highlightedIcon() const
{
    return platform::Image::named("icon-doc-capture-pressed");
}

std::shared_ptr<platform::Image> MPScanByCameraTaskController::footerImage() const
{
    return platform::Image::named("home-button-color-bar-green");
}

platform::ViewControllerRef MPScanByCameraTaskController::contentViewController()
{
    // The first answer is kept, so the camera is not asked again until clearResources drops it.
    if (m_contentViewController)
        return m_contentViewController;
    if (disabledIcon() == nullptr)
        setDisabledIcon(platform::Image::named("icon-doc-capture-disabled"));
    // No printer brings the phone's camera: without an interface the
    // camera itself is asked.
    const auto& list = interfaces();
    const bool available = list.empty() ? MPScanByCameraInterface::isCameraAvailable() : list.back()->isAvailable();
    if (available) {
        m_cameraHolder = std::make_shared<MPCameraContentHolder>();
        m_cameraHolder->setDataSource(std::static_pointer_cast<IMPCameraContentHolderDataSource>(taskSelf()));
        m_contentViewController = m_cameraHolder;
    } else {
        m_contentViewController = std::make_shared<MPDisabledWorkflowViewController>(platform::localized("cCapture"), "Image_Capture",
            MPDocumentsStorageTexts::format(platform::localized("cTheDocumentCaptureFeature_Message"),
                platform::Device::currentDevice()->model()));
    }
    return m_contentViewController;
}

std::shared_ptr<platform::ViewController> MPScanByCameraTaskController::contentControllerForCameraPresenting()
{
    const auto& navigation = navigationController();
    auto content = MPContentNavigationViewController::create(navigation);
    navigation->setNavigationBarHidden(false);
    content->setOwnerNavigationBarHidden(true);
    return content;
}

const std::shared_ptr<MPNavigationController>& MPScanByCameraTaskController::navigationController()
{
    // The capture screen and the stack are made together and clearResources drops both, so code
    // that finds a stack may count on its capture screen.
    if (!m_navigationController) {
        m_captureViewController = MPCaptureViewController::captureViewControllerWithCameraCapturer(cameraCapturer());
        m_captureViewController->setDelegate(std::static_pointer_cast<MPCaptureViewControllerDelegate>(taskSelf()));
        m_navigationController = std::make_shared<MPNavigationController>(m_captureViewController);
        if (auto builder = MPUIManager::sharedManager()->defaultUIBuilder())
            builder->setupNavigationBar(m_navigationController->navigationBar());
    }
    return m_navigationController;
}

const std::shared_ptr<MPCameraCapturer>& MPScanByCameraTaskController::cameraCapturer()
{
    if (!m_cameraCapturer)
        m_cameraCapturer = std::make_shared<MPCameraCapturer>();
    return m_cameraCapturer;
}

void MPScanByCameraTaskController::setAdjustBoundariesViewController(std::shared_ptr<MPCaptureAdjustBoundariesViewController> controller)
{
    if (m_adjustBoundariesViewController == controller)
        return;
    // The old controller loses its delegate before it is let go, since the navigation stack may
    // still hold it and it would otherwise go on reporting here.
    if (m_adjustBoundariesViewController)
        m_adjustBoundariesViewController->setDelegate({});
    m_adjustBoundariesViewController = std::move(controller);
    if (m_adjustBoundariesViewController)
        m_adjustBoundariesViewController->setDelegate(std::static_pointer_cast<MPCaptureAdjustBoundariesViewControllerDelegate>(taskSelf()));
}

void MPScanByCameraTaskController::setImportViewController(std::shared_ptr<MPiPhoneImportViewController> controller)
{
    if (m_importViewController == controller)
        return;
    if (m_importViewController)
        m_importViewController->setDelegate({});
    m_importViewController = std::move(controller);
    if (m_importViewController)
        m_importViewController->setDelegate(std::static_pointer_cast<MPiPhoneImportViewControllerDelegate>(taskSelf()));
}

const std::shared_ptr<MPPhotosContentHolder>& MPScanByCameraTaskController::photosContentHolder()
{
    if (!m_photosContentHolder) {
        if (!m_assetsLibrary)
            m_assetsLibrary = MPAssetsLibrary::assetsLibrary();
        // The style follows the idiom: pushed onto the stack on the phone, shown in a popover on
        // the pad, matching the two routes in captureViewControllerWantsImportImage.
        m_photosContentHolder = MPPhotosContentHolder::initWithAssetsLibrary(m_assetsLibrary,
            isPad() ? capture_task_detail::kPopoverStyle : capture_task_detail::kPushedStyle);
        m_photosContentHolder->setDelegate(std::static_pointer_cast<IMPPhotosContentHolderDelegate>(taskSelf()));
    }
    return m_photosContentHolder;
}

bool MPScanByCameraTaskController::canHandeURL(const platform::URL& url) const
{
    return url.scheme() == "wexmoor" && url.host() == std::optional<std::string>("capture");
}

bool MPScanByCameraTaskController::handleURL(const platform::URL& url)
{
    if (!canHandeURL(url))
        return false;
    navigationController()->popToRootViewController(false);
    return true;
}

// Takes the task back to where no screen has been made; the next contentViewController() starts
// over. Each screen is detached before its pointer is dropped, because a navigation stack or an
// animation may still hold it and it would call back into a task that has nothing left.
void MPScanByCameraTaskController::clearResources()
{
    MPSharingTaskController::clearResources();
    m_contentViewController.reset();
    if (m_exitCaptureFlowAlert)
        m_exitCaptureFlowAlert->setDelegate({});
    m_exitCaptureFlowAlert.reset();
    m_lastPictureWasAddedToPages = false;
    setAdjustBoundariesViewController(nullptr);
    if (m_captureViewController)
        m_captureViewController->setDelegate({});
    m_captureViewController.reset();
    setImportViewController(nullptr);
    if (m_photosContentHolder)
        m_photosContentHolder->setDelegate({});
    m_photosContentHolder.reset();
    if (m_assetsGroupViewController)
        m_assetsGroupViewController->setDelegate({});
    m_assetsGroupViewController.reset();
    if (m_cameraHolder)
        m_cameraHolder->setDataSource({});
    m_cameraHolder.reset();
    m_assetsLibrary.reset();
    m_cameraCapturer.reset();
    if (m_previewController) {
        m_previewController->setDataSource({});
        m_previewController->setDelegate({});
    }
    m_previewController.reset();
    dismissImportImagePopoverAnimated(false);
    // Emptied before it is dropped, so that the stack lets go of the screens even if something
    // else still holds the navigation controller.
    if (m_navigationController)
        m_navigationController->setViewControllers({}, false);
    m_navigationController.reset();
    // An unfinished page means that the window's touches are still locked. The scaling is called
    // off here, so the unlocking that imageProcessingManagerDidFinishImageScaling would have done
    // has to happen here too.
    if (m_processingScanPage) {
        // A preview still being made: its answer finds nothing to add to.
        MPImageProcessingManager::sharedImageProcessingManager()->dissmissSender(
            std::static_pointer_cast<MPImageProcessingManagerDelegate>(taskSelf()));
        m_processingScanPage.reset();
        setKeyWindowTouchesEnabled(true);
    }
    m_pages.clear();
    resetSaveAsViewController();
    m_scanResultFileURL.reset();
    m_savingCompletionBlock = nullptr;
}

// ---- The camera screen ----

void MPScanByCameraTaskController::captureViewWillAppear(MPCaptureViewController&)
{
    // The status bar and the navigation bar are hidden only while the camera is on show;
    // captureViewWillDisappear brings both back for the screen that follows. The paths that leave
    // the task also restore the status bar themselves.
    platform::Screen::main().setStatusBarHidden(true);
    if (m_navigationController)
        m_navigationController->setNavigationBarHidden(true);
}

void MPScanByCameraTaskController::captureViewWillDisappear(MPCaptureViewController&)
{
    platform::Screen::main().setStatusBarHidden(false);
    if (m_navigationController)
        m_navigationController->setNavigationBarHidden(false);
}

void MPScanByCameraTaskController::captureViewControllerDidCaptureImage(MPCaptureViewController&, const platform::ImageRef& image)
{
    // The empty value carries no DPI keys, so both axes of the scan resolution fall back to the
    // default.
    didCaptureImage(image, platform::Value());
}

void MPScanByCameraTaskController::didCaptureImage(const platform::ImageRef& image, const platform::Value& metadata)
{
    // Set before any page is made: composePageWithImage, reached at once or after the boundary
    // screen, copies it into the page.
    m_scanResolution = scanResolutionWithImageMetadata(metadata);
    // No photo makes no page (the camera screen has told the user).
    if (!image)
        return;
    auto& analytics = MPGANEnvironment::environment();
    // A large photo leaves for the boundary screen and becomes a page only when
    // adjustBoundariesControllerDidProcessImage answers; a smaller one becomes a page now, as it
    // is.
    if (isFramewiseImageSize(image->size())) {
        pushAdjustBoundariesScreenWithImage(image);
        (void)analytics.trackEvent("Perform scan by camera", "Framewise", std::nullopt, 0);
        return;
    }
    composePageWithImage(image);
    (void)analytics.trackEvent("Perform scan by camera", "Framewise hardware limitation", std::nullopt, 0);
}

void MPScanByCameraTaskController::pushAdjustBoundariesScreenWithImage(const platform::ImageRef& image)
{
    setAdjustBoundariesViewController(MPCaptureAdjustBoundariesViewController::adjustBoundariesViewControllerWithImage(image));
    navigationController()->pushViewController(m_adjustBoundariesViewController, true);
}

void MPScanByCameraTaskController::captureViewControllerDidCancel(MPCaptureViewController&)
{
    // Leaving would lose the pages, so the user is asked first and didDismissWithButtonIndex
    // carries the answer out. With no pages the task ends here.
    if (!m_pages.empty()) {
        showExitAlert();
        return;
    }
    m_lastPictureWasAddedToPages = false;
    platform::Screen::main().setStatusBarHidden(false);
    postTaskControllerShouldDismiss();
}

void MPScanByCameraTaskController::showExitAlert()
{
    if (m_exitCaptureFlowAlert)
        m_exitCaptureFlowAlert->setDelegate({});
    // didDismissWithButtonIndex takes the alert's cancel button as the wish to leave and lose the
    // pages; the other button means to stay.
    m_exitCaptureFlowAlert = std::make_shared<platform::AlertView>(platform::localized("cExitDocumentCapture"),
        platform::localized("cCapturedImageHasNotBeenSaved"), std::static_pointer_cast<platform::AlertViewDelegate>(taskSelf()),
        platform::localized("cYes"), std::vector<std::string> { platform::localized("cNo") });
    m_exitCaptureFlowAlert->show();
}

void MPScanByCameraTaskController::didDismissWithButtonIndex(platform::AlertView& alert, int index)
{
    if (&alert != m_exitCaptureFlowAlert.get())
        return;
    if (index == alert.cancelButtonIndex()) {
        // On leaving, the flag, the bars and the pages are put back before the task asks to be
        // dismissed, since the owner's screens take over from there. That includes the owner's
        // navigation bar, which contentControllerForCameraPresenting had hidden.
        m_lastPictureWasAddedToPages = false;
        platform::Screen::main().setStatusBarHidden(false);
        if (m_navigationController)
            m_navigationController->setNavigationBarHidden(false);
        if (m_cameraHolder)
            if (auto presenter = std::dynamic_pointer_cast<MPContentNavigationViewController>(m_cameraHolder->cameraPresenter()))
                presenter->setOwnerNavigationBarHidden(false);
        m_pages.clear();
        postTaskControllerShouldDismiss();
        return;
    }
    // Stay: the stack as it was before the camera was shown again.
    std::vector<platform::ViewControllerRef> stack { m_captureViewController };
    if (m_adjustBoundariesViewController)
        stack.push_back(m_adjustBoundariesViewController);
    // A false flag means the camera was opened from the preview for a further page, so the preview
    // goes back on top. A true flag means the user had stepped back from the last page to retake
    // it, and the stack ends at the screen before the preview.
    if (m_previewController && !m_lastPictureWasAddedToPages)
        stack.push_back(m_previewController);
    navigationController()->setViewControllers(std::move(stack), true);
    // Staying returns to the last page taken, so a page composed from here replaces it and is not
    // added.
    m_lastPictureWasAddedToPages = true;
}

// ---- Import from the photo library ----

void MPScanByCameraTaskController::captureViewControllerWantsImportImage(MPCaptureViewController&, const platform::ViewRef& importer)
{
    const auto& holder = photosContentHolder();
    // On the phone the picker shares the task's own stack. On the pad it gets a stack of its own
    // inside a popover, which needs a view to point at, so without one nothing opens.
    if (!isPad()) {
        navigationController()->pushViewController(holder, true);
        return;
    }
    if (!importer)
        return;
    holder->setPreferredContentSize(capture_task_detail::kImportContentSize);
    auto navigation = std::make_shared<MPNavigationController>(holder);
    if (auto builder = std::dynamic_pointer_cast<MPUIScreenBuilder>(MPUIManager::sharedManager()->defaultUIBuilder()))
        builder->setupNavigationBarForPopover(navigation->navigationBar());
    navigation->navigationBar().setShadowImage(nullptr);
    dismissImportImagePopoverAnimated(false);
    m_importImagePopover = MPPopoverController::create(navigation);
    m_importImagePopover->setDelegate(std::static_pointer_cast<MPPopoverControllerDelegate>(taskSelf()));
    m_importImagePopover->presentPopoverFromRect(importer->bounds(), importer, platform::PopoverArrowDirectionUp, true, nullptr);
}

void MPScanByCameraTaskController::photoContentHolderDidSelectGroup(MPPhotosContentHolder& holder, const MPAssetsGroupRef& group)
{
    if (m_assetsGroupViewController)
        m_assetsGroupViewController->setDelegate({});
    m_assetsGroupViewController = MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(capture_task_detail::kPopoverStyle);
    m_assetsGroupViewController->updateWithAssetsGroup(group);
    m_assetsGroupViewController->setMultipleSelectionEnabled(false);
    m_assetsGroupViewController->setDelegate(std::static_pointer_cast<MPAssetsGroupViewControllerDelegate>(taskSelf()));
    m_assetsGroupViewController->setPreferredContentSize(holder.preferredContentSize());
    if (auto navigation = holder.navigationController())
        navigation->pushViewController(m_assetsGroupViewController, true);
}

void MPScanByCameraTaskController::photoContentHolderDidDeleteGroups(MPPhotosContentHolder& holder)
{
    // Only a group screen that is on show matters; one that is loaded but not in a window has
    // nothing to leave.
    if (!m_assetsGroupViewController || !m_assetsGroupViewController->isViewLoaded() || !m_assetsGroupViewController->view()->window())
        return;
    const auto& group = m_assetsGroupViewController->assetsGroup();
    if (group && group->isValid())
        return;
    if (auto navigation = holder.navigationController())
        (void)navigation->popToViewController(&holder, true);
}

void MPScanByCameraTaskController::assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController& controller,
    const std::vector<MPAssetRef>& assets)
{
    if (assets.empty() || !assets.front() || !assets.front()->isValid())
        return;
    auto import = MPiPhoneImportViewController::initWithAsset(assets.front());
    if (!import)
        return;
    setImportViewController(import);
    if (isPad())
        import->setPreferredContentSize(capture_task_detail::kImportContentSize);
    // Pushed on the stack the group screen sits in: the popover's on the pad, the task's own on
    // the phone.
    if (auto navigation = controller.navigationController())
        navigation->pushViewController(import, true);
}

void MPScanByCameraTaskController::importViewControllerDidImportImage(MPiPhoneImportViewController&, const platform::ImageRef& image)
{
    didImportImage(image, platform::Value());
}

void MPScanByCameraTaskController::didImportImage(const platform::ImageRef& image, const platform::Value& metadata)
{
    m_scanResolution = scanResolutionWithImageMetadata(metadata);
    // On the pad the popover closes first; the boundary screen goes onto the task's own stack
    // beneath it.
    if (isPad())
        dismissImportImagePopoverAnimated(true);
    // There is no size test here, unlike in didCaptureImage: the import screen disables its button
    // for a photo below its own minimum.
    pushAdjustBoundariesScreenWithImage(image);
    (void)MPGANEnvironment::environment().trackEvent("Perform scan by camera", "Framewise", std::nullopt, 0);
}

void MPScanByCameraTaskController::importViewControllerDidRejectAsset(MPiPhoneImportViewController& controller, const MPAssetRef&)
{
    if (auto navigation = controller.navigationController())
        (void)navigation->popViewController(true);
}

void MPScanByCameraTaskController::popoverControllerDidDismissPopover(MPPopoverController& popover)
{
    if (&popover == m_importImagePopover.get()) {
        m_importImagePopover->setDelegate({});
        m_importImagePopover.reset();
        return;
    }
    MPSharingTaskController::popoverControllerDidDismissPopover(popover);
}

void MPScanByCameraTaskController::dismissImportImagePopoverAnimated(bool animated)
{
    if (!m_importImagePopover || !m_importImagePopover->isPopoverVisible())
        return;
    // The member is emptied before the dismissal starts, so hasModalActivity already answers no
    // and a new popover may take its place; the local keeps the old one alive until the call is
    // over.
    auto popover = std::move(m_importImagePopover);
    m_importImagePopover.reset();
    popover->dismissPopoverAnimated(animated, nullptr);
    popover->setDelegate({});
}

bool MPScanByCameraTaskController::hasModalActivity() const
{
    return m_importImagePopover && m_importImagePopover->isPopoverVisible();
}

// ---- Pages ----

void MPScanByCameraTaskController::adjustBoundariesControllerDidProcessImage(MPCaptureAdjustBoundariesViewController&,
    const platform::ImageRef& image, bool editedManually)
{
    composePageWithImage(image);
    // Describes the last page that passed the boundary screen; a small capture leaves it alone.
    // handleStorageAnswer reads it after saving: untouched bounds lead to the rate dialog, edited
    // ones reset the counter.
    m_framewiseResultHasAutoDetectedBounds = !editedManually;
    MPGANEnvironment::environment().contentSource = "Framewise";
}

void MPScanByCameraTaskController::setKeyWindowTouchesEnabled(bool enabled)
{
    platform::ViewRef window;
    // The application delegate is asked first; the window of the task's own view serves when it
    // offers none. With neither, the call does nothing.
    if (auto owner = std::dynamic_pointer_cast<MPApplicationWindowOwner>(platform::Application::sharedApplication()->delegate()))
        window = owner->window();
    if (!window && m_navigationController && m_navigationController->isViewLoaded())
        if (auto* own = m_navigationController->view()->window())
            window = std::static_pointer_cast<platform::View>(own->shared_from_this());
    if (window)
        window->setUserInteractionEnabled(enabled);
}

// First half of making a page; imageProcessingManagerDidFinishImageScaling is the second. Between
// them the page waits in m_processingScanPage and the window takes no touches. A second photo in
// that time is dropped, because there is room for only one waiting page.
void MPScanByCameraTaskController::composePageWithImage(const platform::ImageRef& image)
{
    // A photo that is missing or does not encode makes no page: the
    // scaling would never answer and the window would stay locked.
    if (!image || m_processingScanPage)
        return;
    const auto jpeg = image->jpegData(1.0);
    if (jpeg.empty())
        return;
    auto page = MPCapturePage::capturePage();
    page->setScanResolution(m_scanResolution);
    if (!page->appendScannedData(jpeg))
        return;
    page->synchronize();
    // From here on a page counts as pending. It is stored and the touches are locked before the
    // scaling is requested, so the answer finds both whenever it comes.
    m_processingScanPage = page;
    const double factor = previewScaleFactor(image->size());
    setKeyWindowTouchesEnabled(false);
    platform::Value attributes = platform::Value::dictionary();
    attributes["scaleFactor"] = factor;
    MPImageProcessingManager::sharedImageProcessingManager()->scaleImage(image, attributes,
        std::static_pointer_cast<MPImageProcessingManagerDelegate>(taskSelf()), std::string());
}

void MPScanByCameraTaskController::imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager&,
    const platform::ImageRef& image, const platform::Value&, const std::string&)
{
    // Unlocked ahead of the test below, so that an answer that finds no page still gives the
    // window back.
    setKeyWindowTouchesEnabled(true);
    auto page = std::move(m_processingScanPage);
    m_processingScanPage.reset();
    if (!page)
        return;
    page->setPreviewImage(image);
    addPage(page);
    showScanPreviewForCapturedPage(page);
}

void MPScanByCameraTaskController::addPage(const std::shared_ptr<MPScanPage>& page)
{
    // The flag is still set when the user went back from the preview and confirmed or photographed
    // again, so the new page takes the place of the last one. With two pages, going back to the
    // boundary screen and confirming leaves two, not three.
    if (m_lastPictureWasAddedToPages && !m_pages.empty()) {
        m_pages.back() = page;
        if (m_previewController)
            m_previewController->dataSourceDidUpdatePreviewImageOfPageAtIndex(m_pages.size() - 1);
        return;
    }
    m_lastPictureWasAddedToPages = true;
    m_pages.push_back(page);
    if (m_previewController)
        m_previewController->dataSourceDidAddPageAtIndex(m_pages.size() - 1);
}

void MPScanByCameraTaskController::showScanPreviewForCapturedPage(const std::shared_ptr<MPScanPage>&)
{
    // Made once and kept for later pages. addPage runs before this, so for the first page it finds
    // no preview to inform; the screen learns of that page through the data source set here.
    if (!m_previewController) {
        m_previewController = MPScanPreviewController::scanPreviewController();
        auto self = taskSelf();
        m_previewController->setDelegate(std::static_pointer_cast<MPScanPreviewControllerDelegate>(self));
        m_previewController->setDataSource(std::static_pointer_cast<MPScanPreviewDataSource>(self));
        m_previewController->setShowsCoachmark(true);
        m_previewController->setAllowsAddPage(true);
        m_previewController->setInputType(platform::localized("cDocument"));
        m_previewController->setTitle(platform::localized("cPreview"));
    }
    if (m_adjustBoundariesViewController)
        m_adjustBoundariesViewController->setTitle(platform::localized("cAdjust"));
    auto& navigation = *navigationController();
    // Confirming the boundary screen again shows the preview that is already there.
    const auto& stack = navigation.viewControllers();
    if (std::find(stack.begin(), stack.end(), m_previewController) != stack.end())
        (void)navigation.popToViewController(m_previewController.get(), true);
    else
        navigation.pushViewController(m_previewController, true);
    MPGANEnvironment::environment().trackScreenView("/capture/preview");
}

void MPScanByCameraTaskController::moveToCaptureScreen()
{
    // A cleared flag makes the next photo a further page; left set, it would overwrite the last
    // one.
    m_lastPictureWasAddedToPages = false;
    // The call to navigationController() is evaluated before the argument list, so a stack made on
    // the spot has already filled m_captureViewController.
    navigationController()->setViewControllers({ m_captureViewController }, true);
}

void MPScanByCameraTaskController::keepOnlyThePreview()
{
    // Taking the camera and boundary screens out of the stack closes the way back to them. Going
    // back and confirming would otherwise replace whatever page is now last, not the one the
    // boundary screen was about.
    if (m_previewController)
        navigationController()->setViewControllers({ m_previewController }, false);
    setAdjustBoundariesViewController(nullptr);
}

void MPScanByCameraTaskController::scanPreviewControllerWantToScanNextPage(MPScanPreviewController&)
{
    moveToCaptureScreen();
}

bool MPScanByCameraTaskController::scanPreviewControllerCanRescanLastPage(MPScanPreviewController&)
{
    // Something must lie beneath the preview to go back to; after keepOnlyThePreview the stack has
    // one screen and the answer is no.
    return m_navigationController && m_navigationController->viewControllers().size() > 1;
}

void MPScanByCameraTaskController::scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController&, std::size_t index)
{
    if (index >= m_pages.size())
        return;
    // The boundary screen belongs to the last page, so it goes when that page goes. A single page
    // needs no such step, since moveToCaptureScreen replaces the stack below.
    if (index == m_pages.size() - 1 && m_pages.size() > 1)
        keepOnlyThePreview();
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_pages.empty()) {
        moveToCaptureScreen();
        return;
    }
    if (m_previewController)
        m_previewController->dataSourceDidDeletePageAtIndex(index);
}

void MPScanByCameraTaskController::scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController&)
{
    m_pages.clear();
    if (m_previewController)
        m_previewController->dataSourceDidDeleteAllPages();
    moveToCaptureScreen();
}

void MPScanByCameraTaskController::movePageAtIndex(std::size_t from, std::size_t to)
{
    const std::size_t count = m_pages.size();
    if (from >= count || to >= count || from == to)
        return;
    // Moving the last page, or another one into its place, changes which page is last, and the
    // boundary screen no longer matches it.
    if (from == count - 1 || to == count - 1)
        keepOnlyThePreview();
    // The pages between the two places shift by one towards the gap. Moving 0 to 2 lowers the
    // indices of the pages at 1 and 2; moving 2 to 0 raises those of the pages at 0 and 1. This
    // runs before the list changes, so the positions are still the old ones.
    if (from < to) {
        for (std::size_t i = from + 1; i <= to; ++i)
            m_pages[i]->setIndex(m_pages[i]->index() - 1);
    } else {
        for (std::size_t i = to; i < from; ++i)
            m_pages[i]->setIndex(m_pages[i]->index() + 1);
    }
    auto moved = m_pages[from];
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(from));
    moved->setIndex(static_cast<unsigned>(to));
    // erase has already closed the gap, so the target is the final position in either direction: A
    // B C with 0 moved to 2 becomes B C, then B C A.
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

// ---- Rotation ----

void MPScanByCameraTaskController::showPreviewProcessing()
{
    if (!m_previewController)
        return;
    const auto& progress = m_previewController->activityController();
    progress->setMessage(platform::localized("cProcessingEllipsis"));
    progress->setAnimating(true);
    progress->showInView(m_previewController->view());
}

void MPScanByCameraTaskController::hidePreviewProcessing()
{
    if (m_previewController)
        m_previewController->activityController()->dismiss();
}

void MPScanByCameraTaskController::scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController&, std::size_t index,
    int direction, const std::function<void()>& completion)
{
    if (index >= m_pages.size())
        return;
    showPreviewProcessing();
    // Held by shared pointer, the page survives being removed from the list while the worker runs.
    auto page = m_pages[index];
    // The page lives on the main thread: the worker turns its preview
    // picture, and the page changes on the way back. The page and the
    // completion go back whole, so the worker never holds their last
    // references.
    auto previewImage = page->previewImage();
    std::weak_ptr<MPScanByCameraTaskController> weak = taskSelf();
    platform::DispatchQueue::global()->async([weak, page = std::move(page), index, direction, previewImage,
                                                 completion = std::function<void()>(completion)]() mutable {
        platform::ImageRef turned;
        if (previewImage)
            turned = MPDocumentCaptureImageUtils().imageByRotating90(previewImage, direction);
        // A preview that could not be turned leaves the page as it was.
        const bool success = !previewImage || turned;
        platform::DispatchQueue::main()->async([weak, page = std::move(page), index, direction, success, turned = std::move(turned),
                                                   completion = std::move(completion)] {
            if (success) {
                // A page without a preview also gets here: there was no picture to turn, and only
                // the page's own rotation changes.
                page->rotateAtDirection(direction);
                if (turned)
                    page->setPreviewImage(turned);
            }
            // The page has been turned even if the task is gone by now; the progress, the
            // completion and the preview update are skipped in that case.
            auto self = weak.lock();
            if (!self)
                return;
            self->hidePreviewProcessing();
            if (completion)
                completion();
            if (self->m_previewController)
                self->m_previewController->dataSourceDidUpdatePreviewImageOfPageAtIndex(index);
            if (!success)
                self->showRotationErrorAlert();
        });
    });
}

void MPScanByCameraTaskController::showRotationErrorAlert()
{
    m_rotationErrorAlert = std::make_shared<platform::AlertView>(platform::localized("cNotEnoughMemoryToComplete_Message"),
        std::string(), std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_rotationErrorAlert->show();
}

// ---- Saving ----

const std::shared_ptr<MPRenameViewController>& MPScanByCameraTaskController::saveAsViewController()
{
    if (!m_saveAsViewController) {
        m_saveAsViewController = std::make_shared<MPRenameViewController>();
        m_saveAsViewController->setDelegate(std::static_pointer_cast<MPRenameViewControllerDelegate>(taskSelf()));
        m_saveAsViewController->setTitle(platform::localized("cSaveAs"));
        m_saveAsViewController->setActionButtonTitle(platform::localized("cSave"));
    }
    return m_saveAsViewController;
}

void MPScanByCameraTaskController::resetSaveAsViewController()
{
    if (m_saveAsViewController)
        m_saveAsViewController->setDelegate({});
    m_saveAsViewController.reset();
}

void MPScanByCameraTaskController::scanPreviewControllerWantToSaveAllPages(MPScanPreviewController&)
{
    if (m_pages.empty())
        return;
    showPreviewProcessing();
    std::weak_ptr<MPScanByCameraTaskController> weak = taskSelf();
    // The copied list fixes which pages are written and in what order, whatever happens to m_pages
    // meanwhile.
    PageList pages = m_pages;
    // One resolution is used for the whole document: the one set by the most recent photo.
    const auto resolution = m_scanResolution;
    // The pages live on the main thread: the saver lets go of them here,
    // and the task's references go back with the path, so the worker never
    // holds their last references.
    platform::DispatchQueue::global()->async([weak, pages = std::move(pages), resolution]() mutable {
        std::optional<std::string> path;
        {
            auto saver = MPPDFScanSaver::initWithScanResolution(resolution, "Document", pages);
            path = saver.pathToPDF();
        }
        platform::DispatchQueue::main()->async([weak, path, pages = std::move(pages)] {
            auto self = weak.lock();
            if (!self)
                return;
            self->hidePreviewProcessing();
            if (!path) {
                // Nothing was written (no room, say): no name to ask for.
                self->showDocumentSavingError();
                return;
            }
            // From here the file exists under a provisional name. Renaming, saving and cancelling
            // all start from this URL, and cancelling deletes the file.
            self->m_scanResultFileURL = path;
            const auto& dialog = self->saveAsViewController();
            dialog->setItemName(capture_task_detail::nameWithoutExtension(*path));
            dialog->showAnimated(true);
            MPGANEnvironment::environment().trackScreenView("/capture/save-as");
        });
    });
}

// The checks run in order and stop at the first failure, and nothing is moved or stored until all
// have passed, so the user may correct the name and try again. "Desk Receipts" typed for a result
// ending in ".pdf" becomes "Desk Receipts.pdf".
void MPScanByCameraTaskController::renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller,
    const std::string& name, std::function<void(bool)> completion)
{
    const auto fail = [&](const std::string& text) {
        controller.showAlert(text);
        if (completion)
            completion(false);
    };
    if (!m_scanResultFileURL) {
        fail(std::string());
        return;
    }
    // A separator could lead into another folder, and a leading dot would make a hidden file, so
    // both are refused before the extension is added.
    if (name.find('/') != std::string::npos || (!name.empty() && name.front() == '.')) {
        fail(platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    std::string fullName = name;
    const auto extension = capture_task_detail::extensionOf(*m_scanResultFileURL);
    if (!extension.empty())
        fullName += "." + extension;
    const auto folder = platform::FileManager::deletingLastPathComponent(*m_scanResultFileURL);
    const auto root = capture_task_detail::rootFolderPath();
    // Whatever the text, the file stays directly in its folder and in the documents root.
    if (!MPScanByScannerTaskController::isAcceptableResultName(root, fullName)
        || !MPScanByScannerTaskController::isAcceptableResultName(folder, fullName)) {
        fail(platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    auto rootItem = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    auto container = rootItem ? rootItem->container() : nullptr;
    // Looked up both in the storage's own list and on disk, since a file may be known to only one
    // of them.
    if ((container && container->childWithName(fullName))
        || platform::FileManager::fileExists(platform::FileManager::appendingPathComponent(root, fullName))) {
        fail(MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), name));
        return;
    }
    // fail reads completion by reference, so it must not be called after this line; a failed move
    // below answers through the stored block.
    m_savingCompletionBlock = std::move(completion);
    if (platform::FileManager::lastPathComponent(*m_scanResultFileURL) != fullName) {
        const auto destination = platform::FileManager::appendingPathComponent(folder, fullName);
        if (!platform::FileManager::moveItem(*m_scanResultFileURL, destination).ok()) {
            controller.showAlert(std::string());
            // The member is emptied before the call, so a completion that starts another saving
            // does not have its own block wiped afterwards.
            auto block = std::move(m_savingCompletionBlock);
            m_savingCompletionBlock = nullptr;
            if (block)
                block(false);
            return;
        }
        // Updated after the move, so that a further try after a failed storage step starts from
        // the file's present name.
        m_scanResultFileURL = destination;
    }
    saveLocallyAsDocument();
}

void MPScanByCameraTaskController::renameFileViewControllerWantsToCancelRenaming(MPRenameViewController&)
{
    // Only the file and its URL go; the pages and the preview stay, and the next save writes a new
    // file.
    if (m_scanResultFileURL && platform::FileManager::fileExists(*m_scanResultFileURL)) {
        (void)platform::FileManager::removeItem(*m_scanResultFileURL);
        m_scanResultFileURL.reset();
    }
}

void MPScanByCameraTaskController::saveLocallyAsDocument()
{
    if (!m_scanResultFileURL)
        return;
    // Installed before the storage is asked, so that an answer finds the controller it has to take
    // down.
    installSavingController();
    std::weak_ptr<MPScanByCameraTaskController> weak = taskSelf();
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(m_scanResultFileURL, std::nullopt, true,
        [weak](bool success, const std::optional<std::string>& destination) {
            if (auto self = weak.lock())
                self->handleStorageAnswer(success, destination);
        });
    sendSavedEvents();
}

void MPScanByCameraTaskController::sendSavedEvents() const
{
    const auto count = m_previewController ? m_previewController->scanPages().size() : m_pages.size();
    MPScanTaskAnalytics::send("Camera image saved", "pdf", std::to_string(count));
    const auto& info = MPGANEnvironment::environment().scanInfo();
    const auto usage = [&info](const char* key) { return std::string(info.contains(key) ? "used" : "not used"); };
    MPScanTaskAnalytics::send("Perform capture", "Rotation", usage("Rotate Key"));
    MPScanTaskAnalytics::send("Perform capture", "Add Page", usage("Add Page"));
    MPScanTaskAnalytics::send("Perform capture", "Back to adjust current page", usage("Back To Adjust"));
    MPScanTaskAnalytics::send("Perform capture", "Manual boundary adjustment", usage("Manual Boundary Adjustment"));
}

void MPScanByCameraTaskController::handleStorageAnswer(bool success, const std::optional<std::string>& destination)
{
    if (!success) {
        failSaving();
        return;
    }
    std::weak_ptr<MPScanByCameraTaskController> weak = taskSelf();
    // The finish waits for the saving controller to be taken down, since finishSaving then clears
    // the screens under it.
    uninstallSavingControllerWithCompletionBlock([weak, destination] {
        if (auto self = weak.lock())
            self->finishSaving(destination);
    });
    if (m_framewiseResultHasAutoDetectedBounds)
        (void)MPRateApplicationManager::sharedRateManager()->showRateDialogIfRequired(this, 4.0);
    else
        MPRateApplicationManager::sharedRateManager()->resetCounter();
    auto block = std::move(m_savingCompletionBlock);
    m_savingCompletionBlock = nullptr;
    if (block)
        block(true);
}

void MPScanByCameraTaskController::failSaving()
{
    // The pages, their files and the preview stay: the user may try
    // another name or cancel.
    dismissSavingController();
    MPRateApplicationManager::sharedRateManager()->resetCounter();
    if (m_saveAsViewController && m_saveAsViewController->state() != MPRenameViewController::StateNone)
        m_saveAsViewController->showAlert(platform::localized("cTheDocumentHasNotBeenSavedDot"));
    auto block = std::move(m_savingCompletionBlock);
    m_savingCompletionBlock = nullptr;
    if (block)
        block(false);
}

void MPScanByCameraTaskController::finishSaving(const std::optional<std::string>& destination)
{
    // The document is opened before clearResources takes the capture down. Without a destination
    // or a main controller only the clearing happens.
    if (destination)
        if (auto main = UIViewController_UIAdditions::mainController())
            (void)main->handleURL(platform::URL::fileURLWithPath(*destination));
    clearResources();
    // The capture's pages and their pictures are gone.
    platform::releaseFreeMemoryLater();
}

// ---- Coming back ----

void MPScanByCameraTaskController::backgroundTaskWillEnterForeground()
{
    if (!m_imagePickerVisible)
        return;
    std::weak_ptr<MPScanByCameraTaskController> weak = taskSelf();
    // The check is queued under this pointer so that the destructor can cancel it; the weak
    // pointer keeps the queued call from holding the task alive.
    platform::RunLoop::main()->performAfterDelay(kCameraCheckDelay, this, [weak] {
        if (auto self = weak.lock())
            self->checkCameraAvailability();
    });
}

void MPScanByCameraTaskController::checkCameraAvailability()
{
    if (!MPScanByCameraInterface::isCameraAvailable())
        postTaskControllerShouldGoHome();
}
