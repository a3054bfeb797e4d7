/*
 * Runs a print task over the main documents storage: it makes storage screens, opens a chosen
 * document in a browser and answers the requests of both. Screens report back through delegates
 * that private setters attach and detach, so a replaced browser or URL screen stops calling in.
 * File URLs enter through handleURL, which clears old state and builds a browser or folder screen
 * that contentViewController prefers over the storage screen. Two flags steer presentation: one
 * refuses a new selection during a transition, the other adds the Done button. On a pad the
 * document display controller shows the browser, on a phone a navigation stack does.
 */
#include "printui/tasks/MPPrintSavedFilesTaskController.h"

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageItem.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"

PLATFORM_DEFINE_CLASS(MPPrintSavedFilesTaskController);

namespace mp_saved_files_task_detail {

bool padIdiom() { return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

// Null when the main storage has no root item; itemAtPath passes that on as a missing item.
std::shared_ptr<MPStorageItemsContainer> mainRootContainer()
{
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    return root ? root->container() : nullptr;
}

// Searches from the root's container by absolute path. URL handling takes a null result as an
// unknown path and falls back to the root folder.
MPStorageItemRef itemAtPath(const std::string& path)
{
    auto container = mainRootContainer();
    return container ? container->childWithAbsolutePath(path) : nullptr;
}

// A new name that names one entry in its folder: not empty, no "/", not
// hidden (a leading ".").
bool isValidItemName(const std::optional<std::string>& name)
{
    // The order matters: an absent name must be caught before it is dereferenced, and front()
    // needs a non-empty string. So "a/b" and ".notes" are refused, while "notes.v2" passes.
    return name && !name->empty() && name->find('/') == std::string::npos && name->front() != '.';
}

// Whether `prefix`'s path components lead `path`'s.
bool pathComponentsLead(const std::string& prefix, const std::string& path)
{
    // Comparing whole components instead of characters keeps sibling folders apart: /docs/a leads
    // /docs/a/f.pdf but not /docs/ab/f.pdf. Equal paths count as leading too.
    const std::filesystem::path a(prefix), b(path);
    auto i = a.begin(), j = b.begin();
    for (; i != a.end(); ++i, ++j) {
        if (i->empty())
            continue;
        // A prefix with more components than the path can't lead it, and the end test has to come
        // before j is dereferenced.
        if (j == b.end() || *i != *j)
            return false;
    }
    return true;
}

} // namespace mp_saved_files_task_detail

// The browser is hidden while the task still holds it. Then its delegate is detached, so a browser
// that outlives the task doesn't keep it as its delegate.
MPPrintSavedFilesTaskController::~MPPrintSavedFilesTaskController()
{
    if (auto display = documentDisplayController(); display && m_browserController)
        display->hideBrowserController(m_browserController);
    if (m_browserController)
        m_browserController->setDelegate({});
}

// Turns the base's self reference into a pointer to this class, from which callers cast to the
// delegate interface they need. The cast gives null if selfRef is empty.
std::shared_ptr<MPPrintSavedFilesTaskController> MPPrintSavedFilesTaskController::savedSelf()
{
    return std::dynamic_pointer_cast<MPPrintSavedFilesTaskController>(selfRef());
}

// cloudStorageGANLabelForStorageName compares against the same localized key to recognise the
// local storage, so the two have to change together.
std::string MPPrintSavedFilesTaskController::title() const { return platform::localized("cDocuments"); }

std::shared_ptr<platform::Image> MPPrintSavedFilesTaskController::icon() const { return platform::Image::named("icon-document-normal"); }

std::shared_ptr<platform::Image> MPPrintSavedFilesTaskController::highlightedIcon() const
{
    return platform::Image::named("icon-document-pressed");
}

// Picks the screen class by idiom. Without a folder there is no screen, so callers have to cope
// with null.
std::shared_ptr<MPDocumentStorageController> MPPrintSavedFilesTaskController::storageScreenOnFolder(const MPStorageItemRef& folder) const
{
    if (!folder)
        return nullptr;
    if (mp_saved_files_task_detail::padIdiom())
        return std::make_shared<MPiPadMainDocumentsStorageController>(folder);
    return std::make_shared<MPiPhoneMainDocumentsStorageController>(folder);
}

// Called by documentStorageController when it holds no screen. The result is null when the storage
// has no root item.
std::shared_ptr<MPDocumentStorageController> MPPrintSavedFilesTaskController::newDocumentStorageController()
{
    return storageScreenOnFolder(MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem());
}

// Makes the storage screen on first use and keeps it. If the factory returns null nothing is kept,
// so the next call tries again.
std::shared_ptr<MPDocumentStorageController> MPPrintSavedFilesTaskController::documentStorageController()
{
    if (!m_documentStorageController) {
        m_documentStorageController = newDocumentStorageController();
        if (m_documentStorageController)
            m_documentStorageController->setDelegate(std::static_pointer_cast<MPDocumentStorageControllerDelegate>(savedSelf()));
    }
    return m_documentStorageController;
}

// The delegate is detached before the pointer is dropped, because another owner, such as a
// navigation stack, may keep the screen alive.
void MPPrintSavedFilesTaskController::forgetDocumentStorageController()
{
    if (m_documentStorageController)
        m_documentStorageController->setDelegate({});
    m_documentStorageController.reset();
}

// Each call also sets the analytics content source, including the calls made from inside this
// class when a browser is dismissed or a rename completes.
platform::ViewControllerRef MPPrintSavedFilesTaskController::contentViewController()
{
    MPGANEnvironment::environment().contentSource = "Documents";
    if (m_handleUrlViewController)
        return m_handleUrlViewController;
    return documentStorageController();
}

// Hands the delegate role over with the browser: the old one is detached before the new one is
// attached. Null just detaches, and passing the current browser changes nothing.
void MPPrintSavedFilesTaskController::setBrowserController(std::shared_ptr<MPStoredDocumentBrowserController> browser)
{
    if (browser == m_browserController)
        return;
    if (m_browserController)
        m_browserController->setDelegate({});
    m_browserController = std::move(browser);
    if (m_browserController)
        m_browserController->setDelegate(std::static_pointer_cast<MPStoredDocumentBrowserControllerDelegate>(savedSelf()));
}

// Swaps the folder screen made for a URL, with the same delegate handover as setBrowserController.
void MPPrintSavedFilesTaskController::setHandleUrlDocumentStorageController(std::shared_ptr<MPDocumentStorageController> controller)
{
    if (controller != m_handleUrlDocumentStorageController) {
        if (m_handleUrlDocumentStorageController)
            m_handleUrlDocumentStorageController->setDelegate({});
        m_handleUrlDocumentStorageController = std::move(controller);
        if (m_handleUrlDocumentStorageController)
            m_handleUrlDocumentStorageController->setDelegate(std::static_pointer_cast<MPDocumentStorageControllerDelegate>(savedSelf()));
    }
    // Set even when the controller is unchanged, since presenting a document clears the flag. A
    // URL folder screen turns the Done button on for the next document, null turns it off.
    m_shouldShowDoneButton = m_handleUrlDocumentStorageController != nullptr;
}

bool MPPrintSavedFilesTaskController::canHandeURL(const platform::URL& url) const { return url.isFileURL(); }

// Old state goes first, because updateHandleURLViewControllerWithURL doesn't drop the print
// screen, the sub-browser or the document URL. The result is true even when the path matches no
// item.
bool MPPrintSavedFilesTaskController::handleURL(const platform::URL& url)
{
    clearResources();
    updateHandleURLViewControllerWithURL(url);
    // clearResources leaves this flag alone. If an interrupted transition had left it false, the
    // storage screen would keep refusing selections.
    m_shouldShowBrowser = true;
    return true;
}

// Enters URL handling for a URL with a path and leaves it for nullopt or an empty path. Leaving
// also switches the Done button flag off, through the setter.
void MPPrintSavedFilesTaskController::updateHandleURLViewControllerWithURL(const std::optional<platform::URL>& url)
{
    if (!url || url->path().empty()) {
        setHandleUrlDocumentStorageController(nullptr);
        m_handleUrlViewController.reset();
        // The browser can stay open after URL handling ends, so it is switched from Done to Back.
        if (m_browserController)
            m_browserController->setNavigationItemsOption(kMPNavigationItemsBackButton);
        return;
    }
    auto item = mp_saved_files_task_detail::itemAtPath(url->path());
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    // On a phone an item directly under the root opens in its own browser, without a folder
    // screen. With the root at /docs, /docs/f.pdf takes this branch, while /docs/a/f.pdf goes on
    // to the screen of folder a.
    if (!isPad() && item && item->parent() == root) {
        auto browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
        browser->setNavigationItemsOption(kMPNavigationItemsDoneButton);
        setBrowserController(browser);
        // From here both members hold the same browser; documentStorageControllerWillDeleteItems
        // compares them to recognise this case.
        m_handleUrlViewController = browser;
        return;
    }
    setHandleUrlDocumentStorageController(handleUrlDocumentStorageControllerWithURL(*url));
    m_handleUrlViewController = m_handleUrlDocumentStorageController;
}

// Resolves the folder to show: the item itself if it has a container, otherwise its parent, and
// the root when the path is unknown or there is no parent.
std::shared_ptr<MPDocumentStorageController> MPPrintSavedFilesTaskController::handleUrlDocumentStorageControllerWithURL(const platform::URL& url)
{
    auto item = mp_saved_files_task_detail::itemAtPath(url.path());
    MPStorageItemRef folder;
    if (item)
        folder = item->container() ? item : item->parent();
    if (!folder)
        folder = MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem();
    auto screen = storageScreenOnFolder(folder);
    // The storage screen already shows this folder, so it gives way to the new screen instead of
    // leaving the task with two for one folder. documentStorageController makes another when next
    // asked.
    if (screen && m_documentStorageController && screen->rootItem() == m_documentStorageController->rootItem()) {
        m_documentStorageController->setDelegate({});
        m_documentStorageController.reset();
    }
    return screen;
}

// Opens the chosen document in a new browser. Callers that respect
// documentStorageControllerShouldSelectDocument don't get here during a transition; the pad branch
// tests the flag again itself.
void MPPrintSavedFilesTaskController::documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller,
    const MPStorageItemRef& item, bool animated)
{
    auto* navigation = controller.navigationController();
    std::vector<platform::ViewControllerRef> stack;
    if (navigation) {
        stack = navigation->viewControllers();
        // A storage screen on top without a root item has nothing to go back to, so it is left out
        // of the stack. The trimmed stack is applied in the phone branch, before the browser is
        // pushed.
        if (auto top = stack.empty() ? nullptr : std::dynamic_pointer_cast<MPDocumentStorageController>(stack.back()); top && !top->rootItem())
            stack.pop_back();
    }
    const bool cloudItem = std::dynamic_pointer_cast<MPCloudStorageItem>(item) != nullptr;
    if (isPad()) {
        if (m_shouldShowBrowser) {
            auto browser = std::make_shared<MPiPadStoredDocumentBrowserController>(item);
            setBrowserController(browser);
            if (cloudItem) {
                browser->setHideDelete(true);
                browser->setHideRename(true);
            }
            browser->setNavigationItemsOption(m_shouldShowDoneButton ? kMPNavigationItemsDoneButton : kMPNavigationItemsNone);
            // Cleared before the browser is shown, so a second selection is refused until
            // didShowViewController reports this browser.
            m_shouldShowBrowser = false;
            if (auto display = documentDisplayController())
                display->showBrowserController(browser);
            // Without a navigation controller there is no didShowViewController call to wait for,
            // so the flag goes straight back to true. Otherwise no further document could be
            // opened.
            if (auto* browserNavigation = browser->navigationController())
                browserNavigation->setDelegate(std::static_pointer_cast<platform::NavigationControllerDelegate>(savedSelf()));
            else
                m_shouldShowBrowser = true;
        }
        // The Done button is meant for one presentation after a URL, so the flag is used up here
        // even if no browser was made.
        m_shouldShowDoneButton = false;
        return;
    }
    // Applying the trimmed stack first means that Back from the new browser doesn't land on the
    // screen without a root item.
    if (navigation)
        navigation->setViewControllers(stack, animated);
    auto browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(item);
    setBrowserController(browser);
    if (cloudItem) {
        browser->setHideDelete(true);
        browser->setHideRename(true);
    }
    // Back and Done are option bits joined with |. A document opened from a URL's folder screen
    // gets both, another gets Back alone.
    browser->setNavigationItemsOption(kMPNavigationItemsBackButton | (m_shouldShowDoneButton ? kMPNavigationItemsDoneButton : 0));
    if (navigation)
        navigation->pushViewController(browser, animated);
    setTopViewController(browser);
    m_shouldShowDoneButton = false;
}

