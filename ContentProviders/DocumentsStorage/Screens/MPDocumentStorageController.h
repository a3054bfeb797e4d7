#pragma once
// The storage browser: one folder of a document storage as a list. A
// sub-folder pushes a new browser of the same class (the new one has this
// one as delegate, so the owner at the bottom of the stack hears every
// level); a document goes to the delegate, which opens it. The folder is
// prepared every time the browser comes on screen; a failed load shows an
// alert once. `MPMainDocumentsStorageController` and its tablet and phone
// variants browse the main documents storage. A handled URL (a file just
// saved, say) opens its document: on the tablet the row is selected and
// the document goes to the delegate once per URL, on the phone it is
// chosen as by a tap. While the folder prepares, a loading message covers
// the list; a folder that disappears takes its browser and every deeper
// one off the stack. The main storage's browser edits: Edit, then Select
// All and Delete in the toolbar, with check marks on the items that may be
// deleted, and the deletion behind a processing dialog. Lives on the main
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPURLHandler.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPProgressView.h"

class MPDocumentStorageController;
class MPEmptyHolderViewController;

// Every operation is optional.
class MPDocumentStorageControllerDelegate {
public:
    virtual ~MPDocumentStorageControllerDelegate() = default;
    virtual void documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item,
        bool animated) { }
    virtual void documentStorageControllerWillDeleteItems(MPDocumentStorageController& controller, const MPStorageItems& items) { }
    // YES when not implemented.
    virtual bool documentStorageControllerShouldSelectDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item) { return true; }
    virtual void documentStorageControllerDidDisappear(MPDocumentStorageController& controller) { }
    virtual void documentStorageControllerDidFailToPresentItem(MPDocumentStorageController& controller, const MPStorageItemRef& item) { }
};

class MPDocumentStorageController : public platform::ViewController,
                                    public MPDocumentStorageControllerDelegate,
                                    public IMPDocumentTableViewControllerDataSource,
                                    public IMPDocumentTableViewControllerDelegate,
                                    public MPStorageItemDelegate,
                                    public MPStorageItemsContainerDelegate,
                                    public MPURLHandlerViewController {
    PLATFORM_CLASS(MPDocumentStorageController, platform::ViewController)
public:
    // None for no item.
    [[nodiscard]] static std::shared_ptr<MPDocumentStorageController> initWithRootStorageItem(const MPStorageItemRef& item);
    explicit MPDocumentStorageController(MPStorageItemRef root);
    ~MPDocumentStorageController() override;

    [[nodiscard]] const MPStorageItemRef& rootItem() const { return m_rootItem; }
    [[nodiscard]] std::shared_ptr<MPDocumentStorageControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPDocumentStorageControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<MPDocumentTableViewController> contentController();
    // The list of the browser's class, made once by `contentController`.
    [[nodiscard]] virtual std::shared_ptr<MPDocumentTableViewController> newContentController() const;
    // Whether the folder is prepared each time the browser comes on screen.
    [[nodiscard]] virtual bool needsReloadRootItem() const { return true; }
    [[nodiscard]] std::shared_ptr<MPEmptyHolderViewController> emptyContentController();
    [[nodiscard]] const std::shared_ptr<MPDocumentStorageController>& selectedItemController() const { return m_selectedItemController; }
    void setSelectedItemController(std::shared_ptr<MPDocumentStorageController> controller);
    [[nodiscard]] const std::shared_ptr<platform::AlertController>& errorAlert() const { return m_errorAlert; }

    void updateContentControllerSelectionWithStorageItem(const MPStorageItemRef& item);
    virtual void setupCurrentContentController();
    virtual void updateAppearance()
    {
        updateBarButtonItems();
        updateEmptyContentHolder();
    }
    virtual void setupBarButtonItems() { }
    virtual void updateBarButtonItems() { }
    [[nodiscard]] bool isEditSelectionMode() const { return m_editSelectionMode; }
    void setEditing(bool editing, bool animated) override;
    [[nodiscard]] std::shared_ptr<MPProgressViewController> progressViewController();
    void showLoadingController();
    void hideLoadingController();
    virtual void updateEmptyContentHolder();
    virtual void onSelectItem(const MPStorageItemRef& item, bool animated);
    virtual void pushControllerForItem(const MPStorageItemRef& item, bool animated);
    // A browser of the same class on `item`.
    [[nodiscard]] virtual std::shared_ptr<MPDocumentStorageController> newControllerForItem(const MPStorageItemRef& item) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    // The list.
    bool documentTableViewControllerShouldEnterEditSelectionMode(MPDocumentTableViewController&) override { return m_editSelectionMode; }
    bool documentTableViewControllerShouldSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item) override;
    void documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item) override;
    void documentTableViewControllerDidBeginEditing(MPDocumentTableViewController&, bool animated) override;
    void documentTableViewControllerDidEndEditing(MPDocumentTableViewController&, bool animated) override;
    // The navigation bar stays while the list searches (see "Deviations"
    // in docs/architecture.md).
    bool documentTableViewControllerShouldDismissSearch(MPDocumentTableViewController&) override { return !navigationController(); }
    // The folder.
    void storageItemDidStartPreparingForPresentation(MPStorageItem& item) override;
    void storageItemDidInvalidate(MPStorageItem& item) override;
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override;
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override;
    void containerWillDeleteChildren(MPStorageItemsContainer& container, const MPStorageItems& children) override;
    void containerDidUpdateChildren(MPStorageItemsContainer& container) override;
    // A sub-browser: passed on to this browser's delegate.
    void documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item,
        bool animated) override;
    void documentStorageControllerWillDeleteItems(MPDocumentStorageController& controller, const MPStorageItems& items) override;
    bool documentStorageControllerShouldSelectDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item) override;
    void documentStorageControllerDidFailToPresentItem(MPDocumentStorageController& controller, const MPStorageItemRef& item) override;
    // A handled URL: the item at its path, or the folder's first visible
    // child when the URL is the folder's own.
    void higlightHandledURL(const platform::URL& url) override;
    [[nodiscard]] bool isItemShowedAtURL(const platform::URL& url) override;
    [[nodiscard]] bool hasHighlightedURL() const override { return m_hasHighlightedURL; }
    void setHasHighlightedURL(bool highlighted) override { m_hasHighlightedURL = highlighted; }

