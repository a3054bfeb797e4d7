/*
 * Carries a set of items from the sharing sheet to its destination, and makes print screens for
 * stored documents. The items are set first, then the sheet is shown; the row chosen there closes
 * the sheet, and performTask sends the items to mail, a cloud storage, the photo library or the
 * main documents storage. The two saving paths share one indicator, which ends in a checkmark and
 * a pause on success, or goes at once in favour of an alert on failure. Helper objects are made on
 * first use and dropped in clearResources, with the delegates of the saver, popover and list
 * cleared first.
 */
#include "printui/tasks/MPSharingTaskController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/PopoverPresentationController.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebResourcesManager.h"

PLATFORM_DEFINE_CLASS(MPSharingTaskController);

namespace mp_sharing_task_detail {

void trackSendTo(const std::string& label)
{
    MPGANEnvironment::environment().trackEvent("Print-share", "Send-to", label, 0);
}

// Counts the saves of one batch and reports once every save has answered.
struct SaveBatch {
    // Shared by the callbacks of one batch. `answered` grows with each reply and `saved` with each
    // success: three items with one failure end at answered 3 and saved 2.
    std::size_t expected { 0 };
    std::size_t answered { 0 };
    std::size_t saved { 0 };
    std::function<void(std::size_t)> completion;
};

} // namespace mp_sharing_task_detail

std::shared_ptr<MPSharingTaskController> MPSharingTaskController::sharingSelf()
{
    return std::dynamic_pointer_cast<MPSharingTaskController>(selfRef());
}

std::vector<unsigned> MPSharingTaskController::supportedTasks()
{
    return { kMPSharingTaskEmail, kMPSharingTaskUploadToCloudStorage, kMPSharingTaskCopyToPhotoAlbum };
}

std::shared_ptr<MPSharingTableViewController> MPSharingTaskController::sharingTableViewController()
{
    // The list is built from the items held at the first call. Setting other items later does not
    // make a new list; resetSharingTableView has to drop the old one first.
    if (!m_sharingTableViewController) {
        m_sharingTableViewController = std::make_shared<MPSharingTableViewController>(m_sharingItems);
        auto self = sharingSelf();
        m_sharingTableViewController->setDelegate(std::static_pointer_cast<IMPSharingTableViewControllerDelegate>(self));
        m_sharingTableViewController->setDataSource(std::static_pointer_cast<IMPSharingTableViewControllerDataSource>(self));
    }
    return m_sharingTableViewController;
}

void MPSharingTaskController::showActionControllerInView(const std::shared_ptr<platform::View>& view, const platform::Rect& rect)
{
    auto navigation = std::make_shared<MPNavigationController>(sharingTableViewController());
    if (isPad()) {
        // popoverControllerDidDismissPopover does not check which popover calls it, so a late call
        // from the old one would reset the list that the new one shows.
        if (m_sharingPopoverController)
            m_sharingPopoverController->setDelegate({});
        m_sharingPopoverController = MPPopoverController::create(navigation);
        m_sharingPopoverController->setDelegate(std::static_pointer_cast<MPPopoverControllerDelegate>(sharingSelf()));
        m_sharingPopoverController->presentPopoverFromRect(rect, view, platform::PopoverArrowDirectionUp, true, nullptr);
        // The list's rows below the popover's navigation bar: its own size
        // holds only the rows.
        const auto rows = sharingTableViewController()->preferredContentSize();
        navigation->setPreferredContentSize({ rows.width, rows.height + navigation->navigationBar().frame().height() });
        return;
    }
    if (auto top = topViewController())
        top->presentViewController(navigation, true);
}

