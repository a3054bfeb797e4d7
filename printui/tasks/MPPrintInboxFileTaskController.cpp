/*
 * Takes a handed-over file by URL, wraps it in a storage item on first need and shows that item in
 * a browser, pushed on the phone and given to the document display on the tablet. The browser
 * calls back here to share or print, and the print screen is held until it reports that it has
 * finished. Switching to a different URL deletes the previous file, so the URL held here decides
 * how long the file stays on disk.
 */
#include "printui/tasks/MPPrintInboxFileTaskController.h"

#include <filesystem>
#include <system_error>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "app/tasks/MPInboxFolder.h"
#include "platform/ui/NavigationController.h"

PLATFORM_DEFINE_CLASS(MPPrintInboxFileTaskController);

namespace mp_inbox_file_task_detail {

// Removes the file, and then its folder when that is left empty, but only
// inside the inbox folder.
void removeInboxFile(const platform::URL& url)
{
    if (!MPIsInboxFileURL(url))
        return;
    std::error_code error;
    // Resolving links first makes the parent path below the real folder. The weak form accepts a
    // file that is already gone, so its folder can still be tidied up.
    const std::filesystem::path file = std::filesystem::weakly_canonical(url.path(), error);
    if (error)
        return;
    const std::filesystem::path folder = file.parent_path();
    std::filesystem::remove(file, error);
    // For inbox/a/x.pdf the folder is inbox/a, which passes and goes once empty. For a file lying
    // directly in the inbox, the folder is the inbox and the function stops here.
    if (!MPIsInboxFileURL(platform::URL::fileURLWithPath(folder.string())))
        return; // the inbox folder itself stays
    if (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error))
        std::filesystem::remove(folder, error);
}

} // namespace mp_inbox_file_task_detail

MPPrintInboxFileTaskController::~MPPrintInboxFileTaskController()
{
    // The browser is shared and may outlive the task, for example on a navigation stack, so it
    // must not keep a delegate that is going away.
    if (m_browserController)
        m_browserController->setDelegate({});
}

std::shared_ptr<MPPrintInboxFileTaskController> MPPrintInboxFileTaskController::inboxSelf()
{
    return std::dynamic_pointer_cast<MPPrintInboxFileTaskController>(selfRef());
}

std::string MPPrintInboxFileTaskController::title() const
{
    // The cast is needed because the item is built on first use, so merely asking for the title
    // may create it.
    auto item = const_cast<MPPrintInboxFileTaskController*>(this)->storageItem();
    return item ? item->name() : std::string();
}

MPStorageItemRef MPPrintInboxFileTaskController::storageItem()
{
    // Once built, the item is returned without looking at the URL again; handleURL drops it so
    // that the next call wraps the new file. Without a URL the result is null.
    if (!m_storageItem && m_URL)
        m_storageItem = MPMainDocumentsStorageFile::create(m_URL->path(), nullptr);
    return m_storageItem;
}

void MPPrintInboxFileTaskController::setBrowserController(std::shared_ptr<MPStoredDocumentBrowserController> browser)
{
    // The browser being replaced is detached first, so it can no longer ask this task to share or
    // print. Passing null only detaches and releases.
    if (m_browserController)
        m_browserController->setDelegate({});
    m_browserController = std::move(browser);
    if (m_browserController) {
        m_browserController->setDelegate(std::static_pointer_cast<MPStoredDocumentBrowserControllerDelegate>(inboxSelf()));
        m_browserController->setHideDelete(true);
        m_browserController->setHideRename(true);
    }
}

platform::ViewControllerRef MPPrintInboxFileTaskController::contentViewController()
{
    if (isPad())
        return nullptr;
    auto item = storageItem();
    if (!item)
        return nullptr;
    setBrowserController(std::make_shared<MPiPhoneStoredDocumentBrowserController>(item));
    m_browserController->setNavigationItemsOption(kMPNavigationItemsBackButton);
    return m_browserController;
}

void MPPrintInboxFileTaskController::activate()
{
    auto item = storageItem();
    if (!item)
        return;
    setBrowserController(std::make_shared<MPiPadStoredDocumentBrowserController>(item));
    if (auto display = documentDisplayController())
        display->showBrowserController(m_browserController);
}

bool MPPrintInboxFileTaskController::canHandeURL(const platform::URL& url) const { return MPIsInboxFileURL(url); }

bool MPPrintInboxFileTaskController::handleURL(const platform::URL& url)
{
    // The item wraps the old path, so it is dropped along with the URL change. Handing over the
    // same URL again keeps the file but still rebuilds the item.
    setURL(url);
    m_storageItem.reset();
    return true;
}

void MPPrintInboxFileTaskController::setURL(const std::optional<platform::URL>& url)
{
    // This test protects the file: without it, setting the URL already held would delete the very
    // file that is to be shown. Null differs from a held URL, so it removes the file and leaves
    // none.
    if (url == m_URL)
        return;
    if (m_URL)
        mp_inbox_file_task_detail::removeInboxFile(*m_URL);
    m_URL = url;
}

std::vector<unsigned> MPPrintInboxFileTaskController::supportedTasks()
{
    auto tasks = MPSharingTaskController::supportedTasks();
    tasks.push_back(kMPSharingTaskSaveAsDocument);
    return tasks;
}

std::shared_ptr<platform::WebView> MPPrintInboxFileTaskController::contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController&)
{
    resetContentWebView();
    return contentWebView();
}

void MPPrintInboxFileTaskController::storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController& browser,
    const MPStorageItemRef& item)
{
    shareStoredDocument(browser, browser.actionButton(), item);
}

void MPPrintInboxFileTaskController::storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController&,
    const MPStorageItemRef& item)
{
    std::optional<platform::URL> url;
    // The call fills the URL as an output. It is remembered only when set, and a null screen is
    // stopped in showPrintController.
    auto screen = printScreenForStoredDocument(item, "Intent", std::nullopt, url);
    if (url)
        m_documentURL = url;
    showPrintController(screen);
}

void MPPrintInboxFileTaskController::showPrintController(const std::shared_ptr<GBPrintViewController>& controller)
{
    if (!controller)
        return;
    // A new screen replaces the one held.
    setPrintViewController(controller);
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->showPrintPreviewController(controller);
    } else if (m_browserController && m_browserController->navigationController()) {
        m_browserController->navigationController()->pushViewController(controller, true);
    }
}

void MPPrintInboxFileTaskController::printControllerDidFinish(GBPrintViewController& controller)
{
    // Ignores a screen that is no longer the one held, such as one replaced by a later print
    // request.
    if (printViewController().get() != &controller)
        return;
    if (isPad()) {
        // The display is handed the held screen, so hiding has to come before the reference is
        // cleared.
        if (auto display = documentDisplayController())
            display->hidzAdadePreviewController(printViewController());
        setPrintViewController(nullptr);
        return;
    }
    MPPrintingTaskController::printControllerDidFinish(controller);
}

void MPPrintInboxFileTaskController::clearResources()
{
    MPSharingTaskController::clearResources();
    // Goes through the setter so that the browser loses its delegate too. The inbox URL and the
    // storage item stay, so the file remains on disk and the title still works.
    setBrowserController(nullptr);
    m_documentURL.reset();
}
