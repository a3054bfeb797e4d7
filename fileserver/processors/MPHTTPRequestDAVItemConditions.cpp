// The request conditions for storage items (kept apart from the field
// readers, which stand alone for fuzzing).

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"

namespace dav_item_conditions_detail {

// The item's path below its topmost ancestor, in the form that tag paths have: with a root at
// "/d", "/d/a/b.txt" gives "a/b.txt". The root itself gives an empty string.
std::string rootRelativePath(const MPSharedDocumentsStorageItem& item)
{
    const MPStorageItem* top = &item;
    MPStorageItemRef holder;
    while (auto above = top->parent()) {
        // `top` is a raw pointer, so `holder` keeps that ancestor alive; it is replaced only when
        // the next one is already held by `above`.
        holder = above;
        top = holder.get();
    }
    const auto* root = dynamic_cast<const MPLocalStorageItem*>(top);
    const std::string rootPath = root ? root->path() : item.path();
    const std::string own = item.path();
    if (own.size() <= rootPath.size() || own.compare(0, rootPath.size(), rootPath) != 0)
        return {};
    std::string_view rest(own);
    rest.remove_prefix(rootPath.size());
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    return std::string(rest);
}

} // namespace dav_item_conditions_detail

namespace MPHTTPRequestDAVUtils {

ConditionResult evaluateRequestConditions(const MPHTTPServerRequest& request, const MPSharedDocumentsStorageItem& item,
    bool isRequestTarget, const std::string& childName)
{
    std::string path = dav_item_conditions_detail::rootRelativePath(item);
    // For a new file "b.txt" in folder "a" the conditions are judged for "a/b.txt", while the lock
    // token passed on remains the folder's.
    if (!childName.empty())
        path = path.empty() ? childName : path + "/" + childName;
    return evaluateRequestConditions(request, item.lockToken(), path, isRequestTarget);
}

bool hasMemberLockedAgainstRequest(const MPHTTPServerRequest& request, const MPSharedDocumentsStorageItem& item)
{
    // shared_from_this() needs the item to be owned by a shared_ptr already.
    const auto folder = std::dynamic_pointer_cast<MPSharedDocumentsStorageFolder>(
        std::const_pointer_cast<MPStorageItem>(item.shared_from_this()));
    if (!folder)
        return false;
    for (const auto& child : folder->children()) {
        const auto member = std::dynamic_pointer_cast<MPSharedDocumentsStorageItem>(child);
        if (!member)
            continue;
        if (const auto& token = member->ownLockToken()) {
            // Tokens are collected for the member's own path, so a list tagged with a sibling does
            // not unlock it.
            const auto submitted = submittedLockTokens(request, dav_item_conditions_detail::rootRelativePath(*member));
            if (std::find(submitted.begin(), submitted.end(), *token) == submitted.end())
                return true;
        }
        // Goes down the whole tree below the item, depth first, and stops at the first member
        // whose token was not submitted.
        if (hasMemberLockedAgainstRequest(request, *member))
            return true;
    }
    return false;
}

bool documentMatchesRequestConditionToken(const MPSharedDocumentsStorageItem& item, const MPHTTPServerRequest& request)
{
    // A lock whose token was not submitted counts as no match too, not just a failed condition.
    return evaluateRequestConditions(request, item, true) == ConditionResult::Passed;
}

} // namespace MPHTTPRequestDAVUtils
