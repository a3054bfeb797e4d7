/*
 * Runs the listing of one cloud folder around the appearance of its screen. Pull to refresh makes
 * this controller the item's delegate and starts preparation; the finish and failure callbacks
 * reload the list and give the delegate role up again. A flag that survives being covered by a
 * deeper screen tells needsReloadRootItem() whether a listing is due.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentsStorageController.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"
#include "platform/foundation/Application.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPCloudDocumentsStorageController);

using namespace platform;

std::shared_ptr<MPCloudDocumentsStorageController> MPCloudDocumentsStorageController::initWithRootStorageItem(const MPStorageItemRef& item)
{
    return item ? std::make_shared<MPCloudDocumentsStorageController>(item) : nullptr;
}

std::shared_ptr<MPDocumentTableViewController> MPCloudDocumentsStorageController::newContentController() const
{
    return MPCloudDocumentTableViewController::listForRootItem(rootItem());
}

std::shared_ptr<MPDocumentStorageController> MPCloudDocumentsStorageController::newControllerForItem(const MPStorageItemRef& item) const
{
    return initWithRootStorageItem(item);
}

void MPCloudDocumentsStorageController::viewWillAppear(bool animated)
{
    MPDocumentStorageController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPCloudDocumentsStorageController::viewDidAppear(bool animated)
{
    MPDocumentStorageController::viewDidAppear(animated);
    // Set after the base call, so during a first appearance the base class still sees
    // needsReloadRootItem() answer true.
    m_viewInNavigation = true;
}

void MPCloudDocumentsStorageController::viewWillDisappear(bool animated)
{
    MPDocumentStorageController::viewWillDisappear(animated);
    if (auto application = Application::sharedApplication())
        application->setNetworkActivityIndicatorVisible(false);
    if (rootItem()) {
        rootItem()->cancelPreparingForPresentation();
        // Cleared only if it is still this controller, as another object may have taken over the
        // item meanwhile. The cast matters: the delegate base can lie at a different address from
        // the controller itself.
        if (rootItem()->delegate().get() == static_cast<MPStorageItemDelegate*>(this))
            rootItem()->setDelegate(nullptr);
    }
}

void MPCloudDocumentsStorageController::viewDidDisappear(bool animated)
{
    MPDocumentStorageController::viewDidDisappear(animated);
    // Being covered by a pushed screen leaves the flag set. Only leaving the navigation stack
    // clears it, so that a later appearance lists the folder again.
    if (!navigationController() || isMovingFromParentViewController())
        m_viewInNavigation = false;
}

void MPCloudDocumentsStorageController::storageItemDidFinishPreparingForPresentation(MPStorageItem& item)
{
    MPDocumentStorageController::storageItemDidFinishPreparingForPresentation(item);
    contentController()->forceReloadDataWithDelay(0);
    if (item.delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        item.setDelegate(nullptr);
}

void MPCloudDocumentsStorageController::storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const Error& error)
{
    MPDocumentStorageController::storageItemDidFailPreparingForPresentationWithError(item, error);
    contentController()->forceReloadDataWithDelay(0);
    if (item.delegate().get() == static_cast<MPStorageItemDelegate*>(this))
        item.setDelegate(nullptr);
}

void MPCloudDocumentsStorageController::documentTableViewControllerPullToRefreshActionTriggeredForRootStorageItem(MPDocumentTableViewController&,
    const MPStorageItemRef& item)
{
    if (!item)
        return;
    // The pointer shares ownership of the controller but points at its delegate base. It must be
    // set before preparation starts, or the result would not reach this controller.
    item->setDelegate(std::shared_ptr<MPStorageItemDelegate>(selfRef(), static_cast<MPStorageItemDelegate*>(this)));
    item->prepareForPresentation();
}
