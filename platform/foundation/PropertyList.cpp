/*
 * Converts between Value trees, libplist node trees and XML or binary bytes. Reading first tells
 * the format from the leading bytes and checks the data's structure or depth before libplist
 * parses it; toValue then copies the nodes into a Value. Writing goes the other way: toPlist
 * builds the nodes, refusing what the format can't hold, and libplist encodes them. Both
 * recursions count depth from 0 at the root, and a failure at any level ends the whole conversion
 * with its error.
 */
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <plist/plist.h>

#include "platform/foundation/BinaryPropertyListCheck.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"

namespace platform {

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr double kSecondsFrom1970To2001 = 978307200.0;
// Applies to the binary check only; XML is checked for depth but not for a node count.
constexpr std::uint64_t kMaximumNodes = 10'000'000;

// plist_free releases a node with all its children, so a PlistPtr may own only a root. A node
// given to a parent must be let go with release(), or it would be freed twice.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error corrupt(std::string_view why)
{
    return foundationError(kPropertyListReadCorruptError, "The data couldn't be read because it isn't in the correct format (" + std::string(why) + ").");
}

Error invalid(std::string_view why)
{
    return foundationError(kPropertyListWriteInvalidError, "The value can't be written as a property list (" + std::string(why) + ").");
}

// Copies the node and its children, so the result outlives the tree. Depth 256 still passes, 257
// is refused.
Result<Value> toValue(plist_t node, int depth)
{
    if (depth > PropertyList::kMaximumDepth)
        return corrupt("nested too deeply");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The cast restores the sign: toPlist stores -42 as 18446744073709551574, which becomes
        // -42 again here.
        return Value(static_cast<long long>(static_cast<std::int64_t>(u)));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return Value(bytes ? Data(begin, begin + length) : Data());
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // For example, 721692800 seconds and 500000 microseconds after 2001 give 1700000000.5
        // since 1970.
        return Value(Date(kSecondsFrom1970To2001 + sec + usec / 1e6));
    }
    case PLIST_UID: {
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return Value::dictionary({ { "CF$UID", Value(static_cast<unsigned long long>(uid)) } });
    }
    case PLIST_ARRAY: {
        Value::Array items;
        std::uint32_t size = plist_array_get_size(node);
        items.reserve(size);
        for (std::uint32_t i = 0; i < size; ++i) {
            auto item = toValue(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return item;
            items.push_back(std::move(*item));
        }
        return Value(std::move(items));
    }
    case PLIST_DICT: {
        Value::Dictionary entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        // The iterator and each key are the caller's to free; these owners do so on the early
        // returns too.
        std::unique_ptr<void, decltype(&std::free)> iterOwner(iter, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
            if (!item)
                break;
            auto value = toValue(item, depth + 1);
            if (!value)
                return value;
            entries.insert_or_assign(key ? std::string(key) : std::string(), std::move(*value));
        }
        return Value(std::move(entries));
    }
    default: return corrupt("unknown element");
    }
}

// Builds a new tree that the caller owns. It is also the whole test behind isPropertyList, so a
// new refusal here changes both.
Result<PlistPtr> toPlist(const Value& value, int depth)
{
    if (depth > PropertyList::kMaximumDepth)
        return invalid("nested too deeply");
    using Type = Value::Type;
    switch (value.type()) {
    case Type::Null: return invalid("null value");
    case Type::Object: return invalid("object value");
    case Type::Boolean: return PlistPtr(plist_new_bool(value.boolValue() ? 1 : 0));
    case Type::Integer: return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(value.integerValue())));
    case Type::Real: return PlistPtr(plist_new_real(value.realValue()));
    case Type::String: return PlistPtr(plist_new_string(value.asString()->c_str()));
    case Type::Data: {
        const Data& data = *value.asData();
        return PlistPtr(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    case Type::Date: {
        double since2001 = value.asDate()->timeIntervalSince1970() - kSecondsFrom1970To2001;
        // floor rather than truncation keeps the microseconds from going negative: -0.25 becomes
        // second -1 plus 750000.
        double whole = std::floor(since2001);
        // Tested as a double, because converting an out-of-range double to int32 is undefined. NaN
        // and infinity fail isfinite. The range spans about 68 years either side of 2001.
        if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min()
            || whole > std::numeric_limits<std::int32_t>::max())
            return invalid("date out of range");
        auto usec = static_cast<std::int32_t>(std::lround((since2001 - whole) * 1e6));
        auto sec = static_cast<std::int32_t>(whole);
        // Rounding can fill a whole second: a fraction of 0.9999997 gives 1000000, which carries
        // into sec and leaves 0. At the largest second there is no room to carry, so std::min
        // below holds it at 999999.
        if (usec >= 1000000 && sec < std::numeric_limits<std::int32_t>::max()) {
            sec += 1;
            usec -= 1000000;
        }
        return PlistPtr(plist_new_date(sec, std::min(usec, 999999)));
    }
    case Type::Array: {
        PlistPtr array(plist_new_array());
        for (const Value& item : *value.asArray()) {
            // If an item fails, the array's PlistPtr frees the items appended so far.
            auto node = toPlist(item, depth + 1);
            if (!node)
                return node;
            plist_array_append_item(array.get(), node->release());
        }
        return array;
    }
    case Type::Dictionary: {
        PlistPtr dict(plist_new_dict());
        for (const auto& [key, item] : *value.asDictionary()) {
            auto node = toPlist(item, depth + 1);
            if (!node)
                return node;
            plist_dict_set_item(dict.get(), key.c_str(), node->release());
        }
        return dict;
    }
    }
    return invalid("unknown value");
}