bool MPPrintSavedFilesTaskController::documentStorageControllerShouldSelectDocument(MPDocumentStorageController&, const MPStorageItemRef&)
{
    return m_shouldShowBrowser;
}

// Ends the wait that began when a browser or sub-browser was presented. Other controllers, such as
// a storage screen, leave the flag as it is.
void MPPrintSavedFilesTaskController::didShowViewController(platform::NavigationController&, platform::ViewController& controller, bool)
{
    if (&controller == m_browserController.get() || &controller == m_subBrowserController.get())
        m_shouldShowBrowser = true;
}

// Refuses selections until the sub-browser is on screen. It has to be remembered here, since
// didShowViewController recognises it by pointer.
void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToPresentContentBrowserController(MPStoredDocumentBrowserController&,
    const std::shared_ptr<MPStoredDocumentBrowserController>& content)
{
    m_shouldShowBrowser = false;
    m_subBrowserController = content;
}

// The ordinary storage screen reports to the same delegate, so the identity test keeps its
// disappearance from ending URL handling.
void MPPrintSavedFilesTaskController::documentStorageControllerDidDisappear(MPDocumentStorageController& controller)
{
    if (&controller == m_handleUrlDocumentStorageController.get())
        updateHandleURLViewControllerWithURL(std::nullopt);
}

