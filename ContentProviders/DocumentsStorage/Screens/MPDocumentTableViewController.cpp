#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPDocumentTableViewController);

using namespace platform;

MPDocumentTableViewController::MPDocumentTableViewController(MPStorageItemRef root) : m_root(std::move(root)) { }

std::shared_ptr<MPDocumentTableViewController> MPDocumentTableViewController::controllerForRootStorageItem(const MPStorageItemRef& root)
{
    return std::make_shared<MPDocumentTableViewController>(root);
}

void MPDocumentTableViewController::forceReloadDataWithDelay(double seconds)
{
    RunLoop::current()->cancelPerforms(this);
    if (seconds <= 0) {
        reloadNow();
        return;
    }
    std::weak_ptr<ViewController> weak = selfRef();
    RunLoop::current()->performAfterDelay(seconds, this, [weak] {
        if (auto self = std::static_pointer_cast<MPDocumentTableViewController>(weak.lock()))
            self->reloadNow();
    });
}

void MPDocumentTableViewController::reloadNow()
{
    auto container = m_root ? m_root->container() : nullptr;
    m_items = container ? container->visibleChildren() : MPStorageItems {};
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPDocumentTableViewController::updateSelectionWithStorageItem(const MPStorageItemRef& item)
{
    if (!isViewLoaded())
        return;
    auto table = tableView();
    for (const auto& path : table->indexPathsForSelectedRows())
        table->deselectRow(path, false);
    for (std::size_t row = 0; item && row < m_items.size(); ++row)
        if (m_items[row] == item)
            table->selectRow(IndexPath::forRow(static_cast<int>(row), 0), false, TableViewScrollPosition::Middle);
}

int MPDocumentTableViewController::numberOfRows(TableView&, int section) { return section == 0 ? static_cast<int>(m_items.size()) : 0; }

TableViewCellRef MPDocumentTableViewController::cellForRow(TableView& table, const IndexPath& path)
{
    auto cell = table.dequeueReusableCell("MPDocumentCell");
    if (!cell)
        cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle, "MPDocumentCell");
    if (path.row >= static_cast<int>(m_items.size()))
        return cell;
    const auto& item = m_items[static_cast<std::size_t>(path.row)];
    cell->textLabel().setText(item->humanReadableName());
    auto document = item->document();
    if (auto* detail = cell->detailTextLabel())
        detail->setText(document ? MPDocumentsStorage::sizeLocalizedDescriptionForDocumentItem(*document) : std::string {});
    cell->setAccessoryType(item->container() ? TableViewCellAccessoryType::DisclosureIndicator : TableViewCellAccessoryType::None);
    return cell;
}

std::optional<IndexPath> MPDocumentTableViewController::willSelectRow(TableView&, const IndexPath& path)
{
    if (path.row >= static_cast<int>(m_items.size()))
        return std::nullopt;
    if (auto source = m_dataSource.lock())
        if (!source->documentTableViewControllerShouldSelectStorageItem(*this, m_items[static_cast<std::size_t>(path.row)]))
            return std::nullopt;
    return path;
}

void MPDocumentTableViewController::didSelectRow(TableView&, const IndexPath& path)
{
    if (path.row >= static_cast<int>(m_items.size()))
        return;
    const auto item = m_items[static_cast<std::size_t>(path.row)];
    if (auto d = documentDelegate())
        d->documentTableViewControllerDidSelectStorageItem(*this, item);
}
