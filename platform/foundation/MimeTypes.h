#pragma once
// MIME types, file-name extensions and content types, from the system's
// shared MIME database (GIO content types and shared-mime-info's globs),
// with a small table for the types the application names that the
// database lacks or spells differently. Lookups ignore case.
// Thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MimeTypes {
public:
    // "pdf" gives "application/pdf"; none for an extension nobody knows.
    static std::optional<std::string> mimeTypeForExtension(std::string_view extension);
    // The MIME type of a file by its name; "application/octet-stream" when unknown.
    static std::string mimeTypeForPath(std::string_view path);
    // The usual extension for a MIME type ("image/jpeg" gives "jpeg"); none when unknown.
    static std::optional<std::string> preferredExtensionForMimeType(std::string_view mimeType);
    // Every extension the database lists for the type (aliases resolved), preferred first.
    static std::vector<std::string> extensionsForMimeType(std::string_view mimeType);

    // The system's content type (document type) for a MIME type and back.
    static std::optional<std::string> contentTypeForMimeType(std::string_view mimeType);
    static std::optional<std::string> mimeTypeForContentType(std::string_view contentType);
    // Whether a content type is, or is a kind of, another ("image/png" of "image/*"-like parents, "text/html" of "text/plain").
    static bool contentTypeConformsTo(std::string_view contentType, std::string_view parent);
};

} // namespace platform
