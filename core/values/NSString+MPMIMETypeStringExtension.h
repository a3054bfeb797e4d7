#pragma once
// Conversions between MIME types, path extensions and document types,
// through the document-type table (the last matching row wins).

#include <optional>
#include <string>
#include <string_view>

#include "core/values/NSString+MPExtension.h"

namespace NSString_MPMIMETypeStringExtension {

// `path` is a path or file name; its extension is compared in lower case.
std::optional<std::string> MIMETypeFromPathExtension(std::string_view path);
MPDocumentType documentTypeFromPathExtension(std::string_view path);
// `MIMEType` is compared in lower case, parameters included.
std::optional<std::string> pathExtensionFromMIMEType(std::string_view MIMEType);
MPDocumentType documentTypeFromMIMEType(std::string_view MIMEType);
// The system's preferred file-name extension for the MIME type, from its
// MIME database rather than the table; nothing when it knows none.
std::optional<std::string> extensionForMIMEType(std::string_view MIMEType);

} // namespace NSString_MPMIMETypeStringExtension
