/*
 * Runs the folder browser for stored documents: one controller shows one folder, and choosing a
 * subfolder pushes another controller for it. On appearing, a controller becomes its root item's
 * delegate and starts loading if a reload is needed; the load's callbacks then install the list,
 * or raise an alert on failure. Deeper controllers report to the one that pushed them, so
 * presenting, deleting and failure events travel up to the outermost delegate. The main storage
 * subclasses add editing: the Edit, Select All and Delete buttons follow the list's checked items
 * and the folder's children, and must be refreshed when either changes.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/MPCellTheme.h"
#include "ui/MPEmptyHolderViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDocumentStorageController);
PLATFORM_DEFINE_CLASS(MPMainDocumentsStorageController);
PLATFORM_DEFINE_CLASS(MPiPadMainDocumentsStorageController);
PLATFORM_DEFINE_CLASS(MPiPhoneMainDocumentsStorageController);

using namespace platform;

// A null item gives a null controller, which pushControllerForItem() takes as nothing to push.
std::shared_ptr<MPDocumentStorageController> MPDocumentStorageController::initWithRootStorageItem(const MPStorageItemRef& item)
{
    if (!item)
        return nullptr;
    return std::make_shared<MPDocumentStorageController>(item);
}

MPDocumentStorageController::MPDocumentStorageController(MPStorageItemRef root) : m_rootItem(std::move(root))
{
    // The root may be null here, and later methods check for that too; a missing or empty name
    // falls back to the localized unknown-location title, so the screen has a title either way.
    const std::string name = m_rootItem ? m_rootItem->humanReadableName() : std::string {};
    ViewController::setTitle(name.empty() ? localized("cUnknownLocation") : name);
}

MPDocumentStorageController::~MPDocumentStorageController()
{
    if (!m_rootItem)
        return;
    // Loading still under way is stopped first, since nobody is left here to show its result.
    m_rootItem->cancelPreparingForPresentation();
    // The item can be shared with another browser that has become its delegate since; the link is
    // cut only when it still points here, so the other browser goes on receiving events.
    if (m_rootItem->delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        m_rootItem->setDelegate(nullptr);
}

std::shared_ptr<MPDocumentStorageController> MPDocumentStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return initWithRootStorageItem(item);
}

// Runs on each appearance rather than once, because another browser over the same item may have
// taken the delegate role in between. It cannot run from the constructor: the shared pointers
// below need an owner that already exists.
void MPDocumentStorageController::becomeRootItemDelegate()
{
    if (!m_rootItem)
        return;
    auto self = selfRef();
    // The pointer handed over shares ownership with this controller but addresses its
    // MPStorageItemDelegate base. A separate shared pointer made from the raw address would start
    // a second owner count and destroy the controller twice.
    m_rootItem->setDelegate(std::shared_ptr<MPStorageItemDelegate>(self, static_cast<MPStorageItemDelegate*>(this)));
    if (auto container = m_rootItem->container())
        container->setContainerDelegate(std::shared_ptr<MPStorageItemsContainerDelegate>(self, static_cast<MPStorageItemsContainerDelegate*>(this)));
}

std::shared_ptr<MPDocumentTableViewController> MPDocumentStorageController::newContentController() const
{
    return MPDocumentTableViewController::controllerForRootStorageItem(m_rootItem);
}

// The list is built on first use and kept; its data source and delegate are set at that moment
// only. Callers that must not create it, such as viewDidDisappear(), test m_contentController
// instead.
std::shared_ptr<MPDocumentTableViewController> MPDocumentStorageController::contentController()
{
    if (!m_contentController) {
        m_contentController = newContentController();
        auto self = selfRef();
        m_contentController->setDataSource(std::shared_ptr<IMPDocumentTableViewControllerDataSource>(self, static_cast<IMPDocumentTableViewControllerDataSource*>(this)));
        m_contentController->setDocumentDelegate(std::shared_ptr<IMPDocumentTableViewControllerDelegate>(self, static_cast<IMPDocumentTableViewControllerDelegate*>(this)));
    }
    return m_contentController;
}

std::shared_ptr<MPEmptyHolderViewController> MPDocumentStorageController::emptyContentController()
{
    if (!m_emptyContentController)
        m_emptyContentController = std::make_shared<MPEmptyHolderViewController>();
    return m_emptyContentController;
}

// Keeps the link to the browser pushed from this one. The old browser's delegate is cleared before
// it is replaced, so a browser that has been left no longer reports through this one; passing null
// just drops the link.
void MPDocumentStorageController::setSelectedItemController(std::shared_ptr<MPDocumentStorageController> controller)
{
    if (m_selectedItemController)
        m_selectedItemController->setDelegate({});
    m_selectedItemController = std::move(controller);
    if (m_selectedItemController)
        m_selectedItemController->setDelegate(
            std::shared_ptr<MPDocumentStorageControllerDelegate>(selfRef(), static_cast<MPDocumentStorageControllerDelegate*>(this)));
}

void MPDocumentStorageController::loadView()
{
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void MPDocumentStorageController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setToolbarHidden(true, animated);
    // The delegate is set before loading starts, because prepareForPresentation() reports its
    // start, finish and failure through it; the other way round, early callbacks could be lost or
    // reach another browser.
    becomeRootItemDelegate();
    if (m_rootItem && needsReloadRootItem())
        m_rootItem->prepareForPresentation();
    // Appearing means no deeper folder is on top any longer, so the link to it is dropped. From
    // here on, selection updates go to this browser's own list.
    setSelectedItemController(nullptr);
}

void MPDocumentStorageController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    // Loading stops also when a deeper screen merely covers this one; viewWillAppear() starts it
    // again on return if the root still needs a reload.
    if (m_rootItem)
        m_rootItem->cancelPreparingForPresentation();
    if (hasLeftNavigation() && m_contentController)
        m_contentController->updateSelectionWithStorageItem(nullptr);
}

// Tells being removed from being covered. Popped off the stack, the controller is moving from its
// parent or has no navigation controller, giving true; with a subfolder pushed on top, neither
// holds and the result is false, so the list keeps its selected row.
bool MPDocumentStorageController::hasLeftNavigation() const
{
    return !navigationController() || isMovingFromParentViewController();
}

unsigned MPDocumentStorageController::supportedInterfaceOrientations() const
{
    return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad ? OrientationMaskLandscape : OrientationMaskPortrait;
}

// Reached after a successful load and after a failed one. The list is installed once, guarded by
// m_contentInstalled, while the reload at the end happens on each call so that new children show
// up.
void MPDocumentStorageController::setupCurrentContentController()
{
    auto list = contentController();
    if (!m_contentInstalled) {
        m_contentInstalled = true;
        auto content = list->view();
        content->setFrame(view()->bounds());
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        // Containment order: the child is added before its view goes in, and is told of the move
        // once the view is in place.
        addChildViewController(list);
        view()->addSubview(content);
        list->didMoveToParentViewController(this);
    }
    list->forceReloadDataWithDelay(0);
}

void MPDocumentStorageController::updateEmptyContentHolder()
{
    auto container = m_rootItem ? m_rootItem->container() : nullptr;
    // The placeholder is for local containers only. The cast also gives null for a missing root or
    // container, so the code below can use the container freely.
    if (!std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(container))
        return;
    auto placeholder = emptyContentController()->view();
    const bool empty = container->numberOfVisibleChildren() == 0;
    placeholder->setHidden(!empty);
    if (!empty)
        return;
    if (placeholder->superview() != view().get()) {
        placeholder->setFrame(view()->bounds());
        placeholder->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        view()->addSubview(placeholder);
    }
    // The list may have been added to the view after the placeholder, which would leave it
    // covered; it is raised each time the folder is found empty.
    view()->bringSubviewToFront(placeholder.get());
}

// Passes the item down the chain of pushed browsers until one has no deeper browser, and that one
// marks it in its list. With A, B and C open in a row, a call on A ends in C's list.
void MPDocumentStorageController::updateContentControllerSelectionWithStorageItem(const MPStorageItemRef& item)
{
    if (m_selectedItemController)
        m_selectedItemController->updateContentControllerSelectionWithStorageItem(item);
    else if (m_contentController)
        m_contentController->updateSelectionWithStorageItem(item);
}

// While editing, a tap only checks or unchecks a row, so nothing is opened.
void MPDocumentStorageController::onSelectItem(const MPStorageItemRef& item, bool animated)
{
    if (!isEditing())
        pushControllerForItem(item, animated);
}

// Items with a container are opened here as folders, and that test comes first, so an item having
// both a container and a document counts as a folder. Documents are handed to the delegate, and an
// item with neither is ignored.
void MPDocumentStorageController::pushControllerForItem(const MPStorageItemRef& item, bool animated)
{
    if (!item)
        return;
    if (item->container()) {
        auto* navigation = navigationController();
        // A folder chosen while another screen is on top is ignored.
        if (!navigation || navigation->topViewController() != this)
            return;
        auto next = newControllerForItem(item);
        if (!next)
            return;
        // The link and delegate are set before the push, so the new browser can already report
        // upwards when it starts loading on appearance.
        setSelectedItemController(next);
        navigation->pushViewController(next, animated);
        return;
    }
    if (!item->document())
        return;
    // A locked local document is not opened; items of other kinds have no such check and go
    // straight to the delegate.
    if (auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item); local && local->isLocked())
        return;
    if (auto d = delegate())
        d->documentStorageControllerWanstToPresentDocument(*this, item, animated);
}

// Without a delegate every selection is allowed; the same default holds when a deeper browser asks
// through this one.
bool MPDocumentStorageController::documentTableViewControllerShouldSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item)
{
    auto d = delegate();
    return !d || d->documentStorageControllerShouldSelectDocument(*this, item);
}

void MPDocumentStorageController::documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item)
{
    onSelectItem(item, true);
}

void MPDocumentStorageController::setEditing(bool editing, bool animated)
{
    // Besides saving work, this stops a loop: the list's begin and end callbacks call setEditing()
    // again.
    if (editing == isEditing())
        return;
    if (auto* navigation = navigationController())
        navigation->setToolbarHidden(!editing, animated);
    m_editSelectionMode = editing;
    // The controller's own state changes before the list's, so callbacks from the list find
    // isEditing() already updated. The buttons come last because their titles and the toolbar are
    // chosen by that state.
    ViewController::setEditing(editing, animated);
    contentController()->setEditing(editing, animated);
    setupBarButtonItems();
}

void MPDocumentStorageController::documentTableViewControllerDidBeginEditing(MPDocumentTableViewController&, bool animated)
{
    if (!isEditing())
        setEditing(true, animated);
}

void MPDocumentStorageController::documentTableViewControllerDidEndEditing(MPDocumentTableViewController&, bool animated)
{
    if (isEditing())
        setEditing(false, animated);
}

std::shared_ptr<MPProgressViewController> MPDocumentStorageController::progressViewController()
{
    if (!m_progressViewController) {
        m_progressViewController = std::make_shared<MPProgressViewController>(0);
        m_progressViewController->setBackgroundColor(Color::whiteColor());
        m_progressViewController->setTitleColor(Color::lightGray());
        m_progressViewController->setTextFont(MPCellTheme::regularCustomFontWithSize(15));
    }
    return m_progressViewController;
}

void MPDocumentStorageController::showLoadingController()
{
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(true);
    auto progress = progressViewController();
    progress->setMessage(localized("cLoadingEllipsis"));
    progress->showInView(*view());
    progress->view()->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

void MPDocumentStorageController::hideLoadingController()
{
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(false);
    // Tests the member instead of calling the accessor, which would build a progress screen only
    // to dismiss it.
    if (m_progressViewController)
        m_progressViewController->dismiss();
}

void MPDocumentStorageController::storageItemDidStartPreparingForPresentation(MPStorageItem&)
{
    updateBarButtonItems();
    showLoadingController();
}

void MPDocumentStorageController::storageItemDidInvalidate(MPStorageItem&)
{
    // The folder is gone: this browser and every deeper one leave the stack.
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto stack = navigation->viewControllers();
    auto at = std::find_if(stack.begin(), stack.end(), [this](const ViewControllerRef& c) { return c.get() == this; });
    if (at == stack.end())
        return;
    const auto before = stack.size();
    // Removal starts at this browser's position, so shallower ones stay, and screens of other
    // classes above it stay as well. With the stack sources, A, B, C and B's folder gone, sources
    // and A remain.
    stack.erase(std::remove_if(at, stack.end(), [](const ViewControllerRef& c) { return std::dynamic_pointer_cast<MPDocumentStorageController>(c) != nullptr; }),
        stack.end());
    if (stack.size() != before)
        navigation->setViewControllers(stack, true);
}

void MPDocumentStorageController::storageItemDidFinishPreparingForPresentation(MPStorageItem&)
{
    hideLoadingController();
    setupCurrentContentController();
    updateAppearance();
}

// The list is installed after a failure too, so children already known can still be shown behind
// the alert.
void MPDocumentStorageController::storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const Error& error)
{
    hideLoadingController();
    setupCurrentContentController();
    updateAppearance();
    // One alert at a time: m_errorAlert stays set until OK is pressed, and failures arriving
    // meanwhile refresh the list but raise no second alert.
    if (m_errorAlert)
        return;
    std::string message = error.localizedDescription();
    if (message.empty())
        message = localized("cCheckYourNetworkSettingsDot");
    m_errorAlert = AlertController::make(localized("cCannotLoadContents"), message, AlertControllerStyle::Alert);
    // The controller holds the alert and the alert holds this handler, so a strong pointer here
    // would keep all of them alive for good.
    std::weak_ptr<ViewController> weak = selfRef();
    m_errorAlert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel, [weak](AlertAction&) {
        auto self = std::static_pointer_cast<MPDocumentStorageController>(weak.lock());
        if (!self)
            return;
        // Cleared before the delegate is told, so a new failure caused by the delegate's reaction
        // can show its own alert. The delegate thus hears of the failure only after the user has
        // confirmed it.
        self->m_errorAlert.reset();
        if (auto d = self->delegate())
            d->documentStorageControllerDidFailToPresentItem(*self, self->m_rootItem);
    }));
    presentViewController(m_errorAlert, true);
}

void MPDocumentStorageController::containerWillDeleteChildren(MPStorageItemsContainer&, const MPStorageItems& children)
{
    if (auto d = delegate())
        d->documentStorageControllerWillDeleteItems(*this, children);
}

// The checked items are pruned before the buttons are refreshed, because the Delete and Select All
// buttons of the main storage are set from the list's selection. Items are compared by pointer, so
// an item replaced by a new object for the same file counts as gone.
void MPDocumentStorageController::containerDidUpdateChildren(MPStorageItemsContainer& container)
{
    if (m_contentController) {
        // Checked items that went away are unchecked.
        const auto visible = container.visibleChildren();
        MPStorageItems gone;
        for (const auto& item : m_contentController->selectedDocuments())
            if (std::find(visible.begin(), visible.end(), item) == visible.end())
                gone.push_back(item);
        if (!gone.empty())
            m_contentController->deselectStorageItems(gone);
    }
    updateBarButtonItems();
    if (m_contentController)
        m_contentController->forceReloadDataWithDelay(0.5);
    updateAppearance();
}

// The browser where the event began is passed on, not this one, so the outermost delegate learns
// which folder it came from. The three forwarding methods below do the same.
void MPDocumentStorageController::documentStorageControllerWanstToPresentDocument(MPDocumentStorageController& controller,
    const MPStorageItemRef& item, bool animated)
{
    if (auto d = delegate())
        d->documentStorageControllerWanstToPresentDocument(controller, item, animated);
}

void MPDocumentStorageController::documentStorageControllerWillDeleteItems(MPDocumentStorageController& controller, const MPStorageItems& items)
{
    if (auto d = delegate())
        d->documentStorageControllerWillDeleteItems(controller, items);
}

bool MPDocumentStorageController::documentStorageControllerShouldSelectDocument(MPDocumentStorageController& controller, const MPStorageItemRef& item)
{
    auto d = delegate();
    return !d || d->documentStorageControllerShouldSelectDocument(controller, item);
}

void MPDocumentStorageController::documentStorageControllerDidFailToPresentItem(MPDocumentStorageController& controller, const MPStorageItemRef& item)
{
    if (auto d = delegate())
        d->documentStorageControllerDidFailToPresentItem(controller, item);
}

// Handled URLs.

namespace document_storage_detail {

bool padIdiom() { return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad; }

} // namespace document_storage_detail

// Brings the item at a handled URL to the user's attention. On the tablet its row is marked and
// the item opened, once per URL; on other devices it goes through onSelectItem(), so it is not
// opened while editing.
void MPDocumentStorageController::higlightHandledURL(const URL& url)
{
    auto folder = m_rootItem ? m_rootItem->container() : nullptr;
    if (!folder)
        return;
    auto item = folder->childWithAbsolutePath(url.path());
    // The URL may name this folder itself. Its first visible child is used then, as pushing the
    // folder would open the same folder again; an empty folder leaves nothing to show.
    if (item && (item == m_rootItem || item->URL() == m_rootItem->URL())) {
        const auto children = folder->visibleChildren();
        item = children.empty() ? nullptr : children.front();
    }
    if (!item)
        return;
    if (document_storage_detail::padIdiom()) {
        contentController()->updateSelectionWithStorageItem(item);
        // The same URL handled twice opens its document once.
        if (m_handledItemURL != url) {
            pushControllerForItem(item, true);
            m_handledItemURL = url;
        }
        return;
    }
    onSelectItem(item, false);
    m_hasHighlightedURL = true;
}

// True on the tablet only, and only if the item is both known to the folder and among its visible
// children; a hidden child counts as not shown.
bool MPDocumentStorageController::isItemShowedAtURL(const URL& url)
{
    if (!document_storage_detail::padIdiom())
        return false;
    auto folder = m_rootItem ? m_rootItem->container() : nullptr;
    auto item = folder ? folder->childWithAbsolutePath(url.path()) : nullptr;
    if (!item)
        return false;
    const auto children = folder->visibleChildren();
    return std::find(children.begin(), children.end(), item) != children.end();
}

// The main storage.

MPMainDocumentsStorageController::MPMainDocumentsStorageController()
    : MPDocumentStorageController(MPDocumentsStorage::defaultMainDocumentsStorage()->rootItem())
{
}

void MPMainDocumentsStorageController::viewDidLoad()
{
    MPDocumentStorageController::viewDidLoad();
    m_needUpdateSelectableItems = true;
    setupBarButtonItems();
}

void MPMainDocumentsStorageController::viewWillAppear(bool animated)
{
    MPDocumentStorageController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

// Creates the button on first use, together with its bar item. The controller owns the button, so
// the handler holds the controller weakly to avoid an ownership cycle; the Select All and Delete
// buttons are built the same way.
std::shared_ptr<BarButtonItem> MPMainDocumentsStorageController::editBarButtonItem()
{
    if (!m_editItem) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_editButton = MPBarItemButton::create(1, localized("cEdit"), [weak] {
            if (auto self = std::static_pointer_cast<MPMainDocumentsStorageController>(weak.lock()))
                self->edit();
        });
        m_editItem = std::make_shared<BarButtonItem>(m_editButton);
    }
    return m_editItem;
}

std::shared_ptr<BarButtonItem> MPMainDocumentsStorageController::selectAllBarButtonItem()
{
    if (!m_selectAllItem) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_selectAllButton = MPBarItemButton::create(1, localized("cSelectAll"), [weak] {
            if (auto self = std::static_pointer_cast<MPMainDocumentsStorageController>(weak.lock()))
                self->updateSelection();
        });
        m_selectAllItem = std::make_shared<BarButtonItem>(m_selectAllButton);
    }
    return m_selectAllItem;
}

std::shared_ptr<BarButtonItem> MPMainDocumentsStorageController::deleteSelectedBarButtonItem()
{
    if (!m_deleteItem) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_deleteButton = MPBarItemButton::create(1, localized("cDelete"), [weak] {
            if (auto self = std::static_pointer_cast<MPMainDocumentsStorageController>(weak.lock()))
                self->deleteSelectedDocuments();
        });
        m_deleteItem = std::make_shared<BarButtonItem>(m_deleteButton);
    }
    return m_deleteItem;
}

std::shared_ptr<MPDecoratedProgressViewController> MPMainDocumentsStorageController::decoratedProgressController()
{
    if (!m_decoratedProgressController)
        m_decoratedProgressController = std::make_shared<MPDecoratedProgressViewController>();
    return m_decoratedProgressController;
}

void MPMainDocumentsStorageController::edit()
{
    setEditing(!isEditing(), true);
    updateBarButtonItems();
}

// One button serves both directions, decided by comparing counts: with 3 of 5 selectable items
// checked it checks the rest, with 5 of 5 it unchecks them. The title chosen in
// updateSelectAllBarButtonItem() uses the same comparison, and the two must stay in step.
void MPMainDocumentsStorageController::updateSelection()
{
    if (contentController()->selectedDocuments().size() != selectableItems().size())
        selectAllItems();
    else
        deselectAllItems();
    updateSelectAllBarButtonItem();
}

void MPMainDocumentsStorageController::selectAllItems()
{
    contentController()->selectAllStorageItems();
    updateDeleteBarButtonItem();
}

void MPMainDocumentsStorageController::deselectAllItems()
{
    contentController()->deselectAllDocuments();
    updateDeleteBarButtonItem();
}

void MPMainDocumentsStorageController::deleteSelectedDocuments()
{
    std::weak_ptr<ViewController> weak = selfRef();
    deleteDocuments(contentController()->selectedDocuments(), [weak] {
        if (auto self = std::static_pointer_cast<MPMainDocumentsStorageController>(weak.lock())) {
            // Runs after the deletion has ended, or at once if nothing was checked. The selection
            // is emptied before the buttons are refreshed, so Delete goes dim.
            self->contentController()->deselectAllDocuments();
            self->updateBarButtonItems();
        }
    });
}

// Deletes through the main storage folder behind a progress screen. The completion runs
// immediately when there is nothing to delete or the root is another kind of folder. Otherwise it
// runs when the folder reports the end, whatever the result flag says, but not if the browser has
// gone by then.
void MPMainDocumentsStorageController::deleteDocuments(const MPStorageItems& items, std::function<void()> completion)
{
    auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(rootItem());
    if (items.empty() || !folder) {
        if (completion)
            completion();
        return;
    }
    auto progress = decoratedProgressController();
    progress->setMessage(localized("cProcessingEllipsis"));
    progress->setAnimating(true);
    progress->show();
    m_hasBackgroundActivity = true;
    // Held weakly: the folder's work may let go of the completion on its
    // queue, and the browser must not end there.
    std::weak_ptr<ViewController> weak = selfRef();
    folder->deleteChildren(items, [weak, completion](bool) {
        auto self = std::static_pointer_cast<MPMainDocumentsStorageController>(weak.lock());
        if (!self)
            return;
        self->m_hasBackgroundActivity = false;
        self->decoratedProgressController()->dismiss();
        if (completion)
            completion();
    });
}

// Decides whether an item may be checked for deletion: it must be local, editable, unlocked and
// downloaded. A local folder is also refused when it has locked or not yet downloaded children, so
// one such child protects the whole folder.
bool MPMainDocumentsStorageController::canSelectItem(const MPStorageItemRef& item) const
{
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    if (!local || !local->isEditable() || local->isLocked() || !item->isDownloaded())
        return false;
    auto folder = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(item->container());
    return !folder || (!folder->hasLockedChildren() && !folder->hasNotDownloadedChildren());
}

// Rebuilds the cached list only when m_needUpdateSelectableItems is set, which happens on loading
// the view and on changes of the children. Code that changes what canSelectItem() depends on must
// set the flag, or the old list stays in use.
void MPMainDocumentsStorageController::updateSelectableItems()
{
    if (!m_needUpdateSelectableItems)
        return;
    m_selectableItems.clear();
    if (auto folder = rootItem() ? rootItem()->container() : nullptr)
        for (const auto& child : folder->visibleChildren())
            if (canSelectItem(child))
                m_selectableItems.push_back(child);
    m_needUpdateSelectableItems = false;
}

bool MPMainDocumentsStorageController::updateEditCapability()
{
    bool editable = false;
    // One editable child is enough: a long folder is neither copied nor
    // walked through.
    if (auto folder = rootItem() ? rootItem()->container() : nullptr)
        for (std::size_t index = 0; !editable; ++index) {
            auto child = folder->visibleChildAtIndex(index);
            // A null child marks the end of the folder, so an empty one stops at index 0 and
            // leaves Edit disabled.
            if (!child)
                break;
            auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(child);
            editable = local && local->isEditable();
        }
    (void)editBarButtonItem();
    m_editButton->setEnabled(editable);
    return editable;
}

void MPMainDocumentsStorageController::updateEditBarButtonItem()
{
    (void)editBarButtonItem();
    auto folder = rootItem() ? rootItem()->container() : nullptr;
    // Edit stays off while the folder is loading or empty; only otherwise are the children
    // examined for one that can be edited.
    if (!folder || folder->numberOfVisibleChildren() == 0 || rootItem()->isPreparingForPresentation())
        m_editButton->setEnabled(false);
    else
        (void)updateEditCapability();
    m_editButton->setTitleColorType(isEditing() ? 2 : 1);
    m_editButton->setTitle(localized(isEditing() ? "cDone" : "cEdit"), 0);
}

void MPMainDocumentsStorageController::updateDeleteBarButtonItem()
{
    (void)deleteSelectedBarButtonItem();
    // Asks for the list through the accessor, so refreshing the buttons creates the list if it
    // does not exist yet.
    m_deleteButton->setEnabled(!contentController()->selectedDocuments().empty());
}

void MPMainDocumentsStorageController::updateSelectAllBarButtonItem()
{
    (void)selectAllBarButtonItem();
    // Select All shows only while editing; the selectable items (a look at
    // every child's file) are worked out only then.
    if (!isEditing())
        return;
    const auto& selectable = selectableItems();
    m_selectAllButton->setEnabled(!selectable.empty());
    const bool all = contentController()->selectedDocuments().size() == selectable.size();
    m_selectAllButton->setTitle(localized(all ? "cDeselectAll" : "cSelectAll"), 0);
}

void MPMainDocumentsStorageController::setupBarButtonItems()
{
    // Toolbar items are supplied only on entering editing; on leaving it the old ones may stay,
    // since setEditing() hides the toolbar.
    if (isEditing())
        setToolbarItems({ selectAllBarButtonItem(), std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace), deleteSelectedBarButtonItem() });
    navigationItem().setRightBarButtonItem(editBarButtonItem());
    updateEditBarButtonItem();
}

void MPMainDocumentsStorageController::updateBarButtonItems()
{
    updateEditBarButtonItem();
    updateDeleteBarButtonItem();
    updateSelectAllBarButtonItem();
}

void MPMainDocumentsStorageController::documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController& list,
    const MPStorageItemRef& item)
{
    // The base opens the item, or does nothing while editing. The refresh afterwards lets Delete
    // and Select All follow the row just checked.
    MPDocumentStorageController::documentTableViewControllerDidSelectStorageItem(list, item);
    updateBarButtonItems();
}

void MPMainDocumentsStorageController::storageItemDidStartPreparingForPresentation(MPStorageItem& item)
{
    MPDocumentStorageController::storageItemDidStartPreparingForPresentation(item);
    (void)editBarButtonItem();
    // Set after the base call, which refreshes the buttons and could have left Edit enabled.
    m_editButton->setEnabled(false);
}

void MPMainDocumentsStorageController::storageItemDidFinishPreparingForPresentation(MPStorageItem& item)
{
    MPDocumentStorageController::storageItemDidFinishPreparingForPresentation(item);
    (void)updateEditCapability();
}

void MPMainDocumentsStorageController::containerDidUpdateChildren(MPStorageItemsContainer& container)
{
    // Marked stale before the base call, because that call refreshes the buttons and, while
    // editing, would otherwise compare the selection with the old selectable items. The base call
    // also brings the Edit button's state up to date, which the test below relies on.
    m_needUpdateSelectableItems = true;
    MPDocumentStorageController::containerDidUpdateChildren(container);
    // The last item that could be deleted went away.
    if (isEditing() && m_editButton && !m_editButton->isEnabled())
        setEditing(false, true);
}

void MPMainDocumentsStorageController::containerDidDeleteChildAtIndex(MPStorageItemsContainer&, std::int32_t index)
{
    // Negative indexes are ignored; cast to an unsigned size, -1 would become a huge row number.
    if (index >= 0)
        contentController()->deleteDocumentAtIndex(static_cast<std::size_t>(index));
}

void MPMainDocumentsStorageController::viewDidDisappear(bool animated)
{
    MPDocumentStorageController::viewDidDisappear(animated);
    // Editing ends whenever the screen goes away, even if only covered, and without animation as
    // nothing is visible. The delegate is told of the disappearance afterwards, and only when the
    // browser has really left the stack.
    setEditing(false, false);
    if (hasLeftNavigation())
        if (auto d = delegate())
            d->documentStorageControllerDidDisappear(*this);
}

// Keeps subfolders in the tablet class; the base version would create a plain
// MPDocumentStorageController without the editing buttons.
std::shared_ptr<MPDocumentStorageController> MPiPadMainDocumentsStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return item ? std::make_shared<MPiPadMainDocumentsStorageController>(item) : nullptr;
}

// The phone counterpart: each folder opened from here gets the same phone class, and a null item
// yields null, so nothing is pushed.
std::shared_ptr<MPDocumentStorageController> MPiPhoneMainDocumentsStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return item ? std::make_shared<MPiPhoneMainDocumentsStorageController>(item) : nullptr;
}
