/*
 * Runs the scanning task from the scan screen through the page preview to the saved result. Pages
 * delivered by the screen collect in m_pages; a save request first prepares a result path, then
 * the name dialog checks and applies a name, and the storage takes over a PDF or images.
 * m_shouldUpdateLastPage decides whether the next scan replaces the last page, and m_lastPageMoved
 * whether that page may be scanned again. Screens and pages are handled on the main thread;
 * rotation and PDF composition run on a worker and return their results to the main thread.
 */
#include "scanning/task/MPScanByScannerTaskController.h"

#include <filesystem>
#include <system_error>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "app/shell/MPUIManager.h"
#include "capture/MPDocumentCaptureImageUtils.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FreeMemoryRelease.h"
#include "scanning/MPScanConstants.h"
#include "scanning/MPScannersManager.h"
#include "scanning/output/MPPDFScanSaver.h"
#include "scanning/task/MPScanTaskAnalytics.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPScanByScannerTaskController);

namespace scan_task_detail {

// The longest file name, in bytes, the file systems we save to take.
constexpr std::size_t kLongestFileName = 255;

// A static inside a function is built on first use, so a factory can be set without depending on
// the order of static initialisation. While it is empty, navigationController() builds the
// standard screen.
MPScanByScannerTaskController::ScanScreenFactory& scanScreenFactory()
{
    static MPScanByScannerTaskController::ScanScreenFactory factory;
    return factory;
}

MPScanByScannerTaskController::ScannerSource& scannerSource()
{
    static MPScanByScannerTaskController::ScannerSource source;
    return source;
}

std::string extensionOf(const std::string& path)
{
    const auto last = platform::FileManager::lastPathComponent(path);
    const auto dot = last.rfind('.');
    // Just the last path component counts, so dots in folder names do not matter. "scan.pdf" gives
    // "pdf", "a.tar.gz" gives "gz", and ".hidden" gives nothing because its dot comes first.
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

std::string nameWithoutExtension(const std::string& path)
{
    auto last = platform::FileManager::lastPathComponent(path);
    const auto dot = last.rfind('.');
    // Uses the same rule as extensionOf, so the two parts fit together again: "a.tar.gz" becomes
    // "a.tar" here and "gz" there.
    if (dot != std::string::npos && dot != 0)
        last.erase(dot);
    return last;
}

std::string rootFolderPath()
{
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    return root ? root->path() : std::string();
}

} // namespace scan_task_detail

void MPScanByScannerTaskController::setScanScreenFactory(ScanScreenFactory factory)
{
    scan_task_detail::scanScreenFactory() = std::move(factory);
}

void MPScanByScannerTaskController::setScannerSource(ScannerSource source)
{
    scan_task_detail::scannerSource() = std::move(source);
}

MPScanByScannerTaskController::~MPScanByScannerTaskController()
{
    // The preview and the dialog are shared objects that may outlive the task, so they are cut off
    // from it before it goes.
    if (m_previewController) {
        m_previewController->setDataSource({});
        m_previewController->setDelegate({});
    }
    if (m_saveAsViewController)
        m_saveAsViewController->setDelegate({});
}

std::shared_ptr<MPScanByScannerTaskController> MPScanByScannerTaskController::taskSelf()
{
    // Needs a shared_ptr that already owns the task, so it cannot be used in the constructor or
    // the destructor. Callbacks keep the result as a weak pointer, so that a pending answer does
    // not keep the task alive.
    return std::dynamic_pointer_cast<MPScanByScannerTaskController>(shared_from_this());
}

// ---- The tile ----

std::string MPScanByScannerTaskController::title() const
{
    return platform::localized("cScan");
}

std::shared_ptr<platform::Image> MPScanByScannerTaskController::icon() const
{
    return platform::Image::named("icon-scan-normal");
}

std::shared_ptr<platform::Image> MPScanByScannerTaskController::highlightedIcon() const
{
    return platform::Image::named("icon-scan-pressed");
}

std::shared_ptr<platform::Image> MPScanByScannerTaskController::footerImage() const
{
    return platform::Image::named("home-button-color-bar-pink");
}

platform::ViewControllerRef MPScanByScannerTaskController::contentViewController()
{
    // Built on first request and kept until clearResources(), so the bar settings and the
    // analytics source are applied once for each build.
    if (!m_contentViewController) {
        const auto& navigation = navigationController();
        m_contentViewController = MPContentNavigationViewController::create(navigation);
        navigation->setNavigationBarHidden(false);
        m_contentViewController->setOwnerNavigationBarHidden(true);
        MPGANEnvironment::environment().contentSource = "scan";
    }
    return m_contentViewController;
}

const std::shared_ptr<MPNavigationController>& MPScanByScannerTaskController::navigationController()
{
    if (!m_navigationController) {
        const auto& factory = scan_task_detail::scanScreenFactory();
        std::shared_ptr<MPScanViewController> screen;
        if (factory)
            screen = factory();
        else
            screen = MPScanViewController::scanViewController();
        screen->setAllowsChangeScanner(false);
        screen->setDelegate(std::static_pointer_cast<MPScanViewControllerDelegate>(taskSelf()));
        // The scan screen becomes the root of the stack; scanViewController() and the pops to the
        // root depend on it staying there.
        m_navigationController = std::make_shared<MPNavigationController>(screen);
        if (auto builder = MPUIManager::sharedManager()->defaultUIBuilder())
            builder->setupNavigationBar(m_navigationController->navigationBar());
    }
    return m_navigationController;
}

std::shared_ptr<MPScanViewController> MPScanByScannerTaskController::scanViewController()
{
    // The root is the front of the stack. Asking for it builds the navigation if there is none,
    // and the result is null if the root is of another class.
    const auto& stack = navigationController()->viewControllers();
    return stack.empty() ? nullptr : std::dynamic_pointer_cast<MPScanViewController>(stack.front());
}

const std::shared_ptr<MPRenameViewController>& MPScanByScannerTaskController::saveAsViewController()
{
    // The dialog is kept between saves; after resetSaveAsViewController() the next call builds a
    // new one with its delegate and titles.
    if (!m_saveAsViewController) {
        m_saveAsViewController = std::make_shared<MPRenameViewController>();
        m_saveAsViewController->setDelegate(std::static_pointer_cast<MPRenameViewControllerDelegate>(taskSelf()));
        m_saveAsViewController->setTitle(platform::localized("cSaveAs"));
        m_saveAsViewController->setActionButtonTitle(platform::localized("cSave"));
    }
    return m_saveAsViewController;
}

void MPScanByScannerTaskController::resetSaveAsViewController()
{
    // The delegate goes first, because the dialog may still be held elsewhere after this reference
    // is dropped.
    if (m_saveAsViewController)
        m_saveAsViewController->setDelegate({});
    m_saveAsViewController.reset();
}

bool MPScanByScannerTaskController::canHandeURL(const platform::URL& url) const
{
    // The host is optional, so a URL without one compares unequal and is refused.
    return url.scheme() == "wexmoor" && url.host() == std::optional<std::string>("scan");
}

bool MPScanByScannerTaskController::handleURL(const platform::URL& url)
{
    if (!canHandeURL(url))
        return false;
    // Builds the screens if they do not exist yet, so a URL can arrive before the tile has been
    // opened.
    navigationController()->popToRootViewController(false);
    return true;
}

void MPScanByScannerTaskController::clearResources()
{
    // This body leaves m_pages and the preview to finishSaving(). A pending saving completion is
    // dropped here without being called.
    MPSharingTaskController::clearResources();
    m_scanInfo.reset();
    m_contentViewController.reset();
    m_navigationController.reset();
    resetSaveAsViewController();
    m_scanResultFileURL.reset();
    m_resultName.reset();
    m_savingCompletionBlock = nullptr;
}

// ---- Helpers ----

bool MPScanByScannerTaskController::isDocument() const
{
    // Without scan info this is false, so the result is then handled as images.
    return m_scanInfo && m_scanInfo->contentType() == std::optional<std::string>(kMPScanContentTypeDocument);
}

bool MPScanByScannerTaskController::isLargeFormatScanner() const
{
    const auto& source = scan_task_detail::scannerSource();
    std::shared_ptr<MPScanner> scanner;
    // An injected source takes precedence even if it returns null; the manager is not asked as a
    // fallback.
    if (source) {
        scanner = source();
    } else if (auto manager = MPScannersManager::defaultManager()) {
        scanner = manager->currentScanner();
    }
    if (!scanner || !scanner->humanReadableName())
        return false;
    return NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(*scanner->humanReadableName());
}

void MPScanByScannerTaskController::showPreviewProcessing()
{
    if (!m_previewController)
        return;
    const auto& progress = m_previewController->activityController();
    progress->setMessage(platform::localized("cProcessingEllipsis"));
    progress->setAnimating(true);
    progress->showInView(m_previewController->view());
}

void MPScanByScannerTaskController::hidePreviewProcessing()
{
    if (m_previewController)
        m_previewController->activityController()->dismiss();
}

void MPScanByScannerTaskController::clearScanScreen(bool resetScanArea)
{
    // Tests the member rather than calling navigationController(), which would build a scan screen
    // just to clear it.
    if (!m_navigationController)
        return;
    if (auto screen = scanViewController()) {
        screen->clearPreview();
        if (resetScanArea)
            screen->resetScanArea();
    }
}

bool MPScanByScannerTaskController::resultIsAPageFile() const
{
    if (!m_scanResultFileURL)
        return false;
    // Tells a page's own file from a result made for saving by comparing paths. The rename step
    // relies on this to leave a page's file where it is.
    for (const auto& page : m_pages)
        if (page->pathToScannedData() == *m_scanResultFileURL)
            return true;
    return false;
}

void MPScanByScannerTaskController::popToScanScreen(bool animated)
{
    if (m_navigationController)
        m_navigationController->popToRootViewController(animated);
}

// ---- The scan screen's ----

void MPScanByScannerTaskController::scanControllerDidScanPages(MPScanViewController& controller, const PageList& delivered)
{
    // Taken before the old page is removed, so held - 1 is the replaced page's position. With
    // three pages and one rescanned, index 2 is dropped, the new page lands at 2, and the preview
    // is told to update 2.
    const std::size_t held = m_pages.size();
    const bool replaces = m_shouldUpdateLastPage && held > 0;
    if (replaces)
        m_pages.pop_back();
    m_pages.insert(m_pages.end(), delivered.begin(), delivered.end());
    // The first scan finds no preview; showPreviewController() below creates it once the pages are
    // already in the list.
    if (m_previewController && !m_pages.empty()) {
        if (replaces) {
            m_previewController->dataSourceDidUpdatePreviewImageOfPageAtIndex(held - 1);
            if (delivered.size() > 1)
                m_previewController->dataSourceDidAddPageAtIndex(m_pages.size() - 1);
        } else {
            m_previewController->dataSourceDidAddPageAtIndex(m_pages.size() - 1);
        }
    }
    // From now on another scan replaces the last page, until
    // scanPreviewControllerWantToScanNextPage() clears the flag so that the next one is appended.
    m_shouldUpdateLastPage = true;
    m_lastPageMoved = false;
    // Refreshed at each delivery, since the content type chosen here later decides between a PDF
    // and images.
    m_scanInfo = controller.scanInfo();
    showPreviewController();
}

bool MPScanByScannerTaskController::scanViewControllerCanNavigateForward(MPScanViewController&)
{
    return m_previewController && !m_pages.empty();
}

void MPScanByScannerTaskController::scanViewControllerWantsNavigateForward(MPScanViewController& controller)
{
    m_scanInfo = controller.scanInfo();
    // Going forward without a new scan returns to the existing pages; a later scan then counts as
    // a repeat of the last page.
    m_shouldUpdateLastPage = true;
    if (m_previewController)
        navigationController()->pushViewController(m_previewController, true);
}

void MPScanByScannerTaskController::scanViewControllerWantDismiss(MPScanViewController&)
{
    postTaskControllerShouldDismiss();
}

// ---- The page list ----

void MPScanByScannerTaskController::showPreviewController()
{
    if (m_previewController) {
        // An existing preview is reused and reloaded. Its input type and title were set when it
        // was created and are not updated here.
        m_previewController->scannedCollectionController()->reloadPages();
    } else {
        m_previewController = MPScanPreviewController::scanPreviewController();
        auto self = taskSelf();
        m_previewController->setDataSource(std::static_pointer_cast<MPScanPreviewDataSource>(self));
        m_previewController->setDelegate(std::static_pointer_cast<MPScanPreviewControllerDelegate>(self));
        const bool photo = m_scanInfo && m_scanInfo->contentType() == std::optional<std::string>(kMPScanContentTypePhoto);
        m_previewController->setInputType(platform::localized(photo ? "cImage" : "cDocument"));
        m_previewController->setTitle(platform::localized("cScanResult"));
    }
    // Set at each showing, as the current scanner can differ from the one in use when the preview
    // was built.
    m_previewController->setAllowsAddPage(!isLargeFormatScanner());
    navigationController()->pushViewController(m_previewController, true);
}

void MPScanByScannerTaskController::scanPreviewControllerWantToScanNextPage(MPScanPreviewController&)
{
    // Cleared before leaving so that the next delivery is appended. The scan area is kept, unlike
    // after discarding the final page.
    m_shouldUpdateLastPage = false;
    clearScanScreen(false);
    popToScanScreen(true);
}

void MPScanByScannerTaskController::scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController&, std::size_t index)
{
    if (index >= m_pages.size())
        return;
    // Checked before the erase, while the index still refers to the old list. Deleting index 2 of
    // three pages makes an earlier page the last one, and a rescan would then replace the wrong
    // page.
    if (index == m_pages.size() - 1 && m_pages.size() > 1)
        m_lastPageMoved = true;
    // The list shrinks before the preview is told, because the preview takes its pages from this
    // task as its data source.
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_previewController)
        m_previewController->dataSourceDidDeletePageAtIndex(index);
    // With no pages left the task starts afresh: nothing to replace, and the scan area goes back
    // to its default.
    if (m_pages.empty()) {
        m_shouldUpdateLastPage = false;
        clearScanScreen(true);
        popToScanScreen(true);
    }
}

