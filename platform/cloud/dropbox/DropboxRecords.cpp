/*
 * Turns Dropbox answers into quota, account and metadata records, and turns records back into
 * dictionaries. The fromJSON functions parse text and pass the value to fromValue, which checks
 * types and ranges and returns a badAnswerError on the first field it refuses. Metadata is read in
 * two layers: readEntry handles one entry without its contents, and fromValue adds one level of
 * children. Faults in the outer record fail the read, while faulty children are dropped. The path
 * helpers assume the form isValidDropboxPath accepts, and readEntry enforces it.
 */
#include "platform/cloud/dropbox/DropboxRecords.h"

#include <glib.h>

#include <charconv>
#include <system_error>

#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/JSON.h"

namespace platform::dropbox {

namespace {

// A whole number that fits, or none. JSON numbers past 64 bits arrive as
// reals and are refused.
std::optional<std::int64_t> strictInteger(const Value& value)
{
    if (value.isInteger())
        return value.integerValue();
    return std::nullopt;
}

// Separates three cases: null succeeds with no string, a string succeeds with its text, and any
// other type is an error that names the key.
Result<std::optional<std::string>> optionalString(const Value& dictionary, std::string_view key)
{
    const Value& value = dictionary[key];
    if (value.isNull())
        return std::optional<std::string>();
    const std::string* text = value.asString();
    if (!text)
        return badAnswerError(std::string(key).append(" is not a string"));
    return std::optional<std::string>(*text);
}

// With `required` false, null counts as 0. With it true, null falls through to strictInteger and
// is refused like a real number or a negative one.
Result<std::int64_t> byteCount(const Value& dictionary, std::string_view key, bool required)
{
    const Value& value = dictionary[key];
    if (value.isNull() && !required)
        return std::int64_t(0);
    auto number = strictInteger(value);
    if (!number || *number < 0)
        return badAnswerError(std::string(key).append(" is not a byte count"));
    return *number;
}

// Dropbox paths name the same entry whatever the case of their letters.
bool sameDropboxPath(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so the bounded comparison stays inside both views, which need
    // no terminating NUL. Only ASCII letters are folded: "/Photos" equals "/photos", but accented
    // letters must match byte for byte.
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One entry without looking at its contents.
Result<DropboxMetadata> readEntry(const Value& value)
{
    if (!value.isDictionary())
        return badAnswerError("an entry is not an object");
    DropboxMetadata metadata;
    const std::string* path = value["path"].asString();
    if (!path || !isValidDropboxPath(*path))
        return badAnswerError("an entry has no valid path");
    metadata.path = *path;
    const Value& modified = value["modified"];
    if (!modified.isNull()) {
        const std::string* text = modified.asString();
        auto date = text ? parseDropboxDate(*text) : std::nullopt;
        if (!date)
            return badAnswerError("an entry's date cannot be read");
        metadata.lastModifiedDate = date;
    }
    const Value& directory = value["is_dir"];
    if (!directory.isNull()) {
        if (!directory.isBoolean())
            return badAnswerError("is_dir is not a boolean");
        metadata.isDirectory = directory.boolValue();
    }
    auto bytes = byteCount(value, "bytes", false);
    if (!bytes)
        return bytes.error();
    metadata.totalBytes = *bytes;
    return metadata;
}

} // namespace

// Gives parsing failures one domain and code. `what` completes the sentence in the description, so
// callers pass a clause such as "uid is not a user number".
Error badAnswerError(std::string_view what)
{
    std::string description("The Dropbox answer cannot be read: ");
    description.append(what);
    return Error(kDropboxErrorDomain, kBadAnswerErrorCode, Value::dictionary({ { Error::kLocalizedDescriptionKey, description } }));
}

// Accepts "/" or a slash followed by non-empty components, in valid UTF-8 without NUL. "/a/b"
// passes; "a/b", "/a//b", "/a/" and "/a/../b" do not.
bool isValidDropboxPath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.find('\0') != std::string_view::npos)
        return false;
    if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr))
        return false;
    // The root is accepted before the loop, which would otherwise see an empty component after the
    // slash and refuse it.
    if (path == "/")
        return true;
    std::string_view rest = path.substr(1);
    while (true) {
        const auto slash = rest.find('/');
        // On the last component `slash` is npos and substr takes the whole remainder. The
        // component is tested before the loop can return true, so a trailing slash fails on the
        // empty piece behind it.
        const std::string_view component = rest.substr(0, slash);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest = rest.substr(slash + 1);
    }
}

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, which the listing filter in
// DropboxMetadata::fromValue has to allow for.
std::string parentDropboxPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

