/*
 * Translates geometry to and from settings values, compares and hashes nested values, and fills in
 * text patterns. isEqual walks arrays and dictionaries recursively and hands objects to
 * objectsEqual, which lets a value object decide for itself. hash follows the same shape, so
 * whoever changes what counts as equal must change both together. The reading functions check the
 * stored form and answer with a zero size, null or an empty list when it does not fit. Nothing is
 * kept between calls.
 */
#include "PrintKit/PrintService/Settings/GBSettingsValue.h"

#include <charconv>
#include <cstdio>
#include <functional>

namespace GBSettingsValue {

platform::Value fromSize(platform::Size size)
{
    return platform::Value::dictionary({ { "width", size.width }, { "height", size.height } });
}

platform::Size toSize(const platform::Value& value)
{
    if (!value.isDictionary())
        return {};
    return { value["width"].realValue(), value["height"].realValue() };
}

platform::Value fromRange(GBRange range)
{
    return platform::Value::dictionary({ { "location", static_cast<std::int64_t>(range.location) },
        { "length", static_cast<std::int64_t>(range.length) } });
}

std::optional<GBRange> toRange(const platform::Value& value)
{
    if (!value.isDictionary() || !value.contains("location") || !value.contains("length"))
        return std::nullopt;
    auto location = value["location"].integerValue();
    auto length = value["length"].integerValue();
    // Tested while still signed: cast to std::size_t, a location of -1 would turn into the largest
    // possible offset.
    if (location < 0 || length < 0)
        return std::nullopt;
    return GBRange { static_cast<std::size_t>(location), static_cast<std::size_t>(length) };
}

std::string fromTransform(const platform::AffineTransform& t)
{
    // The longest "%.17g" text is 24 characters, as in -1.7976931348623157e+308; six of them, five
    // ", " separators, two brackets and the terminator make 157, so 192 is enough. Seventeen
    // significant digits tell any two doubles apart.
    char text[192];
    std::snprintf(text, sizeof text, "[%.17g, %.17g, %.17g, %.17g, %.17g, %.17g]", t.a, t.b, t.c, t.d, t.tx, t.ty);
    return text;
}

// Consumes the text from the front: each of six rounds takes blanks, a number, blanks and, except
// in the last round, a comma. "[1, 0, 0, 1, 5, 7]" gives tx 5 and ty 7.
std::optional<platform::AffineTransform> toTransform(std::string_view text)
{
    // The length test comes first because front() and back() need a non-empty text, and the substr
    // below subtracts 2 from the size.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    double numbers[6];
    for (int index = 0; index < 6; ++index) {
        // std::from_chars does not skip leading blanks itself, so they are removed before each
        // number.
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), numbers[index]);
        if (error != std::errc())
            return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (index < 5) {
            if (text.empty() || text.front() != ',')
                return std::nullopt;
            text.remove_prefix(1);
        }
    }
    // Anything left after the sixth number rejects the text: "[1, 0, 0, 1, 5, 7, 9]" still holds
    // ", 9" here.
    if (!text.empty())
        return std::nullopt;
    return platform::AffineTransform { numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5] };
}

bool objectsEqual(const std::shared_ptr<platform::Object>& a, const std::shared_ptr<platform::Object>& b)
{
    // Also covers two null pointers, which count as equal; one null against an object is unequal.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Only the left object is asked, so an isEqualToObject must cope with being handed an object
    // of another class.
    if (auto* valueObject = dynamic_cast<const GBValueObject*>(a.get()))
        return valueObject->isEqualToObject(*b);
    return false;
}

bool isEqual(const platform::Value& a, const platform::Value& b)
{
    if (a.isObject() && b.isObject())
        return objectsEqual(a.asObject(), b.asObject());
    if (a.isArray() && b.isArray()) {
        if (a.count() != b.count())
            return false;
        for (std::size_t index = 0; index < a.count(); ++index) {
            if (!isEqual(a.at(index), b.at(index)))
                return false;
        }
        return true;
    }
    if (a.isDictionary() && b.isDictionary()) {
        const auto& left = *a.asDictionary();
        const auto& right = *b.asDictionary();
        if (left.size() != right.size())
            return false;
        // Entries are paired by position, which relies on both dictionaries iterating their keys
        // in the same order. The size check above keeps r from running past its end.
        for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
            if (l->first != r->first || !isEqual(l->second, r->second))
                return false;
        }
        return true;
    }
    // Reached by plain values and by pairs of different kinds, such as an array against a
    // dictionary.
    return a == b;
}

