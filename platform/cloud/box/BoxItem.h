#pragma once
// Box's records as the client hands them over, and the decoders of the
// answers that carry them. Decoding refuses what is not the expected
// shape with kErrorBadAnswer; inside a list, one entry that cannot be read
// (not an object, no usable id, a name that could not be a file name, a
// negative or too large size) is left out and the rest kept. Thread-safe
// (values and pure functions).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::box {

// A file or a folder (web links and other kinds are not listed).
struct Item {
    enum class Kind { File, Folder };
    Kind kind { Kind::File };
    // Box's id of the entry: letters, digits, '-' or '_' only.
    std::string id;
    // None when the answer gave none (or an empty one).
    std::optional<std::string> name;
    std::optional<Date> modifiedAt;
    // Bytes; files only.
    std::int64_t size { 0 };

    [[nodiscard]] bool isFolder() const { return kind == Kind::Folder; }
    bool operator==(const Item&) const = default;
};

// One page of a folder listing or of a search.
struct ItemPage {
    std::vector<Item> entries;
    // How many entries the whole listing has; the number of entries of the
    // page when the answer does not say.
    std::int64_t totalCount { 0 };
};

struct User {
    std::string id;
    std::string name;
    std::string login;
};

// Ids go into request paths: only these are taken.
[[nodiscard]] bool isValidId(std::string_view id);
// A name that can be a file name: not empty, UTF-8, no '/', no NUL, not
// "." or "..".
[[nodiscard]] bool isUsableName(std::string_view name);

// {"type":"file"|"folder","id":..,"name":..,"modified_at":..,"size":..}.
[[nodiscard]] std::optional<Item> itemFromValue(const Value& value);
// The same from answers already decoded.
[[nodiscard]] Result<Item> itemFromAnswer(const Value& answer);
[[nodiscard]] Result<ItemPage> itemPageFromAnswer(const Value& answer);
[[nodiscard]] Result<Item> uploadedFileFromAnswer(const Value& answer);
[[nodiscard]] Result<User> userFromAnswer(const Value& answer);

// A file's or a folder's own answer.
[[nodiscard]] Result<Item> decodeItem(std::string_view body);
// {"total_count":..,"entries":[..],"offset":..,"limit":..}.
[[nodiscard]] Result<ItemPage> decodeItemPage(std::string_view body);
// An upload's answer: a collection holding the new file.
[[nodiscard]] Result<Item> decodeUploadedFile(std::string_view body);
// {"type":"user","id":..,"name":..,"login":..}.
[[nodiscard]] Result<User> decodeUser(std::string_view body);

} // namespace platform::box