// On a phone a URL may have opened this browser directly. When it hides, URL handling ends and
// contentViewController goes back to the storage screen.
void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerDidHide(MPStoredDocumentBrowserController& browser)
{
    if (!isPad() && m_handleUrlViewController.get() == &browser)
        updateHandleURLViewControllerWithURL(std::nullopt);
}

void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToDismiss(MPStoredDocumentBrowserController& browser)
{
    if (isPad()) {
        auto display = documentDisplayController();
        if (display) {
            // While URL handling lasts, contentViewController yields the URL screen, and its
            // navigation is the one to pop. That is why URL handling is ended at the bottom and
            // not before this.
            if (auto content = contentViewController(); content && content->navigationController())
                (void)content->navigationController()->popViewController(false);
            display->hideDisplayController();
        }
    } else if (auto* navigation = browser.navigationController()) {
        (void)navigation->popToRootViewController(true);
    }
    updateHandleURLViewControllerWithURL(std::nullopt);
}

// Takes the browser off screen but keeps m_browserController, so callers that are done with it
// follow up with setBrowserController(nullptr).
void MPPrintSavedFilesTaskController::hideBrowserAnimated(bool animated)
{
    if (!m_browserController)
        return;
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->hideBrowserController(m_browserController);
        return;
    }
    if (auto* navigation = m_browserController->navigationController()) {
        auto stack = navigation->viewControllers();
        // Erasing the browser from wherever it sits, instead of popping the top, also works when a
        // print screen lies above it, and leaves that screen in place.
        std::erase(stack, std::static_pointer_cast<platform::ViewController>(m_browserController));
        navigation->setViewControllers(stack, animated);
    }
}

