/*
 * Keeps a list of device holders in step with a devices manager and shows it as a one-section
 * table, with a second table for search results. Manager callbacks add and remove holders together
 * with their rows, and both tables find a row's holder through holderAt, which picks the list by
 * table. A search copies the rows' texts on the main thread, matches them on a serial queue and
 * brings the result back to the main thread. Picking a row sets the manager's current device,
 * moves the mark and tells the delegate.
 */
#include "devices/screens/MPDeviceListTableViewController.h"

#include <algorithm>

#include "devices/screens/MPDeviceListCell.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPDeviceListTableViewController);

namespace device_list_table_detail {

// The division is done in floating point and gives about 0.961; with two integers it would give 0,
// which is black.
const platform::Color kPhoneBackground = platform::Color::white(245 / 255.0);

} // namespace device_list_table_detail

// Registration with the manager happens here and not in the constructor, because it needs a shared
// pointer to the finished object.
std::shared_ptr<MPDeviceListTableViewController> MPDeviceListTableViewController::create(std::shared_ptr<MPDevicesManager> manager)
{
    auto list = std::make_shared<MPDeviceListTableViewController>();
    // A null argument falls back to the default manager, and the other methods use m_manager
    // without checking it.
    list->m_manager = manager ? std::move(manager) : MPDevicesManager::defaultManager();
    list->m_manager->addDelegate(list);
    // The observer block holds the list weakly, so the notification centre does not keep it alive.
    std::weak_ptr<MPDeviceListTableViewController> weak = list;
    list->m_foregroundObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kApplicationWillEnterForegroundNotification, nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->updateScrollPosition();
        });
    list->setTitle(platform::Bundle::mainBundle()->localizedString("cPrinters", "cPrinters"));
    return list;
}

MPDeviceListTableViewController::MPDeviceListTableViewController()
    : MPPullToRefreshTableViewController(platform::TableViewStyle::Plain)
{
}

MPDeviceListTableViewController::~MPDeviceListTableViewController()
{
    // The raw pointer is passed because shared_from_this cannot be used once destruction has
    // begun.
    if (m_manager)
        m_manager->removeDelegate(this);
    platform::NotificationCenter::defaultCenter().removeObserver(m_foregroundObserver);
    // The search controller exists only after viewDidLoad. It is handed out by shared pointer and
    // may outlive the list, so its table links are cut here.
    if (m_searchController) {
        m_searchController->setTableViewDataSource({});
        m_searchController->setTableViewDelegate({});
    }
}

// Works only while a shared pointer owns the object, so neither the constructor nor the destructor
// may call it.
std::shared_ptr<MPDeviceListTableViewController> MPDeviceListTableViewController::sharedSelf()
{
    return std::static_pointer_cast<MPDeviceListTableViewController>(shared_from_this());
}

// Setting the delegate is what brings a holder's changes back to deviceHolderDidUpdate. The result
// can be null, which insertDeviceHolder ignores.
std::shared_ptr<MPDeviceHolder> MPDeviceListTableViewController::makeHolder(const std::shared_ptr<MPDevice>& device)
{
    auto holder = MPDeviceHolder::deviceHolderForDevice(device);
    if (holder)
        holder->setDelegate(sharedSelf());
    return holder;
}

void MPDeviceListTableViewController::viewDidLoad()
{
    MPPullToRefreshTableViewController::viewDidLoad();
    auto self = sharedSelf();
    m_searchController = MPSearchDisplayController::create(searchBar());
    m_searchController->setDelegate(self);
    m_searchController->setTableViewDataSource(self);
    m_searchController->setTableViewDelegate(self);
    m_searchController->setSupportLiveSearch(true);
    searchBar()->setDelegate(self);
    setSearchFunctionalityEnabled(true);

    // Seeds the list with the current printer as row 0 before the other known devices are added in
    // viewDidAppear. The holder goes straight into the vector, with a full reload in place of an
    // animated insertion.
    if (const auto& current = m_manager->currentDevice()) {
        if (auto holder = makeHolder(current)) {
            m_deviceHolders.push_back(holder);
            m_currentHolder = holder;
            tableView()->reloadData();
        }
    }
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    // Scrolling starts off; the search display controller can switch it through
    // searchDisplayControllerWantsScrollEnabled.
    table->setScrollEnabled(false);
    table->setBackgroundColor(MPCellTheme::isPad() ? platform::Color::clear() : device_list_table_detail::kPhoneBackground);
}

