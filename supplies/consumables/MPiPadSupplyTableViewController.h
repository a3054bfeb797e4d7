/*
 * Declares a table controller that acts as its own source of rows, answering from cells built in
 * advance. The factory fills the cells, and the size methods let an owner learn how much room the
 * table needs, since the table does not scroll by itself.
 */
#pragma once
// The tablet's cartridge table: three fixed rows over all cartridges (the
// colours, the installed cartridges, the cartridges that fit), no
// separators, no scrolling.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/TableViewController.h"

class MPSupplyConsumableInfo;
class MPiPadSupplyTableCell;

class MPiPadSupplyTableViewController : public platform::TableViewController {
    PLATFORM_CLASS(MPiPadSupplyTableViewController, platform::TableViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPiPadSupplyTableViewController> initWithConsumableInfos(
        std::vector<std::shared_ptr<MPSupplyConsumableInfo>> infos);
    // Leaves the table without cartridges or cells; initWithConsumableInfos is what fills them.
    MPiPadSupplyTableViewController();

    const std::vector<std::shared_ptr<MPiPadSupplyTableCell>>& cellsCache() const { return m_cells; }
    [[nodiscard]] platform::Size sizeOfCellAtIndex(std::size_t index) const;
    [[nodiscard]] double totalCellsHeight() const;

    void viewDidLoad() override;
    int numberOfSections(platform::TableView&) override { return 1; }
    // Three after initWithConsumableInfos, even for an empty list of cartridges, since each row
    // still has its heading; none before.
    int numberOfRows(platform::TableView&, int) override { return int(m_cells.size()); }
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath& path) override;

private:
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> m_infos;
    // One cell per mode, indexed by row. They are held here for the controller's lifetime, not
    // taken from a reuse queue.
    std::vector<std::shared_ptr<MPiPadSupplyTableCell>> m_cells;
};
