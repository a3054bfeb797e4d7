#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/MPEmptyHolderViewController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDocumentStorageController);
PLATFORM_DEFINE_CLASS(MPMainDocumentsStorageController);
PLATFORM_DEFINE_CLASS(MPiPadMainDocumentsStorageController);
PLATFORM_DEFINE_CLASS(MPiPhoneMainDocumentsStorageController);

using namespace platform;

std::shared_ptr<MPDocumentStorageController> MPDocumentStorageController::initWithRootStorageItem(const MPStorageItemRef& item)
{
    if (!item)
        return nullptr;
    return std::make_shared<MPDocumentStorageController>(item);
}

MPDocumentStorageController::MPDocumentStorageController(MPStorageItemRef root) : m_rootItem(std::move(root))
{
    const std::string name = m_rootItem ? m_rootItem->humanReadableName() : std::string {};
    ViewController::setTitle(name.empty() ? localized("cUnknownLocation") : name);
}

MPDocumentStorageController::~MPDocumentStorageController()
{
    if (!m_rootItem)
        return;
    m_rootItem->cancelPreparingForPresentation();
    if (m_rootItem->delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        m_rootItem->setDelegate(nullptr);
}

std::shared_ptr<MPDocumentStorageController> MPDocumentStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return initWithRootStorageItem(item);
}

void MPDocumentStorageController::becomeRootItemDelegate()
{
    if (!m_rootItem)
        return;
    auto self = selfRef();
    m_rootItem->setDelegate(std::shared_ptr<MPStorageItemDelegate>(self, static_cast<MPStorageItemDelegate*>(this)));
    if (auto container = m_rootItem->container())
        container->setContainerDelegate(std::shared_ptr<MPStorageItemsContainerDelegate>(self, static_cast<MPStorageItemsContainerDelegate*>(this)));
}

std::shared_ptr<MPDocumentTableViewController> MPDocumentStorageController::contentController()
{
    if (!m_contentController) {
        m_contentController = MPDocumentTableViewController::controllerForRootStorageItem(m_rootItem);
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
    becomeRootItemDelegate();
    if (m_rootItem)
        m_rootItem->prepareForPresentation();
    setSelectedItemController(nullptr);
}

void MPDocumentStorageController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (m_rootItem)
        m_rootItem->cancelPreparingForPresentation();
    if (hasLeftNavigation() && m_contentController)
        m_contentController->updateSelectionWithStorageItem(nullptr);
}

bool MPDocumentStorageController::hasLeftNavigation() const
{
    return !navigationController() || isMovingFromParentViewController();
}

unsigned MPDocumentStorageController::supportedInterfaceOrientations() const
{
    return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad ? OrientationMaskLandscape : OrientationMaskPortrait;
}

void MPDocumentStorageController::setupCurrentContentController()
{
    auto list = contentController();
    if (!m_contentInstalled) {
        m_contentInstalled = true;
        auto content = list->view();
        content->setFrame(view()->bounds());
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        addChildViewController(list);
        view()->addSubview(content);
        list->didMoveToParentViewController(this);
    }
    list->forceReloadDataWithDelay(0);
}

void MPDocumentStorageController::updateEmptyContentHolder()
{
    auto container = m_rootItem ? m_rootItem->container() : nullptr;
    if (!std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(container))
        return;
    auto placeholder = emptyContentController()->view();
    const bool empty = container->visibleChildren().empty();
    placeholder->setHidden(!empty);
    if (!empty)
        return;
    if (placeholder->superview() != view().get()) {
        placeholder->setFrame(view()->bounds());
        placeholder->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        view()->addSubview(placeholder);
    }
    view()->bringSubviewToFront(placeholder.get());
}

void MPDocumentStorageController::updateContentControllerSelectionWithStorageItem(const MPStorageItemRef& item)
{
    if (m_selectedItemController)
        m_selectedItemController->updateContentControllerSelectionWithStorageItem(item);
    else if (m_contentController)
        m_contentController->updateSelectionWithStorageItem(item);
}

void MPDocumentStorageController::onSelectItem(const MPStorageItemRef& item, bool animated)
{
    if (!isEditing())
        pushControllerForItem(item, animated);
}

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
        setSelectedItemController(next);
        navigation->pushViewController(next, animated);
        return;
    }
    if (!item->document())
        return;
    if (auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item); local && local->isLocked())
        return;
    if (auto d = delegate())
        d->documentStorageControllerWanstToPresentDocument(*this, item, animated);
}

bool MPDocumentStorageController::documentTableViewControllerShouldSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item)
{
    auto d = delegate();
    return !d || d->documentStorageControllerShouldSelectDocument(*this, item);
}

void MPDocumentStorageController::documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController&, const MPStorageItemRef& item)
{
    onSelectItem(item, true);
}

void MPDocumentStorageController::storageItemDidFinishPreparingForPresentation(MPStorageItem&)
{
    setupCurrentContentController();
    updateAppearance();
}

void MPDocumentStorageController::storageItemDidFailPreparingForPresentationWithError(MPStorageItem&, const Error& error)
{
    setupCurrentContentController();
    updateAppearance();
    if (m_errorAlert)
        return;
    std::string message = error.localizedDescription();
    if (message.empty())
        message = localized("cCheckYourNetworkSettingsDot");
    m_errorAlert = AlertController::make(localized("cCannotLoadContents"), message, AlertControllerStyle::Alert);
    std::weak_ptr<ViewController> weak = selfRef();
    m_errorAlert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel, [weak](AlertAction&) {
        auto self = std::static_pointer_cast<MPDocumentStorageController>(weak.lock());
        if (!self)
            return;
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

void MPDocumentStorageController::containerDidUpdateChildren(MPStorageItemsContainer&)
{
    if (m_contentController)
        m_contentController->forceReloadDataWithDelay(0.5);
    updateAppearance();
}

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

void MPDocumentStorageController::higlightHandledURL(const URL& url)
{
    auto folder = m_rootItem ? m_rootItem->container() : nullptr;
    if (!folder)
        return;
    auto item = folder->childWithAbsolutePath(url.path());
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

void MPMainDocumentsStorageController::viewWillAppear(bool animated)
{
    MPDocumentStorageController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPMainDocumentsStorageController::viewDidDisappear(bool animated)
{
    MPDocumentStorageController::viewDidDisappear(animated);
    if (hasLeftNavigation())
        if (auto d = delegate())
            d->documentStorageControllerDidDisappear(*this);
}

std::shared_ptr<MPDocumentStorageController> MPiPadMainDocumentsStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return item ? std::make_shared<MPiPadMainDocumentsStorageController>(item) : nullptr;
}

std::shared_ptr<MPDocumentStorageController> MPiPhoneMainDocumentsStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return item ? std::make_shared<MPiPhoneMainDocumentsStorageController>(item) : nullptr;
}
