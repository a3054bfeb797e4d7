/*
 * Turns JSON, as text or already parsed, into Drive records. The text functions parse first and
 * then use the value decoders, and the list decoder runs the entry decoder on each element.
 * Records are built in a local and handed out when complete; the first failure returns at once.
 * Mind the two conventions: a Status is true when it holds a failure, a Result is true when it
 * holds a value.
 */
#include "platform/cloud/google/DriveFile.h"

#include <charconv>

#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/JSON.h"

namespace platform::google {

namespace {

Error malformed(std::string_view what)
{
    std::string text = "The Drive answer is malformed: ";
    text += what;
    return Error(kDriveAnswerErrorDomain, kDriveAnswerMalformedError, Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(text) } }));
}

// A member that may be missing (or null) but is a string when present.
Status optionalString(const Value& entry, std::string_view key, std::optional<std::string>& out)
{
    const Value& member = entry[key];
    // `out` stays untouched here, so the caller's empty optional goes on meaning "not given",
    // which differs from an empty string.
    if (member.isNull())
        return {};
    const auto* text = member.asString();
    if (!text) {
        std::string what(key);
        what += " is not a string";
        return malformed(what);
    }
    out = *text;
    return {};
}

// Takes a size as a JSON integer or as decimal text; a missing or null member leaves `out` empty.
Status readSize(const Value& member, std::optional<std::int64_t>& out)
{
    if (member.isNull())
        return {};
    if (member.isInteger()) {
        out = member.integerValue();
        return {};
    }
    // The API writes 64-bit numbers as decimal text.
    const auto* text = member.asString();
    // A number that is no integer, such as 1e300, is no string either and ends here.
    if (!text || text->empty())
        return malformed("quotaBytesUsed is not a number");
    std::int64_t number = 0;
    // from_chars stops at the first character that is no digit and still reports success: "12kB"
    // gives 12 with `end` at the "k". So `end` must be compared too. Digits past 64 bits fail
    // through `failure`, and "-5" parses but falls to the sign check.
    const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (failure != std::errc() || end != text->data() + text->size() || number < 0)
        return malformed("quotaBytesUsed is not a 64-bit size");
    out = number;
    return {};
}

} // namespace

Result<DriveFile> decodeDriveFile(const Value& value)
{
    if (!value.isDictionary())
        return malformed("a file entry is not an object");
    DriveFile file;
    const auto* identifier = value["id"].asString();
    if (!identifier || identifier->empty())
        return malformed("a file entry has no id");
    file.identifier = *identifier;
    std::optional<std::string> name;
    if (auto failure = optionalString(value, "name", name))
        return failure.error();
    // A missing name is no error; it becomes the empty string.
    file.name = name.value_or(std::string());
    if (file.name.find('\0') != std::string::npos || file.identifier.find('\0') != std::string::npos)
        return malformed("a file entry holds a NUL");
    if (auto failure = optionalString(value, "kind", file.kind))
        return failure.error();
    if (auto failure = optionalString(value, "mimeType", file.mimeType))
        return failure.error();
    if (auto failure = optionalString(value, "webContentLink", file.webContentLink))
        return failure.error();
    std::optional<std::string> modified;
    if (auto failure = optionalString(value, "modifiedTime", modified))
        return failure.error();
    if (modified) {
        file.modifiedTime = DateFormatting::parseISO8601(*modified);
        // Without this check an unreadable time would look the same as a missing one.
        if (!file.modifiedTime)
            return malformed("modifiedTime is not a date and time");
    }
    const Value& trashed = value["explicitlyTrashed"];
    if (!trashed.isNull() && !trashed.isBoolean())
        return malformed("explicitlyTrashed is not a boolean");
    file.explicitlyTrashed = trashed.boolValue(false);
    if (auto failure = readSize(value["quotaBytesUsed"], file.quotaBytesUsed))
        return failure.error();
    return file;
}

Result<DriveFileList> decodeDriveFileList(const Value& value)
{
    if (!value.isDictionary())
        return malformed("a file list is not an object");
    DriveFileList list;
    const Value& files = value["files"];
    // A missing or null "files" gives an empty list, not an error.
    if (!files.isNull()) {
        const auto* entries = files.asArray();
        if (!entries)
            return malformed("files is not an array");
        list.files.reserve(entries->size());
        for (const auto& entry : *entries) {
            auto file = decodeDriveFile(entry);
            if (!file)
                return file.error();
            list.files.push_back(std::move(*file));
        }
    }
    if (auto failure = optionalString(value, "nextPageToken", list.nextPageToken))
        return failure.error();
    // An empty token counts as no token, so a caller that follows pages stops here instead of
    // asking for a page named "".
    if (list.nextPageToken && list.nextPageToken->empty())
        list.nextPageToken.reset();
    return list;
}

Result<DriveFile> decodeDriveFileJSON(std::string_view text)
{
    auto value = JSON::parse(text);
    // A parse failure is passed on as JSON::parse made it, not rewritten by malformed().
    if (!value)
        return value.error();
    return decodeDriveFile(*value);
}

Result<DriveFileList> decodeDriveFileListJSON(std::string_view text)
{
    auto value = JSON::parse(text);
    if (!value)
        return value.error();
    return decodeDriveFileList(*value);
}

} // namespace platform::google
