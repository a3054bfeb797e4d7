#pragma once
// XML data read into a compact record of its nodes, for reading only: the
// nodes GBXMLNodeDocument would make from the same data (elements,
// attributes, namespace declarations, processing instructions and text, in
// document order, with the same names and texts), held as entries of one
// list that refer to each other by number, their texts in one buffer. The
// keyed coder reads answers through it, which costs a fraction of making
// and freeing a node tree; whoever needs nodes gets the same document as a
// tree, made from the record on first use (tree(), nodeInTree()).
//
// The same data is refused with the same error as GBXMLNodeDocument's
// (both readers share GBXMLReader), within the same limits.
//
// A record lives on one thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/xml/GBXMLNode.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

class GBXMLNodeDocument;

namespace xml_document_reading {
struct NameTable;
}

class GBXMLFlatDocument {
public:
    // A node's number; the document itself is kDocument.
    using Index = std::uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    static constexpr Index kDocument = 0;

    [[nodiscard]] static platform::Result<std::unique_ptr<GBXMLFlatDocument>> initWithXMLData(const platform::Data& data);

    GBXMLFlatDocument();
    // Its lists' room is kept for the thread's next record.
    ~GBXMLFlatDocument();
    GBXMLFlatDocument(const GBXMLFlatDocument&) = delete;
    GBXMLFlatDocument& operator=(const GBXMLFlatDocument&) = delete;

    [[nodiscard]] Index rootElement() const { return m_root; }
    // A GBXMLNode::Kind.
    [[nodiscard]] unsigned kind(Index node) const { return m_nodes[node].kind; }
    [[nodiscard]] bool isElement(Index node) const
    {
        return node != kNone && (m_nodes[node].kind & (GBXMLNode::kElement | GBXMLNode::kDocument));
    }
    [[nodiscard]] std::string_view localName(Index node) const { return nameOf(m_nodes[node].localName); }
    [[nodiscard]] std::string_view storedPrefix(Index node) const { return nameOf(m_nodes[node].prefix); }
    [[nodiscard]] Index parent(Index node) const { return m_nodes[node].parent; }
    [[nodiscard]] Index firstChild(Index node) const { return m_nodes[node].firstChild; }
    [[nodiscard]] Index nextSibling(Index node) const { return m_nodes[node].nextSibling; }

    // As GBXMLNode::text(): an element's text is all its descendant text,
    // a document has none, other nodes their own when they carry one.
    [[nodiscard]] std::optional<std::string> text(Index node) const;
    // Whether the element's children are found by name through an index
    // (a wide element) rather than by walking them.
    [[nodiscard]] bool searchesChildrenByIndex(Index element) const { return m_nodes[element].children >= kIndexThreshold; }
    // As GBXMLNodeElement's, for an element.
    [[nodiscard]] Index lastNodeWithPath(Index element, std::string_view path) const;
    void collectNodesWithPath(Index element, std::string_view path, std::vector<Index>& out) const;
    [[nodiscard]] std::map<std::string, std::string> attributes(Index element) const;
    // The value of one attribute of the element, named as attributes()
    // names it ("prefix:local" or "local"); nothing when it has none such.
    [[nodiscard]] std::optional<std::string_view> attribute(Index element, std::string_view name) const;
    [[nodiscard]] std::optional<std::map<std::string, std::string>> XMLNamespaces(Index element) const;

    // The same document as a node tree, made on the first call.
    [[nodiscard]] const std::shared_ptr<GBXMLNodeDocument>& tree() const;
    // Whether tree() has been made.
    [[nodiscard]] bool hasTree() const { return m_tree != nullptr; }
    // The node of tree() that stands for `node`.
    [[nodiscard]] std::shared_ptr<GBXMLNode> nodeInTree(Index node) const;
    // `node` and its descendants as nodes of their own, without the
    // document around them (no parent): far less than tree() for one
    // element of a large document.
    [[nodiscard]] std::shared_ptr<GBXMLNode> subtree(Index node) const;

private:
    friend class GBXMLFlatReader;

    struct Node {
        unsigned kind { GBXMLNode::kDocument };
        bool hasText { false };
        Index parent { kNone };
        Index firstChild { kNone };
        Index lastChild { kNone };
        Index nextSibling { kNone };
        Index previousSibling { kNone };
        std::uint32_t children { 0 };
        // Names live in the name tables kept here (or m_otherNames); null
        // for none.
        const std::string* prefix { nullptr };
        const std::string* localName { nullptr };
        std::size_t textOffset { 0 };
        std::size_t textLength { 0 };
    };
    using ChildIndex = std::unordered_map<std::string_view, std::vector<Index>>;
    struct Spare;
    static thread_local Spare t_spare;

    static std::string_view nameOf(const std::string* name) { return name ? std::string_view(*name) : std::string_view(); }
    // An element's attributes and namespace declarations are recorded with
    // its start, before any of its content: a scan for them ends at the
    // first other child (the root of a listing of thousands of entries
    // need not be walked for every entry's namespaces).
    static bool isDeclared(const Node& node)
    {
        return node.kind == GBXMLNode::kAttribute || node.kind == GBXMLNode::kNamespace;
    }
    std::string_view storedText(const Node& node) const
    {
        return std::string_view(m_text).substr(node.textOffset, node.textLength);
    }
    Index append(Index parent, unsigned kind);
    void appendText(Index element, std::string& out) const;
    // Elements with this many children or more are searched by name
    // through an index, as GBXMLNodeElement does.
    static constexpr std::uint32_t kIndexThreshold = 64;
    const ChildIndex* index(Index element) const
    {
        return m_nodes[element].children < kIndexThreshold ? nullptr : makeIndex(element);
    }
    const ChildIndex* makeIndex(Index element) const;
    // The last child named `name`, read from the last child backwards.
    Index lastChildNamed(Index element, std::string_view name) const;
    std::shared_ptr<GBXMLNode> makeNode(Index node) const;

    std::vector<Node> m_nodes;
    std::string m_text;
    Index m_root { kNone };
    std::vector<std::shared_ptr<const xml_document_reading::NameTable>> m_names;
    std::vector<std::unique_ptr<const std::string>> m_otherNames; // processing instruction targets
    mutable std::unordered_map<Index, std::unique_ptr<ChildIndex>> m_indices; // wide elements' children by name
    mutable std::shared_ptr<GBXMLNodeDocument> m_tree;
    mutable std::vector<GBXMLNode*> m_treeNodes; // by index
};