void MPSharingTaskController::dismissActionViewAnimated(bool animated, std::function<void()> completion)
{
    // Calling an empty std::function throws, so the optional completion is wrapped once and each
    // path below can use `finish` freely.
    auto finish = [completion = std::move(completion)] {
        if (completion)
            completion();
    };
    if (isPad()) {
        if (m_sharingPopoverController) {
            m_sharingPopoverController->dismissPopoverAnimated(animated, finish);
            return;
        }
    } else if (auto* presenter = presenterFor(topViewController().get(), nullptr)) {
        // A null `presented` was passed to presenterFor, so whatever is presented over the top
        // screen or its containers is closed.
        presenter->dismissViewController(animated, finish);
        return;
    }
    // With no sheet to close, the completion still runs, at once; otherwise the task chosen by the
    // user would be lost.
    finish();
}

void MPSharingTaskController::sharingTableViewControllerDidFinishWithTask(MPSharingTableViewController&, unsigned task,
    const std::optional<MPSharingAdditionalInfo>& additionalInfo)
{
    // Clearing the list first cuts its delegate, so it cannot report a second choice while the
    // sheet closes. The task itself starts in the dismissal's completion, so what it shows does
    // not compete with a sheet that is still on screen.
    resetSharingTableView();
    std::weak_ptr<MPSharingTaskController> weak = sharingSelf();
    dismissActionViewAnimated(false, [weak, task, additionalInfo] {
        if (auto self = weak.lock())
            self->performTask(task, additionalInfo);
    });
}

void MPSharingTaskController::popoverControllerDidDismissPopover(MPPopoverController&)
{
    resetSharingTableView();
}

void MPSharingTaskController::resetSharingTableView()
{
    if (!m_sharingTableViewController)
        return;
    m_sharingTableViewController->setDelegate({});
    m_sharingTableViewController->setDataSource({});
    m_sharingTableViewController.reset();
}

void MPSharingTaskController::performTask(unsigned task, const std::optional<MPSharingAdditionalInfo>& info)
{
    switch (task) {
    case kMPSharingTaskEmail:
        mp_sharing_task_detail::trackSendTo("email");
        sendByEmail();
        break;
    case kMPSharingTaskCopyToPhotoAlbum:
        mp_sharing_task_detail::trackSendTo("Albums");
        moveToPhotoAlbums();
        break;
    case kMPSharingTaskUploadToCloudStorage:
        // The storage to upload to comes with the additional info; without it nothing is uploaded
        // or tracked.
        if (!info)
            return;
        shareToCloudStorage(info->cloudStorage);
        // Storages of provider group 2 are counted together as "WebDAV", the others under their
        // own storage names.
        if (info->cloudStorage)
            mp_sharing_task_detail::trackSendTo(info->cloudStorage->providerGroup() == 2 ? "WebDAV" : info->cloudStorage->storageName());
        break;
    case kMPSharingTaskSaveAsDocument:
        saveLocally();
        break;
    default:
        break;
    }
}

void MPSharingTaskController::sendByEmail()
{
    m_uploadController = MPSendByEmailViewController::initWithItems(m_sharingItems);
    showUploadController();
}

void MPSharingTaskController::showUploadController()
{
    if (!m_uploadController)
        return;
    // The document browser is the preferred parent, while it is still alive; otherwise the top
    // screen takes its place. The view it is shown in comes from the top screen in both cases.
    std::shared_ptr<platform::ViewController> parent = std::dynamic_pointer_cast<platform::ViewController>(documentDisplayController());
    auto top = topViewController();
    if (!parent)
        parent = top;
    m_uploadController->setParentController(parent);
    if (top)
        m_uploadController->showInView(top->view());
}

void MPSharingTaskController::moveToPhotoAlbums()
{
    // Just the last item is copied: of three items, the third. An empty list, an item without a
    // document and a document that is not a local file all end in the error alert.
    std::shared_ptr<MPStoredDocumentItem> document = m_sharingItems.empty() ? nullptr : m_sharingItems.back()->document();
    if (!document || !document->URL().isFileURL()) {
        showImageMovingError();
        return;
    }
    // The result arrives in imageSaverDidFinishSavingImageAtURL, which takes down the indicator
    // installed below.
    imageSaver()->saveToPhotoAlbumImageAtURL(document->URL().path());
    installSavingController();
}

