#pragma once
// The task behind the capture tile: owns the capture navigation stack
// (camera, boundary screen, preview), turns each photo into a page, lets
// the user add, re-adjust, turn, reorder and discard pages on the scan
// preview, and saves all pages as one PDF document in the main documents
// storage under the name the user gives in the save-as dialog. Photos may
// also come from the photo library. Needs no printer.
// Lives on the main thread; a page rotation and the PDF composition run
// on a global queue and hand their results back to the main queue.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPPhotosContentHolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPRenameViewController.h"
#include "capture/MPImageProcessingManager.h"
#include "capture/screens/MPCameraCapturer.h"
#include "capture/screens/MPCameraContentHolder.h"
#include "capture/screens/MPCaptureAdjustBoundariesViewController.h"
#include "capture/screens/MPCaptureViewController.h"
#include "capture/screens/MPiPhoneImportViewController.h"
#include "capture/task/MPCapturePage.h"
#include "core/system/MPBackgroundTask.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertView.h"
#include "printui/tasks/MPSharingTaskController.h"
#include "scanning/preview/MPScanPreviewController.h"
#include "ui/MPContainers.h"
#include "ui/MPNavigationController.h"
#include "ui/MPPopoverController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPScanByCameraTaskController : public MPSharingTaskController,
                                     public MPBackgroundTask,
                                     public MPModalActivityTask,
                                     public MPScanPreviewControllerDelegate,
                                     public MPScanPreviewDataSource,
                                     public MPCaptureViewControllerDelegate,
                                     public MPCaptureAdjustBoundariesViewControllerDelegate,
                                     public MPiPhoneImportViewControllerDelegate,
                                     public MPImageProcessingManagerDelegate,
                                     public IMPPhotosContentHolderDelegate,
                                     public MPAssetsGroupViewControllerDelegate,
                                     public MPRenameViewControllerDelegate,
                                     public IMPCameraContentHolderDataSource,
                                     public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPScanByCameraTaskController, MPSharingTaskController)
