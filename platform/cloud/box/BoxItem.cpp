/*
 * Turns the text of a Box answer into items, pages and users in two layers. The decode functions
 * parse the text and insist on a JSON object; the FromAnswer functions then check the shape of a
 * value already parsed, so both routes obey the same rules. Failures of a whole answer end in
 * badAnswer, while itemFromValue returns nothing for a bad entry and leaves its caller to skip it
 * or fail.
 */
#include "platform/cloud/box/BoxItem.h"

#include <cmath>

#include "platform/cloud/box/BoxErrors.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/JSON.h"

namespace platform::box {

namespace {

// Sizes past 2^53 cannot have come from a real file count of bytes in
// JSON without losing digits.
constexpr std::int64_t kLargestSize = std::int64_t(1) << 53;

Error badAnswer(std::string_view what)
{
    std::string text = "Box answered with something unexpected: ";
    text += what;
    return makeError(kErrorBadAnswer, text);
}

Result<Value> parseObject(std::string_view body)
{
    auto parsed = JSON::parse(body);
    if (!parsed)
        return badAnswer("not JSON");
    if (!parsed->isDictionary())
        return badAnswer("not an object");
    return std::move(*parsed);
}

// A missing or null size counts as 0 bytes. Nothing is returned for a value that cannot be a size,
// and itemFromValue then refuses the file.
std::optional<std::int64_t> sizeFrom(const Value& value)
{
    if (value.isNull())
        return 0;
    if (value.isInteger()) {
        const auto size = value.integerValue();
        if (size < 0 || size > kLargestSize)
            return std::nullopt;
        return size;
    }
    // A whole number may arrive as a real: 1024.0 gives 1024, while 2.5 differs from its floor and
    // is refused. The range test has to precede the cast, since converting an out-of-range double
    // to an integer is undefined.
    if (value.isReal()) {
        const double size = value.realValue();
        if (!std::isfinite(size) || size < 0 || size > double(kLargestSize) || size != std::floor(size))
            return std::nullopt;
        return static_cast<std::int64_t>(size);
    }
    return std::nullopt;
}

} // namespace

bool isValidId(std::string_view id)
{
    if (id.empty() || id.size() > 64)
        return false;
    // This lists what is allowed, so '/', '?' and '.' fail without being named: "../1" and "1?a=b"
    // are both refused.
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

bool isUsableName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The JSON reader has already refused text that is not UTF-8.
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<Item> itemFromValue(const Value& value)
{
    if (!value.isDictionary())
        return std::nullopt;
    Item item;
    const auto* type = value["type"].asString();
    if (!type)
        return std::nullopt;
    if (*type == "file")
        item.kind = Item::Kind::File;
    else if (*type == "folder")
        item.kind = Item::Kind::Folder;
    else
        return std::nullopt;
    const auto* id = value["id"].asString();
    if (!id || !isValidId(*id))
        return std::nullopt;
    item.id = *id;
    // Absent, null and empty names leave the item unnamed, but an unusable name or one of another
    // type, such as 7, refuses the whole item.
    if (const auto* name = value["name"].asString(); name && !name->empty()) {
        if (!isUsableName(*name))
            return std::nullopt;
        item.name = *name;
    } else if (!value["name"].isNull() && !value["name"].isString()) {
        return std::nullopt;
    }
    if (const auto* modified = value["modified_at"].asString())
        item.modifiedAt = DateFormatting::parseISO8601(*modified);
    // A folder's size is not looked at, so a strange one cannot cost the folder its place.
    if (item.kind == Item::Kind::File) {
        auto size = sizeFrom(value["size"]);
        if (!size)
            return std::nullopt;
        item.size = *size;
    }
    return item;
}

Result<Item> itemFromAnswer(const Value& answer)
{
    auto item = itemFromValue(answer);
    if (!item)
        return badAnswer("not a file or a folder");
    return std::move(*item);
}

Result<ItemPage> itemPageFromAnswer(const Value& answer)
{
    const auto* entries = answer["entries"].asArray();
    if (!answer.isDictionary() || !entries)
        return badAnswer("no list of entries");
    ItemPage page;
    page.entries.reserve(entries->size());
    for (const auto& entry : *entries)
        if (auto item = itemFromValue(entry))
            page.entries.push_back(std::move(*item));
    // The fallback counts the entries as received, before any were left out: three entries with
    // one web link give a total of 3 and two items. The total may therefore exceed the items kept
    // even when the page is complete.
    const Value& total = answer["total_count"];
    if (total.isNull())
        page.totalCount = static_cast<std::int64_t>(entries->size());
    else if (total.isInteger() && total.integerValue() >= 0)
        page.totalCount = total.integerValue();
    else
        return badAnswer("a total count that is not a count");
    return page;
}

Result<Item> uploadedFileFromAnswer(const Value& answer)
{
    auto page = itemPageFromAnswer(answer);
    if (!page)
        return page.error();
    // An entry that could not be read is already gone from the page, so an upload answer holding
    // only such a file ends in the error below.
    for (auto& item : page->entries)
        if (!item.isFolder())
            return std::move(item);
    return badAnswer("no file in the upload's answer");
}

Result<User> userFromAnswer(const Value& answer)
{
    const auto* type = answer["type"].asString();
    const auto* id = answer["id"].asString();
    const auto* name = answer["name"].asString();
    // Id and name are required, whereas a missing login leaves that field empty.
    if (!type || *type != "user" || !id || !name)
        return badAnswer("not a user");
    User user { *id, *name, {} };
    if (const auto* login = answer["login"].asString())
        user.login = *login;
    return user;
}

Result<Item> decodeItem(std::string_view body)
{
    auto object = parseObject(body);
    if (!object)
        return object.error();
    return itemFromAnswer(*object);
}

Result<ItemPage> decodeItemPage(std::string_view body)
{
    auto object = parseObject(body);
    if (!object)
        return object.error();
    return itemPageFromAnswer(*object);
}

Result<Item> decodeUploadedFile(std::string_view body)
{
    auto object = parseObject(body);
    if (!object)
        return object.error();
    return uploadedFileFromAnswer(*object);
}

Result<User> decodeUser(std::string_view body)
{
    auto object = parseObject(body);
    if (!object)
        return object.error();
    return userFromAnswer(*object);
}

} // namespace platform::box
