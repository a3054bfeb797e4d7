#pragma once
// Reading decoded JSON: schema validation, typed path queries, the URL
// fixer, Base64 for the Basic authorization header, and filtering and
// mapping lists and sets.
// Decoded JSON is a Value (objects are dictionaries, arrays arrays, numbers
// and booleans numbers, null the null Value). Pure functions, thread-safe.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

// A schema node: a string, a number (booleans count), an array whose every
// element matches one schema, or a dictionary whose every key must be
// present with a matching member (further members allowed; an empty one
// accepts any dictionary). Built only through these factories, so a schema
// is always well formed.
class ULMJSONSchema {
public:
    enum class Kind { String, Number, Array, Dictionary };
    using Members = std::vector<std::pair<std::string, ULMJSONSchema>>;

    static ULMJSONSchema string() { return ULMJSONSchema(Kind::String); }
    static ULMJSONSchema number() { return ULMJSONSchema(Kind::Number); }
    static ULMJSONSchema arrayOf(ULMJSONSchema element);
    static ULMJSONSchema dictionary(Members members);

    Kind kind() const { return m_kind; }
    const ULMJSONSchema& element() const { return *m_element; }
    const Members& members() const { return m_members; }

private:
    explicit ULMJSONSchema(Kind kind)
        : m_kind(kind)
    {
    }
    Kind m_kind;
    std::shared_ptr<const ULMJSONSchema> m_element;
    Members m_members;
};

class ULMJSONValidation {
public:
    // Null never matches.
    static bool validateObject(const platform::Value& object, const ULMJSONSchema& schema);
};

enum class ULMJSONType { String, Number, Dictionary, Array };
using ULMJSONPathStep = std::variant<std::string, long long>;
using ULMJSONPath = std::vector<ULMJSONPathStep>;

class ULMJSONQuery {
public:
    // The value at the path when it is of the type, else none.
    static std::optional<platform::Value> valueForObject(const platform::Value& object, const ULMJSONPath& path, ULMJSONType type);
};

// The typed shorthands.
namespace JSONQuery {
std::optional<std::string> stringForPath(const platform::Value& object, const ULMJSONPath& path);
std::optional<platform::Value> numberForPath(const platform::Value& object, const ULMJSONPath& path);
std::optional<platform::Value> objectForPath(const platform::Value& object, const ULMJSONPath& path);
std::optional<platform::Value> arrayForPath(const platform::Value& object, const ULMJSONPath& path);
} // namespace JSONQuery

class ULMURLFixer {
public:
    // An absolute http or https URL from the text. A scheme written in any
    // letter case is kept; text without one takes `defaultScheme` ("http"
    // unless the caller knows better, e.g. the service root's scheme).
    static std::optional<platform::URL> URLFromString(std::string_view text, std::string_view defaultScheme = "http");
};

class ULMEncodings {
public:
    // RFC 4648 on one line.
    static std::string base64EncodedStringWithData(const platform::Data& data);
};

// A list mapped element by element (with its index); a missing result is
// entered as none, so the result has as many elements as the input.
template <class T, class R>
std::vector<std::optional<R>> ULMMappedArray(const std::vector<T>& elements, const std::function<std::optional<R>(const T&, std::size_t)>& block)
{
    std::vector<std::optional<R>> mapped;
    if (!block)
        return mapped;
    mapped.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
        mapped.push_back(block(elements[i], i));
    return mapped;
}

template <class T>
std::vector<T> ULMFilteredArray(const std::vector<T>& elements, const std::function<bool(const T&)>& block)
{
    std::vector<T> kept;
    if (!block)
        return kept;
    for (const T& element : elements)
        if (block(element))
            kept.push_back(element);
    return kept;
}

template <class T>
std::set<T> ULMFilteredSet(const std::set<T>& elements, const std::function<bool(const T&)>& block)
{
    std::set<T> kept;
    if (!block)
        return kept;
    for (const T& element : elements)
        if (block(element))
            kept.insert(kept.end(), element);
    return kept;
}

// A set mapped element by element; a missing result is entered as none.
// Equal results are one member, so the result may be smaller than the input.
template <class T, class R>
std::set<std::optional<R>> ULMMappedSet(const std::set<T>& elements, const std::function<std::optional<R>(const T&)>& block)
{
    std::set<std::optional<R>> mapped;
    if (!block)
        return mapped;
    for (const T& element : elements)
        mapped.insert(block(element));
    return mapped;
}