public:
    using PageList = std::vector<std::shared_ptr<MPScanPage>>;

    // The smallest photo that goes to the boundary screen, either way round.
    static constexpr double kFramewiseShortSide = 1936;
    static constexpr double kFramewiseLongSide = 2592;
    // The resolution of a page whose photo tells none.
    static constexpr double kDefaultResolution = 300;
    // How long after the return to the foreground the camera is looked for.
    static constexpr double kCameraCheckDelay = 1.0;

    MPScanByCameraTaskController();
    ~MPScanByCameraTaskController() override;

    // Whether a photo of that size goes to the boundary screen (else it is
    // a page as it is).
    [[nodiscard]] static bool isFramewiseImageSize(platform::Size size);
    // The preview's scale for a photo of that size: it fits 230 x 332 on a
    // phone (or a device of no idiom), 415 x 604 on a tablet.
    [[nodiscard]] static double previewScaleFactor(platform::Size imageSize);
    // The DPI width and height of a photo's metadata; each missing or not
    // above 0 is 300.
    [[nodiscard]] static platform::Size scanResolutionWithImageMetadata(const platform::Value& metadata);

    // The tile.
    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> footerImage() const override;
    [[nodiscard]] bool isAlwaysAccessible() const override { return true; }
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    // Pops the capture stack to the camera.
    bool handleURL(const platform::URL& url) override;
    void clearResources() override;

    // The camera container's.
    [[nodiscard]] std::shared_ptr<platform::ViewController> contentControllerForCameraPresenting() override;

    [[nodiscard]] const std::shared_ptr<MPNavigationController>& navigationController();
    [[nodiscard]] const std::shared_ptr<MPCameraCapturer>& cameraCapturer();
    [[nodiscard]] const std::shared_ptr<MPCaptureViewController>& captureViewController() const { return m_captureViewController; }
    [[nodiscard]] const std::shared_ptr<MPCaptureAdjustBoundariesViewController>& adjustBoundariesViewController() const
    {
        return m_adjustBoundariesViewController;
    }
    void setAdjustBoundariesViewController(std::shared_ptr<MPCaptureAdjustBoundariesViewController> controller);
    [[nodiscard]] const std::shared_ptr<MPiPhoneImportViewController>& importViewController() const { return m_importViewController; }
    void setImportViewController(std::shared_ptr<MPiPhoneImportViewController> controller);
    [[nodiscard]] const std::shared_ptr<MPScanPreviewController>& previewController() const { return m_previewController; }
    [[nodiscard]] const std::shared_ptr<MPCameraContentHolder>& cameraHolder() const { return m_cameraHolder; }
    [[nodiscard]] const std::shared_ptr<MPPhotosContentHolder>& photosContentHolder();
    [[nodiscard]] const std::shared_ptr<MPAssetsGroupViewController>& assetsGroupViewController() const
    {
        return m_assetsGroupViewController;
    }
    [[nodiscard]] const std::shared_ptr<MPPopoverController>& importImagePopover() const { return m_importImagePopover; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& exitCaptureFlowAlert() const { return m_exitCaptureFlowAlert; }
    [[nodiscard]] PageList& pages() { return m_pages; }
    [[nodiscard]] bool isLastPictureWasAddedToPages() const { return m_lastPictureWasAddedToPages; }
    [[nodiscard]] bool framewiseResultHasAutoDetectedBounds() const { return m_framewiseResultHasAutoDetectedBounds; }
    [[nodiscard]] platform::Size scanResolution() const { return m_scanResolution; }
    [[nodiscard]] bool isImagePickerVisible() const { return m_imagePickerVisible; }
    // A page's preview is being made: the window takes no touches.
    [[nodiscard]] bool isComposingPage() const { return m_processingScanPage != nullptr; }

    // The camera screen's.
    void captureViewWillAppear(MPCaptureViewController& controller) override;
    void captureViewWillDisappear(MPCaptureViewController& controller) override;
    void captureViewControllerDidCaptureImage(MPCaptureViewController& controller, const platform::ImageRef& image) override;
    void captureViewControllerDidCancel(MPCaptureViewController& controller) override;
    void captureViewControllerWantsImportImage(MPCaptureViewController& controller, const platform::ViewRef& importer) override;
    // A photo with its metadata (the camera and the import give none).
    void didCaptureImage(const platform::ImageRef& image, const platform::Value& metadata);

    // The boundary screen's.
    void adjustBoundariesControllerDidProcessImage(MPCaptureAdjustBoundariesViewController& controller,
        const platform::ImageRef& image, bool editedManually) override;

    // The import screen's.
    void importViewControllerDidImportImage(MPiPhoneImportViewController& controller, const platform::ImageRef& image) override;
    void importViewControllerDidRejectAsset(MPiPhoneImportViewController& controller, const MPAssetRef& asset) override;
    void didImportImage(const platform::ImageRef& image, const platform::Value& metadata);

    // The photo picker's.
    void photoContentHolderDidSelectGroup(MPPhotosContentHolder& holder, const MPAssetsGroupRef& group) override;
    void photoContentHolderDidDeleteGroups(MPPhotosContentHolder& holder) override;
    void assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController& controller, const std::vector<MPAssetRef>& assets) override;
    void popoverControllerDidDismissPopover(MPPopoverController& popover) override;
    [[nodiscard]] bool implementsShouldDismissPopover() const override { return true; }
    [[nodiscard]] bool popoverControllerShouldDismissPopover(MPPopoverController&) override { return true; }
    void dismissImportImagePopoverAnimated(bool animated);

    // The image processing queue's.
    void imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager& manager, const platform::ImageRef& image,
        const platform::Value& attributes, const std::string& operationID) override;

    // The preview's.
    [[nodiscard]] bool implementsWantToScanNextPage() const override { return true; }
    void scanPreviewControllerWantToScanNextPage(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToDiscardPage() const override { return true; }
    void scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController& preview, std::size_t index) override;
    [[nodiscard]] bool implementsWantToDiscardAllPages() const override { return true; }
    void scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToSaveAllPages() const override { return true; }
    void scanPreviewControllerWantToSaveAllPages(MPScanPreviewController& preview) override;
    [[nodiscard]] bool implementsWantToRotateImage() const override { return true; }
    void scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController& preview, std::size_t index, int direction,
        const std::function<void()>& completion) override;
    [[nodiscard]] bool implementsCanRescanLastPage() const override { return true; }
    [[nodiscard]] bool scanPreviewControllerCanRescanLastPage(MPScanPreviewController& preview) override;

    // The preview's data source.
    [[nodiscard]] PageList scanPages() override { return m_pages; }
    void movePageAtIndex(std::size_t from, std::size_t to) override;
    [[nodiscard]] bool implementsScanSource() const override { return true; }
    [[nodiscard]] int scanSource() override { return 1; }

    // The save-as dialog: made on first use.
    [[nodiscard]] const std::shared_ptr<MPRenameViewController>& saveAsViewController();
    void resetSaveAsViewController();
    [[nodiscard]] const std::optional<std::string>& scanResultFileURL() const { return m_scanResultFileURL; }
    void renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller, const std::string& name,
        std::function<void(bool)> completion) override;
    void renameFileViewControllerWantsToCancelRenaming(MPRenameViewController& controller) override;
    void saveLocallyAsDocument();

    // The exit alert's.
    void didDismissWithButtonIndex(platform::AlertView& alert, int index) override;

    // Coming back to the foreground.
    void backgroundTaskWillEnterForeground() override;
    void checkCameraAvailability();

    // The import popover.
    [[nodiscard]] bool hasModalActivity() const override;
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool canInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override { dismissImportImagePopoverAnimated(false); }

    // The steps, reachable on their own.
    void composePageWithImage(const platform::ImageRef& image);
    void addPage(const std::shared_ptr<MPScanPage>& page);
    void showScanPreviewForCapturedPage(const std::shared_ptr<MPScanPage>& page);
    void moveToCaptureScreen();
    void showExitAlert();

