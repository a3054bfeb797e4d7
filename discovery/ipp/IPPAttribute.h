#pragma once
// An IPP attribute: a name and one value (an IPPArray when multi-valued).
// Not thread-safe: used on one thread at a time.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "discovery/ipp/IPPValue.h"

class IPPAttribute {
public:
    IPPAttribute(IPPValueRef value, std::optional<std::string> name) : m_name(std::move(name)), m_value(std::move(value)) { }
    static std::shared_ptr<IPPAttribute> attributeWithValue(IPPValueRef value, std::optional<std::string> name)
    {
        return std::make_shared<IPPAttribute>(std::move(value), std::move(name));
    }

    // None for an additional value while a message is being decoded.
    const std::optional<std::string>& name() const { return m_name; }
    const IPPValueRef& value() const { return m_value; }
    void setValue(IPPValueRef value) { m_value = std::move(value); }

    // Rank in the written order of request operation attributes.
    int attributeOrder() const;

    std::string description() const;
    bool isEqual(const IPPAttribute& other) const;
    std::size_t hash() const;
    std::shared_ptr<IPPAttribute> copy() const { return std::make_shared<IPPAttribute>(m_value, m_name); }

private:
    static std::optional<int> attributeOrderFromCodename(std::string_view name);

    std::optional<std::string> m_name;
    IPPValueRef m_value;
};

using IPPAttributeRef = std::shared_ptr<IPPAttribute>;
using IPPAttributeList = std::vector<IPPAttributeRef>;