void MPScanByScannerTaskController::scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController&)
{
    m_pages.clear();
    if (m_previewController)
        m_previewController->dataSourceDidDeleteAllPages();
    m_shouldUpdateLastPage = false;
    // Cleared here too, since a mark about the order of discarded pages must not block a rescan in
    // the next set.
    m_lastPageMoved = false;
    clearScanScreen(true);
    popToScanScreen(true);
}

void MPScanByScannerTaskController::movePageAtIndex(std::size_t from, std::size_t to)
{
    const std::size_t count = m_pages.size();
    if (from >= count || to >= count || from == to)
        return;
    // A move into or out of the last position changes which page is last, so the rescan permission
    // is withdrawn.
    if (from == count - 1 || to == count - 1)
        m_lastPageMoved = true;
    // The pages in between shift by one to close the gap. Moving A from 0 to 2 in A, B, C with
    // indexes 0, 1, 2 lowers B to 0 and C to 1, and A then takes 2.
    if (from < to) {
        for (std::size_t i = from + 1; i <= to; ++i)
            m_pages[i]->setIndex(m_pages[i]->index() - 1);
    } else {
        // The other direction: moving C from 2 to 0 raises A to 1 and B to 2, leaving 0 for C.
        for (std::size_t i = to; i < from; ++i)
            m_pages[i]->setIndex(m_pages[i]->index() + 1);
    }
    auto moved = m_pages[from];
    m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(from));
    moved->setIndex(static_cast<unsigned>(to));
    // After the erase, inserting at "to" gives the final position in both directions, with no
    // correction. Taking A out of A, B, C and inserting at 2 yields B, C, A.
    m_pages.insert(m_pages.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

bool MPScanByScannerTaskController::scanPreviewControllerCanRescanLastPage(MPScanPreviewController&)
{
    const bool fromFeeder = m_scanInfo && m_scanInfo->inputSourceType() == std::optional<std::string>(kMPScanInputSourceAdf);
    // After a feeder scan or a change of the last page, a rescan is offered for large-format
    // scanners alone; otherwise it is allowed.
    if (fromFeeder || m_lastPageMoved)
        return isLargeFormatScanner();
    return true;
}

// ---- Rotation ----

void MPScanByScannerTaskController::scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController&, std::size_t index,
    int direction, const std::function<void()>& completion)
{
    if (index >= m_pages.size())
        return;
    showPreviewProcessing();
    auto page = m_pages[index];
    // Decided here on the main thread and passed along as a plain bool, so the worker does not
    // read the task's scan info.
    const bool document = isDocument();
    // The page object lives on the main thread: the worker gets its file
    // paths and the preview picture, and the page changes on the way back.
    // The page and the completion go back whole, so the worker never holds
    // their last references.
    const std::string dataPath = page->pathToScannedData();
    auto previewImage = page->previewImage();
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    platform::DispatchQueue::global()->async([weak, page = std::move(page), index, direction, document, dataPath, previewImage,
                                                 completion = std::function<void()>(completion)]() mutable {
        MPDocumentCaptureImageUtils utils;
        bool success = true;
        // A photo is turned by rewriting its file as a full-quality JPEG. A document's file is
        // left as it is; its page records the rotation in rotateAtDirection() once back on the
        // main thread.
        if (!document) {
            auto turned = utils.imageByRotating90ImageAtPath(dataPath, direction);
            success = turned && platform::FileManager::writeAtomically(dataPath, turned->jpegData(1.0)).ok();
        }
        platform::ImageRef turnedPreview;
        // Skipped if the file could not be turned, so the preview does not show a rotation that
        // the file lacks.
        if (success && previewImage)
            turnedPreview = utils.imageByRotating90(previewImage, direction);
        platform::DispatchQueue::main()->async([weak, page = std::move(page), index, direction, document, success,
                                                   turnedPreview = std::move(turnedPreview), completion = std::move(completion)] {
            // Done before checking that the task still exists: the photo's file may already be
            // turned, and the page should match it even if the task is gone.
            if (success) {
                if (document)
                    page->rotateAtDirection(direction);
                if (turnedPreview)
                    page->setPreviewImage(turnedPreview);
            }
            auto self = weak.lock();
            if (!self)
                return;
            self->hidePreviewProcessing();
            if (completion)
                completion();
            if (self->m_previewController)
                self->m_previewController->dataSourceDidUpdatePreviewImageOfPageAtIndex(index);
            if (!success)
                self->showImageRotatingErrorAlert();
        });
    });
}

