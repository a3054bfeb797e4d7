/*
 * Answers a table view's questions about its rows from a list of descriptors, and reads each value
 * from a model by key when the cell is asked for. A custom row may get its cell from the model;
 * otherwise the queue manager, the table's reuse queue and a new cell are tried in that order.
 * Model and queue manager are held weakly, so each use locks them and copes with their absence.
 */
#include "ui/MPKeyValueTableDataSource.h"

#include <algorithm>

#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

namespace key_value_data_source_detail {

std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

} // namespace key_value_data_source_detail

int MPKeyValueTableDataSource::numberOfRows(TableView&, int)
{
    // With 3 descriptors and numberOfCells at 5, rows 3 and 4 come out blank; a smaller
    // numberOfCells hides no descriptor.
    return static_cast<int>(std::max(numberOfCells, cellsValuesAndKeys.size()));
}

TableViewCellRef MPKeyValueTableDataSource::reusedCellForRow(TableView& tableView, const IndexPath& indexPath)
{
    if (auto manager = tableCellQueueManager.lock(); manager && manager->implementsReusedCellForRow())
        if (auto cell = manager->reusedCellForRow(tableView, indexPath))
            return cell;
    if (auto cell = tableView.dequeueReusableCell(kDefaultCellID))
        return cell;
    return makeView<TableViewCell>(TableViewCellStyle::Value1, kDefaultCellID);
}

bool MPKeyValueTableDataSource::doesDetailsExistForRowAtIndexPath(const IndexPath& indexPath) const
{
    // A negative row turns into a huge unsigned number, so the bound test refuses it too.
    const auto row = static_cast<std::size_t>(indexPath.row);
    return row < cellsValuesAndKeys.size() && cellsValuesAndKeys[row].detailsController != nullptr;
}

std::shared_ptr<View> MPKeyValueTableDataSource::disclosureImageView() const
{
    auto b = key_value_data_source_detail::builder();
    return b ? std::static_pointer_cast<View>(b->accessoryDisclosureView()) : nullptr;
}

TableViewCellRef MPKeyValueTableDataSource::cellForRow(TableView& tableView, const IndexPath& indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    const bool described = row < cellsValuesAndKeys.size();
    auto model = keyValueDataSource.lock();
    // The model's cell is returned as it is, with none of the styling below; a null answer falls
    // through to a standard cell.
    if (described && cellsValuesAndKeys[row].customStyle && model && model->implementsCellForRow())
        if (auto cell = model->cellForRow(tableView, indexPath))
            return cell;

    TableViewCellRef cell = reusedCellForRow(tableView, indexPath);
    Label* detail = cell->detailTextLabel();
    if (!described) {
        // A reused cell may still carry another row's texts and accessory, so a blank row has to
        // clear them.
        cell->textLabel().setText("");
        if (detail)
            detail->setText("");
        cell->setAccessoryView(nullptr);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        return cell;
    }
    const MPKeyValueRowDescriptor& descriptor = cellsValuesAndKeys[row];
    cell->textLabel().setText(descriptor.name.value_or(""));
    // Stays empty without a key, a model or a value, and is written even then to replace a reused
    // cell's old text.
    std::string value;
    if (descriptor.valueKey && model)
        value = model->valueForKey(*descriptor.valueKey).value_or("");
    if (detail)
        detail->setText(value);
    const bool hasDetails = descriptor.detailsController != nullptr;
    cell->setAccessoryView(hasDetails ? disclosureImageView() : nullptr);
    if (descriptor.hasAction || hasDetails) {
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        if (auto b = key_value_data_source_detail::builder())
            cell->setSelectedBackgroundView(b->selectedBackgroundView());
        cell->textLabel().setHighlightedTextColor(Color::whiteColor());
        if (detail)
            detail->setHighlightedTextColor(Color::whiteColor());
    } else {
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    return cell;
}
