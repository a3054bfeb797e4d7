/*
 * Keeps the ordered child list of an XML element and what is derived from it: attributes,
 * namespace look-ups, path queries, text, comparison and serialisation. Attributes and namespace
 * declarations sit in the same list as elements and text, told apart by kind. Inserting or
 * adopting a child sets its raw parent pointer; removing it or destroying the element clears that
 * pointer. Inserting, adopting and removing also drop the name index, which borrows from the
 * children, so a new way of changing the list must do the same. Path queries use the index on wide
 * elements and scan the list on narrow ones.
 */
#include "core/xml/GBXMLNodeElement.h"

#include "core/xml/GBXMLEscaping.h"
#include "core/xml/GBXMLNodePool.h"

#include <cassert>
#include <string>
#include <utility>

PLATFORM_DEFINE_CLASS(GBXMLNodeElement);

namespace {

// Elements with at least this many children get an index for path queries.
constexpr std::size_t kIndexThreshold = 64;

} // namespace

bool GBXMLNodeElement::isNamespaceDeclaration(std::string_view name)
{
    // The size test comes first because name[5] exists only in longer names. "xmlns" and "xmlns:p"
    // match, "xmlnsfoo" does not.
    return name.starts_with("xmlns") && (name.size() == 5 || name[5] == ':');
}

GBXMLNodeElement::~GBXMLNodeElement()
{
    // Deep trees are released level by level, not by recursion, so a tree
    // of any depth cannot exhaust the stack. Each child list is let go
    // before the elements it held, so large lists are freed while few
    // small blocks wait in the allocator.
    if (m_children.empty())
        return;
    std::vector<std::shared_ptr<GBXMLNode>> pending;
    // Swapping the list out leaves its owner without children, so that owner's destructor later
    // returns at once instead of descending.
    auto release = [&pending](GBXMLChildren& list) {
        GBXMLChildren children;
        children.swap(list);
        for (auto& child : children) {
            child->m_parent = nullptr; // a child kept elsewhere outlives this element
            // A use count above one means somebody else keeps the child, so its subtree must stay
            // whole. Nodes without children need no queueing and go with the local list.
            if ((child->kind() & (kElement | kDocument)) && child.use_count() == 1
                && !static_cast<GBXMLNodeElement&>(*child).m_children.empty())
                pending.push_back(std::move(child));
        }
    };
    release(m_children);
    while (!pending.empty()) {
        // The node is held here while its children are released, then destroyed at the end of the
        // turn with its list already empty.
        std::shared_ptr<GBXMLNode> node = std::move(pending.back());
        pending.pop_back();
        release(static_cast<GBXMLNodeElement&>(*node).m_children);
    }
}

bool GBXMLNodeElement::accepts(const std::shared_ptr<GBXMLNode>& node) const
{
    // Null is tested first because the other tests read the node. Refusing a node that has a
    // parent keeps it in one list at a time, which a single parent pointer requires.
    return node && node.get() != this && !node->m_parent && (node->kind() & allowedChildKinds());
}

void GBXMLNodeElement::addChild(const std::shared_ptr<GBXMLNode>& node)
{
    insertChild(node, m_children.size());
}

void GBXMLNodeElement::insertChild(const std::shared_ptr<GBXMLNode>& node, std::size_t index)
{
    // An index equal to the size appends; a larger one is ignored without a report, like a refused
    // node.
    if (!accepts(node) || index > m_children.size())
        return;
    node->m_parent = this;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), node);
    m_index.reset();
}

void GBXMLNodeElement::adoptReadChildren(std::vector<std::shared_ptr<GBXMLNode>>& nodes)
{
    if (nodes.empty())
        return;
    m_children.reserve(m_children.size() + nodes.size());
    for (auto& node : nodes) {
        // The assertion vanishes in builds with NDEBUG, so the caller has to guarantee this. The
        // parent is set before the move, which leaves `node` null.
        assert(accepts(node));
        node->m_parent = this;
        m_children.push_back(std::move(node));
    }
    nodes.clear();
    m_index.reset();
}

void GBXMLNodeElement::removeChildAtIndex(std::size_t index)
{
    if (index >= m_children.size())
        return;
    // Cleared before the erase, which may destroy the node. A node kept elsewhere can then join
    // another element.
    m_children[index]->m_parent = nullptr;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_index.reset();
}

