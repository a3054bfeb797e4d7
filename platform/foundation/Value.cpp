/*
 * A value holds one of several kinds in a variant, and the typed readers convert between kinds
 * leniently, giving the caller's fallback where no conversion exists. Arrays, dictionaries and
 * data are held through shared pointers. Changes to containers go through mutableArray() and
 * mutableDictionary(), which clone a container that has other holders before it is written, so
 * those holders keep the old contents. Const lookups that find nothing return a reference to one
 * shared null value.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "platform/foundation/Object.h"

namespace platform {

namespace {

// Const lookups return references, so a miss needs an object that outlives the call.
const Value& nullValue()
{
    static const Value null;
    return null;
}

// std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped first. Text
// after the number is ignored: " +12 pages" gives 12. A number too large for 64 bits counts as a
// failure, and out is then left unset, so callers must read it only after true.
bool parseInteger(std::string_view text, std::int64_t& out)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr != text.data();
}

// Works like parseInteger() but takes fractions and exponents, so "1e3" gives 1000 here and 1
// there.
bool parseReal(std::string_view text, double& out)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr != text.data();
}

std::string formatReal(double d)
{
    // Without a precision std::to_chars writes the shortest text that reads back as the same
    // double, at most 24 characters, so 32 are enough. 2.5 becomes "2.5" and 1.0 becomes "1",
    // whatever the locale.
    char buffer[32];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string("nan");
}

} // namespace

Value::Value(std::shared_ptr<Object> o)
{
    // A null pointer leaves the value null, so this constructor never yields an Object value
    // without an object, which operator<< would dereference.
    if (o)
        m_storage = std::move(o);
}

// The pointer is borrowed: it lasts only as long as some value still holds the data. The array and
// dictionary accessors below follow the same rule, while asObject() shares ownership.
const platform::Data* Value::asData() const
{
    auto p = std::get_if<std::shared_ptr<platform::Data>>(&m_storage);
    return p ? p->get() : nullptr;
}

const Value::Array* Value::asArray() const
{
    auto p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    return p ? p->get() : nullptr;
}

const Value::Dictionary* Value::asDictionary() const
{
    auto p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    return p ? p->get() : nullptr;
}

std::shared_ptr<Object> Value::asObject() const
{
    auto p = std::get_if<std::shared_ptr<Object>>(&m_storage);
    return p ? *p : nullptr;
}

bool Value::boolValue(bool fallback) const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(m_storage);
    case Type::Integer: return std::get<std::int64_t>(m_storage) != 0;
    case Type::Real: return std::get<double>(m_storage) != 0;
    case Type::String: {
        // Like the platform: "Y", "y", "T", "t" or a non-zero number is true.
        const std::string& s = std::get<std::string>(m_storage);
        // Only the first character after the blanks decides for letters, so " yes" is true and
        // "No" is false. Other text is read as a number: "0" is false, "-2" is true, and "abc" or
        // blank text gives the fallback.
        std::size_t i = s.find_first_not_of(" \t");
        if (i == std::string::npos)
            return fallback;
        char c = s[i];
        if (c == 'Y' || c == 'y' || c == 'T' || c == 't')
            return true;
        if (c == 'N' || c == 'n' || c == 'F' || c == 'f')
            return false;
        double d;
        return parseReal(s, d) ? d != 0 : fallback;
    }
    default: return fallback;
    }
}

std::int64_t Value::integerValue(std::int64_t fallback) const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer: return std::get<std::int64_t>(m_storage);
    case Type::Real: {
        double d = std::get<double>(m_storage);
        if (std::isnan(d))
            return fallback;
        // Casting a double outside the 64-bit range is undefined, so large values are clamped
        // first. The limits lie just inside the real range of about 9.22e18. NaN fails both
        // comparisons and is therefore handled before them.
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<std::int64_t>(d);
    }
    case Type::String: {
        std::int64_t i;
        // Text is parsed as an integer, not as a real that is then cut, so "12.9" gives 12 because
        // parsing stops at the point.
        if (parseInteger(std::get<std::string>(m_storage), i))
            return i;
        return fallback;
    }
    default: return fallback;
    }
}

double Value::realValue(double fallback) const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(m_storage) ? 1 : 0;
    // Integers beyond 2^53 may be rounded here, which is why operator== avoids this path for two
    // integers.
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(m_storage));
    case Type::Real: return std::get<double>(m_storage);
    case Type::String: {
        double d;
        return parseReal(std::get<std::string>(m_storage), d) ? d : fallback;
    }
    default: return fallback;
    }
}

std::string Value::stringValue(std::string_view fallback) const
{
    switch (type()) {
    case Type::String: return std::get<std::string>(m_storage);
    // Booleans read as "1" and "0" here, unlike the "true" and "false" that operator<< prints.
    case Type::Boolean: return std::get<bool>(m_storage) ? "1" : "0";
    case Type::Integer: return std::to_string(std::get<std::int64_t>(m_storage));
    case Type::Real: return formatReal(std::get<double>(m_storage));
    default: return std::string(fallback);
    }
}

std::size_t Value::count() const
{
    if (auto a = asArray())
        return a->size();
    if (auto d = asDictionary())
        return d->size();
    // Strings and data count as 0 too; only containers have a count.
    return 0;
}

const Value& Value::operator[](std::string_view key) const
{
    if (auto d = asDictionary()) {
        auto it = d->find(key);
        if (it != d->end())
            return it->second;
    }
    return nullValue();
}

// Unlike the const overload this one changes the value: a missing key is added with null, and a
// value of another kind is replaced by a dictionary. Use the reference at once, since a write
// through it after the dictionary has become shared shows in every holder.
Value& Value::operator[](std::string_view key)
{
    Dictionary& d = mutableDictionary();
    auto it = d.find(key);
    if (it == d.end())
        it = d.emplace(std::string(key), Value()).first;
    return it->second;
}

const Value& Value::at(std::size_t index) const
{
    if (auto a = asArray(); a && index < a->size())
        return (*a)[index];
    return nullValue();
}

bool Value::contains(std::string_view key) const
{
    auto d = asDictionary();
    return d && d->find(key) != d->end();
}

void Value::remove(std::string_view key)
{
    // Needed because mutableDictionary() would turn a value of another kind into an empty
    // dictionary.
    if (!isDictionary())
        return;
    Dictionary& d = mutableDictionary();
    if (auto it = d.find(key); it != d.end())
        d.erase(it);
}

void Value::append(Value value)
{
    // Appending to a value that is not an array discards its content and starts a new list.
    mutableArray().push_back(std::move(value));
}

Value::Array& Value::mutableArray()
{
    auto p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    if (!p) {
        m_storage = std::make_shared<Array>();
        // Fetched again because the first lookup gave null; the array alternative exists only
        // since the assignment above.
        p = std::get_if<std::shared_ptr<Array>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<Array>(**p);
    }
    return **p;
}

// Same scheme as mutableArray(). The clone copies one level: nested containers stay shared until
// they are changed through their own value.
Value::Dictionary& Value::mutableDictionary()
{
    auto p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    if (!p) {
        m_storage = std::make_shared<Dictionary>();
        p = std::get_if<std::shared_ptr<Dictionary>>(&m_storage);
    } else if (p->use_count() > 1) {
        *p = std::make_shared<Dictionary>(**p);
    }
    return **p;
}

bool Value::operator==(const Value& other) const
{
    // Numbers compare by value across their kinds, as the platform's do.
    if (isNumber() && other.isNumber()) {
        // One real is enough to compare both as doubles, so 1 equals 1.0. Two integers are
        // compared exactly; as doubles, 9007199254740993 and 9007199254740992 would come out
        // equal.
        if (isReal() || other.isReal())
            return realValue() == other.realValue();
        return integerValue() == other.integerValue();
    }
    // Past this point kinds must match, so the string "1" does not equal the number 1, and the
    // accessors below cannot return null for one side only.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null: return true;
    case Type::String: return *asString() == *other.asString();
    case Type::Data: return *asData() == *other.asData();
    case Type::Date: return *asDate() == *other.asDate();
    case Type::Array: return *asArray() == *other.asArray();
    case Type::Dictionary: return *asDictionary() == *other.asDictionary();
    // Objects are equal only if both values point to the same instance, while data and containers
    // compare by content.
    case Type::Object: return asObject() == other.asObject();
    default: return false;
    }
}

std::string Value::description() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

// Meant for reading, not for parsing back: strings are quoted but not escaped, and data shows only
// its size. Nested values come through this same operator, so a dictionary may print as {copies =
// 2, list = ("a", "b")}.
std::ostream& operator<<(std::ostream& out, const Value& value)
{
    using Type = Value::Type;
    switch (value.type()) {
    case Type::Null: return out << "null";
    case Type::Boolean: return out << (value.boolValue() ? "true" : "false");
    case Type::Integer:
    case Type::Real: return out << value.stringValue();
    case Type::String: return out << '"' << *value.asString() << '"';
    case Type::Data: return out << "<" << value.asData()->size() << " bytes>";
    case Type::Date: return out << "@" << formatReal(value.asDate()->timeIntervalSince1970());
    case Type::Object: return out << value.asObject()->description();
    case Type::Array: {
        out << '(';
        bool first = true;
        for (const Value& v : *value.asArray()) {
            out << (first ? "" : ", ") << v;
            first = false;
        }
        return out << ')';
    }
    case Type::Dictionary: {
        out << '{';
        bool first = true;
        for (const auto& [k, v] : *value.asDictionary()) {
            // Keys are written without quotes, which sets them apart from string values.
            out << (first ? "" : ", ") << k << " = " << v;
            first = false;
        }
        return out << '}';
    }
    }
    return out;
}

} // namespace platform
