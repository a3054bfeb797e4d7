/*
 * Collects records of archived resources and writes them as XML. The map keeps them in the order
 * they were added, and its set of addresses decides whether a record is new. XMLRepresentation
 * hands the map to a coder, which calls back into the map and its records to encode themselves.
 */
#include "PrintKit/PrintService/WebArchive/MPResourceMap.h"

#include <algorithm>

#include "core/xml/MPXMLCoder.h"

MPResourceInfo::MPResourceInfo(platform::URL url, std::string localPath, std::string type)
    : m_URL(std::move(url))
    , m_localPath(std::move(localPath))
    , m_type(std::move(type))
{
}

std::shared_ptr<MPResourceInfo> MPResourceInfo::initWithURL(const platform::URL& url, const std::string& localPath,
    const std::string& type)
{
    // An address with empty text is refused as well.
    if (url.absoluteString().empty() || localPath.empty() || type.empty())
        return nullptr;
    return std::shared_ptr<MPResourceInfo>(new MPResourceInfo(url, localPath, type));
}

void MPResourceInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The coder escapes element text and attribute values itself; escaping
    // here as well would write "&amp;amp;" for every ampersand.
    coder.encodeString(m_URL.absoluteString(), "sourceuri");
    coder.encodeString(m_localPath, "localuri");
    coder.encodeAttribute(m_type, "type");
    if (m_charset)
        coder.encodeAttribute(*m_charset, "charset");
}

void MPResourceMap::addResourceInfo(const std::shared_ptr<MPResourceInfo>& info)
{
    if (!info)
        return;
    // The first record for an address wins; a later one is dropped even if its local path differs.
    if (m_URLs.insert(info->URL().absoluteString()).second)
        m_resources.push_back(info);
}

void MPResourceMap::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeArrayOfObjects(m_resources, "resource");
}

platform::Data MPResourceMap::XMLRepresentation() const
{
    MPXMLCoder coder;
    // A document that cannot be serialized comes back as empty data, not as an error.
    return coder.serializeRootObject(*this, "resourcemap").value_or(platform::Data {});
}
