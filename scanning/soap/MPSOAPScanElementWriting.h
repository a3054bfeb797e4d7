/*
 * Turns a message's optional fields into the two forms it needs, one for sending and one for
 * diagnostics. Both builders skip unset fields and return themselves, so a message class chains
 * one call per field and then takes the collected values. For the child list, the order of the
 * calls is the order of the elements.
 */
#pragma once
// Helpers of the WS-Scan message classes: the list of child elements a
// message writes (only the fields that are set, as simple data elements
// without prefix), and the description dictionary of its set fields.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "scanning/soap/MPSimpleDataElement.h"

namespace soap_scan_writing {

struct ChildList {
    std::vector<platform::Value> values;

    ChildList& text(const char* name, const std::optional<std::string>& field)
    {
        // Tests presence, not content: an empty string is still written.
        if (field)
            add(name, platform::Value(*field));
        return *this;
    }
    ChildList& number(const char* name, const std::optional<double>& field)
    {
        // A set 0 is written too, as in "<Contrast>0</Contrast>".
        if (field)
            add(name, platform::Value(*field));
        return *this;
    }
    // "true" or "false".
    ChildList& boolean(const char* name, const std::optional<bool>& field)
    {
        // Passed as text because the coder writes a true boolean value as "1".
        if (field)
            add(name, platform::Value(*field ? "true" : "false"));
        return *this;
    }
    template <class T>
    ChildList& object(const char* name, const std::shared_ptr<T>& field)
    {
        if (field)
            add(name, platform::Value(std::static_pointer_cast<platform::Object>(field)));
        return *this;
    }

private:
    void add(const char* name, platform::Value value)
    {
        // The value is wrapped in a named element, and that element in a value of its own.
        values.push_back(platform::Value(std::static_pointer_cast<platform::Object>(
            MPSimpleDataElement::elementWithName(std::string(name), std::move(value)))));
    }
};

struct Description {
    platform::Value value { platform::Value::dictionary() };

    Description& text(const char* key, const std::optional<std::string>& field)
    {
        if (field)
            value[key] = *field;
        return *this;
    }
    Description& number(const char* key, const std::optional<double>& field)
    {
        if (field)
            value[key] = *field;
        return *this;
    }
    Description& boolean(const char* key, const std::optional<bool>& field)
    {
        // Kept as a real boolean here, unlike in ChildList.
        if (field)
            value[key] = *field;
        return *this;
    }
    template <class T>
    Description& object(const char* key, const std::shared_ptr<T>& field)
    {
        // Nests the field's own dictionary, so T must provide descriptionDictionary.
        if (field)
            value[key] = field->descriptionDictionary();
        return *this;
    }
    Description& strings(const char* key, const std::optional<std::vector<std::string>>& field)
    {
        // A set but empty list still gets its key, with an empty array.
        if (field) {
            platform::Value::Array items;
            for (const auto& item : *field)
                items.push_back(item);
            value[key] = platform::Value(std::move(items));
        }
        return *this;
    }
};

} // namespace soap_scan_writing
