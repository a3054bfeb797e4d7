#pragma once
// The list of one folder's visible children: name and, for documents, the
// size. A tap hands the item to the document delegate when the data
// source lets it be selected. This first form has no search, editing or
// thumbnails. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/ui/TableViewController.h"

class MPDocumentTableViewController;

// Every operation is optional.
class IMPDocumentTableViewControllerDataSource {
public:
    virtual ~IMPDocumentTableViewControllerDataSource() = default;
    virtual bool documentTableViewControllerShouldSelectStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) { return true; }
};

class IMPDocumentTableViewControllerDelegate {
public:
    virtual ~IMPDocumentTableViewControllerDelegate() = default;
    virtual void documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) { }
};

class MPDocumentTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPDocumentTableViewController, platform::TableViewController)
public:
    explicit MPDocumentTableViewController(MPStorageItemRef root);
    [[nodiscard]] static std::shared_ptr<MPDocumentTableViewController> controllerForRootStorageItem(const MPStorageItemRef& root);

    [[nodiscard]] const MPStorageItemRef& rootItem() const { return m_root; }
    void setDataSource(std::weak_ptr<IMPDocumentTableViewControllerDataSource> source) { m_dataSource = std::move(source); }
    void setDocumentDelegate(std::weak_ptr<IMPDocumentTableViewControllerDelegate> delegate) { m_documentDelegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPDocumentTableViewControllerDelegate> documentDelegate() const { return m_documentDelegate.lock(); }

    // The visible children as last reloaded.
    [[nodiscard]] const MPStorageItems& items() const { return m_items; }
    void forceReloadDataWithDelay(double seconds);
    // Selects the item's row (none clears the selection).
    void updateSelectionWithStorageItem(const MPStorageItemRef& item);

    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

private:
    void reloadNow();

    MPStorageItemRef m_root;
    MPStorageItems m_items;
    std::weak_ptr<IMPDocumentTableViewControllerDataSource> m_dataSource;
    std::weak_ptr<IMPDocumentTableViewControllerDelegate> m_documentDelegate;
};
