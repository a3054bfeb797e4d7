/*
 * Looks up rows of the document-type table by path extension or by MIME type and returns one field
 * of the row found. The four table conversions share one path: the key is put in lower case,
 * lastRow() scans the table, and the caller gets a field or, without a row, nothing or the unknown
 * type. extensionForMIMEType() bypasses all this and asks the platform.
 */
#include "core/values/NSString+MPMIMETypeStringExtension.h"

#include <glib.h>

#include "platform/foundation/MimeTypes.h"

namespace NSString_MPMIMETypeStringExtension {

namespace {

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string lowerCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = g_ascii_tolower(c);
    return result;
}

// The last row whose field matches `key`.
const NSString_MPExtension::DocumentTypeRow* lastRow(std::string_view key, bool byExtension)
{
    const NSString_MPExtension::DocumentTypeRow* found = nullptr;
    // Without this an empty key would match a row whose field is empty.
    if (key.empty())
        return found;
    // Only the key was put in lower case: a row spelled with capitals is never found. The pointer
    // leads into the table, which must outlive its use.
    for (const auto& row : NSString_MPExtension::documentTypeMap())
        if ((byExtension ? row.pathExtension : row.MIMEType) == key)
            found = &row;
    return found;
}

const NSString_MPExtension::DocumentTypeRow* rowForPath(std::string_view path)
{
    return lastRow(lowerCase(NSString_MPExtension::pathExtension(path)), true);
}

const NSString_MPExtension::DocumentTypeRow* rowForMIMEType(std::string_view type)
{
    return lastRow(lowerCase(type), false);
}

} // namespace

std::optional<std::string> MIMETypeFromPathExtension(std::string_view path)
{
    auto row = rowForPath(path);
    return row ? std::optional<std::string>(row->MIMEType) : std::nullopt;
}

MPDocumentType documentTypeFromPathExtension(std::string_view path)
{
    auto row = rowForPath(path);
    return row ? row->type : MPDocumentTypeUnknown;
}

std::optional<std::string> pathExtensionFromMIMEType(std::string_view MIMEType)
{
    auto row = rowForMIMEType(MIMEType);
    return row ? std::optional<std::string>(row->pathExtension) : std::nullopt;
}

MPDocumentType documentTypeFromMIMEType(std::string_view MIMEType)
{
    auto row = rowForMIMEType(MIMEType);
    return row ? row->type : MPDocumentTypeUnknown;
}

std::optional<std::string> extensionForMIMEType(std::string_view MIMEType)
{
    return platform::MimeTypes::preferredExtensionForMimeType(MIMEType);
}

} // namespace NSString_MPMIMETypeStringExtension
