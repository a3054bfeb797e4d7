/*
 * Shows one folder's children as a table and, in a second table, the results of a search in that
 * folder. m_items is a snapshot of the folder, taken at construction and renewed by reloadData().
 * Both tables ask this object for rows, and storageItemForRow() picks the array that belongs to
 * the asking table. Taps end in didSelectRow(), which toggles an entry of m_checked while editing
 * and otherwise tells the delegate. Searches go out to the folder and come back through
 * containerDidFinishSearch(), and m_searchedDocuments then stays set until the search is
 * cancelled.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadDocumentTableViewBuilder.h"
#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSDate+MPExtension.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "ui/MPCellTheme.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDocumentTableViewController);

using namespace platform;

namespace document_list {

// One point left of the text, which starts at 54 + 6 = 60 in a row with a thumbnail.
constexpr double kSeparatorInset = 59;
constexpr double kEditingSeparatorInset = 92;

// The comma goes in only once there is text before it, so one part stays bare, and "12 KB" with
// "03/04/20" gives "12 KB, 03/04/20".
std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : ", ") + part;
    return out;
}

} // namespace document_list

// A root that is null or has no container gives an empty list. The list cannot register for search
// results yet, since self() needs a shared pointer that owns it; controllerForRootStorageItem()
// does so right after construction.
MPDocumentTableViewController::MPDocumentTableViewController(MPStorageItemRef root)
    : MPPullToRefreshTableViewController(TableViewStyle::Grouped), m_root(std::move(root))
{
    auto container = m_root ? m_root->container() : nullptr;
    m_items = container ? container->visibleChildren() : MPStorageItems {};
}

MPDocumentTableViewController::~MPDocumentTableViewController()
{
    RunLoop::main()->cancelPerforms(this);
    if (auto container = m_root ? m_root->container() : nullptr) {
        // What showing the folder made (thumbnails, private copies) goes with the list.
        container->cleanUp();
        auto listener = container->searchDelegate();
        // Another list on the same folder may have registered since, and its registration must
        // survive.
        if (listener.get() == static_cast<MPLocalSearchContainerDelegate*>(this))
            container->setSearchDelegate(nullptr);
    }
    // The search display holds the list weakly as delegate and data
    // source: nothing to clear there (the list may go on any thread).
}

std::shared_ptr<MPDocumentTableViewController> MPDocumentTableViewController::controllerForRootStorageItem(const MPStorageItemRef& root)
{
    auto list = std::make_shared<MPDocumentTableViewController>(root);
    list->becomeSearchDelegate();
    return list;
}

std::shared_ptr<MPDocumentTableViewController> MPDocumentTableViewController::self()
{
    return std::static_pointer_cast<MPDocumentTableViewController>(selfRef());
}

void MPDocumentTableViewController::becomeSearchDelegate()
{
    if (auto container = m_root ? m_root->container() : nullptr)
        container->setSearchDelegate(std::shared_ptr<MPLocalSearchContainerDelegate>(self(), static_cast<MPLocalSearchContainerDelegate*>(this)));
}

void MPDocumentTableViewController::viewDidLoad()
{
    MPPullToRefreshTableViewController::viewDidLoad();
    // Registers again because a container has one search delegate, and another list may have taken
    // the place between creation and loading.
    becomeSearchDelegate();
    searchBar()->setDelegate(std::shared_ptr<MPSearchBarDelegate>(self(), static_cast<MPSearchBarDelegate*>(this)));
    setSearchFunctionalityEnabled(true);
    (void)searchController();
    auto table = tableView();
    table->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    // Rows are checked by tapping while editing, so didSelectRow() has to be called then too.
    table->setAllowsSelectionDuringEditing(true);
    table->setRowHeight(MPDocumentStorageViewItemCell::kRowHeight);
    table->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
    table->setSeparatorInset({ 0, document_list::kSeparatorInset, 0, 0 });
    // No separators under the last row.
    table->setTableFooterView(makeView<View>(Rect {}));
}

void MPDocumentTableViewController::pullToRefreshAction()
{
    if (auto source = m_dataSource.lock())
        source->documentTableViewControllerPullToRefreshActionTriggeredForRootStorageItem(*this, m_root);
}

// Does nothing while the view is not loaded or has no superview. Each call drops the reload still
// waiting, so three calls in a row with half a second each end in one reload, half a second after
// the last.
void MPDocumentTableViewController::forceReloadDataWithDelay(double seconds)
{
    if (!isViewLoaded() || !view()->superview())
        return;
    RunLoop::main()->cancelPerforms(this);
    if (seconds < 1.1920929e-7) {
        reloadData();
        return;
    }
    // Held weakly, so a waiting reload does not keep a closed list alive.
    std::weak_ptr<ViewController> weak = selfRef();
    RunLoop::main()->performAfterDelay(seconds, this, [weak] {
        if (auto self = std::static_pointer_cast<MPDocumentTableViewController>(weak.lock()))
            self->reloadData();
    });
}

void MPDocumentTableViewController::reloadData()
{
    RunLoop::main()->cancelPerforms(this);
    auto container = m_root ? m_root->container() : nullptr;
    // The snapshot is replaced before the table reloads, because numberOfRows() and cellForRow()
    // answer from it.
    m_items = container ? container->visibleChildren() : MPStorageItems {};
    if (isViewLoaded())
        tableView()->reloadData();
    // Held results may be out of date as well, so the query runs again and
    // containerDidFinishSearch() replaces them.
    if (m_searchedDocuments)
        reloadSearchResults();
    stopPullToRefreshAnimation();
}

// A null item only clears the selection. On a tablet the identifier is noted even before the view
// is loaded.
void MPDocumentTableViewController::updateSelectionWithStorageItem(const MPStorageItemRef& item)
{
    if (MPCellTheme::isPad())
        m_selectedItemID = item ? item->identifier() : std::nullopt;
    if (!isViewLoaded())
        return;
    auto table = tableView();
    for (const auto& path : table->indexPathsForSelectedRows())
        table->deselectRow(path, false);
    for (std::size_t row = 0; item && row < m_items.size(); ++row)
        if (m_items[row] == item)
            table->selectRow(IndexPath::forRow(static_cast<int>(row), 0), false, TableViewScrollPosition::Middle);
}

void MPDocumentTableViewController::deleteDocumentAtIndex(std::size_t index)
{
    if (index >= m_items.size())
        return;
    // The array shrinks first: when the table deletes one row of 5 it asks for the row count again
    // and must hear 4. The folder itself is not touched.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    if (isViewLoaded())
        tableView()->deleteRows({ IndexPath::forRow(static_cast<int>(index), 0) }, TableViewRowAnimation::Fade);
}

// Only rows on screen need this; others read the thumbnail in updateCell() when they scroll in.
void MPDocumentTableViewController::updateThumbnailOfStorageItem(const MPStorageItemRef& item)
{
    if (!isViewLoaded() || !item)
        return;
    for (const auto& cell : tableView()->visibleCells())
        if (auto row = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(cell); row && row->storageItem() == item)
            row->thumbnailView()->setImage(item->thumbnail());
}

bool MPDocumentTableViewController::isChecked(const MPStorageItemRef& item) const
{
    return std::find(m_checked.begin(), m_checked.end(), item) != m_checked.end();
}

MPStorageItems MPDocumentTableViewController::selectedDocuments() const { return m_checked; }

// Adds to what is checked and skips items already in it, since a duplicate would show up in
// selectedDocuments(). Outside editing with selection nothing is added, but the table still
// reloads.
void MPDocumentTableViewController::selectAllStorageItems()
{
    for (const auto& item : m_items)
        if (isEditing() && canEditItem(item) && isInEditSelectionMode() && !isChecked(item))
            m_checked.push_back(item);
    reloadData();
}

void MPDocumentTableViewController::deselectAllDocuments()
{
    if (isViewLoaded())
        for (const auto& cell : tableView()->visibleCells())
            if (auto row = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(cell))
                row->setChecked(false);
    m_checked.clear();
    reloadData();
}

void MPDocumentTableViewController::deselectStorageItems(const MPStorageItems& items)
{
    std::erase_if(m_checked, [&](const MPStorageItemRef& item) { return std::find(items.begin(), items.end(), item) != items.end(); });
    reloadData();
}

bool MPDocumentTableViewController::canEditItem(const MPStorageItemRef& item)
{
    auto source = m_dataSource.lock();
    // Without a data source each item may be edited, whereas isInEditSelectionMode() then answers
    // no, so nothing can be checked.
    return !source || source->documentTableViewControllerCanEditStorageItem(*this, item);
}

bool MPDocumentTableViewController::isInEditSelectionMode()
{
    auto source = m_dataSource.lock();
    return source && source->documentTableViewControllerShouldEnterEditSelectionMode(*this);
}

void MPDocumentTableViewController::setEditing(bool editing, bool animated)
{
    const bool changed = editing != isEditing();
    if (editing) {
        // Each call with true starts from nothing checked, even when the list is editing already.
        // Ending leaves m_checked alone, so selectedDocuments() still answers in the
        // end-of-editing callback.
        deselectAllDocuments();
        if (isViewLoaded())
            for (const auto& cell : tableView()->visibleCells())
                if (auto row = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(cell))
                    row->setCheckable(isInEditSelectionMode() && canEditItem(row->storageItem()));
    }
    if (changed) {
        TableViewController::setEditing(editing, animated);
        if (isViewLoaded())
            tableView()->setEditing(editing, animated);
        if (auto d = documentDelegate()) {
            if (editing)
                d->documentTableViewControllerDidBeginEditing(*this, animated);
            else
                d->documentTableViewControllerDidEndEditing(*this, animated);
        }
    }
    if (isViewLoaded()) {
        tableView()->setSeparatorInset({ 0, editing ? document_list::kEditingSeparatorInset : document_list::kSeparatorInset, 0, 0 });
        // When editing begins, the reload in deselectAllDocuments() ran with the old editing
        // state, so the rows are built once more, now with the new one.
        tableView()->reloadData();
    }
}

void MPDocumentTableViewController::updateCell(MPDocumentStorageViewItemCell& cell, const MPStorageItemRef& item)
{
    cell.setStorageItem(item);
    cell.thumbnailView()->setImage(item->thumbnail());
    cell.titleLabel()->setText(item->humanReadableName());
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    if (local && !item->isDownloaded())
        cell.titleLabel()->setTextColor(Color::gray());
    cell.setCheckable(isEditing() && canEditItem(item) && isInEditSelectionMode());
    auto document = item->document();
    // Only a document that is not downloaded and can report its percentage gets a bar; in other
    // cases one left from before goes.
    if (!item->implementsPercentDownloaded() || item->isDownloaded() || !document) {
        cell.dismissProgressView();
    } else {
        cell.setupProgressView();
        cell.progressView()->setProgress(item->percentDownloaded() / 100);
    }
    // A local folder's count of documents in its whole subtree.
    std::string count;
    // Stays empty for an item with no container or one that is not local, which detaches the label
    // below.
    if (auto folder = std::dynamic_pointer_cast<MPLocalStorageItemsContainer>(item->container()))
        count = std::string("(").append(std::to_string(folder->numberOfChildDocuments())).append(")");
    auto& information = *cell.informationLabel();
    // Acts when the text differs, or when the label is attached without a count or detached with
    // one. A reused row that already shows "(3)" for a folder of 3 is left alone and needs no new
    // layout.
    if (count != information.text() || (count.empty() == (information.superview() != nullptr))) {
        if (count.empty())
            information.removeFromSuperview();
        else if (!information.superview())
            cell.contentView().addSubview(cell.informationLabel());
        information.setText(count);
        cell.setNeedsLayout();
    }
    auto& details = *cell.detailsInfoLabel();
    // Detaching the label lets layoutSubviews() give the name the full row height.
    if (!document) {
        details.removeFromSuperview();
        return;
    }
    const auto date = item->modificationDate();
    if (document->size() <= 0 && !date) {
        details.removeFromSuperview();
        return;
    }
    std::vector<std::string> parts;
    if (document->size() > 0)
        parts.push_back(MPDocumentsStorage::sizeLocalizedDescriptionForDocumentItem(*document));
    if (date)
        parts.push_back(NSDate_MPExtension::stringRepresentationWithFormat(*date, "dd/MM/yy hh:mma"));
    details.setText(document_list::joined(parts));
    if (!details.superview())
        cell.contentView().addSubview(cell.detailsInfoLabel());
    cell.setNeedsLayout();
}

MPStorageItemRef MPDocumentTableViewController::itemAt(const IndexPath& path) const
{
    if (path.section != 0 || path.row < 0 || path.row >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(path.row)];
}

bool MPDocumentTableViewController::isResultsTable(const TableView& table) const
{
    return m_searchController && m_searchController->tableView().get() == &table;
}

// Chooses the array by the asking table, so row 0 means the first child in the list but the first
// hit in the results. Null stands for a row outside that array.
MPStorageItemRef MPDocumentTableViewController::storageItemForRow(int row, const TableView& table) const
{
    if (!isResultsTable(table))
        return itemAt(IndexPath::forRow(row, 0));
    if (!m_searchedDocuments || row < 0 || row >= static_cast<int>(m_searchedDocuments->size()))
        return nullptr;
    return (*m_searchedDocuments)[static_cast<std::size_t>(row)];
}

int MPDocumentTableViewController::numberOfRows(TableView& table, int section)
{
    if (section != 0)
        return 0;
    if (isResultsTable(table))
        return m_searchedDocuments ? static_cast<int>(m_searchedDocuments->size()) : 0;
    return static_cast<int>(m_items.size());
}

TableViewCellRef MPDocumentTableViewController::cellForRow(TableView& table, const IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell) {
        cell = makeView<MPDocumentStorageViewItemCell>(kCellIdentifier);
        // Set once per cell, as prepareForReuse() keeps the delegate. The cell holds it weakly, so
        // the rows do not keep the list alive.
        cell->setDelegate(std::shared_ptr<MPDocumentStorageViewItemCellDelegate>(selfRef(), static_cast<MPDocumentStorageViewItemCellDelegate*>(this)));
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
    auto item = path.section == 0 ? storageItemForRow(path.row, table) : nullptr;
    if (!item)
        return cell;
    MPiPadDocumentTableViewBuilder::setupCell(*cell);
    updateCell(*cell, item);
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    // The arrow marks a container that can be opened; a locked local one has none, and
    // didSelectRow() ignores taps on it.
    cell->setAccessoryType(item->container() && !(local && local->isLocked()) ? TableViewCellAccessoryType::DisclosureIndicator
                                                                              : TableViewCellAccessoryType::None);
    // The editing state goes first: setChecked() redraws at once and would see the old state
    // otherwise. It is called with false as well, because a reused cell keeps its last check.
    cell->setEditing(isEditing(), false);
    if (isInEditSelectionMode())
        cell->setChecked(isChecked(item));
    else
        cell->setChecked(false);
    return cell;
}

std::optional<IndexPath> MPDocumentTableViewController::willSelectRow(TableView& table, const IndexPath& path)
{
    auto item = path.section == 0 ? storageItemForRow(path.row, table) : nullptr;
    if (!item)
        return std::nullopt;
    // Only locked documents are stopped here; a locked folder passes and is turned away in
    // didSelectRow(), after its row has been deselected.
    if (auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item); local && item->document() && local->isLocked())
        return std::nullopt;
    auto source = m_dataSource.lock();
    if (source && !source->documentTableViewControllerShouldSelectStorageItem(*this, item))
        return std::nullopt;
    // On a tablet the document on show stays selected: tapping it again does nothing.
    if (MPCellTheme::isPad() && !isEditing() && table.indexPathForSelectedRow() == path && item->document())
        return std::nullopt;
    return path;
}

void MPDocumentTableViewController::didSelectRow(TableView& table, const IndexPath& path)
{
    auto item = path.section == 0 ? storageItemForRow(path.row, table) : nullptr;
    if (!item)
        return;
    // On a tablet a document tapped outside editing keeps its highlight; in the other cases the
    // row is cleared at once.
    if (!MPCellTheme::isPad() || item->container() || isEditing())
        table.deselectRow(path, true);
    auto local = std::dynamic_pointer_cast<MPLocalStorageItem>(item);
    // Placed before the editing branch, so a locked item or a local document not yet downloaded
    // cannot be checked by tapping either.
    if (local && (local->isLocked() || (!item->isDownloaded() && item->document())))
        return;
    if (isEditing()) {
        if (!isInEditSelectionMode())
            return;
        // Unchecking does not ask canEditItem(), so an item that has stopped being editable can
        // still be taken out.
        if (isChecked(item))
            std::erase(m_checked, item);
        else if (canEditItem(item))
            m_checked.push_back(item);
        if (auto d = documentDelegate())
            d->documentTableViewControllerDidSelectStorageItem(*this, item);
        if (auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(table.cellForRow(path)))
            cell->setChecked(isChecked(item));
        return;
    }
    if (MPCellTheme::isPad())
        m_selectedItemID = item->document() ? item->identifier() : std::nullopt;
    if (auto d = documentDelegate())
        d->documentTableViewControllerDidSelectStorageItem(*this, item);
}

// Search.

std::shared_ptr<MPSearchDisplayController> MPDocumentTableViewController::searchController()
{
    // Made on first use and then kept. The results table gets this list as data source and
    // delegate, so isResultsTable() has to tell the two tables apart.
    if (!m_searchController) {
        m_searchController = MPSearchDisplayController::create(searchBar());
        auto list = self();
        m_searchController->setDelegate(std::shared_ptr<IMPSearchDisplayControllerDelegate>(list, static_cast<IMPSearchDisplayControllerDelegate*>(this)));
        m_searchController->setTableViewDataSource(std::shared_ptr<TableViewDataSource>(list, static_cast<TableViewDataSource*>(this)));
        m_searchController->setTableViewDelegate(std::shared_ptr<TableViewDelegate>(list, static_cast<TableViewDelegate*>(this)));
        m_searchController->setTintStyle(0);
        auto results = m_searchController->tableView();
        results->setRowHeight(MPDocumentStorageViewItemCell::kRowHeight);
        results->setSeparatorStyle(TableViewCellSeparatorStyle::SingleLine);
        results->setSeparatorInset({ 0, document_list::kSeparatorInset, 0, 0 });
        auto container = m_root ? m_root->container() : nullptr;
        m_searchController->setSupportLiveSearch(container && container->supportLiveSearch());
    }
    return m_searchController;
}

void MPDocumentTableViewController::viewWillAppear(bool animated)
{
    MPPullToRefreshTableViewController::viewWillAppear(animated);
    // Coming back to held results: the search goes on.
    if (m_searchedDocuments)
        handleSearchStart();
}

void MPDocumentTableViewController::viewWillDisappear(bool animated)
{
    // Only the keyboard goes; the results stay for viewWillAppear() to resume.
    if (m_searchedDocuments)
        (void)searchBar()->searchTextField()->resignFirstResponder();
    MPPullToRefreshTableViewController::viewWillDisappear(animated);
}

void MPDocumentTableViewController::viewDidDisappear(bool animated)
{
    MPPullToRefreshTableViewController::viewDidDisappear(animated);
    auto source = m_dataSource.lock();
    if (m_searchController && source && source->documentTableViewControllerShouldDismissSearch(*this))
        m_searchController->dismiss();
}

// Also called on return to held results, so the delegate and the usage event see that as another
// start.
void MPDocumentTableViewController::handleSearchStart()
{
    m_searchWasActive = true;
    setSearchBarOffset(searchBarOffsetForBeginSearching(), true);
    if (auto d = documentDelegate())
        d->documentTableViewControllerDidBeginSearch(*this);
    if (UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        (void)MPGANEnvironment::environment().trackEvent(std::string("Search used"), std::string("Print/Share screen"), std::nullopt, 0);
}

void MPDocumentTableViewController::updateSearchResultWithText(const std::string& text)
{
    if (auto container = m_root ? m_root->container() : nullptr)
        container->searchItemsWithText(text, true);
}

void MPDocumentTableViewController::reloadSearchResults()
{
    // Takes the text in the bar now, which without live search may be newer than the query behind
    // the held results.
    updateSearchResultWithText(searchBar()->searchTextField()->text());
}

void MPDocumentTableViewController::searchBarTextDidBeginEditing(MPSearchBar&)
{
    handleSearchStart();
}

void MPDocumentTableViewController::searchBarTextDidChange(MPSearchBar&, const std::string& text)
{
    auto container = m_root ? m_root->container() : nullptr;
    if (container && container->supportLiveSearch())
        updateSearchResultWithText(text);
}

void MPDocumentTableViewController::searchBarSearchButtonClicked(MPSearchBar& bar)
{
    updateSearchResultWithText(bar.searchTextField()->text());
}

void MPDocumentTableViewController::searchBarCancelButtonClicked(MPSearchBar&)
{
    // Guards against a cancel with no search begun, so the delegate hears an end only after a
    // start.
    if (m_searchWasActive) {
        setSearchBarOffset(searchBarOffsetForEndSearching(), true);
        if (auto d = documentDelegate())
            d->documentTableViewControllerDidEndSearch(*this);
        m_searchWasActive = false;
    }
    // Cleared before the reload, which would otherwise run the query again.
    m_searchedDocuments.reset();
    reloadData();
}

void MPDocumentTableViewController::containerDidStartSearch(MPStorageItemsContainer&)
{
    searchController()->showProgress(true);
}

void MPDocumentTableViewController::containerDidFinishSearch(MPStorageItemsContainer& container)
{
    // Only the list's own folder: a deeper list's search is its own.
    auto own = m_root ? m_root->container() : nullptr;
    if (own.get() != &container)
        return;
    // Set even when nothing was found: an empty array still means a search is being held.
    // numberOfRows() reads it, so it comes before the table's reload.
    m_searchedDocuments = container.storageItemsFound();
    auto display = searchController();
    display->tableView()->reloadData();
    display->showProgress(false);
    display->setPlaceholderEnabled(m_searchedDocuments->empty());
}

void MPDocumentTableViewController::searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController&, bool enabled)
{
    tableView()->setScrollEnabled(enabled);
}

void MPDocumentTableViewController::searchDisplayControllerWantsToShowView(MPSearchDisplayController& controller, View& view)
{
    // The results view goes beside the list in its superview, not into the table, so it does not
    // scroll with the rows.
    auto* host = this->view()->superview();
    if (!host)
        return;
    if (auto* owner = parentViewController(); owner && controller.parentViewController() != owner)
        owner->addChildViewController(controller.selfRef());
    // Below the search bar, over the rest of the list's area.
    const double top = searchBar()->frame().size.height;
    const Rect area = this->view()->frame();
    // A list 480 high at y = 0 with a 44-point bar gives a view at y = 44 that is 436 high; the
    // floor at 0 covers a list shorter than its bar.
    view.setFrame({ area.origin.x, area.origin.y + top, area.size.width, std::max(0.0, area.size.height - top) });
    view.setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (view.superview() != host)
        host->addSubview(view.self());
}

void MPDocumentTableViewController::searchDisplayControllerWantsToRemoveView(MPSearchDisplayController& controller, View& view)
{
    // Leaving the parent can drop a reference to the controller, so this one holds it until the
    // call is done.
    auto keep = controller.selfRef();
    if (controller.parentViewController())
        controller.removeFromParentViewController();
    view.removeFromSuperview();
    if (auto container = m_root ? m_root->container() : nullptr)
        container->resetFoundedItems();
}
