/*
 * Turns lists of Drive entries into folder and file items in two steps. A plan first settles
 * whether an entry is usable, its kind, its local name and its type, without touching any item;
 * then an item is made from the plan under a parent and given the entry. Listings run both steps
 * in one call and replace the children, while searches plan on a global queue and make the items
 * on the main queue, leaving the children alone. The stored entry afterwards answers for date and
 * trash state.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFolder.h"

#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/GoogleDoc/MPGoogleDocsCloudStorageFile.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/foundation/DispatchQueue.h"

namespace google_docs_folder_detail {

// What one entry becomes: worked out apart from the items so a search can
// do it off the main thread.
struct Plan {
    platform::google::DriveFile entry;
    bool folder { false };
    std::string localName;
    // Unset for folders, whose items take no type.
    std::optional<std::string> mimeType;
};

std::optional<Plan> planFor(const platform::google::DriveFile& entry)
{
    if (!MPGoogleDocsCloudStorageFolder::isUsableName(entry.name))
        return std::nullopt;
    Plan plan;
    plan.entry = entry;
    if (entry.mimeType && *entry.mimeType == platform::google::kDriveFolderMIMEType) {
        plan.folder = true;
        plan.localName = entry.name;
        return plan;
    }
    // The type comes first because the local name depends on it: "Report" without a content link
    // gets "application/pdf" and so becomes "Report.pdf".
    const std::string type = MPGoogleDocsCloudStorageFolder::exportMIMEType(entry);
    plan.localName = MPGoogleDocsCloudStorageFolder::localFileName(entry.name, type);
    plan.mimeType = type;
    return plan;
}

std::shared_ptr<MPCloudStorageItem> makeItem(const Plan& plan, const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
{
    std::shared_ptr<MPCloudStorageItem> item;
    if (plan.folder)
        item = std::make_shared<MPGoogleDocsCloudStorageFolder>(storage, parent->URL().appendingPathComponent(plan.localName, true), parent);
    else
        item = std::make_shared<MPGoogleDocsCloudStorageFile>(storage, parent->URL().appendingPathComponent(plan.localName), parent);
    MPGoogleDocsCloudStorageFolder::fillPropertiesOfItem(*item, plan.entry, plan.mimeType);
    return item;
}

} // namespace google_docs_folder_detail

bool MPGoogleDocsCloudStorageFolder::isUsableName(const std::string& name)
{
    // "a/b.pdf" would add two components and ".." would climb to the parent; a NUL would end the
    // name early for C string calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string MPGoogleDocsCloudStorageFolder::exportMIMEType(const platform::google::DriveFile& entry)
{
    if (entry.webContentLink)
        return entry.mimeType.value_or(platform::google::kDriveFallbackUploadMIMEType);
    return platform::google::kDriveExportMIMEType;
}

std::string MPGoogleDocsCloudStorageFolder::localFileName(const std::string& name, const std::string& mimeType)
{
    namespace mime = NSString_MPMIMETypeStringExtension;
    std::string local = name;
    const auto extension = mime::extensionForMIMEType(mimeType);
    // A name with no known extension counts as another type: "notes" as "text/plain" gets one,
    // "readme.txt" keeps its name. Where the type itself has no known extension, the name stays as
    // it is.
    if (extension && !extension->empty() && mime::MIMETypeFromPathExtension(name) != std::optional<std::string>(mimeType)) {
        local += '.';
        local += *extension;
    }
    return local;
}

void MPGoogleDocsCloudStorageFolder::fillPropertiesOfItem(MPCloudStorageItem& item, const platform::google::DriveFile& entry, const std::optional<std::string>& mimeType)
{
    if (auto* file = dynamic_cast<MPGoogleDocsCloudStorageFile*>(&item)) {
        file->setDriveFile(entry);
        // -1 stands for a size the entry did not give, so it cannot be mistaken for an empty
        // file's 0.
        file->setSize(entry.quotaBytesUsed.value_or(-1));
        file->setMIMEType(mimeType);
        return;
    }
    if (auto* folder = dynamic_cast<MPGoogleDocsCloudStorageFolder*>(&item))
        folder->setDriveFolder(entry);
}

void MPGoogleDocsCloudStorageFolder::fillContainerWithDocListFeed(const platform::google::DriveFileList* list)
{
    // Runs before the null check, which is how a missing list empties the folder.
    removeChildren();
    if (list) {
        const auto owner = storage();
        const auto self = cloudSelf();
        auto& children = mutableChildren();
        children.reserve(list->files.size());
        // Trashed entries stay among the children here and are hidden by isVisible, unlike in a
        // search, which drops them.
        for (const auto& entry : list->files) {
            if (auto plan = google_docs_folder_detail::planFor(entry))
                children.push_back(google_docs_folder_detail::makeItem(*plan, owner, self));
        }
    }
    sortItems();
}

void MPGoogleDocsCloudStorageFolder::fillSearchResultWithDocListFeed(std::shared_ptr<const platform::google::DriveFileList> list)
{
    using google_docs_folder_detail::Plan;
    // A strong reference keeps the folder alive until the results are delivered.
    auto self = std::static_pointer_cast<MPGoogleDocsCloudStorageFolder>(cloudSelf());
    // The lambda is mutable so that `self` can really be moved on; in a const one std::move would
    // copy and leave a reference on the worker.
    platform::DispatchQueue::global()->async([self = std::move(self), list = std::move(list)]() mutable {
        auto plans = std::make_shared<std::vector<Plan>>();
        if (list) {
            for (const auto& entry : list->files) {
                if (entry.explicitlyTrashed)
                    continue;
                if (auto plan = google_docs_folder_detail::planFor(entry))
                    plans->push_back(std::move(*plan));
            }
        }
        // Items live on the main thread: they are made there, and the
        // folder goes back with the plans so that its last reference is
        // never dropped here.
        platform::DispatchQueue::main()->async([self = std::move(self), plans = std::move(plans)] {
            const auto owner = self->storage();
            MPStorageItems results;
            results.reserve(plans->size());
            for (const auto& plan : *plans)
                results.push_back(google_docs_folder_detail::makeItem(plan, owner, self));
            self->finishSearchItemsWithResults(results);
        });
    });
}

std::optional<std::string> MPGoogleDocsCloudStorageFolder::identifier() const
{
    if (!m_driveFolder)
        return std::nullopt;
    return m_driveFolder->identifier;
}

std::optional<platform::Date> MPGoogleDocsCloudStorageFolder::modificationDate() const
{
    if (!m_driveFolder)
        return std::nullopt;
    return m_driveFolder->modifiedTime;
}

bool MPGoogleDocsCloudStorageFolder::isVisible() const
{
    return MPCloudStorageFolder::isVisible() && !(m_driveFolder && m_driveFolder->explicitlyTrashed);
}

void MPGoogleDocsCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    fillContainerWithDocListFeed(nullptr);
    MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}

std::optional<std::string> MPGoogleDocsCloudStorageRootFolder::identifier() const
{
    return std::string(platform::google::kDriveRootIdentifier);
}
