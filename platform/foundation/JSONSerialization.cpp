/*
 * Turns JSON bytes into a Value and a Value into JSON bytes, with a complete nlohmann::json tree
 * as the step between. Both directions accept only an object or an array at the top and share one
 * depth limit. Reading applies that limit through a parser callback and reports failures as errors
 * with a reason, whereas writing gives an empty optional for anything it cannot convert.
 */
#include "platform/foundation/JSONSerialization.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace json_serialization {

// Counts nested containers while parsing, and bounds the recursion of both converters.
constexpr int kMaximumDepth = 256;

// Recurses once per level and gives up as a whole as soon as one member fails, so a partly
// converted container is not returned.
std::optional<Value> toValue(const nlohmann::json& json, int depth)
{
    if (depth > kMaximumDepth)
        return std::nullopt;
    switch (json.type()) {
    case nlohmann::json::value_t::null: return Value();
    case nlohmann::json::value_t::boolean: return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(static_cast<long long>(json.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        // Integers that fit a signed 64-bit number stay exact; 18446744073709551615 becomes a real
        // of about 1.8446744073709552e19.
        if (number > static_cast<std::uint64_t>(INT64_MAX))
            return Value(static_cast<double>(number));
        return Value(static_cast<long long>(number));
    }
    case nlohmann::json::value_t::number_float: return Value(json.get<double>());
    case nlohmann::json::value_t::string: return Value(json.get<std::string>());
    case nlohmann::json::value_t::array: {
        Value::Array items;
        for (const auto& item : json) {
            auto converted = toValue(item, depth + 1);
            if (!converted)
                return std::nullopt;
            items.push_back(std::move(*converted));
        }
        return Value(std::move(items));
    }
    case nlohmann::json::value_t::object: {
        Value::Dictionary entries;
        for (const auto& [key, item] : json.items()) {
            auto converted = toValue(item, depth + 1);
            if (!converted)
                return std::nullopt;
            entries[key] = std::move(*converted);
        }
        return Value(std::move(entries));
    }
    // Binary and discarded values end here.
    default: return std::nullopt;
    }
}

// Mirrors toValue: depth 0 is the outermost value, and an element that cannot be converted makes
// the whole result empty.
std::optional<nlohmann::json> toJSON(const Value& value, int depth)
{
    if (depth > kMaximumDepth)
        return std::nullopt;
    switch (value.type()) {
    case Value::Type::Null: return nlohmann::json(nullptr);
    case Value::Type::Boolean: return nlohmann::json(value.boolValue());
    case Value::Type::Integer: return nlohmann::json(value.integerValue());
    case Value::Type::Real: return nlohmann::json(value.realValue());
    case Value::Type::String: return nlohmann::json(value.stringValue());
    case Value::Type::Array: {
        auto array = nlohmann::json::array();
        for (const auto& item : *value.asArray()) {
            auto converted = toJSON(item, depth + 1);
            if (!converted)
                return std::nullopt;
            array.push_back(std::move(*converted));
        }
        return array;
    }
    case Value::Type::Dictionary: {
        auto object = nlohmann::json::object();
        for (const auto& [key, item] : *value.asDictionary()) {
            auto converted = toJSON(item, depth + 1);
            if (!converted)
                return std::nullopt;
            object[key] = std::move(*converted);
        }
        return object;
    }
    // Types without a case above, such as data and dates, have no JSON form.
    default: return std::nullopt;
    }
}

Error corrupt(const std::string& reason)
{
    return Error(kJSONErrorDomain, kJSONReadCorruptError,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(reason) } }));
}

} // namespace json_serialization

Result<Value> JSONSerialization::JSONObjectWithData(const Data& data)
{
    // Depth is checked while parsing, before any deep structure is built.
    int depth = 0;
    // Stays set once the limit is passed, whatever depth later events report.
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t limit = [&](int level, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The level counts the containers already open, so the outermost one arrives with 0 and
        // counts as 1. The 256th nested container is accepted and the 257th sets tooDeep. Other
        // events leave depth as it was.
        if (event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start)
            depth = level + 1;
        if (depth > json_serialization::kMaximumDepth)
            tooDeep = true;
        // False makes the parser discard the element, so nothing more is kept once the limit is
        // passed; the parser still reads on through the text.
        return !tooDeep;
    };
    // With false as the last argument, a syntax error gives a discarded value instead of an
    // exception.
    nlohmann::json json = nlohmann::json::parse(data.begin(), data.end(), limit, false);
    // Has to come before the check for a discarded value: the callback's refusal discards the
    // result too, and deep text would be reported as not being JSON.
    if (tooDeep)
        return json_serialization::corrupt("The JSON text is nested too deeply.");
    if (json.is_discarded())
        return json_serialization::corrupt("The data is not JSON.");
    if (!json.is_object() && !json.is_array())
        return json_serialization::corrupt("The JSON text is not an object or an array.");
    auto value = json_serialization::toValue(json, 0);
    if (!value)
        return json_serialization::corrupt("The JSON text is nested too deeply.");
    return std::move(*value);
}

std::optional<Data> JSONSerialization::dataWithJSONObject(const Value& value)
{
    // Refuses bare values such as a number or a string, matching what the reader accepts.
    if (!value.isDictionary() && value.type() != Value::Type::Array)
        return std::nullopt;
    auto json = json_serialization::toJSON(value, 0);
    if (!json)
        return std::nullopt;
    std::string text;
    try {
        // The library checks strings for UTF-8 while writing text, not when the tree is built, so
        // the failure shows up here.
        text = json->dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // a string that is not UTF-8
    }
    return Data(text.begin(), text.end());
}

} // namespace platform
