/*
 * Builds the document by appending fragments to one string, so the order of the calls is the order
 * of the XML: multistatus, response, propstat and prop, each closed by its own end call. Two
 * pieces of state carry over between calls: the namespace map, filled when a response begins and
 * read when a property is written, and the status line, stored when a propstat begins and written
 * when it ends. The free function at the end runs the whole sequence for a refused PROPPATCH.
 */
#include "fileserver/dav/MPHTTPDAVResponseBuilder.h"

#include "core/xml/GBXMLEscaping.h"

namespace dav_response_detail {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

} // namespace dav_response_detail

MPHTTPDAVResponseBuilder::MPHTTPDAVResponseBuilder()
    : m_response(dav_response_detail::kDeclaration)
{
}

void MPHTTPDAVResponseBuilder::beginMultistatusForRequest(const MPHTTPServerRequest& request)
{
    // Assigned, not appended: whatever an earlier document left is dropped, so one builder can
    // serve several in turn.
    m_response = dav_response_detail::kDeclaration;
    m_namespacesMap.clear();
    m_currentPropstatStatus.reset();
    m_hostURL.reset();
    if (const auto host = request.headerField("Host"))
        m_hostURL = platform::URL::parse("http://" + *host + "/");
    m_response += "<D:multistatus xmlns:D=\"DAV:\">\n";
}

void MPHTTPDAVResponseBuilder::endMultistatus() { m_response += "</D:multistatus>\n"; }

void MPHTTPDAVResponseBuilder::buildNamespacesMap(const std::set<std::string>& namespaceURIs)
{
    m_namespacesMap.clear();
    std::size_t index = 0;
    // The set is sorted, so the numbers follow the order of the URIs and restart at 0 for each
    // response: "DAV:" and "urn:z" become NS0 and NS1.
    for (const std::string& uri : namespaceURIs)
        m_namespacesMap[uri] = "NS" + std::to_string(index++);
}

void MPHTTPDAVResponseBuilder::beginResponseForTargetResourcePath(const std::optional<std::string>& path,
    const std::set<std::string>& namespaceURIs)
{
    buildNamespacesMap(namespaceURIs);
    m_response += "<D:response";
    for (const auto& [uri, prefix] : m_namespacesMap) {
        // The client chose the URI: it is escaped so that it cannot end the attribute.
        m_response += " xmlns:" + prefix + "=\"";
        GBXMLEscaping::appendEscaped(m_response, uri, GBXMLEscaping::Context::Attribute);
        m_response += "\"";
    }
    m_response += ">\n";
    // Without a path, or with one that does not parse, the response simply has no href. The
    // element is already open, so endResponse is due all the same.
    if (!path)
        return;
    const std::optional<platform::URL> url = m_hostURL ? platform::URL::parse(*path, *m_hostURL) : platform::URL::parse(*path);
    if (!url)
        return;
    m_response += "<D:href>";
    GBXMLEscaping::appendEscaped(m_response, url->absoluteString(), GBXMLEscaping::Context::Text);
    m_response += "</D:href>";
}

void MPHTTPDAVResponseBuilder::endResponse()
{
    // The prefixes were declared on the element being closed and mean nothing after it.
    m_namespacesMap.clear();
    m_response += "</D:response>\n";
}

void MPHTTPDAVResponseBuilder::beginPropstatWithStatusCode(unsigned statusCode, const std::optional<std::string>& message)
{
    if (statusCode != 0 && message)
        m_currentPropstatStatus = "HTTP/1.1 " + std::to_string(statusCode) + " " + *message;
    else
        m_currentPropstatStatus.reset();
    m_response += "<D:propstat>\n";
}

void MPHTTPDAVResponseBuilder::endPropstat()
{
    // The status follows the prop element inside a propstat, which is why it was held back since
    // the begin call.
    if (m_currentPropstatStatus)
        m_response += "<D:status>" + *m_currentPropstatStatus + "</D:status>\n";
    m_response += "</D:propstat>\n";
}

void MPHTTPDAVResponseBuilder::appendEmptyPropstat()
{
    m_response += "<D:propstat>\n<D:prop/>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n";
}

void MPHTTPDAVResponseBuilder::beginProp() { m_response += "<D:prop>\n"; }

void MPHTTPDAVResponseBuilder::endProp() { m_response += "</D:prop>\n"; }

void MPHTTPDAVResponseBuilder::addPropertyWithName(const std::optional<std::string>& name,
    const std::optional<std::string>& value, const std::optional<std::string>& namespaceURI)
{
    if (!name)
        return;
    // A namespace that is absent or was not declared on this response falls back to "D", which the
    // multistatus element binds.
    const auto found = namespaceURI ? m_namespacesMap.find(*namespaceURI) : m_namespacesMap.end();
    const std::string prefix = found == m_namespacesMap.end() ? "D" : found->second;
    // An empty value is written like a missing one, as a self-closing element.
    if (value && !value->empty())
        m_response += "<" + prefix + ":" + *name + ">" + *value + "</" + prefix + ":" + *name + ">\n";
    else
        m_response += "<" + prefix + ":" + *name + "/>\n";
}

std::string MPHTTPDAVProppatchRefusal(const MPHTTPServerRequest& request, const std::optional<std::string>& path,
    const MPHTTPDAVRequestElements* properties)
{
    MPHTTPDAVResponseBuilder builder;
    builder.beginMultistatusForRequest(request);
    builder.beginResponseForTargetResourcePath(path, MPHTTPDAVRequestElement::namespaceURISetForElementsList(properties));
    builder.beginPropstatWithStatusCode(403, std::string("Forbidden"));
    builder.beginProp();
    // A null list leaves the prop element empty but still gives a complete document. No values are
    // passed, so the refusal names the properties without repeating what the client sent.
    if (properties)
        for (const auto& property : *properties)
            builder.addPropertyWithName(property->name(), std::nullopt, property->namespaceURI());
    builder.endProp();
    builder.endPropstat();
    builder.endResponse();
    builder.endMultistatus();
    return builder.response();
}
