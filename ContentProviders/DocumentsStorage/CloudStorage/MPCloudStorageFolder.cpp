/*
 * Holds a cloud folder's children and finds them by name, relative path or absolute path. The
 * adapter fills the child list; the visible subset is computed from it on first use and cached
 * until the list is replaced or cleared, or a listing ends. Listings and searches are requested
 * from the storage. Its answers update the folder's state first and then reach the delegates.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/MPStorageThumbnailManager.h"

MPCloudStorageFolder::MPCloudStorageFolder(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageItem(storage, std::move(url), parent)
{
}

void MPCloudStorageFolder::setMutableChildren(MPStorageItems children)
{
    m_children = std::move(children);
    m_visibleChildren.reset();
}

void MPCloudStorageFolder::removeChildren()
{
    m_children.clear();
    m_visibleChildren.reset();
}

void MPCloudStorageFolder::sortChildrenByDate(MPStorageItems& items)
{
    // Newest first; an item without a date counts as the oldest.
    std::stable_sort(items.begin(), items.end(), [](const MPStorageItemRef& a, const MPStorageItemRef& b) {
        const auto first = a ? a->modificationDate() : std::nullopt;
        const auto second = b ? b->modificationDate() : std::nullopt;
        // Undated items compare as equal to each other, which keeps the ordering valid for the
        // sort and leaves them in their given order. Dates 100, none, 300 become 300, 100, none. A
        // null entry is treated like an undated one.
        if (!second)
            return first.has_value();
        return first && first->timeIntervalSince1970() > second->timeIntervalSince1970();
    });
}

void MPCloudStorageFolder::setLocalStorageItemsFound(MPStorageItems found)
{
    m_found = std::move(found);
    sortChildrenByDate(m_found);
}

std::shared_ptr<MPStorageItemsContainer> MPCloudStorageFolder::container()
{
    return std::dynamic_pointer_cast<MPStorageItemsContainer>(shared_from_this());
}

std::shared_ptr<platform::Image> MPCloudStorageFolder::thumbnail()
{
    return MPStorageThumbnailManager::defaultManager()->thumbnailForGenericFolder();
}

MPStorageItems MPCloudStorageFolder::visibleChildren()
{
    if (!m_visibleChildren) {
        MPStorageItems visible;
        // A child that is not an MPCloudStorageItem has no isVisible() to ask and is left out.
        for (const auto& child : m_children)
            if (auto cloudChild = std::dynamic_pointer_cast<MPCloudStorageItem>(child); cloudChild && cloudChild->isVisible())
                visible.push_back(child);
        m_visibleChildren = std::move(visible);
    }
    return *m_visibleChildren;
}

MPStorageItemRef MPCloudStorageFolder::childWithName(const std::string& name)
{
    if (name.empty())
        return nullptr;
    // The match is exact, including case, and the first of several children with the same name
    // wins.
    const auto found = std::find_if(m_children.begin(), m_children.end(), [&](const MPStorageItemRef& child) { return child && child->name() == name; });
    return found == m_children.end() ? nullptr : *found;
}

MPStorageItemRef MPCloudStorageFolder::childWithPath(const std::string& relativePath)
{
    // Components as written: a leading "/" is a component of its own.
    std::vector<std::string> components;
    std::size_t start = 0;
    // Empty pieces are skipped, so "Docs//2026/" gives "Docs" and "2026". For "/note.txt" the
    // first component is "/", so the lookup asks for a child of that name.
    while (start < relativePath.size()) {
        const std::size_t slash = relativePath.find('/', start);
        if (slash == start && start == 0) {
            components.emplace_back("/");
            start = 1;
            continue;
        }
        const std::size_t end = slash == std::string::npos ? relativePath.size() : slash;
        if (end > start)
            components.push_back(relativePath.substr(start, end - start));
        start = end + 1;
    }
    if (components.empty())
        return shared_from_this();
    std::shared_ptr<MPStorageItemsContainer> folder = std::dynamic_pointer_cast<MPStorageItemsContainer>(shared_from_this());
    // Each component before the last must name a child that has a container. The last one is
    // looked up outside the loop, so it may be a file or a folder.
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        auto child = folder->childWithName(components[index]);
        folder = child ? child->container() : nullptr;
        if (!folder)
            return nullptr;
    }
    return folder->childWithName(components.back());
}

MPStorageItemRef MPCloudStorageFolder::childWithAbsolutePath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    MPStorageItemRef top = shared_from_this();
    // Climbs from this folder to the topmost item, so the lookup gives the same answer from any
    // folder of the tree.
    while (auto up = top->parent()) {
        if (!up->parent()) {
            top = up;
            break;
        }
        top = up;
    }
    std::string prefix = top->URL().path();
    // The closing slash makes the comparison stop at a component boundary: a root at "/dav"
    // matches "/dav/note.txt", leaving "note.txt", but not "/davison/note.txt".
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    if (!path.starts_with(prefix))
        return nullptr;
    auto folder = top->container();
    return folder ? folder->childWithPath(path.substr(prefix.size())) : nullptr;
}

void MPCloudStorageFolder::recursiveRefreshChildrenWithCompletion(std::function<void()> completion)
{
    // The end of the listing is reported to the item's delegate; a completion that reads the
    // children may still see the earlier list.
    prepareForPresentation();
    if (completion)
        completion();
}

void MPCloudStorageFolder::searchItemsWithText(const std::string& text, bool)
{
    // The start is announced before the storage is asked, so it precedes any result. The recursion
    // flag is not passed on.
    if (auto listener = searchDelegate())
        listener->containerDidStartSearch(*this);
    if (auto owner = storage())
        owner->searchChildrenOfFolder(std::dynamic_pointer_cast<MPStorageItemsContainer>(shared_from_this()), text);
}

void MPCloudStorageFolder::finishSearchItemsWithResults(const MPStorageItems& results)
{
    // Stored and sorted before the notice, because the listener may read storageItemsFound() from
    // within it.
    setLocalStorageItemsFound(results);
    if (auto listener = searchDelegate())
        listener->containerDidFinishSearch(*this);
}

void MPCloudStorageFolder::cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage)
{
    // The adapter fills the list through mutableChildren(), which leaves the cache alone, so it is
    // dropped here. Both changes come before the base call, which notifies the delegate.
    m_visibleChildren.reset();
    m_downloaded = true;
    MPCloudStorageItem::cloudStorageDidFinishLoadingOfContents(storage);
}

void MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    // A failed listing may have changed some children already. m_downloaded keeps its value, so a
    // folder listed earlier still counts as listed.
    m_visibleChildren.reset();
    MPCloudStorageItem::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}
