#pragma once
// The Drive API's query texts and field lists as the Drive storage sends
// them, and the addresses of a file's export and of the file list.
//
// Texts put into a query's quoted literals are escaped (a backslash and a
// single quote get a backslash before them), so a search for "it's" asks
// for that name instead of breaking the query.
// Thread-safe: constants and pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/URL.h"

namespace platform::google {

// The fields of a file entry that listings and metadata reads ask for.
inline constexpr const char* kDriveFileFields = "mimeType,id,kind,name,webContentLink,modifiedTime";
inline constexpr const char* kDriveFolderMIMEType = "application/vnd.google-apps.folder";
// Google's own formats are exported as this type.
inline constexpr const char* kDriveExportMIMEType = "application/pdf";
inline constexpr const char* kDriveFallbackUploadMIMEType = "binary/octet-stream";
// The Drive alias of the user's top folder.
inline constexpr const char* kDriveRootIdentifier = "root";
// The scope path of full Drive access.
inline constexpr const char* kDriveScopePath = "/auth/drive";

// `text` as it may stand between single quotes in a query.
[[nodiscard]] std::string escapeQueryLiteral(std::string_view text);
// "'<folder>' in parents and trashed = false".
[[nodiscard]] std::string childrenQuery(std::string_view folderIdentifier);
// "name contains '<text>' and '<folder>' in parents and trashed = false",
// or without a folder "name contains '<text>' and trashed = false".
[[nodiscard]] std::string searchQuery(std::string_view text, const std::optional<std::string>& folderIdentifier);
// "files(<fields>)".
[[nodiscard]] std::string listFields(std::string_view fields);

// "<api>/drive/v3/files/<id>/export?mimeType=<type>", percent-encoded (the
// identifier as one path segment, the type as one query value). None when
// the result is no URL.
[[nodiscard]] std::optional<URL> exportAddress(const URL& apiBase, std::string_view fileIdentifier, std::string_view mimeType);

} // namespace platform::google
