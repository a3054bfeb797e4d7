#pragma once
// The browser of a cloud folder: the storage browser without editing (no
// renaming, no deleting), with pull to refresh. The folder is listed when
// the browser first appears and on each pull, not when the user comes back
// to it from a deeper screen; leaving it cancels a listing that still runs
// and hides the network activity indicator. Lives on the main thread.

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"

class MPCloudDocumentsStorageController : public MPDocumentStorageController {
    PLATFORM_CLASS(MPCloudDocumentsStorageController, MPDocumentStorageController)
public:
    explicit MPCloudDocumentsStorageController(MPStorageItemRef root) : MPDocumentStorageController(std::move(root)) { }
    // None for no item.
    [[nodiscard]] static std::shared_ptr<MPCloudDocumentsStorageController> initWithRootStorageItem(const MPStorageItemRef& item);

    [[nodiscard]] bool isViewInNavigation() const { return m_viewInNavigation; }
    void setViewInNavigation(bool inNavigation) { m_viewInNavigation = inNavigation; }

    [[nodiscard]] std::shared_ptr<MPDocumentTableViewController> newContentController() const override;
    [[nodiscard]] std::shared_ptr<MPDocumentStorageController> newControllerForItem(const MPStorageItemRef& item) const override;
    [[nodiscard]] bool needsReloadRootItem() const override { return !m_viewInNavigation; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void storageItemDidFinishPreparingForPresentation(MPStorageItem& item) override;
    void storageItemDidFailPreparingForPresentationWithError(MPStorageItem& item, const platform::Error& error) override;

    std::optional<bool> documentTableViewControllerShouldEnablePullToRefresh(MPDocumentTableViewController&) override { return true; }
    void documentTableViewControllerPullToRefreshActionTriggeredForRootStorageItem(MPDocumentTableViewController& list,
        const MPStorageItemRef& item) override;
    bool documentTableViewControllerCanEditStorageItem(MPDocumentTableViewController&, const MPStorageItemRef&) override { return false; }

private:
    bool m_viewInNavigation { false };
};