void MPSharingTaskController::shareToCloudStorage(const std::shared_ptr<MPCloudStorage>& storage)
{
    if (storage)
        storage->uploadDocumentItems(m_sharingItems, std::static_pointer_cast<MPModalOperationIssuer>(sharingSelf()));
}

void MPSharingTaskController::saveLocally()
{
    // The indicator must be up before the saves start, because the completion can run during the
    // call, as it does for an empty list, and it takes the indicator down.
    installSavingController();
    std::weak_ptr<MPSharingTaskController> weak = sharingSelf();
    // Remembered now, since the task's items may have been replaced or cleared by the time the
    // saves answer.
    const std::size_t count = m_sharingItems.size();
    saveSharingItemsWithCompletionHandler([weak, count](std::size_t saved) {
        auto self = weak.lock();
        if (!self)
            return;
        // One failure is enough for the alert: 2 saved out of 3 shows the error, 3 out of 3 goes
        // on to the checkmark. An empty list has nothing that failed and takes the checkmark path
        // too.
        if (count > 0 && saved < count) {
            // "Saved" would tell an untruth: drop the indicator at once and say so.
            self->dismissSavingController();
            self->showDocumentSavingError();
            return;
        }
        self->uninstallSavingController();
    });
}

void MPSharingTaskController::saveSharingItemsWithCompletionHandler(std::function<void(std::size_t savedCount)> completion)
{
    auto batch = std::make_shared<mp_sharing_task_detail::SaveBatch>();
    // The full number is set before the first save starts. If it were counted up along the way, a
    // save that answers immediately would see 1 of 1 and complete the batch early.
    batch->expected = m_sharingItems.size();
    batch->completion = std::move(completion);
    if (batch->expected == 0) {
        // Nothing will answer: finish now, or the caller would wait forever.
        if (batch->completion)
            batch->completion(0);
        return;
    }
    // The loop runs over a copy, because a completion called from within saveItem may change
    // m_sharingItems.
    const auto items = m_sharingItems;
    for (const auto& item : items) {
        saveItem(item, [batch](bool success, const std::optional<std::string>&) {
            ++batch->answered;
            if (success)
                ++batch->saved;
            // The last reply completes the batch, whatever the order of replies. This relies on
            // each save answering exactly once.
            if (batch->answered == batch->expected && batch->completion)
                batch->completion(batch->saved);
        });
    }
}

void MPSharingTaskController::saveItem(const MPStorageItemRef& item, MPSaveCompletion completion)
{
    // An item without a local file still goes to the storage, with no source. Skipping it here
    // would leave the batch one answer short, and its completion would not run.
    std::optional<std::string> source;
    if (auto document = item ? item->document() : nullptr; document && document->URL().isFileURL())
        source = document->URL().path();
    std::optional<std::string> preferredName;
    if (item)
        preferredName = item->URL().lastPathComponent();
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(source, preferredName, false, std::move(completion));
}

std::shared_ptr<MPDecoratedProgressViewController> MPSharingTaskController::savingController()
{
    // Made on demand, so asking for the checkmark without an earlier install makes an indicator as
    // well. Use hasSavingController to look without making one.
    if (!m_savingController) {
        m_savingController = std::make_shared<MPDecoratedProgressViewController>();
        m_savingController->setMessage(platform::localized("cSaved"));
    }
    return m_savingController;
}

void MPSharingTaskController::installSavingController()
{
    auto indicator = savingController();
    indicator->setAnimating(true);
    indicator->show();
}