// Equal values must give equal hashes, but unequal ones may collide. A number hashes to 0, so
// every array of two numbers gives (2 * 31 + 0) * 31 + 0 = 1922, and isEqual has to tell them
// apart.
std::size_t hash(const platform::Value& value)
{
    switch (value.type()) {
    case platform::Value::Type::Object: {
        auto object = value.asObject();
        if (auto* valueObject = dynamic_cast<const GBValueObject*>(object.get()))
            return valueObject->hashValue();
        // Other objects are equal only by identity, so the address is what gets hashed.
        return std::hash<const void*>()(object.get());
    }
    case platform::Value::Type::String:
        return std::hash<std::string>()(*value.asString());
    case platform::Value::Type::Array: {
        std::size_t result = value.count();
        for (const auto& element : *value.asArray())
            result = result * 31 + hash(element);
        return result;
    }
    case platform::Value::Type::Dictionary: {
        // Keys only: values of equal dictionaries may differ in kind (1 and 1.0).
        std::size_t result = value.count();
        for (const auto& [key, element] : *value.asDictionary())
            result = result * 31 + std::hash<std::string>()(key);
        return result;
    }
    default:
        // Numbers compare across their kinds; leave them out.
        return static_cast<std::size_t>(value.type() == platform::Value::Type::Null);
    }
}

std::vector<std::string> strings(const platform::Value& value)
{
    std::vector<std::string> result;
    if (const auto* array = value.asArray()) {
        for (const auto& element : *array) {
            if (const auto* text = element.asString())
                result.push_back(*text);
        }
    }
    return result;
}

platform::Value fromStrings(const std::vector<std::string>& strings)
{
    platform::Value::Array array;
    for (const auto& text : strings)
        array.emplace_back(text);
    return platform::Value(std::move(array));
}

// Linear search; a value that is not an array holds nothing.
bool arrayContains(const platform::Value& array, const platform::Value& element)
{
    if (const auto* items = array.asArray()) {
        for (const auto& item : *items) {
            if (isEqual(item, element))
                return true;
        }
    }
    return false;
}

// Scans the pattern once and never rescans inserted arguments, so a "%" inside an argument stays
// as it is. "%2$@ of %1$@" with "a" and "b" gives "b of a".
std::string format(std::string_view pattern, const std::vector<std::string>& arguments)
{
    std::string result;
    std::size_t nextArgument = 0;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        char c = pattern[at];
        if (c != '%' || at + 1 >= pattern.size()) {
            result += c;
            continue;
        }
        if (pattern[at + 1] == '%') {
            result += '%';
            ++at;
            continue;
        }
        if (pattern[at + 1] == '@') {
            if (nextArgument < arguments.size())
                result += arguments[nextArgument];
            // Counts on even when the arguments have run out; such a placeholder is dropped
            // without text. Numbered placeholders leave this counter alone.
            ++nextArgument;
            ++at;
            continue;
        }
        std::size_t digits = at + 1;
        std::size_t position = 0;
        while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9')
            position = position * 10 + static_cast<std::size_t>(pattern[digits++] - '0');
        // Needs at least one digit followed by "$@". Position 0, or one beyond the arguments,
        // removes the placeholder and inserts nothing.
        if (digits > at + 1 && digits + 1 < pattern.size() && pattern[digits] == '$' && pattern[digits + 1] == '@') {
            if (position >= 1 && position <= arguments.size())
                result += arguments[position - 1];
            at = digits + 1;
            continue;
        }
        // Not a known placeholder: only the "%" is copied here and the next rounds copy what
        // follows, so "%d" comes out unchanged.
        result += c;
    }
    return result;
}

} // namespace GBSettingsValue