void MPScanByScannerTaskController::showImageRotatingErrorAlert()
{
    // Held in a member so that the task still owns the alert after this method returns.
    m_imageRotationErrorAlertView = std::make_shared<platform::AlertView>(platform::localized("cNotEnoughMemoryToComplete_Message"),
        std::string(), std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_imageRotationErrorAlertView->show();
}

// ---- Preparing the result ----

void MPScanByScannerTaskController::scanPreviewControllerWantToSaveAllPages(MPScanPreviewController&)
{
    showPreviewProcessing();
    // Composing can take a while, and the task may be gone when the path arrives; in that case the
    // answer is ignored.
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    prepareUniqueScanResultURLWithCompletion([weak](std::optional<std::string> path) {
        auto self = weak.lock();
        if (!self)
            return;
        self->hidePreviewProcessing();
        if (!path) {
            // Nothing was written (no room for the document, say): no name to ask for.
            self->showDocumentSavingError();
            return;
        }
        // Stored before the dialog opens, because the rename step takes the folder and the
        // extension from it.
        self->m_scanResultFileURL = path;
        const auto& dialog = self->saveAsViewController();
        dialog->showAnimated(true);
        // The user edits the name without its extension, which the rename step adds again.
        dialog->setItemName(scan_task_detail::nameWithoutExtension(*path));
    });
}

void MPScanByScannerTaskController::prepareUniqueScanResultURLWithCompletion(std::function<void(std::optional<std::string>)> completion)
{
    // Working copies of the info and the list, so pages added or removed meanwhile do not change
    // what is being composed. The page objects themselves are still shared.
    auto info = m_scanInfo ? m_scanInfo->copyScanInfo() : nullptr;
    PageList pages = m_pages;
    if (isDocument()) {
        composePDFFromPages(std::move(pages), std::move(info), std::move(completion));
        return;
    }
    std::optional<std::string> path;
    // With a single page the result is that page's own file, the preview's current page being
    // preferred. With no page at all the path stays empty and the caller reports an error.
    if (pages.size() < 2) {
        std::shared_ptr<MPScanPage> current = m_previewController ? m_previewController->currentPage() : nullptr;
        if (!current && !pages.empty())
            current = pages.front();
        if (current)
            path = current->pathToScannedData();
    } else {
        // For several images this picks a free folder name in the temporary directory, based on
        // the last page's name without its index.
        unsigned start = 0;
        path = NSFileManager_MPExtension::uniquePathInFolder(platform::Container::temporaryDirectory(),
            pages.back()->nameWithoutIndex(), &start, "");
    }
    // Posted even though the path is already known, so the completion runs after this method
    // returns, as it does for a PDF.
    platform::DispatchQueue::main()->async([completion = std::move(completion), path] { completion(path); });
}

void MPScanByScannerTaskController::composePDFFromPages(PageList pages, std::shared_ptr<MPScanInfo> scanInfo,
    std::function<void(std::optional<std::string>)> completion)
{
    // The pages live on the main thread: the saver lets go of them here,
    // and the task's references go back with the path, so the worker never
    // holds their last references.
    platform::DispatchQueue::global()->async([pages = std::move(pages), scanInfo = std::move(scanInfo), completion = std::move(completion)]() mutable {
        std::optional<std::string> path;
        {
            MPPDFScanSaver saver(scanInfo, pages);
            path = saver.pathToPDF();
        }
        platform::DispatchQueue::main()->async(
            [pages = std::move(pages), scanInfo = std::move(scanInfo), completion = std::move(completion), path] { completion(path); });
    });
}

// ---- Naming ----

bool MPScanByScannerTaskController::isAcceptableResultName(const std::string& folder, const std::string& name)
{
    // The limit counts bytes, not characters: 128 letters of two bytes make 256 and are refused.
    // The leading-dot test also rules out "." and "..".
    if (name.empty() || name.size() > scan_task_detail::kLongestFileName || name.find('/') != std::string::npos || name.front() == '.'
        || name.find('\0') != std::string::npos)
        return false;
    // Whatever the text, the named item must sit directly in the folder.
    std::error_code error;
    // weakly_canonical resolves the part of a path that exists and normalises the rest, so it also
    // works for a target that has not been created yet.
    const auto base = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    const auto target = std::filesystem::weakly_canonical(std::filesystem::path(folder) / name, error);
    // If the name already belongs to a link pointing elsewhere, the resolved target has another
    // parent or file name and is refused.
    return !error && target.parent_path() == base && target.filename() == name;
}

void MPScanByScannerTaskController::renameFileViewControllerWantsToRenameItemWithNewName(MPRenameViewController& controller,
    const std::string& name, std::function<void(bool)> completion)
{
    // For refusals before the completion is moved into the member below; after that point the
    // failure has to go through m_savingCompletionBlock instead.
    const auto fail = [&](const std::string& text) {
        controller.showAlert(text);
        if (completion)
            completion(false);
    };
    const std::string folder = m_scanResultFileURL ? platform::FileManager::deletingLastPathComponent(*m_scanResultFileURL) : std::string();
    // Tests the text as typed, before the extension is added. An empty name passes here but fails
    // later: with "pdf" added it becomes ".pdf", which starts with a dot.
    if (name.find('/') != std::string::npos || (!name.empty() && name.front() == '.')) {
        fail(platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    std::string fullName = name;
    // The extension comes from the prepared result, so "Invoice" for a composed "scan.pdf" becomes
    // "Invoice.pdf". A result without an extension keeps the typed name.
    const auto extension = m_scanResultFileURL ? scan_task_detail::extensionOf(*m_scanResultFileURL) : std::string();
    if (!extension.empty())
        fullName += "." + extension;
    const auto root = scan_task_detail::rootFolderPath();
    // Checked against both places the name will be used in: the storage root and the folder
    // holding the prepared result.
    if (!isAcceptableResultName(root, fullName) || (!folder.empty() && !isAcceptableResultName(folder, fullName))) {
        fail(platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    auto rootItem = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    auto container = rootItem ? rootItem->container() : nullptr;
    // The storage's list and the disk are both asked, so an item known to just one of them still
    // blocks the name.
    const bool exists = (container && container->childWithName(fullName))
        || platform::FileManager::fileExists(platform::FileManager::appendingPathComponent(root, fullName));
    if (exists) {
        fail(MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), name));
        return;
    }
    // From here the answer to the dialog waits for the saving outcome. The code that answers moves
    // the block out and clears the member before calling it, so that a nested call finds nothing
    // to answer twice.
    m_savingCompletionBlock = std::move(completion);
    m_resultName = fullName;
    // A single image is the page's own file: the storage copies it under
    // the new name, and the page keeps its file.
    if (m_scanResultFileURL && !resultIsAPageFile() && platform::FileManager::lastPathComponent(*m_scanResultFileURL) != fullName) {
        const auto destination = platform::FileManager::appendingPathComponent(folder, fullName);
        const bool sourceExists = platform::FileManager::fileExists(*m_scanResultFileURL);
        if (sourceExists) {
            // Renames the composed file within its own folder, so that the storage later receives
            // a source that already carries the chosen name.
            const auto moved = platform::FileManager::moveItem(*m_scanResultFileURL, destination);
            if (!moved.ok()) {
                controller.showAlert(std::string());
                auto block = std::move(m_savingCompletionBlock);
                m_savingCompletionBlock = nullptr;
                if (block)
                    block(false);
                return;
            }
        }
        // A folder of images is made only by the save: the path just follows the name.
        m_scanResultFileURL = destination;
    }
    if (isDocument())
        saveLocallyAsDocument();
    else
        saveLocallyAsImage();
    // Reset once saving has been started, without waiting for the storage's answer, so the next
    // delivery is appended.
    m_shouldUpdateLastPage = false;
    m_lastPageMoved = false;
}

void MPScanByScannerTaskController::renameFileViewControllerWantsToCancelRenaming(MPRenameViewController&)
{
    // A document's path is a PDF composed for this save and can be deleted. For images it may be a
    // page's own file, so it is left alone.
    if (m_scanResultFileURL && isDocument() && platform::FileManager::fileExists(*m_scanResultFileURL)) {
        (void)platform::FileManager::removeItem(*m_scanResultFileURL);
        m_scanResultFileURL.reset();
    }
}

// ---- Saving ----

void MPScanByScannerTaskController::saveLocallyAsDocument()
{
    if (!m_scanResultFileURL)
        return;
    installSavingController();
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    // No separate name is passed because the PDF already has the chosen one. The flag is true here
    // and false in saveAsSingleImage(), whose source is a page's own file that the page keeps.
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(m_scanResultFileURL, std::nullopt, true,
        [weak](bool success, const std::optional<std::string>& destination) {
            if (auto self = weak.lock())
                self->handleStorageAnswer(success, destination);
        });
    sendPerformScanEvents();
    const auto count = m_previewController ? m_previewController->scanPages().size() : m_pages.size();
    MPScanTaskAnalytics::send("Scanned image saved", "pdf", std::to_string(count));
}

void MPScanByScannerTaskController::handleStorageAnswer(bool success, const std::optional<std::string>& destination)
{
    if (!success) {
        failSaving();
        return;
    }
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    // Opening the result and clearing the task are left to the completion of taking down the
    // saving screen.
    uninstallSavingControllerWithCompletionBlock([weak, destination] {
        if (auto self = weak.lock())
            self->finishSaving(destination);
    });
    (void)MPRateApplicationManager::sharedRateManager()->showRateDialogIfRequired(this, 4.0);
    // Answered on success as well as on failure, so the dialog is not left waiting for the
    // storage.
    auto block = std::move(m_savingCompletionBlock);
    m_savingCompletionBlock = nullptr;
    if (block)
        block(true);
}

void MPScanByScannerTaskController::failSaving()
{
    // The pages, their files and the preview stay: the user may try
    // another name or cancel.
    dismissSavingController();
    // A failed save resets the rating counter, whereas a successful one may bring up the rating
    // dialog.
    MPRateApplicationManager::sharedRateManager()->resetCounter();
    // The alert needs the name dialog to be in use; without it the failure is reported through the
    // completion alone.
    if (m_saveAsViewController && m_saveAsViewController->state() != MPRenameViewController::StateNone)
        m_saveAsViewController->showAlert(
            platform::localized(isDocument() ? "cTheDocumentHasNotBeenSavedDot" : "cTheImageHasNotBeenSavedDot"));
    auto block = std::move(m_savingCompletionBlock);
    m_savingCompletionBlock = nullptr;
    if (block)
        block(false);
}

void MPScanByScannerTaskController::finishSaving(const std::optional<std::string>& destination)
{
    // The result is opened first, then the task lets go of its screens and pages. The preview is
    // notified after the list is empty, so it finds no pages left.
    openURL(destination);
    clearResources();
    m_pages.clear();
    if (m_previewController)
        m_previewController->dataSourceDidDeleteAllPages();
    // The scan's pages and their buffers are gone.
    platform::releaseFreeMemoryLater();
}

void MPScanByScannerTaskController::openURL(const std::optional<std::string>& path)
{
    // A missing destination opens nothing, but finishSaving() still goes on to clear the task.
    if (!path)
        return;
    if (auto main = UIViewController_UIAdditions::mainController())
        (void)main->handleURL(platform::URL::fileURLWithPath(*path));
}

void MPScanByScannerTaskController::saveLocallyAsImage()
{
    MPStorageItems items;
    for (const auto& page : m_pages)
        items.push_back(MPMainDocumentsStorageFile::create(page->pathToScannedData(), nullptr));
    const std::size_t count = items.size();
    // The items also go to the sharing part of the task; their number, taken before the move,
    // chooses between a single file and a folder.
    setSharingItems(std::move(items));
    if (count == 1)
        saveAsSingleImage();
    else if (count >= 2)
        saveAllImages();
    sendPerformScanEvents();
}

void MPScanByScannerTaskController::saveAsSingleImage()
{
    if (!m_scanResultFileURL)
        return;
    installSavingController();
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    // The page's file was not renamed, so the chosen name is passed along for the storage to apply
    // to its copy.
    MPDocumentsStorage::defaultMainDocumentsStorage()->saveDocumentWithSourceURL(m_scanResultFileURL, m_resultName, false,
        [weak](bool success, const std::optional<std::string>& destination) {
            if (auto self = weak.lock())
                self->handleStorageAnswer(success, destination);
        });
    MPScanTaskAnalytics::send("Scanned image saved", "jpeg", "1");
}

void MPScanByScannerTaskController::saveAllImages()
{
    if (!m_scanResultFileURL)
        return;
    installSavingController();
    const std::string folderPath = *m_scanResultFileURL;
    // The folder is first built at its temporary path, so a failed copy can be removed without
    // touching the documents root. The first failure stops the loop.
    bool copied = platform::FileManager::createDirectory(folderPath, true).ok();
    for (const auto& page : m_pages) {
        if (!copied)
            break;
        const auto& source = page->pathToScannedData();
        // Copies rather than moves, keeping the file names: the pages still need their files if
        // the save fails and the user tries again.
        copied = platform::FileManager::copyItem(source,
            platform::FileManager::appendingPathComponent(folderPath, platform::FileManager::lastPathComponent(source)))
                     .ok();
    }
    auto storage = MPDocumentsStorage::defaultMainDocumentsStorage();
    // Needs the concrete folder class for its path and refresh; null covers both a missing root
    // and a root of another class.
    auto root = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(storage->rootItem());
    if (!copied || !root) {
        (void)platform::FileManager::removeItem(folderPath);
        failSaving();
        return;
    }

    const auto rootPath = root->path();
    const auto wanted = platform::FileManager::lastPathComponent(folderPath);
    std::string freeName = wanted;
    unsigned start = 0;
    // The name was checked before, but an item may have appeared since, so a free one is looked up
    // again. If none is returned, the wanted name stands.
    if (auto free = NSFileManager_MPExtension::uniquePathInFolder(rootPath, wanted, &start, ""))
        freeName = platform::FileManager::lastPathComponent(*free);
    const auto movedPath = platform::FileManager::appendingPathComponent(rootPath, freeName);
    // The storage's own move renames a folder where it lies; the folder of
    // pages has to change folders, so it is moved here and the root refreshed.
    const bool targetWasFree = !platform::FileManager::fileExists(movedPath);
    if (!platform::FileManager::moveItem(folderPath, movedPath).ok()) {
        // A move across file systems copies: drop what it left half-made.
        if (targetWasFree && platform::FileManager::fileExists(folderPath))
            (void)platform::FileManager::removeItem(movedPath);
        (void)platform::FileManager::removeItem(folderPath);
        failSaving();
        return;
    }
    std::weak_ptr<MPScanByScannerTaskController> weak = taskSelf();
    // The folder was moved past the storage, so its tree is reloaded first and the folder opened
    // afterwards.
    root->recursiveRefreshChildrenWithCompletion([weak, movedPath] {
        auto self = weak.lock();
        if (!self)
            return;
        (void)MPRateApplicationManager::sharedRateManager()->showRateDialogIfRequired(self.get(), 4.0);
        // The task is looked up again inside, since it may go away while the saving screen is
        // being taken down.
        self->uninstallSavingControllerWithCompletionBlock([weak, movedPath] {
            auto self = weak.lock();
            if (!self)
                return;
            auto listing = platform::FileManager::contentsOfDirectory(movedPath);
            const std::size_t entries = listing ? listing->size() : 0;
            // Opens the first entry of the listing, or the folder itself if the listing is missing
            // or empty. Entries are taken in listing order, without sorting.
            const auto opened = listing && !listing->empty()
                ? platform::FileManager::appendingPathComponent(movedPath, listing->front())
                : movedPath;
            self->finishSaving(opened);
            // Uses the number of entries found on disk, as finishSaving() has already emptied
            // m_pages.
            MPScanTaskAnalytics::send("Scanned image saved", "jpeg", std::to_string(entries));
        });
        auto block = std::move(self->m_savingCompletionBlock);
        self->m_savingCompletionBlock = nullptr;
        if (block)
            block(true);
    });
}

void MPScanByScannerTaskController::sendPerformScanEvents() const
{
    MPScanTaskAnalytics::sendPerformScanEvents();
}