// Tells whether a deletion takes away the document on screen, directly or with a folder above it.
// With /docs/a/f.pdf shown, deleting folder /docs/a gives true and deleting /docs/b gives false.
bool MPPrintSavedFilesTaskController::needHideBrowserForDeletedItems(const MPStorageItems& items) const
{
    if (!m_browserController)
        return false;
    auto shown = m_browserController->documentItem();
    if (!shown)
        return false;
    const std::string shownPath = shown->URL().path();
    for (const auto& item : items) {
        if (!item)
            continue;
        // In rename mode the shown item itself doesn't count, so the browser stays open. A deleted
        // folder above it still does.
        if (item == shown && !m_browserController->isInRenameMode())
            return true;
        if (item->container() && mp_saved_files_task_detail::pathComponentsLead(item->URL().path(), shownPath))
            return true;
    }
    return false;
}

void MPPrintSavedFilesTaskController::documentStorageControllerWillDeleteItems(MPDocumentStorageController&, const MPStorageItems& items)
{
    for (const auto& item : items) {
        if (!item)
            continue;
        item->invalidate();
        if (!m_handleUrlViewController)
            continue;
        MPStorageItemRef handled;
        // Equality with the non-null URL screen proves that m_browserController can be
        // dereferenced. The handled item is that browser's document, or else the root item of the
        // URL's folder screen.
        if (m_handleUrlViewController == m_browserController && !m_browserController->isInRenameMode())
            handled = m_browserController->documentItem();
        else if (m_handleUrlViewController == m_handleUrlDocumentStorageController)
            handled = m_handleUrlDocumentStorageController->rootItem();
        if (handled && handled == item)
            updateHandleURLViewControllerWithURL(std::nullopt);
    }
    // Ending URL handling above leaves m_browserController set, so this test still sees it. Hiding
    // needs the pointer as well, hence the reset comes last.
    if (needHideBrowserForDeletedItems(items)) {
        hideBrowserAnimated(true);
        setBrowserController(nullptr);
    }
}

