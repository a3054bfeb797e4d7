#pragma once
// A folder of a Box account: wraps the client's record of it; the root
// made by the storage has none and stands for Box's folder "0". Its
// children come from a listing in answer order (then sorted newest first);
// search results become children of the searched folder wherever they lie
// in the account. Item URLs are file URLs built from names: the root is
// "/", a child is its folder's URL plus its name. Lives on the main thread;
// search results are made on a worker from copies taken here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "platform/cloud/box/BoxItem.h"

class MPBoxCloudStorageFolder : public MPCloudStorageFolder {
public:
    // Box's id of the account's root folder.
    static constexpr const char* kRootFolderId = "0";

    using MPCloudStorageFolder::MPCloudStorageFolder;

    [[nodiscard]] const std::optional<platform::box::Item>& boxFolder() const { return m_boxFolder; }
    // Takes a record that differs and sets the URL again: below the parent
    // by the record's name ("/" without one); "/" without a parent.
    void setBoxFolder(const platform::box::Item& folder);

    // Replaces the children by the items of the listing (none: no children), sorted.
    void fillContainerWithItems(const std::optional<std::vector<platform::box::Item>>& items);
    // Makes the found items on a worker, then finishes the search here.
    void fillContainerWithSearchedItems(std::optional<std::vector<platform::box::Item>> items);
    // New items below this folder, in order; records without a name are left out.
    [[nodiscard]] MPStorageItems childrenFromMetadata(const std::vector<platform::box::Item>& items);

    // The record's id, or "0".
    std::optional<std::string> identifier() const override;
    std::optional<platform::Date> modificationDate() const override;
    // Empties the folder, then fails as every folder does.
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

private:
    static MPStorageItems makeChildren(const std::shared_ptr<MPCloudStorage>& storage, const platform::URL& url,
        const std::shared_ptr<MPCloudStorageItem>& parent, const std::vector<platform::box::Item>& items);

    std::optional<platform::box::Item> m_boxFolder;
};
