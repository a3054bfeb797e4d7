#pragma once
// An XML node that holds children: elements, attributes, namespace
// declarations, processing instructions and text, in document order.
// A tree lives on one thread at a time (GBXMLNode.h).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/xml/GBXMLNode.h"
#include "core/xml/GBXMLNodeArena.h"

// An element's children; the lists of a document read from data live in
// its arena (GBXMLNodeArena.h).
using GBXMLChildren = std::vector<std::shared_ptr<GBXMLNode>, gbxml_node_arena::ListAllocator<std::shared_ptr<GBXMLNode>>>;

class GBXMLNodeElement : public GBXMLNode {
    PLATFORM_CLASS(GBXMLNodeElement, GBXMLNode)
public:
    GBXMLNodeElement() : GBXMLNode(kElement) { }
    ~GBXMLNodeElement() override;

    const GBXMLChildren& children() const { return m_children; }
    // Bit set of the kinds addChild accepts.
    virtual unsigned allowedChildKinds() const { return kElement | kAttribute | kNamespace | kProcessingInstruction | kText; }

    // Ignored for null, a node that already has a parent, or a kind that is
    // not allowed. insertChild takes an index up to the number of children.
    void addChild(const std::shared_ptr<GBXMLNode>& node);
    void insertChild(const std::shared_ptr<GBXMLNode>& node, std::size_t index);
    void removeChildAtIndex(std::size_t index);

    void addAttributeWithName(std::string_view name, std::string_view value);
    void addNamespaceWithPrefix(std::string_view prefix, std::string_view uri);
    // The same with a prefix already held as a shared name (not empty).
    void addNamespaceWithSharedPrefix(SharedString prefix, std::string_view uri);
    // "xmlns" and "xmlns:p" declare namespaces, every other name is an attribute.
    void addAttributes(const GBXMLAttributes& attributes);
    [[nodiscard]] static bool isNamespaceDeclaration(std::string_view name);

    // Attribute name (with prefix) → value.
    std::map<std::string, std::string> attributes() const;
    // Prefix → URI of the declarations in force here (the nearest one wins);
    // nothing when there are none.
    std::optional<std::map<std::string, std::string>> XMLNamespaces() const;
    std::optional<std::string> prefixForNamespace(std::string_view uri) const override;

    // Children by a path of local names separated by "/", prefixes ignored,
    // in document order. An empty first step answers every child.
    std::vector<std::shared_ptr<GBXMLNode>> nodesWithPath(std::string_view path) const;
    void collectNodesWithPath(std::string_view path, std::vector<GBXMLNode*>& out) const;
    // The last node at the path, or null.
    GBXMLNode* lastNodeWithPath(std::string_view path) const;

    std::optional<std::string> text() const override;
    void appendText(std::string& out) const;

    bool isEqual(const GBXMLNode& other) const override;
    void appendXMLString(std::string& out, bool formatted) const override;

    // Called when a child's local name changes.
    void childNameChanged() { m_index.reset(); }

protected:
    friend class GBXMLParser;
    explicit GBXMLNodeElement(unsigned kind) : GBXMLNode(kind) { }
    // Appends the nodes in `nodes` (emptied, its storage kept) into a list
    // sized once: the reader gathers an element's children and hands them
    // over when the element ends. The reader's nodes are new and of kinds
    // this element takes, so addChild's checks are left out.
    void adoptReadChildren(std::vector<std::shared_ptr<GBXMLNode>>& nodes);

private:
    using Index = std::unordered_map<std::string_view, std::vector<GBXMLNode*>>;
    const Index* index() const;
    bool accepts(const std::shared_ptr<GBXMLNode>& node) const;

    GBXMLChildren m_children;
    mutable std::unique_ptr<Index> m_index; // local name → children, built for wide elements
};
