/*
 * Keeps a table of networks in step with the lists handed to it. updateWithNetworks drops null and
 * repeated entries, then either takes the list whole or edits m_networks until its order matches,
 * and the table's data methods take their rows from m_networks. Refreshing runs the other way: a
 * pull or notifyWantsRefresh reaches the delegate, and the next call of updateWithNetworks ends
 * the spinner. The header methods all switch on whether m_networks is empty, so that test must
 * stay the same in each.
 */
#include "setup/wireless/screens/MPNetworkListTableViewController.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"

PLATFORM_DEFINE_CLASS(MPNetworkListTableViewController);

namespace network_list_table_detail {

using Networks = std::vector<std::shared_ptr<MPNetworkInfo>>;

// Each network's key, made once per merge.
class Keys {
public:
    // The record must not be null, since it is dereferenced on the first lookup. The returned
    // reference stays good while later calls add entries, because an unordered_map keeps its
    // elements in place when it rehashes; indexOfKey relies on this by holding one key while
    // asking for others.
    const std::string& of(const std::shared_ptr<MPNetworkInfo>& network)
    {
        auto found = m_keys.find(network.get());
        if (found == m_keys.end())
            found = m_keys.emplace(network.get(), MPNetworkListTableViewController::networkKey(*network)).first;
        return found->second;
    }

private:
    // Keyed by address, so an entry means something only while its record is alive.
    std::unordered_map<const MPNetworkInfo*, std::string> m_keys;
};

// The list with every SSID once, in the order of first appearance.
Networks withoutRepeatedSSIDs(const Networks& networks, Keys& keys)
{
    Networks unique;
    std::unordered_set<std::string> seen;
    // The null test comes first because of() dereferences its argument. Insert reports false for a
    // key already seen, so records keyed A, B, A come out as A, B with the first A kept.
    for (const auto& network : networks)
        if (network && seen.insert(keys.of(network)).second)
            unique.push_back(network);
    return unique;
}

std::ptrdiff_t indexOfKey(const Networks& networks, const std::string& key, Keys& keys)
{
    auto found = std::find_if(networks.begin(), networks.end(), [&](const auto& network) { return keys.of(network) == key; });
    return found == networks.end() ? -1 : found - networks.begin();
}

} // namespace network_list_table_detail

std::string MPNetworkListTableViewController::networkKey(const MPNetworkInfo& network)
{
    // The prefixes keep the two kinds of key apart: a record whose SSID value is "Home" does not
    // match one that has only the readable name "Home". Records with neither share the key
    // "name:", so a list keeps just the first of them.
    if (network.SSID() && network.SSID()->value())
        return "ssid:" + *network.SSID()->value();
    return "name:" + network.humanReadableSSID().value_or("");
}

void MPNetworkListTableViewController::viewDidLoad()
{
    MPPullToRefreshTableViewController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setRowHeight(kRowHeight);
    table->registerCell(MPNetworkListTableViewCell::kReuseIdentifier, [] {
        auto cell = platform::makeView<MPNetworkListTableViewCell>();
        cell->setupCell();
        return cell;
    });
    setPullToRefreshFunctionalityEnabled(true);
}

void MPNetworkListTableViewController::viewDidAppear(bool animated)
{
    MPPullToRefreshTableViewController::viewDidAppear(animated);
    if (auto* navigation = navigationController())
        wsow_screens::setupNavigationBar(navigation->navigationBar());
}

void MPNetworkListTableViewController::pullToRefreshAction()
{
    if (auto d = delegate())
        d->networkListTableViewControllerWantsRefresh(*this);
}

void MPNetworkListTableViewController::notifyWantsRefresh()
{
    // Only one of the two paths may run: startLoading already leads to pullToRefreshAction, and
    // falling through would ask the delegate twice. With no view loaded, or a spinner already
    // turning, the delegate is asked directly.
    if (isViewLoaded() && !isLoading()) {
        startLoading(); // asks the delegate through pullToRefreshAction
        return;
    }
    pullToRefreshAction();
}