void MPSharingTaskController::uninstallSavingControllerWithCompletionBlock(std::function<void()> block)
{
    // There is one slot for the block: a second call before the dismissal replaces the block of
    // the first.
    m_uninstallSavingControllerCompletionBlock = std::move(block);
    savingController()->setAnimating(false);
    // The delayed block receives the base type, but it is the same task that scheduled it, so the
    // static_cast down is valid.
    performAfterDelay(kSavingIndicatorPause, [](MPPrintingTaskController& task) {
        static_cast<MPSharingTaskController&>(task).dismissSavingController();
    });
}

void MPSharingTaskController::dismissSavingController()
{
    if (m_savingController)
        m_savingController->dismiss();
    // The block is taken out of the member before it runs, so it can start another uninstall
    // without having its new block wiped. It also runs once at most: a delayed dismissal that
    // follows an early one finds the slot empty. The explicit null is needed because a moved-from
    // std::function has an unspecified state.
    auto block = std::move(m_uninstallSavingControllerCompletionBlock);
    m_uninstallSavingControllerCompletionBlock = nullptr;
    if (block)
        block();
}

std::shared_ptr<MPImageSaver> MPSharingTaskController::imageSaver()
{
    // One saver serves until its result arrives; the next copy then gets a new one.
    if (!m_imageSaver) {
        m_imageSaver = MPImageSaver::create();
        m_imageSaver->setDelegate(std::static_pointer_cast<IMPImageSaverDelegate>(sharingSelf()));
    }
    return m_imageSaver;
}

void MPSharingTaskController::imageSaverDidFinishSavingImageAtURL(MPImageSaver& saver, const std::string&,
    const std::optional<platform::Error>& error)
{
    // A failure removes the indicator before the alert appears, while a success leaves the
    // checkmark up for kSavingIndicatorPause.
    if (error) {
        dismissSavingController();
        showImageMovingError();
    } else {
        savingController()->setAnimating(false);
        performAfterDelay(kSavingIndicatorPause, [](MPPrintingTaskController& task) {
            static_cast<MPSharingTaskController&>(task).onDidMoveImage();
        });
    }
    // The delegate is cleared first, because the reset below may destroy `saver`. The comparison
    // keeps a result from an older saver from dropping the current one.
    saver.setDelegate({});
    if (m_imageSaver.get() == &saver)
        m_imageSaver.reset();
}

