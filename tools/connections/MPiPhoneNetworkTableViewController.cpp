/*
 * Turns one link record into a list of ready-made table cells and manages the round trip to a name
 * editor. setNetworkInfo hands the record to the cells info, and updateCells builds the cells that
 * the table is then served from. didSelectRow remembers the row and the editor it pushes; the next
 * viewWillAppear uses both to write a changed name through updateNetworkInfo and rebuild the
 * cells. The subclasses supply the cells info, the write-back and the header's content.
 */
#include "tools/connections/MPiPhoneNetworkTableViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPiPhoneNetworkTableViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneWirelessNetworkTableViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneWirelessDirectTableViewController);

MPiPhoneNetworkTableViewController::MPiPhoneNetworkTableViewController(std::shared_ptr<MPNetworkCellsInfo> cellsInfo)
    : TableViewController(TableViewStyle::Grouped), m_cellsInfo(std::move(cellsInfo))
{
}

void MPiPhoneNetworkTableViewController::setNetworkInfo(std::shared_ptr<MPNetworkInfo> info)
{
    // Compared by pointer, so changes made inside the current record don't show until updateCells
    // is called. A null first record also returns here, with no cells built.
    if (info == m_networkInfo)
        return;
    m_networkInfo = std::move(info);
    m_cellsInfo->setNetworkInfo(m_networkInfo);
    updateCells();
}

void MPiPhoneNetworkTableViewController::updateCells()
{
    m_dataSource = std::make_shared<MPKeyValueTableDataSource>();
    m_dataSource->cellsValuesAndKeys = m_cellsInfo->cellsValuesAndKeys();
    m_dataSource->keyValueDataSource = m_cellsInfo;
    m_cellQueueManager = std::make_shared<MPConnectionTableCellQueueManager>();
    m_cellQueueManager->setCellStyle(TableViewCellStyle::Value1);
    m_dataSource->tableCellQueueManager = m_cellQueueManager;

    // The data source answers the row count the cell maker asks the table for.
    auto table = tableView();
    table->setDataSource(m_dataSource);
    m_cells.clear();
    const int rows = m_dataSource->numberOfRows(*table, 0);
    for (int row = 0; row < rows; ++row)
        m_cells.push_back(m_dataSource->cellForRow(*table, IndexPath { 0, row }));
    // The controller takes over only once m_cells is full; during the loop its own numberOfRows
    // would give a partial count. shared_from_this needs the controller to be held by a
    // shared_ptr, so updateCells can't run from a constructor.
    table->setDataSource(std::static_pointer_cast<MPiPhoneNetworkTableViewController>(shared_from_this()));
    table->reloadData();
}

std::shared_ptr<ViewController> MPiPhoneNetworkTableViewController::contentViewControllerForRow(int row)
{
    const auto rows = m_cellsInfo->cellsValuesAndKeys();
    // The rows are asked for anew instead of being kept, so that each selection gets its own
    // screen. A negative row or one past the end gives null, the same as a plain row.
    return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? rows[static_cast<std::size_t>(row)].detailsController : nullptr;
}

void MPiPhoneNetworkTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*tableView());
    setTitle(Bundle::mainBundle()->localizedString("cPrinterConnections", ""));
}

void MPiPhoneNetworkTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    // m_editedItem is set only when an editor was opened, so coming back from another screen
    // writes nothing. The name must reach the record before updateCells reads it, or the rebuilt
    // cell would keep the old one.
    if (m_editedItem && m_editViewController && m_editViewController->isModified()) {
        updateNetworkInfo();
        updateCells();
        tableView()->reloadRows({ *m_editedItem }, TableViewRowAnimation::Fade);
    }
    // m_editViewController stays set, so without this a later appearance would write the same name
    // again.
    m_editedItem.reset();
}

TableViewCellRef MPiPhoneNetworkTableViewController::cellForRow(TableView& table, const IndexPath& indexPath)
{
    TableViewCellRef cell = m_cells.at(static_cast<std::size_t>(indexPath.row));
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, indexPath);
    // Done after setupCell, so the builder's styling can't replace this colour.
    if (!cell->accessoryView())
        if (Label* value = cell->detailTextLabel())
            value->setTextColor(UIColor_KELColors::controlBlueColorForState(0));
    return cell;
}

void MPiPhoneNetworkTableViewController::didSelectRow(TableView& table, const IndexPath& indexPath)
{
    table.deselectRow(indexPath, true);
    auto screen = contentViewControllerForRow(indexPath.row);
    if (!screen)
        return;
    if (auto editor = std::dynamic_pointer_cast<MPNetworkNameViewController>(screen)) {
        m_editViewController = editor;
        editor->setDelegate(std::static_pointer_cast<MPiPhoneNetworkTableViewController>(shared_from_this()));
        m_editedItem = indexPath;
    }
    if (auto navigation = navigationController())
        navigation->pushViewController(screen, true);
}

const std::shared_ptr<MPiPhoneAboutView>& MPiPhoneNetworkTableViewController::aboutView()
{
    // Made here and not in the constructor because setupAboutView is pure virtual at that point.
    // The header and its height both use this one instance.
    if (!m_aboutView) {
        m_aboutView = makeView<MPiPhoneAboutView>();
        setupAboutView(*m_aboutView);
    }
    return m_aboutView;
}

double MPiPhoneNetworkTableViewController::heightForHeader(TableView& table, int)
{
    return aboutView()->sizeThatFits(Size { table.bounds().size.width, 0 }).height;
}

void MPiPhoneNetworkTableViewController::controllerRequestToUpdatePrinterConnectionInformation(MPNetworkNameViewController&)
{
    // The delegate is held weakly; once it is gone the request is dropped.
    if (auto delegate = m_delegate.lock())
        delegate->controllerWantsToUpdatePrinterConnectionInformation(*this);
}

MPiPhoneWirelessNetworkTableViewController::MPiPhoneWirelessNetworkTableViewController()
    : MPiPhoneNetworkTableViewController(std::make_shared<MPWirelessNetworkCellsInfo>())
{
}

void MPiPhoneWirelessNetworkTableViewController::updateNetworkInfo()
{
    // Changes the value object the record already holds; a record without a Bonjour name is left
    // as it is.
    if (networkInfo() && networkInfo()->bonjourName() && editViewController())
        networkInfo()->bonjourName()->setValue(editViewController()->name());
}

void MPiPhoneWirelessNetworkTableViewController::setupAboutView(MPiPhoneAboutView& view)
{
    view.setupWithTitle(Bundle::mainBundle()->localizedString("cNetwork", ""), "icon-wireless-large",
        Bundle::mainBundle()->localizedString("cConnectionsToThzAdadeerThrough_Message", ""));
}

MPiPhoneWirelessDirectTableViewController::MPiPhoneWirelessDirectTableViewController()
    : MPiPhoneNetworkTableViewController(std::make_shared<MPWirelessDirectCellsInfo>())
{
}

void MPiPhoneWirelessDirectTableViewController::updateNetworkInfo()
{
    if (networkInfo() && editViewController())
        MPWirelessDirectCellsInfo::writeName(*networkInfo(), editViewController()->name());
}

void MPiPhoneWirelessDirectTableViewController::setupAboutView(MPiPhoneAboutView& view)
{
    view.setupWithTitle(Bundle::mainBundle()->localizedString("cVQWirelessDirect", ""), "icon-wdp-large",
        Bundle::mainBundle()->localizedString("cDirectConnectionsToThzAdadeer_Message", ""));
}