void GBXMLNodeElement::addAttributeWithName(std::string_view name, std::string_view value)
{
    auto attribute = GBXMLMakePooledNode<GBXMLNode>(kAttribute);
    attribute->setName(name);
    attribute->setText(std::string(value));
    // addChild may refuse the attribute: a document takes none, and the new node is then simply
    // dropped.
    addChild(attribute);
}

void GBXMLNodeElement::addNamespaceWithPrefix(std::string_view prefix, std::string_view uri)
{
    auto declaration = GBXMLMakePooledNode<GBXMLNode>(kNamespace);
    // A declaration keeps its prefix as local name and its URI as text, which is where the
    // namespace look-ups read them. A default declaration has an empty local name.
    declaration->setLocalName(std::string(prefix));
    declaration->setText(std::string(uri));
    addChild(declaration);
}

void GBXMLNodeElement::addNamespaceWithSharedPrefix(SharedString prefix, std::string_view uri)
{
    auto declaration = GBXMLMakePooledNode<GBXMLNode>(kNamespace);
    declaration->setSharedName(nullptr, std::move(prefix));
    declaration->setText(std::string(uri));
    addChild(declaration);
}

void GBXMLNodeElement::addAttributes(const GBXMLAttributes& attributes)
{
    for (const auto& [name, value] : attributes) {
        // "xmlns:p" has seven characters, so substr(6) leaves "p". "xmlns" has five and becomes a
        // declaration with an empty prefix.
        if (isNamespaceDeclaration(name))
            addNamespaceWithPrefix(name.size() > 6 ? std::string_view(name).substr(6) : std::string_view(), value);
        else
            addAttributeWithName(name, value);
    }
}

std::map<std::string, std::string> GBXMLNodeElement::attributes() const
{
    std::map<std::string, std::string> result;
    for (const auto& child : m_children) {
        if (child->kind() != kAttribute || !child->storedText())
            continue;
        std::string name = child->name();
        // When two attributes share a name, the later one wins. The map sorts by name, so the
        // written order is lost here.
        if (!name.empty())
            result[name] = *child->storedText();
    }
    return result;
}

std::optional<std::map<std::string, std::string>> GBXMLNodeElement::XMLNamespaces() const
{
    std::map<std::string, std::string> result;
    bool any = false;
    for (const GBXMLNodeElement* element = this; element;) {
        for (const auto& child : element->m_children) {
            if (child->kind() != kNamespace || !child->storedText())
                continue;
            any = true;
            result.try_emplace(child->localName(), *child->storedText()); // the nearest declaration wins
        }
        // `owner` ends with this turn, but the raw pointer stays usable: the tree's own holders
        // keep the ancestor, and a destroyed parent would have cleared its child's pointer.
        auto owner = element->parent();
        element = owner.get();
    }
    if (!any)
        return std::nullopt;
    return result;
}

std::optional<std::string> GBXMLNodeElement::prefixForNamespace(std::string_view uri) const
{
    if (uri.empty())
        return std::nullopt;
    // The loop runs to the end, so the last matching declaration on this element wins. A match on
    // the default declaration answers an empty string, which differs from no answer.
    const GBXMLNode* found = nullptr;
    for (const auto& child : m_children)
        if (child->kind() == kNamespace && child->storedText() && *child->storedText() == uri)
            found = child.get();
    if (found)
        return found->localName();
    return GBXMLNode::prefixForNamespace(uri);
}

const GBXMLNodeElement::Index* GBXMLNodeElement::index() const
{
    // Null tells the caller to scan the list itself.
    if (m_children.size() < kIndexThreshold)
        return nullptr;
    if (!m_index) {
        m_index = std::make_unique<Index>();
        // Keys are views of the children's names and values are raw pointers, hence the reset on a
        // rename or a list change. Filling in child order keeps answers in document order.
        for (const auto& child : m_children)
            (*m_index)[child->localName()].push_back(child.get());
    }
    return m_index.get();
}

void GBXMLNodeElement::collectNodesWithPath(std::string_view path, std::vector<GBXMLNode*>& out) const
{
    auto slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // An empty step ends the query whatever follows it, so "" and "/x" both answer all children.
    // "a/" answers all children of each "a".
    if (step.empty()) {
        for (const auto& child : m_children)
            out.push_back(child.get());
        return;
    }
    const bool hasRest = slash != std::string_view::npos;
    std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view();
    // With steps left over, children that cannot hold others are passed over, so "a/b" finds
    // nothing below an attribute "a".
    auto visit = [&](GBXMLNode* child) {
        if (!hasRest)
            out.push_back(child);
        else if (child->kind() & (kElement | kDocument))
            static_cast<const GBXMLNodeElement*>(child)->collectNodesWithPath(rest, out);
    };
    if (const Index* byName = index()) {
        auto found = byName->find(step);
        if (found != byName->end())
            for (GBXMLNode* child : found->second)
                visit(child);
        return;
    }
    for (const auto& child : m_children)
        if (child->localName() == step)
            visit(child.get());
}