void MPDeviceListTableViewController::viewWillAppear(bool animated)
{
    MPPullToRefreshTableViewController::viewWillAppear(animated);
    // Undoes the lock that didSelectRow puts on the main table, so a list that is shown again
    // takes taps.
    tableView()->setUserInteractionEnabled(true);
    onAppear();
}

void MPDeviceListTableViewController::viewDidAppear(bool animated)
{
    MPPullToRefreshTableViewController::viewDidAppear(animated);
    // Runs at each appearance to pick up devices the manager already knew; those that have a row
    // are not added twice.
    addKnownDevices();
    if (!m_searchMode)
        setNumberOfRows(static_cast<unsigned>(m_deviceHolders.size()));
}

void MPDeviceListTableViewController::viewWillDisappear(bool animated)
{
    if (m_searchController)
        m_searchController->dismiss();
    // With no result list, the results table reports no rows and newly found devices no longer
    // rerun the search.
    m_filteredDeviceHolders.reset();
    MPPullToRefreshTableViewController::viewWillDisappear(animated);
}

void MPDeviceListTableViewController::onAppear()
{
    updateScrollPosition();
}

// Works on its own copy of the manager's devices, so erasing the current one leaves the manager
// untouched. The insertions sit between beginUpdates and endUpdates so that the table handles them
// as one change.
void MPDeviceListTableViewController::addKnownDevices()
{
    auto devices = m_manager->devices();
    std::erase(devices, m_manager->currentDevice());
    auto table = tableView();
    table->beginUpdates();
    for (const auto& device : devices) {
        // An announced device already went through devicesManagerDidFindDevice, so no second
        // holder is made for it. Other repeats are caught by the isEqual check in
        // insertDeviceHolder.
        if (std::find(m_announcedDevices.begin(), m_announcedDevices.end(), device) != m_announcedDevices.end())
            continue;
        insertDeviceHolder(makeHolder(device));
    }
    table->endUpdates();
}

// The new value is stored before the observer runs, so numberOfRows() agrees with what it is told.
// Going from 3 to 4 calls it with (3, 4); setting 4 again calls nothing.
void MPDeviceListTableViewController::setNumberOfRows(unsigned count)
{
    const unsigned old = m_numberOfRows;
    m_numberOfRows = count;
    if (old != count && m_numberOfRowsObserver)
        m_numberOfRowsObserver(old, count);
}

// Takes the last holder's height as the height of a row, and 0 for an empty list, where back()
// would be undefined.
double MPDeviceListTableViewController::rowHeight()
{
    if (m_deviceHolders.empty())
        return 0;
    return m_deviceHolders.back()->heightForTableViewCell(*tableView());
}

bool MPDeviceListTableViewController::isBackgroundMode() const
{
    return platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
}

// Compares device pointers, not contents, so another object for the same printer is not found
// here; devicesManagerDidChangeCurrentDevice compares with isEqual.
std::shared_ptr<MPDeviceHolder> MPDeviceListTableViewController::deviceHolderForDevice(const std::shared_ptr<MPDevice>& device) const
{
    for (const auto& holder : m_deviceHolders)
        if (holder->device() == device)
            return holder;
    return nullptr;
}

// Adds at the end, which keeps the rows in the order the devices became known. A null holder, or
// one equal to a listed holder, changes nothing.
void MPDeviceListTableViewController::insertDeviceHolder(const std::shared_ptr<MPDeviceHolder>& holder)
{
    m_threadAffinity.check();
    if (!holder)
        return;
    for (const auto& listed : m_deviceHolders)
        if (listed->isEqual(*holder))
            return;
    // The vector must grow before insertRows, because the table gets its row count from it through
    // numberOfRows. A fourth holder gets row 4 - 1 = 3.
    m_deviceHolders.push_back(holder);
    const auto path = platform::IndexPath::forRow(static_cast<int>(m_deviceHolders.size()) - 1, 0);
    tableView()->insertRows({ path }, rowAnimationForIndexPath(path));
}

