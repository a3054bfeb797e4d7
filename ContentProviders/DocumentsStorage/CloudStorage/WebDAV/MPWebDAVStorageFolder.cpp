/*
 * Turns a parsed multistatus into the folder's child items. Each response with an href is checked
 * against the storage's root, resolved to a URL and made into a folder or a file, a file taking
 * its metadata from the first propstat with status 200. Old children go before the answer is read,
 * and a failed load empties the folder too.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFolder.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFile.h"

namespace {

constexpr unsigned kStatusOK = 200;

// A response can hold several propstats, such as 200 for the properties found and 404 for those
// missing, so only the successful ones are asked.
bool isCollection(const MPWebDAVOMResponse& response)
{
    if (!response.propstat())
        return false;
    for (const auto& stat : *response.propstat()) {
        if (!stat || stat->status() != kStatusOK || !stat->property())
            continue;
        if (auto type = stat->property()->resourceType(); type && type->isCollection())
            return true;
    }
    return false;
}

std::shared_ptr<MPWebDAVOMPropertyStat> firstSuccessfulPropertyStat(const MPWebDAVOMResponse& response)
{
    if (!response.propstat())
        return nullptr;
    for (const auto& stat : *response.propstat())
        if (stat && stat->status() == kStatusOK)
            return stat;
    return nullptr;
}

} // namespace

platform::URL MPWebDAVStorageFolder::storageURL() const
{
    // Climbs to the topmost cloud item, whose URL is the storage's; a folder without such a parent
    // returns its own.
    const MPCloudStorageItem* item = this;
    while (auto parent = std::dynamic_pointer_cast<MPCloudStorageItem>(item->parent()))
        item = parent.get();
    return item->URL();
}

void MPWebDAVStorageFolder::fillContainerWithPropfindMultistatus(const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus)
{
    // Comes before the check, so a missing answer leaves the folder empty.
    removeChildren();
    if (!multistatus || !multistatus->responses())
        return;
    const platform::URL root = storageURL();
    // The bound for hrefs: the root's path without its final "/", so a
    // server that spells the root without it is still inside.
    std::string boundPath = root.percentEncodedPath();
    // "/dav/files/" becomes "/dav/files", while a lone "/" is kept.
    while (boundPath.size() > 1 && boundPath.back() == '/')
        boundPath.pop_back();
    const platform::URL bound = platform::URL::parse(boundPath.empty() ? "/" : boundPath, root).value_or(root);
    const std::string ownURL = URL().absoluteString();
    MPStorageItems children;
    for (const auto& response : *multistatus->responses()) {
        if (!response || !response->href())
            continue;
        const std::string& href = *response->href();
        // Only resources inside the storage's folder become items.
        if (!response->resourceURLForRequestURL(bound))
            continue;
        // The URL as the server spells it: absolute hrefs as written, the
        // others resolved against the storage's URL.
        const auto itemURL = href.find("://") != std::string::npos ? platform::URL::parse(href) : platform::URL::parse(href, root);
        // A listing also names the folder itself, which would otherwise become its own child.
        if (!itemURL || itemURL->absoluteString() == ownURL)
            continue;
        const auto owner = storage();
        const auto self = cloudSelf();
        std::shared_ptr<MPCloudStorageItem> item;
        if (isCollection(*response)) {
            item = std::make_shared<MPWebDAVStorageFolder>(owner, *itemURL, self);
        } else {
            auto file = std::make_shared<MPWebDAVStorageFile>(owner, *itemURL, self);
            // Without a successful propstat the file is still listed, just without metadata.
            if (auto stat = firstSuccessfulPropertyStat(*response))
                file->updateWithMetadata(*stat);
            item = file;
        }
        children.push_back(item);
    }
    setMutableChildren(std::move(children));
}

void MPWebDAVStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    // Done first, so the base class handles the error with the folder already empty.
    removeChildren();
    MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}
