/*
 * Builds the XML body of a PROPFIND request: callers fill the record from property(), and XMLData
 * has a coder write the root element with what encodeWithXMLCoder puts inside it.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMPropfind.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPWebDAVOMPropfind);

MPWebDAVOMPropfind::MPWebDAVOMPropfind(const MPWebDAVOMPropfind& other)
    : platform::Object(other)
    , MPXMLCoding(other)
    , m_property(other.m_property ? std::make_shared<MPWebDAVOMProperty>(*other.m_property) : nullptr)
{
}

void MPWebDAVOMPropfind::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // A record that was made on first use but holds no names counts like no record, since an empty
    // "prop" would ask for nothing.
    if (m_property && m_property->hasPropertyNames())
        coder.encodeObject(m_property, "prop");
    else
        coder.encodeKeyWithoutValue("propname");
}

const std::shared_ptr<MPWebDAVOMProperty>& MPWebDAVOMPropfind::property()
{
    if (!m_property)
        m_property = std::make_shared<MPWebDAVOMProperty>();
    return m_property;
}

std::optional<platform::Data> MPWebDAVOMPropfind::XMLData() const
{
    MPXMLCoder coder;
    return coder.serializeRootObject(*this, "propfind", {}, kMPWebDAVOMDAVXMLNamespacePrefix, kMPWebDAVOMDAVXMLNamespace);
}
