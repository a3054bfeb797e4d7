#pragma once
// The list of a cloud folder's documents: pull to refresh when its data
// source asks for it, and over an empty folder a placeholder from the
// bottom of the pull-to-refresh header down, with search off; search comes
// back once the folder has documents. Lives on the main thread.

#include <functional>
#include <memory>

#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"
#include "ui/MPEmptyHolderViewController.h"

class MPCloudDocumentTableViewController : public MPDocumentTableViewController {
    PLATFORM_CLASS(MPCloudDocumentTableViewController, MPDocumentTableViewController)
public:
    explicit MPCloudDocumentTableViewController(MPStorageItemRef root) : MPDocumentTableViewController(std::move(root)) { }

    // The list's class follows the folder: a service's screens register a
    // maker that answers for its own folders (none for others); the first
    // that answers makes the list, else this class does.
    using ListMaker = std::function<std::shared_ptr<MPCloudDocumentTableViewController>(const MPStorageItemRef& root)>;
    static void registerListMaker(ListMaker maker);
    [[nodiscard]] static std::shared_ptr<MPCloudDocumentTableViewController> listForRootItem(const MPStorageItemRef& root);

    // Made on first use, in its default (documents) form.
    [[nodiscard]] const std::shared_ptr<MPEmptyHolderViewController>& emptyViewController();
    void setEmptyViewController(std::shared_ptr<MPEmptyHolderViewController> controller) { m_emptyViewController = std::move(controller); }

    void viewDidLoad() override;
    void reloadData() override;

private:
    std::shared_ptr<MPEmptyHolderViewController> m_emptyViewController;
};