std::vector<std::shared_ptr<GBXMLNode>> GBXMLNodeElement::nodesWithPath(std::string_view path) const
{
    std::vector<GBXMLNode*> found;
    collectNodesWithPath(path, found);
    std::vector<std::shared_ptr<GBXMLNode>> result;
    result.reserve(found.size());
    // The answers become owners, so a caller may keep a node longer than the tree.
    for (GBXMLNode* node : found)
        result.push_back(std::static_pointer_cast<GBXMLNode>(node->shared_from_this()));
    return result;
}

GBXMLNode* GBXMLNodeElement::lastNodeWithPath(std::string_view path) const
{
    // The last match in document order: children from the last, the first
    // one whose own last match exists.
    auto slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    if (step.empty())
        return m_children.empty() ? nullptr : m_children.back().get();
    const bool hasRest = slash != std::string_view::npos;
    std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view();
    auto lastBelow = [&](GBXMLNode* child) -> GBXMLNode* {
        if (!hasRest)
            return child;
        if (child->kind() & (kElement | kDocument))
            return static_cast<const GBXMLNodeElement*>(child)->lastNodeWithPath(rest);
        return nullptr;
    };
    if (const Index* byName = index()) {
        auto found = byName->find(step);
        if (found == byName->end())
            return nullptr;
        // A match without the rest of the path is not the end: for "item/v", if the last item has
        // no v, the one before it is asked.
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            if (GBXMLNode* node = lastBelow(*it))
                return node;
        return nullptr;
    }
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if ((*it)->localName() == step)
            if (GBXMLNode* node = lastBelow(it->get()))
                return node;
    return nullptr;
}

void GBXMLNodeElement::appendText(std::string& out) const
{
    for (const auto& child : m_children) {
        if (child->kind() == kText) {
            if (auto text = child->storedText())
                out += *text;
        } else if (child->kind() == kElement) {
            static_cast<const GBXMLNodeElement&>(*child).appendText(out);
        }
    }
}

std::optional<std::string> GBXMLNodeElement::text() const
{
    // A lone text child is copied directly. An element without text answers an empty string, not
    // nullopt.
    if (m_children.size() == 1 && m_children[0]->kind() == kText) {
        const std::string* only = m_children[0]->storedText();
        return only ? *only : std::string();
    }
    std::string out;
    appendText(out);
    return out;
}

bool GBXMLNodeElement::isEqual(const GBXMLNode& other) const
{
    if (this == &other)
        return true;
    // The base comparison must reject other kinds before the cast below treats `other` as an
    // element.
    if (!GBXMLNode::isEqual(other))
        return false;
    const auto& element = static_cast<const GBXMLNodeElement&>(other);
    if (attributes() != element.attributes() || m_children.size() != element.m_children.size())
        return false;
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (!m_children[i]->isEqual(*element.m_children[i]))
            return false;
    return true;
}

void GBXMLNodeElement::appendXMLString(std::string& out, bool formatted) const
{
    std::string qualified = name();
    // An invalid name leaves out the whole element with its subtree, since the output would not be
    // well-formed.
    if (!GBXMLEscaping::isValidName(qualified))
        return;
    const unsigned indentation = formatted ? level() : 0;
    out.append(indentation, ' ');
    out += '<';
    out += qualified;
    // Attributes and declarations go into the start tag wherever they stand in the list; the
    // second loop writes the rest.
    for (const auto& child : m_children) {
        if (!(child->kind() & (kAttribute | kNamespace)))
            continue;
        // The space is written before it is known whether the child writes anything, and taken
        // back if the output grew by just that space.
        std::size_t mark = out.size();
        out += ' ';
        child->appendXMLString(out, false);
        if (out.size() == mark + 1)
            out.resize(mark); // the child wrote nothing
    }
    out += formatted ? ">\n" : ">";
    for (const auto& child : m_children)
        if (!(child->kind() & (kAttribute | kNamespace)))
            child->appendXMLString(out, formatted);
    out.append(indentation, ' ');
    out += "</";
    out += qualified;
    out += formatted ? ">\n" : ">";
}
