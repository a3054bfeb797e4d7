/*
 * Decodes a manifest into maps and nodes and turns their links into paths. Each entry sets itself
 * as parent of its children once they are decoded, so the chain upwards is complete only when the
 * whole manifest has been read. resourceURL climbs that chain and caches its result, while the
 * locatedPath methods join just the top map's base and one node's link.
 */
#include "tova/MPTOVAManifest.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAResourceLink);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPTOVAManifestEntry);
PLATFORM_DEFINE_CLASS(MPTOVAResourceMap);
PLATFORM_DEFINE_CLASS(MPTOVAResourceNode);
PLATFORM_DEFINE_CLASS(MPTOVAManifest);

// "/a/" and "/b" give "/a/b", and "/" and "b" give "/b". An empty path still yields a leading
// slash, as "" and "b" give "/b"; an empty component adds nothing, so "/a/" alone gives "/a".
std::string MPTOVAAppendingPathComponent(std::string_view path, std::string_view component)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    std::string joined(path == "/" ? std::string_view() : path);
    if (component.empty())
        return path == "/" ? std::string(1, '/') : joined;
    joined += '/';
    joined += component;
    return joined;
}

std::string_view MPTOVAPathViewOfURL(std::string_view url)
{
    std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return url;
    std::size_t path = url.find('/', scheme + 3);
    return path == std::string_view::npos ? std::string_view("/") : url.substr(path);
}

bool MPTOVAResourceLink::initWithXMLCoder(MPXMLCoder& coder)
{
    m_resourceURI = coder.decodeStringForKey("ResourceURI");
    m_base = coder.decodeStringForKey("Base");
    return true;
}

const std::optional<std::string>& MPTOVAManifestEntry::resourceURL() const
{
    if (m_resourceURL)
        return m_resourceURL;
    auto link = resourceLink();
    if (!link || !link->resourceURI())
        return m_resourceURL;
    auto parentEntry = parent();
    if (link->base() == "Root" || !parentEntry) {
        m_resourceURL = link->resourceURI();
        return m_resourceURL;
    }
    const auto& parentURL = parentEntry->resourceURL();
    m_resourceURL = MPTOVAAppendingPathComponent(parentURL ? MPTOVAPathViewOfURL(*parentURL) : std::string_view(),
        *link->resourceURI());
    return m_resourceURL;
}

bool MPTOVAResourceMap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_resourceLink = coder.decodeObject<MPTOVAResourceLink>("ResourceLink");
    // Needs the map to be owned by a shared_ptr already; children hold it weakly, so no ownership
    // cycle arises.
    auto self = std::static_pointer_cast<MPTOVAManifestEntry>(shared_from_this());
    if (auto nodes = coder.decodeArrayOfObjects<MPTOVAResourceNode>("ResourceNode"))
        m_resourceNodes = std::move(*nodes);
    for (auto& node : m_resourceNodes)
        node->setParent(self);
    return true;
}

std::shared_ptr<MPTOVAResourceNode> MPTOVAResourceMap::resourceNodeWithType(std::optional<std::string_view> type) const
{
    if (!type)
        return nullptr;
    // When several nodes share a type, the first in document order wins.
    for (const auto& node : m_resourceNodes)
        if (node->resourceType() && *node->resourceType() == *type)
            return node;
    return nullptr;
}

bool MPTOVAResourceNode::initWithXMLCoder(MPXMLCoder& coder)
{
    m_resourceLink = coder.decodeObject<MPTOVAResourceLink>("ResourceLink");
    m_resourceMap = coder.decodeObject<MPTOVAResourceMap>("ResourceMap");
    if (m_resourceMap)
        m_resourceMap->setParent(std::static_pointer_cast<MPTOVAManifestEntry>(shared_from_this()));
    // The type is the text of the element ResourceType wraps.
    m_resourceType = coder.decodeTextOfFirstChildElementForKey("ResourceType");
    return true;
}

bool MPTOVAManifest::initWithXMLCoder(MPXMLCoder& coder)
{
    m_resourceMap = coder.decodeObject<MPTOVAResourceMap>("ResourceMap");
    return true;
}

std::shared_ptr<MPTOVAResourceNode> MPTOVAManifest::resourceNodeWithType(std::optional<std::string_view> type) const
{
    return m_resourceMap ? m_resourceMap->resourceNodeWithType(type) : nullptr;
}

std::optional<std::string> MPTOVAManifest::locatedPathForResourceType(std::optional<std::string_view> type) const
{
    auto node = resourceNodeWithType(type);
    auto nodeLink = node ? node->resourceLink() : nullptr;
    if (!nodeLink || !nodeLink->resourceURI())
        return std::nullopt;
    // m_resourceMap can't be null here, since the node was found through it.
    auto mapLink = m_resourceMap->resourceLink();
    // Without a map link the base is empty, and "b" becomes "/b". Unlike in resourceURL, a host in
    // the base is kept.
    std::string_view base = mapLink && mapLink->resourceURI() ? std::string_view(*mapLink->resourceURI()) : std::string_view();
    return MPTOVAAppendingPathComponent(base, *nodeLink->resourceURI());
}

std::optional<std::string> MPTOVAManifest::locatedPathForObjectOfClass(const platform::ClassObject& cls) const
{
    const MPTOVATree* location = MPTOVATree::ofClass(cls);
    auto listedIn = location ? location->manifestResourceType() : std::nullopt;
    // The first test matters for a generic manifest: its own type is empty too, and two empty
    // optionals compare equal.
    if (!listedIn || listedIn != manifestResourceType())
        return std::nullopt;
    auto type = location->resourceType();
    return type ? locatedPathForResourceType(*type) : std::nullopt;
}