// Removes the holder from the main list and, if a search result is present, from that too. Each
// list gives its own row: a holder at row 4 of the main list may be at row 1 of the results.
void MPDeviceListTableViewController::deleteDeviceHolder(const std::shared_ptr<MPDeviceHolder>& holder)
{
    m_threadAffinity.check();
    auto found = std::find(m_deviceHolders.begin(), m_deviceHolders.end(), holder);
    if (found != m_deviceHolders.end()) {
        // The row is worked out before erase, which invalidates the iterator, and the vector
        // shrinks before the table is told.
        const auto path = platform::IndexPath::forRow(static_cast<int>(found - m_deviceHolders.begin()), 0);
        const auto animation = rowAnimationForIndexPath(path);
        m_deviceHolders.erase(found);
        tableView()->deleteRows({ path }, animation);
    }
    if (m_filteredDeviceHolders) {
        auto& filtered = *m_filteredDeviceHolders;
        auto match = std::find(filtered.begin(), filtered.end(), holder);
        if (match != filtered.end()) {
            const auto path = platform::IndexPath::forRow(static_cast<int>(match - filtered.begin()), 0);
            const auto animation = rowAnimationForIndexPath(path);
            filtered.erase(match);
            m_searchController->tableView()->deleteRows({ path }, animation);
        }
    }
}

// In the background nothing is animated. Otherwise, if the main table reports 5 rows, row 0 gives
// Bottom, rows 1 to 4 give Middle and row 5, just past the end, gives Top.
platform::TableViewRowAnimation MPDeviceListTableViewController::rowAnimationForIndexPath(const platform::IndexPath& path)
{
    if (isBackgroundMode())
        return platform::TableViewRowAnimation::None;
    if (path.row == 0)
        return platform::TableViewRowAnimation::Bottom;
    if (path.row < tableView()->numberOfRowsInSection(0))
        return platform::TableViewRowAnimation::Middle;
    return platform::TableViewRowAnimation::Top;
}

// Refills both the old and the new row so that the mark leaves one and appears on the other. List
// cells take the mark from the manager's current device, so the manager has to be changed before
// this is called.
void MPDeviceListTableViewController::setCurrentHolder(const std::shared_ptr<MPDeviceHolder>& holder)
{
    if (holder == m_currentHolder)
        return;
    auto old = m_currentHolder;
    m_currentHolder = holder;
    if (old)
        refreshCellForHolder(*old);
    if (holder)
        refreshCellForHolder(*holder);
}

// Finds the row by the holder's address and refills its cell in the main table. A row that has no
// cell at the moment is skipped, since cellForRow fills it when the table asks for it.
void MPDeviceListTableViewController::refreshCellForHolder(const MPDeviceHolder& holder)
{
    for (std::size_t row = 0; row < m_deviceHolders.size(); ++row) {
        if (m_deviceHolders[row].get() != &holder)
            continue;
        if (auto cell = tableView()->cellForRow(platform::IndexPath::forRow(static_cast<int>(row), 0)))
            m_deviceHolders[row]->fillTableViewCell(*cell);
        return;
    }
}

// Centres the current printer's row, or row 0 when that printer has no row. An empty list returns
// early because there is no row to scroll to.
void MPDeviceListTableViewController::updateScrollPosition()
{
    if (m_deviceHolders.empty())
        return;
    int row = 0;
    if (auto holder = deviceHolderForDevice(m_manager->currentDevice())) {
        auto found = std::find(m_deviceHolders.begin(), m_deviceHolders.end(), holder);
        row = static_cast<int>(found - m_deviceHolders.begin());
    }
    tableView()->scrollToRow(platform::IndexPath::forRow(row, 0), platform::TableViewScrollPosition::Middle, false);
}

std::shared_ptr<platform::DispatchQueue> MPDeviceListTableViewController::searchProcessingQueue()
{
    // One queue, made at first use, serves every list; being serial, it matches searches in the
    // order they were started.
    static const auto queue = platform::DispatchQueue::createSerial("printer-list-search");
    return queue;
}

