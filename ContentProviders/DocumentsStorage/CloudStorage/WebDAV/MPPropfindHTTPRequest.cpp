/*
 * Keeps the wanted property names in a propfind object and writes that object out as the XML body
 * on serialising. Adding, removing and listing names, like serialising, go through propfind(),
 * which creates the object when it is first needed. Names must therefore be changed before
 * serialising, as the body does not follow later changes.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPropfindHTTPRequest.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMPropfind.h"

PLATFORM_DEFINE_CLASS(MPPropfindHTTPRequest);

// A propfind not yet made stays unmade; each request then creates its own.
MPPropfindHTTPRequest::MPPropfindHTTPRequest(const MPPropfindHTTPRequest& other)
    : MPBaseHTTPRequest(other)
    , m_propfind(other.m_propfind ? std::make_shared<MPWebDAVOMPropfind>(*other.m_propfind) : nullptr)
{
}

const platform::ClassObject* MPPropfindHTTPRequest::multistatusResponseObjectClass() const
{
    return &MPWebDAVOMMultistatus::staticClass();
}

platform::Status MPPropfindHTTPRequest::serializeWithError()
{
    auto body = propfind()->XMLData();
    if (!body)
        return platform::Error(kMPWebDAVErrorDomain, -1);
    setHTTPBody(std::move(body));
    return {};
}

const std::shared_ptr<MPWebDAVOMPropfind>& MPPropfindHTTPRequest::propfind()
{
    if (!m_propfind) {
        m_propfind = std::make_shared<MPWebDAVOMPropfind>();
        // The name methods dereference property() unchecked, so it must exist from the start.
        m_propfind->setProperty(std::make_shared<MPWebDAVOMProperty>());
    }
    return m_propfind;
}

void MPPropfindHTTPRequest::addDAVPropertyNamed(std::string_view name)
{
    propfind()->property()->addPropertyWithNameInDAVXMLNamespace(name);
}

void MPPropfindHTTPRequest::removeDAVPropertyNamed(std::string_view name)
{
    propfind()->property()->removePropertyWithNameInDAVXMlNamespace(name);
}

std::optional<MPWebDAVOMProperty::NamesByPrefix> MPPropfindHTTPRequest::DAVPropertyNames()
{
    return propfind()->property()->propertiesByPrefixInXMLNamespace(kMPWebDAVOMDAVXMLNamespace);
}
