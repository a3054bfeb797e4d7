/*
 * Serves the table rows for the visible attachments of one container item and passes a tapped
 * attachment to the selection block. The row count, cells, content height and tap handler read the
 * list through attachments(), which asks the item again at each call instead of keeping a copy.
 * Two calls can therefore see lists of different length, so the cell and tap code check the row
 * against the list they have just fetched.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPStorageItemAttachmentsTableViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageViewItemCell.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadDocumentTableViewBuilder.h"

PLATFORM_DEFINE_CLASS(MPStorageItemAttachmentsTableViewController);

using namespace platform;

std::shared_ptr<MPStorageItemAttachmentsTableViewController> MPStorageItemAttachmentsTableViewController::initWithAttachmentsContainer(
    MPStorageItemRef container, SelectionBlock selection)
{
    if (!container)
        return nullptr;
    return std::make_shared<MPStorageItemAttachmentsTableViewController>(std::move(container), std::move(selection));
}

MPStorageItemAttachmentsTableViewController::MPStorageItemAttachmentsTableViewController(MPStorageItemRef container, SelectionBlock selection)
    : TableViewController(TableViewStyle::Plain), m_container(std::move(container)), m_selection(std::move(selection))
{
}

MPStorageItems MPStorageItemAttachmentsTableViewController::attachments() const
{
    // The children hang off the item's own container, not the item itself, so an item without one
    // gives an empty list and zero rows rather than a failure.
    auto container = m_container ? m_container->container() : nullptr;
    return container ? container->visibleChildren() : MPStorageItems {};
}

// Uses the same row height as viewDidLoad and heightForRow: three attachments give 54 * 3 = 162
// points, none gives 0.
double MPStorageItemAttachmentsTableViewController::contentHeight() { return kRowHeight * static_cast<double>(attachments().size()); }

bool MPStorageItemAttachmentsTableViewController::isBounces() { return tableView()->bounces(); }

void MPStorageItemAttachmentsTableViewController::setBounces(bool bounces) { tableView()->setBounces(bounces); }

void MPStorageItemAttachmentsTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    table->setRowHeight(kRowHeight);
}

int MPStorageItemAttachmentsTableViewController::numberOfRows(TableView&, int section)
{
    return section == 0 ? static_cast<int>(attachments().size()) : 0;
}

TableViewCellRef MPStorageItemAttachmentsTableViewController::cellForRow(TableView& table, const IndexPath& path)
{
    // The cast gives null both when there is no cell to reuse and when the reused one is of
    // another type; either way a new cell is made under the same identifier.
    auto cell = std::dynamic_pointer_cast<MPDocumentStorageViewItemCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell)
        cell = makeView<MPDocumentStorageViewItemCell>(kCellIdentifier);
    const auto children = attachments();
    if (path.row >= static_cast<int>(children.size()))
        return cell;
    const auto& child = children[static_cast<std::size_t>(path.row)];
    cell->setStorageItem(child);
    cell->thumbnailView()->setImage(child->thumbnail());
    cell->titleLabel()->setText(child->name());
    auto document = child->document();
    cell->detailsInfoLabel()->setText(document ? MPDocumentsStorage::sizeLocalizedDescriptionForDocumentItem(*document) : std::string {});
    // A reused cell may already have the label in its content view, so it is added only when its
    // superview is something else.
    if (cell->detailsInfoLabel()->superview() != &cell->contentView())
        cell->contentView().addSubview(cell->detailsInfoLabel());
    MPiPadDocumentTableViewBuilder::setupCell(*cell);
    return cell;
}

void MPStorageItemAttachmentsTableViewController::didSelectRow(TableView&, const IndexPath& path)
{
    const auto children = attachments();
    if (path.row < static_cast<int>(children.size()) && m_selection)
        m_selection(children[static_cast<std::size_t>(path.row)]);
}
