#pragma once
// A printer's discovery tree ("/DevMgmt/DiscoveryTree.xml"): the resources
// listed directly ("SupportedTree", each with its URI) and the interfaces
// described by manifests ("SupportedIfc", each with its manifest's URI),
// both by resource type. Elements are matched by local name. Read only.
// Made on the data-model thread and handed whole to the sender's thread;
// not changed afterwards.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVASupportedTree : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVASupportedTree, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& resourceURI() const { return m_resourceURI; }
    const std::optional<std::string>& resourceType() const { return m_resourceType; }

private:
    std::optional<std::string> m_resourceURI;
    std::optional<std::string> m_resourceType;
};

class MPTOVASupportedInterface : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVASupportedInterface, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& manifestURI() const { return m_manifestURI; }
    const std::optional<std::string>& resourceType() const { return m_resourceType; }

private:
    std::optional<std::string> m_manifestURI;
    std::optional<std::string> m_resourceType;
};

class MPTOVADiscoveryTree : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVADiscoveryTree, platform::Object)
public:
    static constexpr const char* kPath = "/DevMgmt/DiscoveryTree.xml";

    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return "DiscoveryTree"; }

    // Exactly that type, or nothing.
    std::shared_ptr<MPTOVASupportedTree> treeForResourceType(std::string_view type) const;
    // The first key, in key order, that contains the type or is contained
    // in it; with no type, the first entry. An empty key or an empty type
    // matches nothing.
    std::shared_ptr<MPTOVASupportedInterface> interfaceForResourceType(std::optional<std::string_view> type) const;

    std::vector<std::shared_ptr<MPTOVASupportedTree>> supportedTrees() const;
    std::vector<std::shared_ptr<MPTOVASupportedInterface>> supportedInterfaces() const;
    const std::map<std::string, std::shared_ptr<MPTOVASupportedTree>>& treesMap() const { return m_treesMap; }
    const std::map<std::string, std::shared_ptr<MPTOVASupportedInterface>>& interfacesMap() const { return m_interfacesMap; }

private:
    std::map<std::string, std::shared_ptr<MPTOVASupportedTree>> m_treesMap;
    std::map<std::string, std::shared_ptr<MPTOVASupportedInterface>> m_interfacesMap;
};