// Adds a slash only where the folder lacks one: "/" and "a" give "/a", "/b" and "a" give "/b/a",
// and an empty folder counts as the root. The result is not validated here.
std::string joinDropboxPath(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (joined.empty() || joined.back() != '/')
        joined.push_back('/');
    joined.append(name);
    return joined;
}

std::string formatDropboxDate(Date date)
{
    // The HTTP form with "+0000" in place of "GMT".
    std::string text = DateFormatting::httpDateString(date);
    const std::string_view zone(" GMT");
    // Text that does not end in " GMT" is returned unchanged.
    if (text.size() > zone.size() && std::string_view(text).substr(text.size() - zone.size()) == zone) {
        text.resize(text.size() - zone.size());
        text.append(" +0000");
    }
    return text;
}

// The reverse of formatDropboxDate: a " +0000" ending is rewritten to " GMT" for the HTTP date
// parser. Text with any other ending goes to that parser as it stands, and its refusal comes back
// as no date.
std::optional<Date> parseDropboxDate(std::string_view text)
{
    const std::string_view utc(" +0000");
    if (text.size() > utc.size() && text.substr(text.size() - utc.size()) == utc) {
        std::string http(text.substr(0, text.size() - utc.size()));
        http.append(" GMT");
        return DateFormatting::parseHTTPDate(http);
    }
    return DateFormatting::parseHTTPDate(text);
}

// ---- Quota

Value DropboxQuota::dictionaryRepresentation() const
{
    return Value::dictionary({ { "normal", normal }, { "shared", shared }, { "quota", quota } });
}

Result<DropboxQuota> DropboxQuota::fromValue(const Value& value)
{
    if (!value.isDictionary())
        return badAnswerError("quota_info is not an object");
    DropboxQuota result;
    // Pairs each key with the member it fills, so the three share one check. An absent figure
    // counts as 0; a negative or non-integer one fails the whole quota.
    for (auto [key, field] : { std::pair<const char*, std::int64_t*> { "normal", &result.normal }, { "shared", &result.shared }, { "quota", &result.quota } }) {
        auto bytes = byteCount(value, key, false);
        if (!bytes)
            return bytes.error();
        *field = *bytes;
    }
    return result;
}

// ---- Account information

Value DropboxAccountInfo::dictionaryRepresentation() const
{
    Value dictionary = Value::dictionary();
    std::int64_t uid = 0;
    const char* end = userId.data() + userId.size();
    // uid is written only when the entire string is a number that fits in 64 bits. "12a" stops
    // before the end, an empty string does not parse, and both leave uid out; fromValue would then
    // refuse the dictionary.
    if (auto [stop, failure] = std::from_chars(userId.data(), end, uid); failure == std::errc() && stop == end)
        dictionary.set("uid", uid);
    if (displayName)
        dictionary.set("display_name", *displayName);
    if (country)
        dictionary.set("country", *country);
    if (referralLink)
        dictionary.set("referral_link", *referralLink);
    if (quota)
        dictionary.set("quota_info", quota->dictionaryRepresentation());
    return dictionary;
}

Result<DropboxAccountInfo> DropboxAccountInfo::fromValue(const Value& value)
{
    if (!value.isDictionary())
        return badAnswerError("the account information is not an object");
    DropboxAccountInfo info;
    auto uid = strictInteger(value["uid"]);
    if (!uid || *uid < 0)
        return badAnswerError("uid is not a user number");
    // The number is kept as decimal text, so 42 becomes "42", which dictionaryRepresentation turns
    // back into the integer 42.
    info.userId = std::to_string(*uid);
    auto displayName = optionalString(value, "display_name");
    auto country = optionalString(value, "country");
    auto referralLink = optionalString(value, "referral_link");
    // The three strings may each be absent, but one of the wrong type fails the record. The first
    // failure in this order is the one reported.
    for (auto* field : { &displayName, &country, &referralLink }) {
        if (!*field)
            return field->error();
    }
    info.displayName = *displayName;
    info.country = *country;
    info.referralLink = *referralLink;
    if (!value["quota_info"].isNull()) {
        auto quota = DropboxQuota::fromValue(value["quota_info"]);
        if (!quota)
            return quota.error();
        info.quota = *quota;
    }
    return info;
}