// Only picks the parser: anything whose first character after a byte order mark and blanks is '<'
// passes, even "<html>".
bool looksLikeXML(const Data& data)
{
    std::size_t i = 0;
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

Result<Value> PropertyList::read(const Data& data, Format* format)
{
    if (data.empty())
        return corrupt("no data");
    // libplist takes 32-bit lengths; without this test the cast below would cut a larger size
    // short.
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        return corrupt("too large");
    const char* bytes = reinterpret_cast<const char*>(data.data());
    const auto length = static_cast<std::uint32_t>(data.size());
    plist_t root = nullptr;
    if (data.size() >= 8 && std::memcmp(bytes, "bplist", 6) == 0) {
        // Has to run before plist_from_bin, so that the parser is not given data the check
        // refused. A non-empty result is the reason and ends up in the error text.
        std::string why = detail::checkBinaryPropertyList(data.data(), data.size(), kMaximumDepth, kMaximumNodes);
        if (!why.empty())
            return corrupt(why);
        plist_from_bin(bytes, length, &root);
        // Set before the parse result is known, so a caller may find it filled in although read
        // fails. Earlier errors leave it untouched.
        if (format)
            *format = Format::Binary;
    } else if (looksLikeXML(data)) {
        // The depth test in toValue would come too late here, as it runs after the parser has
        // built the tree.
        if (detail::xmlPropertyListDepth(bytes, length, kMaximumDepth) > kMaximumDepth)
            return corrupt("nested too deeply");
        plist_from_xml(bytes, length, &root);
        if (format)
            *format = Format::XML;
    } else {
        return corrupt("neither an XML nor a binary property list");
    }
    if (!root)
        return corrupt("malformed property list");
    PlistPtr owner(root);
    return toValue(root, 0);
}

Result<Value> PropertyList::readFile(std::string_view path)
{
    auto data = FileManager::contentsOfFile(path);
    if (!data)
        return data.error();
    auto value = read(*data);
    if (!value) {
        // Callers see a different code than from read, whose error is kept as the underlying one.
        // A failure to get the contents is passed on unchanged above.
        return foundationError(kFileReadCorruptFileError,
            "The file \"" + FileManager::lastPathComponent(path) + "\" couldn't be opened because it isn't in the correct format.", path)
            .withUnderlyingError(value.error());
    }
    return value;
}

Result<Data> PropertyList::write(const Value& value, Format format)
{
    auto root = toPlist(value, 0);
    if (!root)
        return root.error();
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == Format::Binary)
        plist_to_bin(root->get(), &bytes, &length);
    else
        plist_to_xml(root->get(), &bytes, &length);
    if (!bytes)
        return invalid("the encoder failed");
    // The buffer is libplist's, so it is copied before the free function that matches the encoder
    // releases it.
    Data data(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + length);
    if (format == Format::Binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    return data;
}

bool PropertyList::isPropertyList(const Value& value)
{
    // Builds the full tree and discards it, so this costs as much as the first half of write; the
    // encoder isn't run.
    return toPlist(value, 0).ok();
}

} // namespace platform