private:
    [[nodiscard]] std::shared_ptr<MPScanByCameraTaskController> taskSelf();
    [[nodiscard]] bool isPad() const;
    void pushAdjustBoundariesScreenWithImage(const platform::ImageRef& image);
    void setKeyWindowTouchesEnabled(bool enabled);
    void showPreviewProcessing();
    void hidePreviewProcessing();
    // Only the preview left on the stack; the boundary screen's photo no
    // longer belongs to the last page.
    void keepOnlyThePreview();
    void handleStorageAnswer(bool success, const std::optional<std::string>& destination);
    void failSaving();
    void finishSaving(const std::optional<std::string>& destination);
    void sendSavedEvents() const;
    void showRotationErrorAlert();

    std::shared_ptr<platform::ViewController> m_contentViewController;
    std::shared_ptr<MPNavigationController> m_navigationController;
    std::shared_ptr<MPCameraCapturer> m_cameraCapturer;
    std::shared_ptr<MPCaptureViewController> m_captureViewController;
    std::shared_ptr<MPCaptureAdjustBoundariesViewController> m_adjustBoundariesViewController;
    std::shared_ptr<MPScanPreviewController> m_previewController;
    std::shared_ptr<MPiPhoneImportViewController> m_importViewController;
    std::shared_ptr<MPAssetsGroupViewController> m_assetsGroupViewController;
    std::shared_ptr<MPPhotosContentHolder> m_photosContentHolder;
    std::shared_ptr<MPCameraContentHolder> m_cameraHolder;
    std::shared_ptr<MPAssetsLibrary> m_assetsLibrary;
    std::shared_ptr<MPPopoverController> m_importImagePopover;
    std::shared_ptr<MPRenameViewController> m_saveAsViewController;
    std::shared_ptr<platform::AlertView> m_exitCaptureFlowAlert;
    std::shared_ptr<platform::AlertView> m_rotationErrorAlert;
    std::shared_ptr<MPScanPage> m_processingScanPage;
    PageList m_pages;
    std::optional<std::string> m_scanResultFileURL;
    std::function<void(bool)> m_savingCompletionBlock;
    platform::Size m_scanResolution { kDefaultResolution, kDefaultResolution };
    bool m_imagePickerVisible { true };
    bool m_lastPictureWasAddedToPages { false };
    bool m_framewiseResultHasAutoDetectedBounds { false };
    bool m_registeredForModalActivity { false };
};