void MPNetworkListTableViewController::updateWithNetworks(const std::vector<std::shared_ptr<MPNetworkInfo>>& networks)
{
    using namespace network_list_table_detail;
    if (isViewLoaded() && isLoading())
        stopLoadingAnimated(true);
    Keys keys;
    Networks incoming = withoutRepeatedSSIDs(networks, keys);
    const bool loaded = isViewLoaded();
    auto table = loaded ? tableView() : nullptr;
    if (m_networks.empty()) {
        m_networks = std::move(incoming);
    } else {
        // One update of the table for all the row changes.
        if (table)
            table->beginUpdates();
        std::unordered_set<std::string> incomingKeys;
        for (const auto& network : incoming)
            incomingKeys.insert(keys.of(network));
        // Rows whose network is gone.
        const Networks shown = m_networks;
        // Walks a copy, since m_networks shrinks inside the loop. The copy also keeps the dropped
        // records alive until the merge ends, which the address-based keys need.
        for (const auto& network : shown) {
            if (incomingKeys.count(keys.of(network)))
                continue;
            const auto row = std::find(m_networks.begin(), m_networks.end(), network) - m_networks.begin();
            m_networks.erase(m_networks.begin() + row);
            if (table)
                table->deleteRows({ platform::IndexPath::forRow(int(row), 0) }, platform::TableViewRowAnimation::Automatic);
        }
        // New rows and moved rows, in the order of the new list.
        for (std::size_t i = 0; i < incoming.size(); ++i) {
            // Once step i is done, the first i + 1 entries of m_networks match the new list's
            // keys, so i is a valid place to insert. With A, C left and C, A, D incoming, C moves
            // from 1 to 0, A is then already at 1, and D is inserted at 2.
            const auto& network = incoming[i];
            const std::ptrdiff_t first = indexOfKey(m_networks, keys.of(network), keys);
            if (first < 0) {
                m_networks.insert(m_networks.begin() + std::ptrdiff_t(i), network);
                if (table)
                    table->insertRows({ platform::IndexPath::forRow(int(i), 0) }, platform::TableViewRowAnimation::Automatic);
            } else if (std::size_t(first) != i) {
                m_networks.erase(m_networks.begin() + first);
                m_networks.insert(m_networks.begin() + std::ptrdiff_t(i), network);
                if (table)
                    table->moveRow(platform::IndexPath::forRow(int(first), 0), platform::IndexPath::forRow(int(i), 0));
            }
        }
        if (table)
            table->endUpdates();
    }
    // When the list was empty before, this is the one call that tells the table about the new
    // rows.
    if (table)
        table->reloadData();
}

const std::shared_ptr<MPWSOWNoNetworksViewController>& MPNetworkListTableViewController::noNetworksController()
{
    if (!m_noNetworksController)
        m_noNetworksController = std::make_shared<MPWSOWNoNetworksViewController>();
    return m_noNetworksController;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPNetworkListTableViewController::headerView()
{
    if (!m_headerView) {
        m_headerView = platform::makeView<MPHeaderFooterTableView>();
        m_headerView->setTitle(wsow_screens::localized("cWSOWAvailableNetworks"));
        m_headerView->setTitleFont(wsow_screens::regularFont(17));
        m_headerView->setTitleColor(platform::Color::whiteColor());
        m_headerView->setTitleAlignment(platform::TextAlignment::Left);
        m_headerView->setInsets({ 5, 15, 5, 10 });
        m_headerView->setBackgroundColor(platform::Color(0.53, 0.54, 0.55, 1));
        m_headerView->setOpaque(true);
        m_headerView->setEstimatedWidth(wsow_screens::isPadIdiom() ? 540 : platform::Screen::main().bounds().size.width);
    }
    return m_headerView;
}

int MPNetworkListTableViewController::numberOfRows(platform::TableView&, int)
{
    return int(m_networks.size());
}

platform::TableViewCellRef MPNetworkListTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The static cast holds because viewDidLoad registers a maker of this cell type under the same
    // identifier. Text, icon and protection are all set each time, since a reused cell may still
    // carry another network's values.
    auto cell = std::static_pointer_cast<MPNetworkListTableViewCell>(
        table.dequeueReusableCell(MPNetworkListTableViewCell::kReuseIdentifier, path));
    const auto& network = m_networks.at(std::size_t(path.row));
    cell->textLabel().setText(network->humanReadableSSID().value_or(""));
    cell->setSignalStrengthIcon(platform::Image::named(network->iconName()));
    cell->setNetworkProtected(network->encryptionType() != MPEncryptionTypeNone);
    return cell;
}

std::optional<std::string> MPNetworkListTableViewController::titleForHeader(platform::TableView&, int)
{
    if (m_networks.empty())
        return std::nullopt;
    return headerView()->title();
}

double MPNetworkListTableViewController::heightForHeader(platform::TableView& table, int)
{
    if (m_networks.empty())
        return view()->bounds().size.height;
    auto header = headerView();
    // The table's width limits the title; the height is set far larger than a header needs, so the
    // text's own height decides.
    return header->sizeThatFits({ table.bounds().size.width, 10000 }).height;
}

std::shared_ptr<platform::View> MPNetworkListTableViewController::viewForHeader(platform::TableView&, int)
{
    if (m_networks.empty())
        return noNetworksController()->view();
    return headerView();
}

void MPNetworkListTableViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    if (std::size_t(path.row) >= m_networks.size())
        return;
    // A copy of the pointer, so the record outlives a list change made by the delegate during the
    // call.
    auto network = m_networks[std::size_t(path.row)];
    if (auto d = delegate())
        d->networkListTableViewControllerDidSelectNetwork(*this, network);
}
