/*
 * Styles a cell once, when it is created, and leaves the texts to the caller. Position in the
 * section picks the reuse identifier, and the identifier in turn fixes the background, so a pooled
 * cell already has the right picture.
 */
#include "tools/connections/MPConnectionTableCellQueueManager.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/MPCellTheme.h"

using namespace platform;

std::shared_ptr<View> MPConnectionTableCellQueueManager::backgroundView(const char* imageName)
{
    // A missing picture gives null, and the cell is then left without a background view.
    auto image = Image::named(imageName);
    if (!image)
        return nullptr;
    auto view = makeView<ImageView>(Rect {});
    view->setImage(image->resizable(EdgeInsets { 0, 16, 1, 1 }, ImageResizingMode::Stretch));
    return view;
}

TableViewCellRef MPConnectionTableCellQueueManager::reusedCellForRow(TableView& tableView, const IndexPath& indexPath)
{
    auto source = tableView.dataSource();
    // With seven rows, row 6 is the last because 7 == 6 + 1. Without a data source the row counts
    // as an ordinary one.
    const bool last = source && source->numberOfRows(tableView, indexPath.section) == indexPath.row + 1;
    const char* identifier = last ? kBottomCellID : kCommonCellID;
    if (auto cell = tableView.dequeueReusableCell(identifier))
        return cell;

    auto cell = makeView<TableViewCell>(m_cellStyle, identifier);
    if (MPCellTheme::isPad())
        cell->setBackgroundView(backgroundView(last ? "Cell-connection-bottom" : "Cell-connection"));
    Label& title = cell->textLabel();
    title.setBackgroundColor(Color::clear());
    title.setFont(MPCellTheme::regularCustomFontWithSize(16));
    title.setTextColor(titleColor());
    // The detail label is optional, so it is tested before styling.
    if (Label* value = cell->detailTextLabel()) {
        value->setBackgroundColor(Color::clear());
        value->setFont(MPCellTheme::regularCustomFontWithSize(15));
        value->setTextColor(Color::fromRGB255(29, 149, 212));
        value->setLineBreakMode(LineBreakMode::TruncateMiddle);
    }
    return cell;
}
