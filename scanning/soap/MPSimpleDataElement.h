#pragma once
// One element of a name and a value: a string, a number, an object that
// writes itself (held in the value as an object), or an array of these.
// Written as <name>value</name>; without a value as an element without
// content. A value, not thread-safe while it changes.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "scanning/soap/MPSOAPObject.h"

class MPSimpleDataElement : public MPSOAPObject {
    PLATFORM_CLASS(MPSimpleDataElement, MPSOAPObject)
public:
    MPSimpleDataElement() = default;
    // Nothing when the name is none.
    static std::shared_ptr<MPSimpleDataElement> elementWithName(std::optional<std::string> name, platform::Value value);
    static std::shared_ptr<MPSimpleDataElement> initWithName(std::optional<std::string> name);

    const std::string& name() const { return m_name; }
    const platform::Value& value() const { return m_value; }
    void setValue(platform::Value value) { m_value = std::move(value); }
    const std::optional<std::string>& nsPrefix() const { return m_alias; }
    const std::optional<std::string>& nsLocation() const { return m_namespace; }
    void setNamespace(std::optional<std::string> location, std::optional<std::string> prefix);

    // "prefix:name" with a prefix, else the name.
    std::string qualifiedName() const;
    bool hasValue() const { return !m_value.isNull(); }

    bool implementsEncodeWithSOAPCoder() const override { return true; }
    void encodeWithSOAPCoder(MPGSOAPCoder& coder) const override;
    platform::Value descriptionDictionary() const override;

private:
    std::string m_name;
    platform::Value m_value;
    std::optional<std::string> m_alias;
    std::optional<std::string> m_namespace;
};
