#pragma once
// Drive file entries and file lists as the Drive API (version 3) answers
// them in JSON, read into plain records. Reading is strict about types: a
// member of the wrong type, an entry without an identifier, a name with a
// NUL, or a size that is no 64-bit number refuses the whole answer with a
// clear error (domain kDriveAnswerErrorDomain), so a damaged answer never
// becomes a half list.
// Thread-safe: values and pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"
#include "platform/foundation/Value.h"

namespace platform::google {

inline constexpr const char* kDriveAnswerErrorDomain = "DriveAnswerErrorDomain";
// An answer that is no JSON object, or a member of the wrong type.
inline constexpr int kDriveAnswerMalformedError = 1;

struct DriveFile {
    std::string identifier;                 // "id"
    std::string name;                       // "name"
    std::optional<std::string> kind;        // "kind"
    std::optional<std::string> mimeType;    // "mimeType"
    std::optional<std::string> webContentLink; // "webContentLink"; none for Google's own formats
    std::optional<Date> modifiedTime;       // "modifiedTime"
    bool explicitlyTrashed { false };       // "explicitlyTrashed"
    std::optional<std::int64_t> quotaBytesUsed; // "quotaBytesUsed" (a number or its decimal text)

    bool operator==(const DriveFile&) const = default;
};

struct DriveFileList {
    std::vector<DriveFile> files;           // "files"
    std::optional<std::string> nextPageToken; // "nextPageToken"
};

[[nodiscard]] Result<DriveFile> decodeDriveFile(const Value& value);
[[nodiscard]] Result<DriveFileList> decodeDriveFileList(const Value& value);
// JSON text straight to records (through platform/foundation/JSON.h; a
// top-level fragment is refused).
[[nodiscard]] Result<DriveFile> decodeDriveFileJSON(std::string_view text);
[[nodiscard]] Result<DriveFileList> decodeDriveFileListJSON(std::string_view text);

} // namespace platform::google