void MPDeviceListTableViewController::filterDevicesBySearchString(const std::string& text)
{
    m_threadAffinity.check();
    // The matching runs on the search queue over a snapshot of the rows' texts.
    std::vector<std::pair<std::shared_ptr<MPDeviceHolder>, std::vector<std::string>>> snapshot;
    for (const auto& holder : m_deviceHolders)
        snapshot.emplace_back(holder, holder->searchableTexts());
    std::weak_ptr<MPDeviceListTableViewController> weak = sharedSelf();
    auto main = platform::RunLoop::main();
    searchProcessingQueue()->async([weak, main, text, snapshot = std::move(snapshot)]() mutable {
        std::vector<std::shared_ptr<MPDeviceHolder>> result;
        // An empty search text matches nothing, yet the empty result still goes to the main thread
        // and replaces the earlier one.
        if (!text.empty())
            for (auto& [holder, texts] : snapshot)
                if (MPDeviceHolder::textsContainString(texts, text))
                    result.push_back(holder);
        // The holders go back to the main thread with the result.
        main->perform([weak, result = std::move(result), snapshot = std::move(snapshot)]() mutable {
            // Cleared before the check for a vanished list, so the snapshot's references are
            // dropped on the main thread in either case.
            snapshot.clear();
            auto self = weak.lock();
            if (!self)
                return;
            const bool empty = result.empty();
            // Stored even when empty: an empty list means a search without matches, while no value
            // means there is no search result.
            self->m_filteredDeviceHolders = std::move(result);
            self->m_searchController->tableView()->reloadData();
            self->m_searchController->setPlaceholderEnabled(empty);
        });
    });
}

void MPDeviceListTableViewController::notifyDidFinish()
{
    // The delegate is kept under its base type, so the cast finds out whether it also takes this
    // list's own callback.
    if (auto delegate = std::dynamic_pointer_cast<MPDeviceListTableViewControllerDelegate>(this->delegate()))
        delegate->deviceListTableViewControllerDidFinish(*this);
    if (m_searchController)
        m_searchController->dismiss();
}

// Until viewDidLoad has made the search controller, each table counts as the main one.
bool MPDeviceListTableViewController::isResultsTable(const platform::TableView& table) const
{
    return m_searchController && m_searchController->tableView().get() == &table;
}

// Rows outside the chosen list give null, as does any row of the results table before a result
// exists, so callers must check.
std::shared_ptr<MPDeviceHolder> MPDeviceListTableViewController::holderAt(const platform::TableView& table, int row) const
{
    if (row < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(row);
    if (isResultsTable(table)) {
        if (!m_filteredDeviceHolders || index >= m_filteredDeviceHolders->size())
            return nullptr;
        return (*m_filteredDeviceHolders)[index];
    }
    return index < m_deviceHolders.size() ? m_deviceHolders[index] : nullptr;
}

int MPDeviceListTableViewController::numberOfRows(platform::TableView& table, int section)
{
    if (section != 0)
        return 0;
    if (isResultsTable(table))
        return m_filteredDeviceHolders ? static_cast<int>(m_filteredDeviceHolders->size()) : 0;
    return static_cast<int>(m_deviceHolders.size());
}

double MPDeviceListTableViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto holder = holderAt(table, path.row);
    return holder ? holder->heightForTableViewCell(table) : 0;
}

platform::TableViewCellRef MPDeviceListTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto holder = holderAt(table, path.row);
    // The table needs a cell for each row it asks about, so a row without a holder gets a blank
    // one.
    if (!holder)
        return platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, kMPDeviceHolderCellIdentifier);
    auto cell = table.dequeueReusableCell(holder->tableViewCellIdentifier());
    if (cell) {
        // The manager is set before filling, because the filled cell's check mark depends on whose
        // current device it compares with.
        if (auto* listCell = dynamic_cast<MPDeviceListCell*>(cell.get()))
            listCell->setDevicesManager(m_manager);
        holder->fillTableViewCell(*cell);
        return cell;
    }
    cell = holder->tableViewCellWithIdentifier(holder->tableViewCellIdentifier());
    if (auto* listCell = dynamic_cast<MPDeviceListCell*>(cell.get())) {
        // Made and filled by the holder before it knew the list's manager.
        listCell->setDevicesManager(m_manager);
        holder->fillTableViewCell(*cell);
    }
    return cell;
}

void MPDeviceListTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (!MPCellTheme::isPad())
        table.deselectRow(path, true);
    auto holder = holderAt(table, path.row);
    // After a pick in the main table, further taps are blocked until viewWillAppear turns them on
    // again.
    if (!isResultsTable(table))
        tableView()->setUserInteractionEnabled(false);
    if (!holder)
        return;
    // Keeps the list alive to the end of the method, even if the delegate lets go of it when told
    // that the pick is done.
    auto keep = sharedSelf();
    // Comes before setCurrentHolder so that the refilled rows see the new current device. If the
    // manager's change callback has already moved the holder, the call below does nothing.
    m_manager->setCurrentDevice(holder->device());
    setCurrentHolder(holder);
    notifyDidFinish();
}