protected:
    void becomeRootItemDelegate();
    // Popped, or no longer in a navigation controller at all.
    [[nodiscard]] bool hasLeftNavigation() const;

private:
    MPStorageItemRef m_rootItem;
    std::weak_ptr<MPDocumentStorageControllerDelegate> m_delegate;
    std::shared_ptr<MPDocumentTableViewController> m_contentController;
    bool m_contentInstalled { false };
    std::shared_ptr<MPEmptyHolderViewController> m_emptyContentController;
    std::shared_ptr<MPDocumentStorageController> m_selectedItemController;
    std::shared_ptr<platform::AlertController> m_errorAlert;
    std::shared_ptr<MPProgressViewController> m_progressViewController;
    std::optional<platform::URL> m_handledItemURL;
    bool m_hasHighlightedURL { false };
    bool m_editSelectionMode { false };
};

// The browser of the main documents storage.
class MPMainDocumentsStorageController : public MPDocumentStorageController {
    PLATFORM_CLASS(MPMainDocumentsStorageController, MPDocumentStorageController)
public:
    using MPDocumentStorageController::MPDocumentStorageController;
    // On the main storage's root folder.
    MPMainDocumentsStorageController();

    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> editBarButtonItem();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> selectAllBarButtonItem();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> deleteSelectedBarButtonItem();
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& editButton() const { return m_editButton; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& selectAllButton() const { return m_selectAllButton; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& deleteButton() const { return m_deleteButton; }
    [[nodiscard]] std::shared_ptr<MPDecoratedProgressViewController> decoratedProgressController();
    [[nodiscard]] bool hasBackgroundActivity() const { return m_hasBackgroundActivity; }
    // The visible children that may be deleted, worked out when first asked
    // for after the folder's children changed.
    [[nodiscard]] const MPStorageItems& selectableItems()
    {
        updateSelectableItems();
        return m_selectableItems;
    }

    void edit();
    // Select All: selects every selectable item, or none when all are.
    void updateSelection();
    void selectAllItems();
    void deselectAllItems();
    void deleteSelectedDocuments();
    void deleteDocuments(const MPStorageItems& items, std::function<void()> completion);
    // Editable, unlocked, downloaded, and for a folder: nothing inside it
    // locked or not downloaded.
    [[nodiscard]] bool canSelectItem(const MPStorageItemRef& item) const;
    [[nodiscard]] bool canEditItem(const MPStorageItemRef& item) const { return canSelectItem(item) && isEditing(); }
    void updateSelectableItems();
    bool updateEditCapability();
    void updateEditBarButtonItem();
    void updateDeleteBarButtonItem();
    void updateSelectAllBarButtonItem();
    void setupBarButtonItems() override;
    void updateBarButtonItems() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool documentTableViewControllerCanEditStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item) override
    {
        return canEditItem(item);
    }
    void documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) override;
    void storageItemDidStartPreparingForPresentation(MPStorageItem& item) override;
    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override;
    void containerDidUpdateChildren(MPStorageItemsContainer& container) override;
    void containerDidDeleteChildAtIndex(MPStorageItemsContainer& container, std::int32_t index) override;

private:
    std::shared_ptr<MPBarItemButton> m_editButton, m_selectAllButton, m_deleteButton;
    std::shared_ptr<platform::BarButtonItem> m_editItem, m_selectAllItem, m_deleteItem;
    std::shared_ptr<MPDecoratedProgressViewController> m_decoratedProgressController;
    MPStorageItems m_selectableItems;
    bool m_needUpdateSelectableItems { true };
    bool m_hasBackgroundActivity { false };
};

class MPiPadMainDocumentsStorageController : public MPMainDocumentsStorageController {
    PLATFORM_CLASS(MPiPadMainDocumentsStorageController, MPMainDocumentsStorageController)
public:
    using MPMainDocumentsStorageController::MPMainDocumentsStorageController;
    std::shared_ptr<MPDocumentStorageController> newControllerForItem(const MPStorageItemRef& item) const override;
};

class MPiPhoneMainDocumentsStorageController : public MPMainDocumentsStorageController {
    PLATFORM_CLASS(MPiPhoneMainDocumentsStorageController, MPMainDocumentsStorageController)
public:
    using MPMainDocumentsStorageController::MPMainDocumentsStorageController;
    std::shared_ptr<MPDocumentStorageController> newControllerForItem(const MPStorageItemRef& item) const override;
};
