/*
 * Declares a task that makes its own screens and serves as their delegate, so what happens on a
 * screen arrives as a call to one of the overrides. A URL can put another screen in front of the
 * storage screen, and updateHandleURLViewControllerWithURL enters and leaves that mode. The
 * storage screen is made on demand through a virtual factory, which a derived task can replace.
 * Browsers and URL folder screens have to be changed through the private setters, since assigning
 * the members directly would leave delegates attached to the wrong screens.
 */
#pragma once
// The print task behind the saved documents section: the storage screen of
// the main documents storage; a chosen document opens in a stored-document
// browser with print, share, rename and delete. File URLs the application
// is asked to show open their folder or document directly. The base of the
// cloud storage task, which supplies its own storage screen.
// Lives on the main thread.

#include <optional>

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSourceTask.h"
#include "ContentProviders/DocumentsStorage/Screens/MPStoredDocumentBrowserController.h"
#include "platform/ui/NavigationController.h"
#include "printui/tasks/MPFilesSourceTaskRelay.h"
#include "printui/tasks/MPSharingTaskController.h"

class MPPrintSavedFilesTaskController : public MPSharingTaskController,
                                        public MPFilesSourceTask,
                                        public MPStoredDocumentBrowserControllerDelegate,
                                        public MPDocumentStorageControllerDelegate,
                                        public platform::NavigationControllerDelegate {
    PLATFORM_CLASS(MPPrintSavedFilesTaskController, MPSharingTaskController)
public:
    MPPrintSavedFilesTaskController() = default;
    ~MPPrintSavedFilesTaskController() override;

    [[nodiscard]] std::string title() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> icon() const override;
    [[nodiscard]] std::shared_ptr<platform::Image> highlightedIcon() const override;
    // The URL-handling screen while there is one, else the storage screen.
    [[nodiscard]] platform::ViewControllerRef contentViewController() override;
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) override
    {
        setDocumentDisplayControllerRef(std::move(controller));
    }
    // The relay is kept in m_sourceRelay, so it lives as long as the task unless attach replaces
    // it.
    void setSourceDelegate(std::weak_ptr<MPFilesSourceTaskDelegate> delegate) override
    {
        MPFilesSourceTaskRelay::attach(*this, m_sourceRelay, std::move(delegate));
    }

    // Every file URL.
    [[nodiscard]] bool canHandeURL(const platform::URL& url) const override;
    // Drops the current browser, URL screen and print screen before opening the new target.
    bool handleURL(const platform::URL& url) override;
    // nullopt or an empty path ends URL handling and returns contentViewController to the storage
    // screen.
    void updateHandleURLViewControllerWithURL(const std::optional<platform::URL>& url);
    // Returns a new screen without storing it, but drops the storage screen if that one shows the
    // same folder.
    [[nodiscard]] std::shared_ptr<MPDocumentStorageController> handleUrlDocumentStorageControllerWithURL(const platform::URL& url);

    // Made on first use; null if the storage has no root item to show.
    [[nodiscard]] std::shared_ptr<MPDocumentStorageController> documentStorageController();
    [[nodiscard]] const std::shared_ptr<MPStoredDocumentBrowserController>& browserController() const { return m_browserController; }
    // Null outside URL handling. On a phone it can be the same object as browserController().
    [[nodiscard]] const platform::ViewControllerRef& handleUrlViewController() const { return m_handleUrlViewController; }
    // Filled when a print request yields a URL, and emptied by clearResources.
    [[nodiscard]] const std::optional<platform::URL>& documentURL() const { return m_documentURL; }
    // False while a browser is on its way to the screen; selections are refused until it turns
    // true.
    [[nodiscard]] bool isShouldShowBrowser() const { return m_shouldShowBrowser; }
    [[nodiscard]] bool shouldShowDoneButton() const { return m_shouldShowDoneButton; }

    // Does nothing without a browser, and leaves browserController() set afterwards.
    void hideBrowserAnimated(bool animated);
    // Null entries are skipped. A folder counts when it lies above the shown document, at whatever
    // depth.
    [[nodiscard]] bool needHideBrowserForDeletedItems(const MPStorageItems& items) const;
    void rename();
    // The analytics label of a storage; none for the local storage.
    [[nodiscard]] std::optional<std::string> cloudStorageGANLabelForStorageName(const std::string& storageName) const;

    // Storage screen.
    void documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item,
        bool animated) override;
    // Invalidates the items and closes screens that show them; the deletion itself isn't done
    // here.
    void documentStorageControllerWillDeleteItems(MPDocumentStorageController& controller, const MPStorageItems& items) override;
    bool documentStorageControllerShouldSelectDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item) override;
    void documentStorageControllerDidDisappear(MPDocumentStorageController& controller) override;

    // Browser.
    std::shared_ptr<platform::WebView> contentWebViewForStoredDocumentBrowserController(MPStoredDocumentBrowserController& browser) override;
    void storedDocumentBrowserControllerWantsToShareDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;
    void storedDocumentBrowserControllerWantsToPrintDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;
    void storedDocumentBrowserControllerWantsToPresentContentBrowserController(MPStoredDocumentBrowserController& browser,
        const std::shared_ptr<MPStoredDocumentBrowserController>& content) override;
    void storedDocumentBrowserControllerWantsToDeleteDocument(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;
    // Has to stay in step with the override below: true goes with an implemented
    // storedDocumentBrowserControllerCanRenameItem.
    bool implementsCanRenameItem() const override { return true; }
    bool storedDocumentBrowserControllerCanRenameItem(MPStoredDocumentBrowserController& browser, const MPStorageItemRef& item) override;
    bool implementsWantsToRenameDocument() const override { return true; }
    // newName may be absent or empty; both are reported through completion as an invalid name.
    void storedDocumentBrowserControllerWantsToRenameDocument(MPStoredDocumentBrowserController& browser,
        const std::shared_ptr<MPLocalStorageItem>& item, const std::optional<std::string>& newName, RenameCompletion completion) override;
    void storedDocumentBrowserControllerWantsToDismiss(MPStoredDocumentBrowserController& browser) override;
    void storedDocumentBrowserControllerDidHide(MPStoredDocumentBrowserController& browser) override;

    void didShowViewController(platform::NavigationController& navigation, platform::ViewController& controller, bool animated) override;

    // Ignores null and does nothing while another print screen is held.
    void showPrintController(const std::shared_ptr<GBPrintViewController>& controller) override;
    void printControllerDidFinish(GBPrintViewController& controller) override;
    // Keeps the storage screen, so its place in the folders isn't lost between documents.
    void clearResources() override;

protected:
    // A new storage screen on the main storage's root, of the idiom's class.
    [[nodiscard]] virtual std::shared_ptr<MPDocumentStorageController> newDocumentStorageController();
    // The storage screen is dropped; the next use makes a new one.
    void forgetDocumentStorageController();

private:
    // Supplies the shared reference from which the delegate pointers are cast.
    [[nodiscard]] std::shared_ptr<MPPrintSavedFilesTaskController> savedSelf();
    void setBrowserController(std::shared_ptr<MPStoredDocumentBrowserController> browser);
    void setHandleUrlDocumentStorageController(std::shared_ptr<MPDocumentStorageController> controller);
    // Chooses the pad or phone class; null for a null folder. The caller attaches the delegate.
    [[nodiscard]] std::shared_ptr<MPDocumentStorageController> storageScreenOnFolder(const MPStorageItemRef& folder) const;

    // Set with a URL's folder screen and used up by the next document presented.
    bool m_shouldShowDoneButton { false };
    // Starts true so the first selection is accepted.
    bool m_shouldShowBrowser { true };
    std::shared_ptr<MPDocumentStorageController> m_documentStorageController;
    std::shared_ptr<MPStoredDocumentBrowserController> m_browserController;
    // Kept so that didShowViewController can recognise the sub-browser by its address.
    std::shared_ptr<MPStoredDocumentBrowserController> m_subBrowserController;
    std::optional<platform::URL> m_documentURL;
    std::shared_ptr<MPDocumentStorageController> m_handleUrlDocumentStorageController;
    // Shares ownership with m_browserController or m_handleUrlDocumentStorageController, whichever
    // the URL led to, and has to be reset along with URL handling.
    platform::ViewControllerRef m_handleUrlViewController;
    std::shared_ptr<MPFilesSourceTaskRelay> m_sourceRelay;
};
