/*
 * Makes the requests that the data model's callers hand over for processing. Each factory goes
 * through initWithPath and then sets what its kind of request needs; the combination of path,
 * response class and resolve flag later decides how the processor locates the resource.
 */
#include "tova/MPTOVARequest.h"

#include "core/values/NSString+MPExtension.h"
#include "tova/MPTOVADiscoveryTree.h"

PLATFORM_DEFINE_CLASS(MPTOVARequest);

// The identifier is drawn here, so each constructed request has its own, whichever factory made
// it.
MPTOVARequest::MPTOVARequest(std::optional<std::string> path, std::string method)
    : m_resourcePath(std::move(path))
    , m_method(std::move(method))
    , m_identifier(NSString_MPExtension::generateUUID())
{
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::initWithPath(std::optional<std::string> path, std::string method)
{
    return std::make_shared<MPTOVARequest>(std::move(path), std::move(method));
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToRetrieveObjectOfClass(const platform::ClassObject& cls)
{
    return requestToRetrieveObjectOfClass(cls, std::nullopt);
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToRetrieveObjectOfClass(const platform::ClassObject& cls,
    std::optional<std::string> path)
{
    auto request = initWithPath(std::move(path), "GET");
    // Leaving the class out for the tree, when no path is given either, is what makes
    // isDiscoveryTreeRequest() true. The classes are compared by address.
    if (&cls != &MPTOVADiscoveryTree::staticClass())
        request->setResponseObjectClass(&cls);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToResolvePathForObjectOfClass(const platform::ClassObject& cls)
{
    auto request = initWithPath(std::nullopt, "GET");
    // Set even for the tree's class, unlike above: here the class says what to locate, not what to
    // decode.
    request->setResponseObjectClass(&cls);
    request->setShouldResolve(true);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToCreateObject(std::shared_ptr<platform::Object> object,
    std::string path, bool skipResponseBody)
{
    auto request = initWithPath(std::move(path), "POST");
    request->setRequestObject(std::move(object));
    request->setSkipsPostRequestResponseBody(skipResponseBody);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToUpdateObject(std::shared_ptr<platform::Object> object,
    std::string path, const platform::ClassObject* cls)
{
    auto request = initWithPath(std::move(path), "PUT");
    request->setRequestObject(std::move(object));
    // Null is allowed; the answer then comes back undecoded.
    request->setResponseObjectClass(cls);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToDeleteObjectAtPath(std::string path)
{
    return initWithPath(std::move(path), "DELETE");
}

// Host, body and class may all be unset, as the host is until the provider sets it, so each is
// checked before use.
std::string MPTOVARequest::description() const
{
    std::string text = platform::Object::description();
    text += " IPAddress:";
    text += m_host ? m_host->hostString() : std::string("(null)");
    text += " requestObject:";
    text += m_requestObject ? m_requestObject->description() : std::string("(null)");
    text += " method:";
    text += m_method;
    text += " responseObjectClass:";
    text += m_responseObjectClass ? m_responseObjectClass->name() : std::string("(null)");
    return text;
}
