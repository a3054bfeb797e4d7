/*
 * Decodes a printer's discovery tree from XML into two maps keyed by resource type and answers
 * lookups from them. The tree's decoder asks the coder for arrays of entries, and the entry types
 * read their own URI and type from the same coder interface. Tree lookups need the exact key,
 * while interface lookups also accept a key that contains the type or is contained in it.
 */
#include "tova/MPTOVADiscoveryTree.h"

#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVASupportedTree);
PLATFORM_DEFINE_CLASS(MPTOVASupportedInterface);
PLATFORM_DEFINE_CLASS(MPTOVADiscoveryTree);

// An entry without a type still decodes; the discovery tree's decoder leaves it out later, as
// there is no key to file it under.
bool MPTOVASupportedTree::initWithXMLCoder(MPXMLCoder& coder)
{
    m_resourceURI = coder.decodeStringForKey("ResourceURI");
    m_resourceType = coder.decodeStringForKey("ResourceType");
    return true;
}

bool MPTOVASupportedInterface::initWithXMLCoder(MPXMLCoder& coder)
{
    m_manifestURI = coder.decodeStringForKey("ManifestURI");
    m_resourceType = coder.decodeStringForKey("ResourceType");
    return true;
}

// A missing list is no failure: its map stays empty and lookups in it give nullptr.
bool MPTOVADiscoveryTree::initWithXMLCoder(MPXMLCoder& coder)
{
    // A later entry of the same type replaces an earlier one.
    if (auto trees = coder.decodeArrayOfObjects<MPTOVASupportedTree>("SupportedTree"))
        for (auto& tree : *trees)
            if (tree->resourceType())
                m_treesMap[*tree->resourceType()] = tree;
    if (auto interfaces = coder.decodeArrayOfObjects<MPTOVASupportedInterface>("SupportedIfc"))
        for (auto& interface : *interfaces)
            if (interface->resourceType())
                m_interfacesMap[*interface->resourceType()] = interface;
    return true;
}

std::shared_ptr<MPTOVASupportedTree> MPTOVADiscoveryTree::treeForResourceType(std::string_view type) const
{
    // The map compares std::string keys only, so the view has to be copied into a string first.
    auto found = m_treesMap.find(std::string(type));
    return found == m_treesMap.end() ? nullptr : found->second;
}

std::shared_ptr<MPTOVASupportedInterface> MPTOVADiscoveryTree::interfaceForResourceType(
    std::optional<std::string_view> type) const
{
    for (const auto& [key, interface] : m_interfacesMap) {
        // An empty text is contained in every other: an entry without a
        // type, or a lookup without one, would match anything.
        if (key.empty())
            continue;
        if (!type)
            return interface;
        if (type->empty())
            return nullptr;
        // With the key "ab:Jobs", the type "ab:JobsList" matches by the first test and "Jobs" by
        // the second.
        if (type->find(key) != std::string_view::npos || key.find(*type) != std::string::npos)
            return interface;
    }
    return nullptr;
}

std::vector<std::shared_ptr<MPTOVASupportedTree>> MPTOVADiscoveryTree::supportedTrees() const
{
    std::vector<std::shared_ptr<MPTOVASupportedTree>> trees;
    // Walks the map, so the result is in key order, not document order.
    for (const auto& entry : m_treesMap)
        trees.push_back(entry.second);
    return trees;
}

std::vector<std::shared_ptr<MPTOVASupportedInterface>> MPTOVADiscoveryTree::supportedInterfaces() const
{
    std::vector<std::shared_ptr<MPTOVASupportedInterface>> interfaces;
    for (const auto& entry : m_interfacesMap)
        interfaces.push_back(entry.second);
    return interfaces;
}
