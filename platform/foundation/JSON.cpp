/*
 * Converts JSON text to Value and back through nlohmann::json. Reading is driven by parser events:
 * ValueBuilder puts each finished value into the innermost open container, and what is left when
 * the last one closes is the result. Writing goes the other way by recursion, first into a
 * nlohmann::json tree and then into text. Both directions limit the depth, and exceptions from the
 * library's parser and writer are turned into error results.
 */
#include "platform/foundation/JSON.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::JSON {

namespace json_codec {

Error readError(std::string description)
{
    return Error(kErrorDomain, kPropertyListReadCorruptError,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(std::move(description)) } }));
}

Error writeError(std::string description)
{
    return Error(kErrorDomain, kPropertyListWriteInvalidError,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(std::move(description)) } }));
}

// Builds the Value as the parser reports events, on a stack of its own, so
// the depth of the text never reaches the call stack.
class ValueBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return add(Value()); }
    bool boolean(bool value) override { return add(Value(value)); }
    bool number_integer(number_integer_t value) override { return add(Value(static_cast<long long>(value))); }
    // The parser reports integers without a minus sign here. Up to 9223372036854775807 they stay
    // integers; 9223372036854775808 and above become reals and may lose digits.
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= static_cast<number_unsigned_t>(INT64_MAX))
            return add(Value(static_cast<long long>(value)));
        return add(Value(static_cast<double>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return add(Value(value)); }
    bool string(string_t& value) override { return add(Value(std::move(value))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(Value::dictionary()); }
    bool key(string_t& key) override
    {
        // Kept in the object's own entry, so the keys of nested objects do not disturb it while
        // the member's value is being built.
        m_stack.back().key = std::move(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override
    {
        // The first reason is kept, here and in fail().
        if (!m_failure)
            m_failure = "JSON text is not valid at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

    const std::optional<std::string>& failure() const { return m_failure; }
    // Moves the result out, so call it once, after hasResult().
    Value take() { return std::move(m_result); }
    bool hasResult() const { return m_haveResult; }

private:
    struct Open {
        Value container;
        // The container's own storage, found once.
        Value::Array* array { nullptr };
        // Exactly one of the two pointers is set for an open container. Growing m_stack moves the
        // entries but keeps these pointers, so they rely on a moved Value keeping its storage at
        // the same address.
        Value::Dictionary* dictionary { nullptr };
        std::string key;
    };

    bool fail(std::string why)
    {
        if (!m_failure)
            m_failure = std::move(why);
        return false;
    }

    bool add(Value value)
    {
        // With nothing open this is the top-level value, either a finished container or a bare
        // fragment.
        if (m_stack.empty()) {
            m_result = std::move(value);
            m_haveResult = true;
            return true;
        }
        Open& top = m_stack.back();
        if (top.array)
            top.array->push_back(std::move(value));
        else
            top.dictionary->insert_or_assign(std::move(top.key), std::move(value)); // a repeated key keeps the last
        return true;
    }

    bool open(Value container)
    {
        // Checked before the push, so 512 containers may be open at once and the 513th is refused.
        if (m_stack.size() >= kMaximumDepth)
            return fail("JSON text nests deeper than " + std::to_string(kMaximumDepth) + " levels");
        Open& opened = m_stack.emplace_back();
        opened.container = std::move(container);
        if (opened.container.isArray())
            opened.array = &opened.container.mutableArray();
        else
            opened.dictionary = &opened.container.mutableDictionary();
        return true;
    }

    bool close()
    {
        // The container leaves the stack before it is added; otherwise add() would put it into
        // itself instead of its parent.
        Value done = std::move(m_stack.back().container);
        m_stack.pop_back();
        return add(std::move(done));
    }

    std::vector<Open> m_stack;
    Value m_result;
    bool m_haveResult { false };
    std::optional<std::string> m_failure;
};

// Recurses once per level, so the depth limit also bounds the call stack. The outermost value has
// depth 0, and a number inside 512 nested arrays has depth 512 and still passes. The first member
// that cannot be written fails the whole value.
Result<nlohmann::json> toJSON(const Value& value, std::size_t depth)
{
    if (depth > kMaximumDepth)
        return writeError("value nests deeper than " + std::to_string(kMaximumDepth) + " levels");
    switch (value.type()) {
    case Value::Type::Null:
        return nlohmann::json(nullptr);
    case Value::Type::Boolean:
        return nlohmann::json(value.boolValue());
    case Value::Type::Integer:
        return nlohmann::json(value.integerValue());
    case Value::Type::Real: {
        double real = value.realValue();
        // Refused here because the library would write null for it without an error.
        if (!std::isfinite(real))
            return writeError("a number that is not finite has no JSON form");
        return nlohmann::json(real);
    }
    case Value::Type::String:
        return nlohmann::json(*value.asString());
    case Value::Type::Array: {
        nlohmann::json array = nlohmann::json::array();
        for (const Value& element : *value.asArray()) {
            auto converted = toJSON(element, depth + 1);
            if (!converted)
                return converted.error();
            array.push_back(std::move(*converted));
        }
        return array;
    }
    case Value::Type::Dictionary: {
        // nlohmann::json keeps members in a sorted map, so the text lists keys in sorted order
        // whatever the order of the dictionary.
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, member] : *value.asDictionary()) {
            auto converted = toJSON(member, depth + 1);
            if (!converted)
                return converted.error();
            object[key] = std::move(*converted);
        }
        return object;
    }
    case Value::Type::Data:
    case Value::Type::Date:
    case Value::Type::Object:
        break;
    }
    return writeError("data, dates and objects have no JSON form");
}

} // namespace json_codec

Result<Value> parse(std::string_view text, ReadOptions options)
{
    json_codec::ValueBuilder builder;
    bool parsed = false;
    try {
        // The last two arguments demand that nothing but white space follows the value, and refuse
        // comments.
        parsed = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception& error) {
        return json_codec::readError(error.what());
    }
    // A refusal by the builder, such as too much depth, also ends up here, with its own reason in
    // failure().
    if (!parsed || !builder.hasResult())
        return json_codec::readError(builder.failure().value_or("JSON text is not valid"));
    Value result = builder.take();
    // Checked after a full parse, so invalid text is reported as such first.
    if (!options.allowFragments && !result.isArray() && !result.isDictionary())
        return json_codec::readError("JSON text did not start with an array or an object");
    return result;
}

Result<std::string> serialize(const Value& value, WriteOptions options)
{
    auto converted = json_codec::toJSON(value, 0);
    if (!converted)
        return converted.error();
    try {
        // An indent of -1 gives a single line. Characters outside ASCII are written as UTF-8, not
        // as escapes, and strict makes a string that is not valid UTF-8 throw, which the handler
        // turns into an error.
        return converted->dump(options.prettyPrinted ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const std::exception& error) {
        return json_codec::writeError(error.what());
    }
}

} // namespace platform::JSON
