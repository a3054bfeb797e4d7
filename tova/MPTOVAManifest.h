#pragma once
// A manifest: the document that maps the resource types of one interface
// to URIs below the manifest's base. A map has a link (its base) and nodes;
// a node has a link, a type and possibly a nested map. An entry's URL is its
// link's URI, appended to its parent's path unless the link's base is
// "Root". Read only; manifests of particular interfaces derive from
// MPTOVAManifest and add their own readings.
// Made on the data-model thread and handed whole to the sender's thread;
// not changed afterwards.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVAResourceLink : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAResourceLink, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& resourceURI() const { return m_resourceURI; }
    const std::optional<std::string>& base() const { return m_base; }

private:
    std::optional<std::string> m_resourceURI;
    std::optional<std::string> m_base;
};

class MPTOVAManifestEntry : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAManifestEntry, platform::Object)
public:
    virtual std::shared_ptr<MPTOVAResourceLink> resourceLink() const = 0;
    std::shared_ptr<MPTOVAManifestEntry> parent() const { return m_parent.lock(); }
    void setParent(const std::shared_ptr<MPTOVAManifestEntry>& parent) { m_parent = parent; }
    // Computed on first use and kept; nothing when the link has no URI.
    const std::optional<std::string>& resourceURL() const;

private:
    std::weak_ptr<MPTOVAManifestEntry> m_parent;
    mutable std::optional<std::string> m_resourceURL;
};

class MPTOVAResourceNode;

class MPTOVAResourceMap : public MPTOVAManifestEntry {
    PLATFORM_CLASS(MPTOVAResourceMap, MPTOVAManifestEntry)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::shared_ptr<MPTOVAResourceLink> resourceLink() const override { return m_resourceLink; }
    const std::vector<std::shared_ptr<MPTOVAResourceNode>>& resourceNodes() const { return m_resourceNodes; }
    // The first of the map's own nodes (nested maps are not searched) whose
    // type is exactly `type`.
    std::shared_ptr<MPTOVAResourceNode> resourceNodeWithType(std::optional<std::string_view> type) const;

private:
    std::shared_ptr<MPTOVAResourceLink> m_resourceLink;
    std::vector<std::shared_ptr<MPTOVAResourceNode>> m_resourceNodes;
};

class MPTOVAResourceNode : public MPTOVAManifestEntry {
    PLATFORM_CLASS(MPTOVAResourceNode, MPTOVAManifestEntry)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    std::shared_ptr<MPTOVAResourceLink> resourceLink() const override { return m_resourceLink; }
    const std::shared_ptr<MPTOVAResourceMap>& resourceMap() const { return m_resourceMap; }
    // The text of the first element inside "ResourceType".
    const std::optional<std::string>& resourceType() const { return m_resourceType; }

private:
    std::shared_ptr<MPTOVAResourceLink> m_resourceLink;
    std::shared_ptr<MPTOVAResourceMap> m_resourceMap;
    std::optional<std::string> m_resourceType;
};

class MPTOVAManifest : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAManifest, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::shared_ptr<MPTOVAResourceMap>& resourceMap() const { return m_resourceMap; }
    std::shared_ptr<MPTOVAResourceNode> resourceNodeWithType(std::optional<std::string_view> type) const;
    // The path the request processor locates a resource of `type` at: the
    // map's base with the link of the map's node of that type joined to it.
    // Nothing without such a node or link.
    std::optional<std::string> locatedPathForResourceType(std::optional<std::string_view> type) const;
    // The same for a resource class this manifest lists (its manifest type
    // is this manifest's); nothing for any other class.
    std::optional<std::string> locatedPathForObjectOfClass(const platform::ClassObject& cls) const;

    // The generic manifest is located by nobody; manifests of particular
    // interfaces answer their own types.
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return std::nullopt; }

private:
    std::shared_ptr<MPTOVAResourceMap> m_resourceMap;
};

// "/a" + "b" → "/a/b": one slash between, whatever either side has.
std::string MPTOVAAppendingPathComponent(std::string_view path, std::string_view component);
// The path of a URL given as a path or as an absolute URL, within `url`.
std::string_view MPTOVAPathViewOfURL(std::string_view url);
