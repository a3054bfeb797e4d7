/*
 * Copies size and modification date from one propstat into the file item and takes the MIME type
 * from the item's own name.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageFile.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"

void MPWebDAVStorageFile::updateWithMetadata(const MPWebDAVOMPropertyStat& propertyStat)
{
    // Without a property, size becomes 0 and date none, so a reload never keeps outdated values.
    const auto& property = propertyStat.property();
    const auto length = property ? property->contentLength() : std::nullopt;
    // The model keeps lengths at most 2^63 - 1: they fit the signed size.
    setSize(static_cast<std::int64_t>(length.value_or(0)));
    setMIMEType(NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name()));
    m_modificationDate = property ? property->lastModifiedDate() : std::nullopt;
}