void MPDeviceListTableViewController::devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device)
{
    insertDeviceHolder(makeHolder(device));
    // While a search result is present, the search runs again so that a matching new printer shows
    // up in it.
    if (m_filteredDeviceHolders)
        filterDevicesBySearchString(searchFieldText());
    // In search mode the main list still grows, but the reported count stays put and its observer
    // is not called.
    if (!m_searchMode)
        setNumberOfRows(static_cast<unsigned>(m_deviceHolders.size()));
    m_announcedDevices.push_back(device);
}

void MPDeviceListTableViewController::devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device)
{
    if (auto holder = deviceHolderForDevice(device)) {
        // The holder may live on after its row is gone, for instance as m_currentHolder, so its
        // link back to the list is cut first.
        holder->setDelegate(nullptr);
        deleteDeviceHolder(holder);
    }
    // Forgetting the device lets addKnownDevices give it a row again if the manager lists it
    // later.
    std::erase(m_announcedDevices, device);
    if (!m_searchMode)
        setNumberOfRows(static_cast<unsigned>(m_deviceHolders.size()));
}

// Having no current device leaves the rows as they are. A current printer that has no row yet gets
// one at the end; otherwise its existing row is marked and scrolled to.
void MPDeviceListTableViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    const auto& current = manager.currentDevice();
    if (!current)
        return;
    std::shared_ptr<MPDeviceHolder> found;
    // Compared by content, so a different object for the same printer finds the existing row.
    for (const auto& holder : m_deviceHolders)
        if (holder->device() && holder->device()->isEqual(*current)) {
            found = holder;
            break;
        }
    if (!found) {
        insertDeviceHolder(makeHolder(current));
        if (!m_searchMode)
            setNumberOfRows(static_cast<unsigned>(m_deviceHolders.size()));
        return;
    }
    setCurrentHolder(found);
    updateScrollPosition();
}

void MPDeviceListTableViewController::deviceHolderDidUpdate(MPDeviceHolder& holder)
{
    refreshCellForHolder(holder);
}

// Gives an empty string when the bar or its field is missing, which the filter treats as no
// matches.
std::string MPDeviceListTableViewController::searchFieldText()
{
    auto field = searchBar() ? searchBar()->searchTextField() : nullptr;
    return field ? field->text() : std::string();
}

void MPDeviceListTableViewController::searchBarTextDidChange(MPSearchBar&, const std::string& text)
{
    filterDevicesBySearchString(text);
}

void MPDeviceListTableViewController::searchBarSearchButtonClicked(MPSearchBar&)
{
    // This callback carries no text, so the search reads it from the field.
    filterDevicesBySearchString(searchFieldText());
}

void MPDeviceListTableViewController::searchBarCancelButtonClicked(MPSearchBar&)
{
    // Drops the result altogether rather than emptying it, so devices found later do not restart
    // the search.
    m_filteredDeviceHolders.reset();
}

void MPDeviceListTableViewController::searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController&, bool enabled)
{
    tableView()->setScrollEnabled(enabled);
}

// Lays the results over the table's parent view, below the search bar. With a parent 568 high and
// a bar of 44, the view starts at 44 and is 524 high; the lower limit of 0 covers a parent shorter
// than the bar.
void MPDeviceListTableViewController::searchDisplayControllerWantsToShowView(MPSearchDisplayController& controller, platform::View& view)
{
    // Without a parent view there is nowhere to put the results, and search mode stays off.
    auto* host = tableView()->superview();
    if (!host)
        return;
    const double top = controller.searchBar() ? controller.searchBar()->bounds().height() : 0;
    view.setFrame({ 0, top, host->bounds().width(), std::max(0.0, host->bounds().height() - top) });
    view.setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    host->addSubview(view.self());
    m_searchMode = true;
}

void MPDeviceListTableViewController::searchDisplayControllerWantsToRemoveView(MPSearchDisplayController&, platform::View& view)
{
    // From here on, changes to the main list reach the reported row count again.
    m_searchMode = false;
    view.removeFromSuperview();
}
