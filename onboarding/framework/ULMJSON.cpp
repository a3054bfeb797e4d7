/*
 * Checks parsed JSON against a schema, picks single values out of it by path, and turns loosely
 * typed addresses into web URLs. Schemas are trees, and validation walks schema and value
 * together, stopping at the first mismatch. The typed path helpers all go through one lookup,
 * which yields nothing on a wrong step or a wrong final type. The URL and Base64 helpers stand
 * apart from the JSON code and share no state with it.
 */
#include "onboarding/framework/ULMJSON.h"

#include "platform/foundation/Base64.h"

ULMJSONSchema ULMJSONSchema::arrayOf(ULMJSONSchema element)
{
    ULMJSONSchema schema(Kind::Array);
    // A schema cannot hold another of its own type by value, so the element sits behind a pointer;
    // copies of the schema share it, which is fine as it is const.
    schema.m_element = std::make_shared<const ULMJSONSchema>(std::move(element));
    return schema;
}

ULMJSONSchema ULMJSONSchema::dictionary(Members members)
{
    ULMJSONSchema schema(Kind::Dictionary);
    schema.m_members = std::move(members);
    return schema;
}

bool ULMJSONValidation::validateObject(const platform::Value& object, const ULMJSONSchema& schema)
{
    switch (schema.kind()) {
    case ULMJSONSchema::Kind::String:
        return object.isString();
    case ULMJSONSchema::Kind::Number:
        return object.isNumber();
    case ULMJSONSchema::Kind::Array: {
        const auto* elements = object.asArray();
        if (!elements)
            return false;
        // An empty array matches whatever the element schema is.
        for (const platform::Value& element : *elements)
            if (!validateObject(element, schema.element()))
                return false;
        return true;
    }
    case ULMJSONSchema::Kind::Dictionary: {
        const auto* members = object.asDictionary();
        if (!members)
            return false;
        // Only the schema's keys are looked at: each must be present and match, while extra
        // members in the object are accepted.
        for (const auto& [key, memberSchema] : schema.members()) {
            auto found = members->find(key);
            if (found == members->end() || !validateObject(found->second, memberSchema))
                return false;
        }
        return true;
    }
    }
    return false;
}

namespace ulm_json {

bool isOfType(const platform::Value& value, ULMJSONType type)
{
    switch (type) {
    case ULMJSONType::String: return value.isString();
    case ULMJSONType::Number: return value.isNumber();
    case ULMJSONType::Dictionary: return value.isDictionary();
    case ULMJSONType::Array: return value.isArray();
    }
    return false;
}

} // namespace ulm_json

// Follows the path one step at a time, a string step into a dictionary and a number step into an
// array. For {"a":[{"b":5}]} the path "a", 0, "b" with type Number gives 5. An empty path tests
// the object itself.
std::optional<platform::Value> ULMJSONQuery::valueForObject(const platform::Value& object, const ULMJSONPath& path, ULMJSONType type)
{
    // Walks by pointer into the caller's object, so only the value found at the end is copied.
    const platform::Value* current = &object;
    for (const ULMJSONPathStep& step : path) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            const auto* members = current->asDictionary();
            if (!members)
                return std::nullopt;
            auto found = members->find(*key);
            if (found == members->end())
                return std::nullopt;
            current = &found->second;
        } else {
            long long index = std::get<long long>(step);
            const auto* elements = current->asArray();
            // The sign is tested before the cast, as -1 would become a huge unsigned index. With
            // two elements, 0 and 1 pass and 2 gives nothing.
            if (!elements || index < 0 || static_cast<unsigned long long>(index) >= elements->size())
                return std::nullopt;
            current = &(*elements)[static_cast<std::size_t>(index)];
        }
    }
    if (!ulm_json::isOfType(*current, type))
        return std::nullopt;
    return *current;
}

namespace JSONQuery {

std::optional<std::string> stringForPath(const platform::Value& object, const ULMJSONPath& path)
{
    auto found = ULMJSONQuery::valueForObject(object, path, ULMJSONType::String);
    // The lookup has already checked the type, so the string is there to dereference.
    return found ? std::optional<std::string>(*found->asString()) : std::nullopt;
}

std::optional<platform::Value> numberForPath(const platform::Value& object, const ULMJSONPath& path)
{
    return ULMJSONQuery::valueForObject(object, path, ULMJSONType::Number);
}

std::optional<platform::Value> objectForPath(const platform::Value& object, const ULMJSONPath& path)
{
    return ULMJSONQuery::valueForObject(object, path, ULMJSONType::Dictionary);
}

std::optional<platform::Value> arrayForPath(const platform::Value& object, const ULMJSONPath& path)
{
    return ULMJSONQuery::valueForObject(object, path, ULMJSONType::Array);
}

} // namespace JSONQuery

namespace ulm_url_fixer {

// Only the text is folded to lower case, so the prefix must be given in lower case. Folding covers
// A to Z alone and does not depend on the locale.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// "ftp://…": a scheme of its own, which a prefix would only hide.
bool hasOtherScheme(std::string_view text)
{
    // Looks for "://" and not a bare colon, so "host:80" is not taken for a scheme.
    std::size_t separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return false;
    for (std::size_t i = 0; i < separator; ++i) {
        char c = text[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

} // namespace ulm_url_fixer

std::optional<platform::URL> ULMURLFixer::URLFromString(std::string_view text, std::string_view defaultScheme)
{
    std::string fixed;
    if (ulm_url_fixer::startsWithIgnoringCase(text, "http://") || ulm_url_fixer::startsWithIgnoringCase(text, "https://")) {
        // Schemes compare without case; the URL is written with the usual
        // lower-case one.
        fixed = std::string(text);
        // Stops at the first colon, so the letter case of host and path is kept.
        for (std::size_t i = 0; i < fixed.size() && fixed[i] != ':'; ++i)
            if (fixed[i] >= 'A' && fixed[i] <= 'Z')
                fixed[i] = static_cast<char>(fixed[i] - 'A' + 'a');
    } else if (ulm_url_fixer::hasOtherScheme(text)) {
        return std::nullopt;
    } else
        fixed = std::string(defaultScheme) + "://" + std::string(text);
    auto url = platform::URL::parse(fixed);
    if (!url || url->scheme().empty() || !url->host() || url->host()->empty())
        return std::nullopt;
    // Reached with another scheme when the caller's default is neither of these two.
    if (url->scheme() != "http" && url->scheme() != "https")
        return std::nullopt;
    return url;
}

std::string ULMEncodings::base64EncodedStringWithData(const platform::Data& data)
{
    return platform::Base64::encode(data);
}
