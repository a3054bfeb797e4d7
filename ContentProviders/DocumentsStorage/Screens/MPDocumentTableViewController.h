#pragma once
// The list of one folder's visible children, in the folder's order, one
// MPDocumentStorageViewItemCell per row: name, thumbnail, a folder's
// document count, a document's size and date. A tap hands the item to the
// document delegate when the data source lets it be selected; while
// editing in edit-selection mode a tap checks or unchecks the item
// instead. A reload can wait on a timer; the last request wins. The search
// bar above the first row searches the folder's whole subtree through the
// folder itself; the results show in a search display over the list, with
// the same rows. Lives on the main thread; the folder reports its search
// on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ui/MPPullToRefreshTableViewController.h"
#include "ui/MPSearchDisplayController.h"

class MPDocumentTableViewController;

// Every operation is optional.
class IMPDocumentTableViewControllerDataSource {
public:
    virtual ~IMPDocumentTableViewControllerDataSource() = default;
    virtual bool documentTableViewControllerShouldEnterEditSelectionMode(MPDocumentTableViewController& list) { return false; }
    virtual bool documentTableViewControllerShouldSelectStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) { return true; }
    virtual bool documentTableViewControllerCanEditStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) { return true; }
    // Asked after the list left the screen while it searched.
    virtual bool documentTableViewControllerShouldDismissSearch(MPDocumentTableViewController& list) { return false; }
    // Whether the list offers pull to refresh; none keeps the list's own choice.
    virtual std::optional<bool> documentTableViewControllerShouldEnablePullToRefresh(MPDocumentTableViewController& list) { return std::nullopt; }
    // The user pulled the list down to refresh its folder.
    virtual void documentTableViewControllerPullToRefreshActionTriggeredForRootStorageItem(MPDocumentTableViewController& list,
        const MPStorageItemRef& item) { }
};

class IMPDocumentTableViewControllerDelegate {
public:
    virtual ~IMPDocumentTableViewControllerDelegate() = default;
    virtual void documentTableViewControllerDidSelectStorageItem(MPDocumentTableViewController& list, const MPStorageItemRef& item) { }
    virtual void documentTableViewControllerDidBeginEditing(MPDocumentTableViewController& list, bool animated) { }
    virtual void documentTableViewControllerDidEndEditing(MPDocumentTableViewController& list, bool animated) { }
    virtual void documentTableViewControllerDidBeginSearch(MPDocumentTableViewController& list) { }
    virtual void documentTableViewControllerDidEndSearch(MPDocumentTableViewController& list) { }
};

