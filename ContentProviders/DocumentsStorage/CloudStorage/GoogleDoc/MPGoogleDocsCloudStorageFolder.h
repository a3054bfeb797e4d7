#pragma once
// A folder of a Google Drive storage: one Drive folder entry (none for the
// root). A listing's entries become its children: folders by their MIME
// type, everything else a file whose local name and type come from the
// entry (a document in Google's own formats, which has no content link,
// is exported as PDF: "Plan" becomes "Plan.pdf").
//
// An entry whose name could not be one path component ("", ".", "..", a
// "/") is left out of listings and search results, so no item's URL or
// temporary copy can leave its folder.
//
// Lives on the main thread; a search's names and types are worked out on
// a global queue and the items made back on the main queue.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "platform/cloud/google/DriveFile.h"

class MPGoogleDocsCloudStorageFolder : public MPCloudStorageFolder {
public:
    using MPCloudStorageFolder::MPCloudStorageFolder;

    [[nodiscard]] const std::optional<platform::google::DriveFile>& driveFolder() const { return m_driveFolder; }
    void setDriveFolder(std::optional<platform::google::DriveFile> entry) { m_driveFolder = std::move(entry); }

    // Replaces the children with the list's entries, in order, then sorts
    // them; none leaves the folder empty.
    void fillContainerWithDocListFeed(const platform::google::DriveFileList* list);
    // Hands the list's entries that are not in the trash to
    // finishSearchItemsWithResults as items below this folder; none gives
    // an empty result. The children are not touched.
    void fillSearchResultWithDocListFeed(std::shared_ptr<const platform::google::DriveFileList> list);
    // Files: the entry, its size ("quotaBytesUsed", else -1) and `mimeType`;
    // folders: the entry.
    static void fillPropertiesOfItem(MPCloudStorageItem& item, const platform::google::DriveFile& entry, const std::optional<std::string>& mimeType);
    // The entry's type when it has a content link, else "application/pdf".
    [[nodiscard]] static std::string exportMIMEType(const platform::google::DriveFile& entry);
    // The name a file entry of that type gets here: its own name, with the
    // system's extension for the type appended when the name's own
    // extension stands for another type.
    [[nodiscard]] static std::string localFileName(const std::string& name, const std::string& mimeType);
    // Whether an entry's name can stand as one path component.
    [[nodiscard]] static bool isUsableName(const std::string& name);

    std::optional<std::string> identifier() const override;
    std::optional<platform::Date> modificationDate() const override;
    bool isVisible() const override;

    // Empties the folder, then fails as every folder does.
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

private:
    std::optional<platform::google::DriveFile> m_driveFolder;
};

// The top of the user's Drive: the identifier "root".
class MPGoogleDocsCloudStorageRootFolder : public MPGoogleDocsCloudStorageFolder {
public:
    using MPGoogleDocsCloudStorageFolder::MPGoogleDocsCloudStorageFolder;

    std::optional<std::string> identifier() const override;
};