// The browser and print screen are put away before the child is deleted, so neither is still held
// for a document that is gone. An item that isn't local is ignored before any screen is touched.
void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToDeleteDocument(MPStoredDocumentBrowserController& browser,
    const MPStorageItemRef& item)
{
    if (!std::dynamic_pointer_cast<MPLocalStorageItem>(item))
        return;
    hideBrowserAnimated(true);
    if (m_handleUrlViewController.get() == &browser)
        updateHandleURLViewControllerWithURL(std::nullopt);
    setBrowserController(nullptr);
    setPrintViewController(nullptr);
    auto parent = item->parent();
    if (auto container = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(parent ? parent->container() : nullptr))
        (void)container->deleteChild(item);
}

// An editable, unlocked local item can be renamed unless its parent's container has locked
// children. Without a local parent container there is nothing more to check and the answer is yes.
bool MPPrintSavedFilesTaskController::storedDocumentBrowserControllerCanRenameItem(MPStoredDocumentBrowserController&, const MPStorageItemRef& item)
{
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    if (!local || !local->isEditable() || local->isLocked())
        return false;
    auto parent = item->parent();
    auto container = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(parent ? parent->container() : nullptr);
    return !container || !container->hasLockedChildren();
}

// Checks the parent, then whether the name is taken, then its form, and finally moves the item
// within its folder. Early exits call completion directly; after a move it is called from the
// callback.
void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToRenameDocument(MPStoredDocumentBrowserController&,
    const std::shared_ptr<MPLocalStorageItem>& item, const std::optional<std::string>& newName, RenameCompletion completion)
{
    auto parent = item ? item->parent() : nullptr;
    auto parentContainer = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(parent ? parent->container() : nullptr);
    if (!parentContainer) {
        completion(false, platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    if (newName && parentContainer->childWithName(*newName)) {
        // The name is the item's own, so nothing has to move and the rename counts as done. Under
        // a different name the existing child is a conflict.
        if (*newName == item->name())
            completion(true, std::nullopt);
        else
            completion(false, MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), *newName));
        return;
    }
    // An empty name too would move the file onto its folder's own path.
    if (!mp_saved_files_task_detail::isValidItemName(newName)) {
        completion(false, platform::localized("cTheNameEnteredIsNotValidDot"));
        return;
    }
    // The destination: the item's folder, relative to the parent's container.
    const std::string containerPath = parentContainer->path();
    std::string folderPath = platform::FileManager::deletingLastPathComponent(item->path());
    // With the container at /docs and the item at /docs/a/f.pdf, the folder is /docs/a and this
    // leaves "/a", then "a" without the slash. An item directly in /docs leaves an empty string
    // and stays in the parent's container.
    std::string relative = folderPath.starts_with(containerPath) ? folderPath.substr(containerPath.size()) : folderPath;
    if (relative.starts_with("/"))
        relative.erase(0, 1);
    std::shared_ptr<MPStorageItemsContainer> destination = parentContainer;
    if (!relative.empty()) {
        auto child = parentContainer->childWithPath(relative);
        // Null when no child matches or the child has no container; the callback tests for this
        // before it updates the selection.
        destination = child ? child->container() : nullptr;
    }
    // A weak pointer, so a pending move doesn't keep the task alive. If the task is gone,
    // completion still runs and just the selection update is skipped.
    std::weak_ptr<MPPrintSavedFilesTaskController> weak = savedSelf();
    // A copy, because newName is a reference that may not outlive this call, while the callback
    // can.
    const std::string name = *newName;
    parentContainer->moveItem(item, name, destination, [weak, destination, name, completion](bool success) {
        if (!success) {
            completion(false, MPDocumentsStorageTexts::format(platform::localized("cMakeSureThatTheNameYou_Message"),
                                  platform::Device::currentDevice()->localizedModel()));
            return;
        }
        if (auto self = weak.lock(); self && destination) {
            // The content may be a browser instead of a storage screen, and then there is no
            // selection to update. The item is looked up again under its new name.
            if (auto screen = std::dynamic_pointer_cast<MPDocumentStorageController>(self->contentViewController()))
                screen->updateContentControllerSelectionWithStorageItem(destination->childWithName(name));
        }
        completion(true, std::nullopt);
    });
}

