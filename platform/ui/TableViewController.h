#pragma once
// A controller whose view is a table that it serves as data source and
// delegate: a subclass answers the table's questions (rows, cells,
// selection) by overriding the data source and delegate operations. The
// table is reloaded the first time the controller appears, and each time
// it appears again the selected rows are deselected unless
// `clearsSelectionOnViewWillAppear` is off.
// Lives on the main thread with its view.

#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    PLATFORM_CLASS(TableViewController, ViewController)

public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);

    // Loads the view on first use.
    std::shared_ptr<TableView> tableView();
    // Another table becomes the view, served by this controller.
    void setTableView(std::shared_ptr<TableView> table);
    TableViewStyle style() const { return m_style; }
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelection = clears; }

    void loadView() override;
    // Subclasses that override these call them first.
    void viewWillAppear(bool animated) override;

    // No rows until a subclass says otherwise.
    int numberOfRows(TableView&, int) override { return 0; }
    TableViewCellRef cellForRow(TableView&, const IndexPath&) override;

private:
    TableViewStyle m_style;
    std::shared_ptr<TableView> m_table;
    bool m_clearsSelection { true };
    bool m_hasReloaded { false };
};

} // namespace platform
