/*
 * Serves three prebuilt cells to a table view and reports their sizes. initWithConsumableInfos
 * creates a cell for each mode and sets up the table; the row callbacks then only look up the cell
 * by index. Row heights and the total both come from sizeOfCellAtIndex, so they agree with each
 * other.
 */
#include "supplies/consumables/MPiPadSupplyTableViewController.h"

#include "platform/ui/TableView.h"
#include "supplies/consumables/MPiPadSupplyTableCell.h"

PLATFORM_DEFINE_CLASS(MPiPadSupplyTableViewController);

MPiPadSupplyTableViewController::MPiPadSupplyTableViewController()
    // Plain rather than grouped: the rows start at the table's top.
    : TableViewController(platform::TableViewStyle::Plain)
{
}

std::shared_ptr<MPiPadSupplyTableViewController> MPiPadSupplyTableViewController::initWithConsumableInfos(
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> infos)
{
    auto table = std::make_shared<MPiPadSupplyTableViewController>();
    table->m_infos = std::move(infos);
    // The mode doubles as the row index, so the order of this loop is the order of the rows. The
    // cells are ready before tableView() is asked for below.
    for (unsigned mode = 0; mode < 3; ++mode)
        table->m_cells.push_back(MPiPadSupplyTableCell::cellForSupplyInfo(table->m_infos, mode));
    auto view = table->tableView();
    view->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    view->setBackgroundColor(platform::Color::whiteColor());
    view->setScrollEnabled(false);
    return table;
}

void MPiPadSupplyTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    tableView()->reloadData();
}

platform::TableViewCellRef MPiPadSupplyTableViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    // A negative row becomes a huge index here and fails the range test like any other row past
    // the end.
    auto row = std::size_t(path.row);
    return row < m_cells.size() ? m_cells[row] : nullptr;
}

double MPiPadSupplyTableViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return sizeOfCellAtIndex(std::size_t(path.row)).height;
}

platform::Size MPiPadSupplyTableViewController::sizeOfCellAtIndex(std::size_t index) const
{
    // An index out of range gives an empty size, hence a row of no height.
    return index < m_cells.size() ? m_cells[index]->cellSize() : platform::Size {};
}

double MPiPadSupplyTableViewController::totalCellsHeight() const
{
    // Rows of 48, 48 and 70 points give 166.
    double total = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        total += sizeOfCellAtIndex(i).height;
    return total;
}