// Replaces the parser's own error with a badAnswerError, so callers meet a single kind of failure
// whether the text or its shape is wrong.
Result<DropboxAccountInfo> DropboxAccountInfo::fromJSON(std::string_view text)
{
    auto value = JSON::parse(text);
    if (!value)
        return badAnswerError("the account information is not JSON");
    return fromValue(*value);
}

// ---- Metadata

std::string DropboxMetadata::filename() const
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Value DropboxMetadata::dictionaryRepresentation() const
{
    Value dictionary = Value::dictionary({ { "path", path }, { "is_dir", isDirectory }, { "bytes", totalBytes } });
    if (lastModifiedDate)
        dictionary.set("modified", formatDropboxDate(*lastModifiedDate));
    // An empty listing is still written, as an empty array, so that reading it back keeps a folder
    // known to be empty apart from one whose contents were not listed.
    if (contents) {
        Value list = Value::array();
        for (const auto& entry : *contents)
            list.append(entry.dictionaryRepresentation());
        dictionary.set("contents", std::move(list));
    }
    return dictionary;
}

// Reads the entry itself strictly, then its children leniently. Null contents leave the member
// unset; an array sets it even when no child survives the filter.
Result<DropboxMetadata> DropboxMetadata::fromValue(const Value& value)
{
    auto metadata = readEntry(value);
    if (!metadata)
        return metadata;
    const Value& contents = value["contents"];
    if (contents.isNull())
        return metadata;
    if (!contents.isArray())
        return badAnswerError("contents is not an array");
    std::vector<DropboxMetadata> entries;
    entries.reserve(contents.count());
    for (std::size_t index = 0; index < contents.count(); ++index) {
        const Value& item = contents.at(index);
        // Only one level is read, so a child that brings its own contents is dropped whole.
        if (!item["contents"].isNull())
            continue;
        auto entry = readEntry(item);
        // Keeps direct children only. In a listing of "/Photos", "/photos/a.jpg" stays because
        // case is ignored, while "/Photos/x/y" goes because its parent is "/Photos/x". The last
        // test matters for the root: "/" is its own parent and would otherwise be listed inside
        // itself.
        if (!entry || !sameDropboxPath(parentDropboxPath(entry->path), metadata->path) || sameDropboxPath(entry->path, metadata->path))
            continue;
        entries.push_back(std::move(*entry));
    }
    metadata->contents = std::move(entries);
    return metadata;
}

Result<DropboxMetadata> DropboxMetadata::fromJSON(std::string_view text)
{
    auto value = JSON::parse(text);
    if (!value)
        return badAnswerError("the metadata is not JSON");
    return fromValue(*value);
}

// Reads entries with readEntry alone, so any contents they carry are ignored and stay unset.
// Unreadable entries are skipped; text that is not JSON or not an array fails the list.
Result<std::vector<DropboxMetadata>> DropboxMetadata::listFromJSON(std::string_view text)
{
    auto value = JSON::parse(text);
    if (!value)
        return badAnswerError("the search results are not JSON");
    if (!value->isArray())
        return badAnswerError("the search results are not an array");
    std::vector<DropboxMetadata> entries;
    entries.reserve(value->count());
    for (std::size_t index = 0; index < value->count(); ++index) {
        auto entry = readEntry(value->at(index));
        if (entry)
            entries.push_back(std::move(*entry));
    }
    return entries;
}

// Copies path, date and directory flag. The byte count and contents are not taken over and keep
// their defaults, so the source's children do not come along.
DropboxMetadata DropboxMetadata::emptyFolderMetadataWithSourceMetadata(const DropboxMetadata& source)
{
    DropboxMetadata metadata;
    metadata.path = source.path;
    metadata.lastModifiedDate = source.lastModifiedDate;
    metadata.isDirectory = source.isDirectory;
    return metadata;
}

} // namespace platform::dropbox