class MPDocumentTableViewController : public MPPullToRefreshTableViewController,
                                      public MPDocumentStorageViewItemCellDelegate,
                                      public MPLocalSearchContainerDelegate,
                                      public IMPSearchDisplayControllerDelegate,
                                      public MPSearchBarDelegate {
    PLATFORM_CLASS(MPDocumentTableViewController, MPPullToRefreshTableViewController)
public:
    inline static const std::string kCellIdentifier = "MPStorageItemCellID";

    explicit MPDocumentTableViewController(MPStorageItemRef root);
    ~MPDocumentTableViewController() override;
    [[nodiscard]] static std::shared_ptr<MPDocumentTableViewController> controllerForRootStorageItem(const MPStorageItemRef& root);

    [[nodiscard]] const MPStorageItemRef& rootItem() const { return m_root; }
    void setDataSource(std::weak_ptr<IMPDocumentTableViewControllerDataSource> source) { m_dataSource = std::move(source); }
    void setDocumentDelegate(std::weak_ptr<IMPDocumentTableViewControllerDelegate> delegate) { m_documentDelegate = std::move(delegate); }
    [[nodiscard]] std::shared_ptr<IMPDocumentTableViewControllerDelegate> documentDelegate() const { return m_documentDelegate.lock(); }

    // The visible children as last reloaded.
    [[nodiscard]] const MPStorageItems& items() const { return m_items; }
    // Nothing while the list is off screen; at once for no delay.
    void forceReloadDataWithDelay(double seconds);
    virtual void reloadData();
    // Selects the item's row (none clears the selection).
    void updateSelectionWithStorageItem(const MPStorageItemRef& item);
    void deleteDocumentAtIndex(std::size_t index);
    void updateThumbnailOfStorageItem(const MPStorageItemRef& item);

    // The items checked while editing, in the list's order.
    [[nodiscard]] MPStorageItems selectedDocuments() const;
    void selectAllStorageItems();
    void deselectAllDocuments();
    void deselectStorageItems(const MPStorageItems& items);
    [[nodiscard]] bool canEditItem(const MPStorageItemRef& item);
    [[nodiscard]] bool isInEditSelectionMode();
    // Fills a cell for an item.
    virtual void updateCell(MPDocumentStorageViewItemCell& cell, const MPStorageItemRef& item);

    // Search. The results held; none while no search result is held.
    [[nodiscard]] const std::optional<MPStorageItems>& searchedDocuments() const { return m_searchedDocuments; }
    [[nodiscard]] bool searchWasActive() const { return m_searchWasActive; }
    [[nodiscard]] std::shared_ptr<MPSearchDisplayController> searchController();
    void handleSearchStart();
    // The folder searches its subtree for `text`.
    void updateSearchResultWithText(const std::string& text);
    void reloadSearchResults();
    // The item at a row of the list's table or of the results table; none past the end.
    [[nodiscard]] MPStorageItemRef storageItemForRow(int row, const platform::TableView& table) const;

    void viewDidLoad() override;
    void pullToRefreshAction() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return MPDocumentStorageViewItemCell::kRowHeight; }
    double heightForHeader(platform::TableView&, int) override { return 1; }
    double heightForFooter(platform::TableView&, int) override { return 1; }
    platform::TableViewCellEditingStyle editingStyleForRow(platform::TableView&, const platform::IndexPath&) override
    {
        return platform::TableViewCellEditingStyle::None;
    }
    std::optional<platform::IndexPath> willSelectRow(platform::TableView&, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    bool documentStorageViewItemCellShouldEnterSelectionMode(MPDocumentStorageViewItemCell&) override { return isInEditSelectionMode(); }

    // The folder's search.
    void containerDidStartSearch(MPStorageItemsContainer& container) override;
    void containerDidFinishSearch(MPStorageItemsContainer& container) override;
    // The search bar.
    void searchBarTextDidBeginEditing(MPSearchBar& bar) override;
    void searchBarTextDidChange(MPSearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(MPSearchBar& bar) override;
    void searchBarCancelButtonClicked(MPSearchBar& bar) override;
    // The search display.
    void searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController&, bool enabled) override;
    void searchDisplayControllerWantsToShowView(MPSearchDisplayController& controller, platform::View& view) override;
    void searchDisplayControllerWantsToRemoveView(MPSearchDisplayController& controller, platform::View& view) override;

protected:
    [[nodiscard]] std::shared_ptr<IMPDocumentTableViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }

private:
    [[nodiscard]] MPStorageItemRef itemAt(const platform::IndexPath& path) const;
    [[nodiscard]] bool isResultsTable(const platform::TableView& table) const;
    [[nodiscard]] std::shared_ptr<MPDocumentTableViewController> self();
    void becomeSearchDelegate();
    [[nodiscard]] bool isChecked(const MPStorageItemRef& item) const;

    MPStorageItemRef m_root;
    MPStorageItems m_items;
    MPStorageItems m_checked;
    std::optional<std::string> m_selectedItemID;
    std::optional<MPStorageItems> m_searchedDocuments;
    std::shared_ptr<MPSearchDisplayController> m_searchController;
    bool m_searchWasActive { false };
    std::weak_ptr<IMPDocumentTableViewControllerDataSource> m_dataSource;
    std::weak_ptr<IMPDocumentTableViewControllerDelegate> m_documentDelegate;
};
