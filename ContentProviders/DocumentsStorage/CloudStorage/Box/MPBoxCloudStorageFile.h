#pragma once
// A file of a Box account: wraps the client's record of it (id, name,
// modified date, size). Its URL is its folder's URL plus its name; a record
// without a name leaves it the empty file URL "file:" (no name, never
// shown). Lives on the main thread (search results are made on a worker
// and handed over before anything reads them).

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "platform/cloud/box/BoxItem.h"

class MPBoxCloudStorageFile : public MPCloudStorageFile {
public:
    using MPCloudStorageFile::MPCloudStorageFile;

    [[nodiscard]] const std::optional<platform::box::Item>& boxFile() const { return m_boxFile; }
    // Takes a record that differs from the current one and sets the URL again.
    void setBoxFile(const platform::box::Item& file);

    // The record's id (none before a record is set).
    std::optional<std::string> identifier() const override;
    std::optional<platform::Date> modificationDate() const override;
    std::int64_t size() const override;

private:
    std::optional<platform::box::Item> m_boxFile;
};
