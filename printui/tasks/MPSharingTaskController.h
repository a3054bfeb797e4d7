#pragma once
// A printing task that also shares its items: the sharing sheet (e-mail,
// cloud storages, copy to the photo library, save as a local document),
// the saving indicator, the copy into the main documents storage, and the
// task's one content web view. The base of the saved-documents and inbox
// tasks and of the cloud storage and scan tasks. Lives on the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "ContentProviders/DocumentsStorage/MPImageSaver.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSharingTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/WebView.h"
#include "printui/tasks/MPPrintingTaskController.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPPopoverController.h"

class MPSharingTaskController : public MPPrintingTaskController,
                                public IMPSharingTableViewControllerDataSource,
                                public IMPSharingTableViewControllerDelegate,
                                public MPModalOperationIssuer,
                                public IMPImageSaverDelegate,
                                public MPPopoverControllerDelegate {
    PLATFORM_CLASS(MPSharingTaskController, MPPrintingTaskController)
public:
    // How long the checkmark stays before the indicator goes.
    static constexpr double kSavingIndicatorPause = 2.0;

    // E-mail, cloud storages, the photo library; subclasses that save
    // locally append kMPSharingTaskSaveAsDocument.
    std::vector<unsigned> supportedTasks() override;

    [[nodiscard]] const MPStorageItems& sharingItems() const { return m_sharingItems; }
    void setSharingItems(MPStorageItems items) { m_sharingItems = std::move(items); }

    // The sheet for sharingItems: a popover from `rect` on the tablet, a
    // modal screen over topViewController elsewhere.
    void showActionControllerInView(const std::shared_ptr<platform::View>& view, const platform::Rect& rect);
    void dismissActionViewAnimated(bool animated, std::function<void()> completion);
    void sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController& list, unsigned task,
        const std::optional<MPSharingAdditionalInfo>& additionalInfo) override;
    void popoverControllerDidDismissPopover(MPPopoverController& popover) override;
    void resetSharingTableView();
    [[nodiscard]] std::shared_ptr<MPSharingTableViewController> sharingTableViewController();
    [[nodiscard]] const std::shared_ptr<MPPopoverController>& sharingPopoverController() const { return m_sharingPopoverController; }

    void performTask(unsigned task, const std::optional<MPSharingAdditionalInfo>& info);
    void sendByEmail();
    void moveToPhotoAlbums();
    void shareToCloudStorage(const std::shared_ptr<MPCloudStorage>& storage);
    void saveLocally();

    // Saves every sharing item into the main documents storage, then runs
    // the block once with the number of items saved (at once for none).
    void saveSharingItemsWithCompletionHandler(std::function<void(std::size_t savedCount)> completion);
    void saveItem(const MPStorageItemRef& item, MPSaveCompletion completion);
    void showUploadController();
    [[nodiscard]] const std::shared_ptr<MPUploadViewController>& uploadController() const { return m_uploadController; }

    // The saving indicator: spinner (install), checkmark with "cSaved"
    // (uninstall), gone kSavingIndicatorPause later (dismiss).
    [[nodiscard]] std::shared_ptr<MPDecoratedProgressViewController> savingController();
    [[nodiscard]] bool hasSavingController() const { return m_savingController != nullptr; }
    void installSavingController();
    void uninstallSavingController() { uninstallSavingControllerWithCompletionBlock(nullptr); }
    void uninstallSavingControllerWithCompletionBlock(std::function<void()> block);
    void dismissSavingController();

    [[nodiscard]] std::shared_ptr<MPImageSaver> imageSaver();
    void imageSaverDidFinishSavingImageAtURL(MPImageSaver& saver, const std::string& path,
        const std::optional<platform::Error>& error) override;
    void showImageMovingError();
    // Every copy into the documents storage failed.
    void showDocumentSavingError();
    void onDidMoveImage() { dismissSavingController(); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    [[nodiscard]] std::shared_ptr<platform::WebView> contentWebView();
    void resetContentWebView();

    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override;
    [[nodiscard]] bool implementsModalPresentationStyle() const override { return true; }
    [[nodiscard]] platform::ModalPresentationStyle modalPresentationStyle() const override { return platform::ModalPresentationStyle::FormSheet; }

    void clearResources() override;

protected:
    // The print screen of a stored document: sends "Print preview
    // requested for" with the MIME type, then makes the image or the
    // document screen. None for an unknown type, or an image that is no
    // readable, decodable file; `documentURL` is set for a known type.
    [[nodiscard]] std::shared_ptr<GBPrintViewController> printScreenForStoredDocument(const MPStorageItemRef& item,
        const std::string& sourceType, const std::optional<std::string>& cloudStorageLabel,
        std::optional<platform::URL>& documentURL);
    // The sheet for the one item, from the browser's action button.
    void shareStoredDocument(platform::ViewController& browser, const std::shared_ptr<platform::View>& actionButton,
        const MPStorageItemRef& item);

private:
    [[nodiscard]] std::shared_ptr<MPSharingTaskController> sharingSelf();
    void showAlertWithTitleKey(const char* key);

    MPStorageItems m_sharingItems;
    std::shared_ptr<MPUploadViewController> m_uploadController;
    std::shared_ptr<MPDecoratedProgressViewController> m_savingController;
    std::shared_ptr<MPImageSaver> m_imageSaver;
    std::shared_ptr<MPPopoverController> m_sharingPopoverController;
    std::shared_ptr<MPSharingTableViewController> m_sharingTableViewController;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::function<void()> m_uninstallSavingControllerCompletionBlock;
    std::shared_ptr<platform::WebView> m_contentWebView;
};
