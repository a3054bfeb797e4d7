/*
 * Makes a controller the data source and delegate of the table that is its view. Asking for the
 * table loads the view, which creates a table unless one was set, and setTableView() does the
 * wiring for both ways in. A flag tells the first appearance, which loads the rows, from later
 * ones, which clear the selection.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TableViewController);

TableViewController::TableViewController(TableViewStyle style) : m_style(style) { }

std::shared_ptr<TableView> TableViewController::tableView()
{
    // Called for its effect: loading the view runs loadView(), which fills m_table.
    view();
    return m_table;
}

void TableViewController::setTableView(std::shared_ptr<TableView> table)
{
    m_table = std::move(table);
    // A new table has not loaded any rows from this controller yet, so the next appearance must
    // reload it instead of only clearing the selection.
    m_hasReloaded = false;
    if (!m_table)
        return;
    auto me = std::static_pointer_cast<TableViewController>(selfRef());
    m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(me));
    m_table->setDelegate(std::static_pointer_cast<TableViewDelegate>(me));
    setView(m_table);
}

void TableViewController::loadView()
{
    auto table = makeView<TableView>(Screen::main().bounds(), m_style);
    table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setTableView(table);
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!m_table)
        return;
    if (!m_hasReloaded) {
        m_hasReloaded = true;
        m_table->reloadData();
    } else if (m_clearsSelection) {
        for (const IndexPath& p : m_table->indexPathsForSelectedRows())
            m_table->deselectRow(p, animated);
    }
}

// A blank cell for subclasses that report rows without supplying cells.
TableViewCellRef TableViewController::cellForRow(TableView&, const IndexPath&) { return makeView<TableViewCell>(TableViewCellStyle::Default, ""); }

} // namespace platform
