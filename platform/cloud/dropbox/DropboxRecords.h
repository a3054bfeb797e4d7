#pragma once
// The records of the Dropbox client library: an entry's metadata, an
// account's information and its quota, read from the service's JSON
// answers and written back as the same dictionaries (the account
// information is kept in the user defaults in that form).
//
// Reading is strict: a key of the wrong type, a number that is not a
// whole number in range, a path that is not a clean absolute path (empty
// components, "." or "..", a NUL, text that is not UTF-8) refuses the
// record with an error of kDropboxErrorDomain, code kBadAnswerErrorCode.
// The contents of a listed folder are one level deep (an entry of the
// contents that has contents of its own is refused), and an entry of the
// contents must lie directly in the listed folder; an entry that breaks
// either rule is left out rather than failing the whole listing.
//
// Values: copies may go to any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::dropbox {

inline constexpr const char* kDropboxErrorDomain = "dropbox.com";
// The answer was not what the service sends (no JSON, wrong types, ...).
inline constexpr std::int64_t kBadAnswerErrorCode = -1002;
// The user cancelled the sign-in in the Dropbox application.
inline constexpr std::int64_t kCancelledLinkErrorCode = 1005;
// The account's service cannot be reached.
inline constexpr std::int64_t kUnreachableErrorCode = -1;
// User-information keys of the library's errors: the Dropbox path a
// request was about, and the searched text.
inline constexpr const char* kErrorPathKey = "path";
inline constexpr const char* kErrorKeywordKey = "keyword";

[[nodiscard]] Error badAnswerError(std::string_view what);

// A Dropbox path: "/" or "/"-separated components, none empty, "." or
// "..", no NUL, valid UTF-8, no trailing "/".
[[nodiscard]] bool isValidDropboxPath(std::string_view path);
// The folder part of a Dropbox path ("/" for an entry of the root).
[[nodiscard]] std::string parentDropboxPath(std::string_view path);
// A folder path and a name joined with one "/".
[[nodiscard]] std::string joinDropboxPath(std::string_view folder, std::string_view name);
// The service's date form, RFC 1123 with a numeric zone
// ("Sat, 21 Aug 2010 22:31:20 +0000"); reading also takes "GMT".
[[nodiscard]] std::string formatDropboxDate(Date date);
[[nodiscard]] std::optional<Date> parseDropboxDate(std::string_view text);

struct DropboxQuota {
    std::int64_t normal { 0 };  // bytes of the user's own files
    std::int64_t shared { 0 };  // bytes of shared files
    std::int64_t quota { 0 };   // total bytes

    // {"normal", "shared", "quota"}.
    [[nodiscard]] Value dictionaryRepresentation() const;
    [[nodiscard]] static Result<DropboxQuota> fromValue(const Value& value);
    bool operator==(const DropboxQuota&) const = default;
};

struct DropboxAccountInfo {
    // The decimal text of the numeric "uid".
    std::string userId;
    std::optional<std::string> displayName;
    std::optional<std::string> country;
    std::optional<std::string> referralLink;
    std::optional<DropboxQuota> quota;

    // "uid" (a number), "display_name", "country", "referral_link",
    // "quota_info"; a key is absent when there is no value.
    [[nodiscard]] Value dictionaryRepresentation() const;
    // The account-info answer or a saved dictionary; a "uid" is required.
    [[nodiscard]] static Result<DropboxAccountInfo> fromValue(const Value& value);
    [[nodiscard]] static Result<DropboxAccountInfo> fromJSON(std::string_view text);
    bool operator==(const DropboxAccountInfo&) const = default;
};

struct DropboxMetadata {
    std::string path;
    std::optional<Date> lastModifiedDate;
    bool isDirectory { false };
    std::int64_t totalBytes { 0 };
    // The entries of a listed folder; none for a file or an entry read
    // without its contents.
    std::optional<std::vector<DropboxMetadata>> contents;

    // The last component of the path ("" for the root).
    [[nodiscard]] std::string filename() const;
    // "path", "modified", "is_dir", "bytes" and, when listed, "contents".
    [[nodiscard]] Value dictionaryRepresentation() const;
    [[nodiscard]] static Result<DropboxMetadata> fromValue(const Value& value);
    [[nodiscard]] static Result<DropboxMetadata> fromJSON(std::string_view text);
    // A search answer: an array of entries; invalid entries are left out.
    [[nodiscard]] static Result<std::vector<DropboxMetadata>> listFromJSON(std::string_view text);
    // The same path, date and directory flag, and no contents: a folder
    // that shows nothing.
    [[nodiscard]] static DropboxMetadata emptyFolderMetadataWithSourceMetadata(const DropboxMetadata& source);
    bool operator==(const DropboxMetadata&) const = default;
};

} // namespace platform::dropbox
