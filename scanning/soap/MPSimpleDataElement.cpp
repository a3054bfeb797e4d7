/*
 * Implements an element made of a name and a value, and the text description shared by the SOAP
 * objects. The factories refuse a missing name by returning null; writing turns the value into a
 * list and hands it to the coder under the qualified name.
 */
#include "scanning/soap/MPSimpleDataElement.h"

#include "scanning/soap/MPGSOAPCoder.h"

PLATFORM_DEFINE_CLASS(MPSOAPObject);
PLATFORM_DEFINE_CLASS(MPSimpleDataElement);

std::string MPSOAPObject::description() const
{
    return objectClass().name() + " " + descriptionDictionary().description();
}

// When there is no name, the value is dropped and null is returned.
std::shared_ptr<MPSimpleDataElement> MPSimpleDataElement::elementWithName(std::optional<std::string> name, platform::Value value)
{
    auto element = initWithName(std::move(name));
    if (element)
        element->m_value = std::move(value);
    return element;
}

std::shared_ptr<MPSimpleDataElement> MPSimpleDataElement::initWithName(std::optional<std::string> name)
{
    if (!name)
        return nullptr;
    auto element = std::make_shared<MPSimpleDataElement>();
    element->m_name = std::move(*name);
    return element;
}

// Both parts are replaced, so passing nullopt clears them. The prefix alone affects the written
// name.
void MPSimpleDataElement::setNamespace(std::optional<std::string> location, std::optional<std::string> prefix)
{
    m_namespace = std::move(location);
    m_alias = std::move(prefix);
}

std::string MPSimpleDataElement::qualifiedName() const
{
    return m_alias ? *m_alias + ":" + m_name : m_name;
}

void MPSimpleDataElement::encodeWithSOAPCoder(MPGSOAPCoder& coder) const
{
    std::vector<platform::Value> values;
    // An array is spread into one element: [1, 2] gives two values under a single name.
    if (const auto* array = m_value.asArray())
        values.assign(array->begin(), array->end());
    else if (!m_value.isNull())
        values.push_back(m_value);
    coder.encodeElement(qualifiedName(), values);
}

platform::Value MPSimpleDataElement::descriptionDictionary() const
{
    auto description = platform::Value::dictionary({ { "name", m_name } });
    if (!m_value.isNull())
        description["value"] = m_value;
    return description;
}
