#pragma once
// A file of a WebDAV storage: size, MIME type (by the name's extension)
// and modification date come from a propstat of a listing or of a
// metadata reload. Lives on the main thread.

#include <optional>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "platform/foundation/Date.h"

class MPWebDAVOMPropertyStat;

class MPWebDAVStorageFile : public MPCloudStorageFile {
public:
    using MPCloudStorageFile::MPCloudStorageFile;

    void updateWithMetadata(const MPWebDAVOMPropertyStat& propertyStat);

    std::optional<platform::Date> modificationDate() const override { return m_modificationDate; }

private:
    std::optional<platform::Date> m_modificationDate;
};