void MPPrintSavedFilesTaskController::rename()
{
    if (m_browserController)
        m_browserController->activateRenameMode();
}

// Matching is exact, including case, and a name that isn't in the table becomes Other.
std::optional<std::string> MPPrintSavedFilesTaskController::cloudStorageGANLabelForStorageName(const std::string& storageName) const
{
    if (storageName == platform::localized("cDocuments"))
        return std::nullopt;
    // The last two names share one label, so both count as the same service.
    static const std::pair<const char*, const char*> kLabels[] = {
        { "Box", "Box" },
        { "Google Drive", "Google Drive" },
        { "Dropbox", "Dropbox" },
        { "Evernote", "Evernote" },
        { "\xE5\x8D\xB0\xE8\xB1\xA1\xE7\xAC\x94\xE8\xAE\xB0", "Evernote" },
    };
    for (const auto& [name, label] : kLabels) {
        if (storageName == name)
            return std::string(label);
    }
    return std::string("Other");
}

// The reset comes first, so a browser isn't handed the web view as the previous one left it.
std::shared_ptr<platform::WebView> MPPrintSavedFilesTaskController::contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController&)
{
    resetContentWebView();
    return contentWebView();
}

void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController& browser,
    const MPStorageItemRef& item)
{
    shareStoredDocument(browser, browser.actionButton(), item);
}

void MPPrintSavedFilesTaskController::storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController&,
    const MPStorageItemRef& item)
{
    std::optional<platform::URL> url;
    // title() is virtual, so a derived task titled after a cloud service reports that service's
    // label, while this class's own title gives none. m_documentURL keeps its old value if url
    // stays empty.
    auto screen = printScreenForStoredDocument(item, "Files", cloudStorageGANLabelForStorageName(title()), url);
    if (url)
        m_documentURL = url;
    showPrintController(screen);
}

void MPPrintSavedFilesTaskController::showPrintController(const std::shared_ptr<GBPrintViewController>& controller)
{
    // One print screen at a time: a request is dropped while another is held, until
    // printControllerDidFinish or a clean-up releases it.
    if (!controller || printViewController())
        return;
    MPPrintingTaskController::showPrintController(controller);
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->showPrintPreviewController(controller);
        return;
    }
    if (!m_browserController)
        return;
    // The phone's print screen goes onto the browser's navigation stack, and a landscape interface
    // is turned to portrait before the push.
    const auto orientation = m_browserController->interfaceOrientation();
    if (orientation == platform::InterfaceOrientation::LandscapeLeft || orientation == platform::InterfaceOrientation::LandscapeRight)
        platform::Screen::main().setOrientation(platform::InterfaceOrientation::Portrait);
    if (auto* navigation = m_browserController->navigationController())
        navigation->pushViewController(controller, true);
}

void MPPrintSavedFilesTaskController::printControllerDidFinish(GBPrintViewController& controller)
{
    // A report from a print screen that is no longer held must not close the current one.
    if (printViewController().get() != &controller)
        return;
    if (isPad()) {
        if (auto display = documentDisplayController())
            display->hidzAdadePreviewController(printViewController());
    } else {
        MPPrintingTaskController::printControllerDidFinish(controller);
    }
    // Released last, because the pad's hide call above passes the held controller.
    setPrintViewController(nullptr);
}

// The storage screen survives this; forgetDocumentStorageController is what drops it. The setters
// are used where a delegate has to be detached.
void MPPrintSavedFilesTaskController::clearResources()
{
    MPSharingTaskController::clearResources();
    setBrowserController(nullptr);
    m_subBrowserController.reset();
    m_documentURL.reset();
    setHandleUrlDocumentStorageController(nullptr);
    m_handleUrlViewController.reset();
    setPrintViewController(nullptr);
}