void MPSharingTaskController::showAlertWithTitleKey(const char* key)
{
    // The member keeps the alert until the next one replaces it or clearResources runs. It has no
    // delegate, so closing it reports nothing to the task.
    m_alertView = std::make_shared<platform::AlertView>(platform::localized(key), std::string(),
        std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_alertView->show();
}

void MPSharingTaskController::showImageMovingError()
{
    showAlertWithTitleKey("cTheImageHasNotBeenSavedDot");
}

void MPSharingTaskController::showDocumentSavingError()
{
    showAlertWithTitleKey("cTheDocumentHasNotBeenSavedDot");
}

std::shared_ptr<platform::WebView> MPSharingTaskController::contentWebView()
{
    if (!m_contentWebView)
        m_contentWebView = platform::makeView<platform::WebView>();
    return m_contentWebView;
}

void MPSharingTaskController::resetContentWebView()
{
    // The web resource is reset while the task still holds the view; the next contentWebView()
    // call then makes a fresh one.
    MPWebResourcesManager::defaultManager()->resetWebResource(contentWebView());
    m_contentWebView.reset();
}

std::shared_ptr<platform::ViewController> MPSharingTaskController::rootViewControllerForModalOperationInterface()
{
    // On the tablet the result is null once the document browser is gone, as there is no fallback
    // to the top screen here.
    if (isPad())
        return std::dynamic_pointer_cast<platform::ViewController>(documentDisplayController());
    return topViewController();
}

void MPSharingTaskController::clearResources()
{
    // The base goes first and lets go of the print screen, which may be using the content web view
    // that is dropped at the end.
    MPPrintingTaskController::clearResources();
    if (m_imageSaver)
        m_imageSaver->setDelegate({});
    m_imageSaver.reset();
    m_sharingItems.clear();
    if (m_sharingPopoverController)
        m_sharingPopoverController->setDelegate({});
    m_sharingPopoverController.reset();
    m_savingController.reset();
    m_uploadController.reset();
    m_alertView.reset();
    resetSharingTableView();
    resetContentWebView();
}

std::shared_ptr<GBPrintViewController> MPSharingTaskController::printScreenForStoredDocument(const MPStorageItemRef& item,
    const std::string& sourceType, const std::optional<std::string>& cloudStorageLabel, std::optional<platform::URL>& documentURL)
{
    auto document = item ? item->document() : nullptr;
    if (!document)
        return nullptr;
    const std::string MIMEType = document->MIMEType().value_or(std::string());
    // Sent before the type check, so requests for unsupported types are counted too; a document
    // without a MIME type is counted under an empty string.
    MPGANEnvironment::environment().trackEvent("Print preview requested for", MIMEType, std::nullopt, 0);
    const auto type = NSString_MPMIMETypeStringExtension::documentTypeFromMIMEType(MIMEType);
    if (type == MPDocumentTypeUnknown)
        return nullptr;
    // Set before the image checks, so a caller can receive a URL together with a null screen when
    // the image could not be read.
    documentURL = document->URL();
    GBPrintViewController::Parameters parameters { { kGBPrintViewParameterPrintSourceTypeKey, sourceType } };
    if (cloudStorageLabel)
        parameters[kGBPrintViewParameterCloudStorageTypeKey] = *cloudStorageLabel;
    if (type == MPDocumentTypeImage) {
        // The image is read into memory here and so needs a local file; other documents are passed
        // on by URL without this check.
        if (!documentURL->isFileURL())
            return nullptr;
        auto bytes = platform::FileManager::contentsOfFile(documentURL->path());
        auto image = bytes ? platform::Image::fromData(*bytes) : nullptr;
        if (!image)
            return nullptr;
        // The preview is optional: if it is absent or cannot be read or decoded, it stays null and
        // the screen is made anyway.
        platform::ImageRef preview;
        if (auto previewPath = document->previewURL()) {
            if (auto previewBytes = platform::FileManager::contentsOfFile(*previewPath))
                preview = platform::Image::fromData(*previewBytes);
        }
        // The image factory has no MIME type argument, unlike the document one, so the type
        // travels in the parameters.
        parameters[kGBPrintViewParameterMIMETypeKey] = MIMEType;
        auto screen = makeImagePrintScreen(image, preview, parameters);
        // The photo screen names its job and reports the document type
        // after the file.
        if (auto photoScreen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(screen))
            photoScreen->setImageName(documentURL->lastPathComponent());
        return screen;
    }
    if (auto previewPath = document->previewURL())
        parameters[kGBPrintViewParameterPreviewURLKey] = *previewPath;
    // The document screen gets the task's one web view, so document screens made before the next
    // resetContentWebView share it.
    return makeDocumentPrintScreen(*documentURL, MIMEType, contentWebView(), parameters);
}

void MPSharingTaskController::shareStoredDocument(platform::ViewController& browser, const std::shared_ptr<platform::View>& actionButton,
    const MPStorageItemRef& item)
{
    // Must come before the sheet is shown, since the list is built from these items; it replaces
    // the previous selection.
    setSharingItems({ item });
    auto view = browser.view();
    platform::Rect rect {};
    // The button's frame is in its superview's coordinates, but the popover is placed in the
    // browser's view. For a button at (10, 5) in a bar whose origin is (0, 900) in that view, the
    // rectangle starts at (10, 905). If the button is not in a view, the rectangle stays zero.
    if (actionButton && actionButton->superview() && view)
        rect = actionButton->superview()->convertRectTo(actionButton->frame(), view.get());
    showActionControllerInView(view, rect);
}
