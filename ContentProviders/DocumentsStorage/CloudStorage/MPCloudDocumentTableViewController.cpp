/*
 * Chooses the list class for a cloud folder and keeps its empty-folder placeholder in step with
 * the folder's contents. Registered makers are asked in order of registration, and this class
 * itself is the fallback. Each reloadData() then either removes the placeholder or lays it out
 * again.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudDocumentTableViewController.h"

#include <algorithm>
#include <vector>


PLATFORM_DEFINE_ABSTRACT_CLASS(MPCloudDocumentTableViewController);

namespace {

std::vector<MPCloudDocumentTableViewController::ListMaker>& listMakers()
{
    // Created on first call, so a maker can be registered from another file's static initialiser,
    // whatever order those run in.
    static std::vector<MPCloudDocumentTableViewController::ListMaker> makers;
    return makers;
}

} // namespace

void MPCloudDocumentTableViewController::registerListMaker(ListMaker maker)
{
    // An empty std::function is dropped here, because calling it in listForRootItem() would throw.
    if (maker)
        listMakers().push_back(std::move(maker));
}

std::shared_ptr<MPCloudDocumentTableViewController> MPCloudDocumentTableViewController::listForRootItem(const MPStorageItemRef& root)
{
    for (const auto& maker : listMakers())
        if (auto list = maker(root))
            return list;
    return std::make_shared<MPCloudDocumentTableViewController>(root);
}

using namespace platform;

const std::shared_ptr<MPEmptyHolderViewController>& MPCloudDocumentTableViewController::emptyViewController()
{
    if (!m_emptyViewController)
        m_emptyViewController = std::make_shared<MPEmptyHolderViewController>();
    return m_emptyViewController;
}

void MPCloudDocumentTableViewController::viewDidLoad()
{
    MPDocumentTableViewController::viewDidLoad();
    // The data source may give no answer, and then the setting the base class left stays as it is.
    if (auto source = dataSource())
        if (auto enabled = source->documentTableViewControllerShouldEnablePullToRefresh(*this))
            setPullToRefreshFunctionalityEnabled(*enabled);
}

void MPCloudDocumentTableViewController::reloadData()
{
    MPDocumentTableViewController::reloadData();
    auto container = rootItem() ? rootItem()->container() : nullptr;
    const bool hasChildren = container && !container->visibleChildren().empty();
    auto placeholder = emptyViewController()->view();
    if (hasChildren) {
        setSearchFunctionalityEnabled(true);
        placeholder->removeFromSuperview();
        return;
    }
    setSearchFunctionalityEnabled(false);
    // A reload can come before the view exists; there is nothing to lay out yet.
    if (!isViewLoaded())
        return;
    auto root = view();
    const Rect bounds = root->frame();
    const Rect header = pullHeaderView()->frame();
    const double top = header.origin.y + header.size.height;
    // With a root at y 0 and height 480 and a header ending at 44, the placeholder starts at 44
    // and is 436 high. The max keeps the height from going negative when the header ends below the
    // root.
    placeholder->setFrame(Rect { bounds.origin.x, top, bounds.size.width, std::max(0.0, bounds.origin.y + bounds.size.height - top) });
    root->addSubview(placeholder);
}
