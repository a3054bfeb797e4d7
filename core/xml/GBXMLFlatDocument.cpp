/*
 * Reads XML into one list of nodes linked by index, with their text in one shared buffer, and
 * answers queries from these. GBXMLFlatReader turns the reader's events into append() calls, and
 * afterwards the query methods only follow the links. An index by child name and a tree of node
 * objects are made on first request and then kept. Names are pointers to strings the document
 * keeps alive, and text is an offset and a length, so both stay good when the lists grow.
 */
#include "core/xml/GBXMLFlatDocument.h"

#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"
#include "core/xml/GBXMLReading.h"

// The lists of the last record a thread let go, for its next one: most
// answers fit in the room an earlier one left, so reading one allocates
// little. Room past kKeptBytes is given back.
struct GBXMLFlatDocument::Spare {
    static constexpr std::size_t kKeptBytes = 256 * 1024;
    std::vector<Node> nodes;
    std::string text;
};

thread_local GBXMLFlatDocument::Spare GBXMLFlatDocument::t_spare;

// Records the reader's events as GBXMLParser makes nodes of them (see
// GBXMLNodeDocument.cpp): the same nodes, in the same order.
class GBXMLFlatReader final : public GBXMLReader {
public:
    explicit GBXMLFlatReader(GBXMLFlatDocument& document) : m_document(document) { }

private:
    using Index = GBXMLFlatDocument::Index;

    // With a kept context the stack of open elements is borrowed from it, so its room serves one
    // read after another; otherwise m_ownOpen is used.
    void willRead(xml_document_reading::KeptContext* kept) override
    {
        if (kept)
            m_open = &kept->openIndices;
    }

    void keepNames(std::shared_ptr<xml_document_reading::NameTable> table) override
    {
        // Nodes point straight at name strings in these tables, so the document has to hold them
        // for as long as it lives.
        m_document.m_names.push_back(std::move(table));
    }

    bool hasRootElement() const override { return m_document.m_root != GBXMLFlatDocument::kNone; }

    void start(const char* name, const char** attributes) override
    {
        const Name* shared = sharedName(name);
        // The depth counts the element about to be opened, and the check comes before append(), so
        // a refused element leaves no node behind.
        if (!shared || !acceptDepth(m_open->size() + 1))
            return;
        Index element = m_document.append(m_current, GBXMLNode::kElement);
        // This reference holds only until the next append(), which may move the list. The names
        // are therefore set before the first attribute is added, and below the element is
        // addressed by its index.
        auto& node = m_document.m_nodes[element];
        node.prefix = shared->prefix ? &shared->prefixText : nullptr;
        node.localName = &shared->localNameText;
        // Only the first top-level element becomes the root; a later one would not replace it.
        if (m_current == GBXMLFlatDocument::kDocument && m_document.m_root == GBXMLFlatDocument::kNone)
            m_document.m_root = element;
        m_current = element;
        m_open->push_back(element);
        m_pendingText = GBXMLFlatDocument::kNone;
        // The array alternates names and values and ends with a null name; a null value is read as
        // empty text.
        for (const char** pair = attributes; pair && pair[0]; pair += 2) {
            std::string_view key(pair[0]);
            std::string_view value(pair[1] ? pair[1] : "");
            const Name* attributeName = sharedName(pair[0]);
            if (!attributeName || !acceptValue(value))
                return;
            Index child;
            if (GBXMLNodeElement::isNamespaceDeclaration(key)) {
                child = m_document.append(element, GBXMLNode::kNamespace);
                // "xmlns:" is six bytes, so "xmlns:a" with its seven has a name to record, while
                // plain "xmlns" leaves localName null.
                if (key.size() > 6)
                    m_document.m_nodes[child].localName = &attributeName->localNameText;
            } else {
                child = m_document.append(element, GBXMLNode::kAttribute);
                auto& attribute = m_document.m_nodes[child];
                attribute.prefix = attributeName->prefix ? &attributeName->prefixText : nullptr;
                attribute.localName = &attributeName->localNameText;
            }
            setText(child, value);
        }
    }

    void end() override
    {
        m_pendingText = GBXMLFlatDocument::kNone;
        if (m_open->empty())
            return;
        // The stack holds the current element on top. After the pop, the new top is its parent, or
        // the document if nothing is open.
        m_open->pop_back();
        m_current = m_open->empty() ? GBXMLFlatDocument::kDocument : m_open->back();
    }

    // clear() keeps the vector's capacity, and a borrowed stack is left empty for the next read.
    void finish() override { m_open->clear(); }

    void addText(const char* text, int length) override
    {
        // Text between the document's top-level items is dropped.
        if (length <= 0 || m_current == GBXMLFlatDocument::kDocument)
            return;
        if (!accept(std::string_view(text, static_cast<std::size_t>(length))))
            return;
        // The node starts with an empty range at the end of the buffer. Opening or closing an
        // element, or a processing instruction, resets m_pendingText, so nothing else is written
        // to the buffer while the range can still grow. Pieces "ab" and "cd" starting at offset 10
        // give length 2, then 4, with the offset still 10.
        if (m_pendingText == GBXMLFlatDocument::kNone) {
            m_pendingText = m_document.append(m_current, GBXMLNode::kText);
            setText(m_pendingText, {});
        }
        // Pieces reported one after another belong to one text node, whose
        // characters are the last in the buffer.
        auto& node = m_document.m_nodes[m_pendingText];
        // The limit applies to the whole node, not to one piece, and is checked before anything is
        // added so that length and buffer stay in step.
        if (!withinLimit(node.textLength + static_cast<std::size_t>(length), GBXMLNodeDocument::kMaximumTextLength,
                "The XML data holds a text that is too long"))
            return;
        m_document.m_text.append(text, static_cast<std::size_t>(length));
        node.textLength += static_cast<std::size_t>(length);
    }

    void addProcessingInstruction(const char* target, const char* data) override
    {
        m_pendingText = GBXMLFlatDocument::kNone;
        if (!acceptName(target ? target : "") || !accept(target ? target : "") || !acceptValue(data ? data : ""))
            return;
        Index instruction = m_document.append(m_current, GBXMLNode::kProcessingInstruction);
        if (target && *target) {
            // Each target gets its own allocation, so the pointer in the node stays good when
            // m_otherNames grows.
            m_document.m_otherNames.push_back(std::make_unique<const std::string>(target));
            m_document.m_nodes[instruction].localName = m_document.m_otherNames.back().get();
        }
        setText(instruction, data ? data : "");
    }

    void setText(Index index, std::string_view text)
    {
        auto& node = m_document.m_nodes[index];
        node.hasText = true;
        // The offset has to be taken before the text is appended, since the buffer's present end
        // is where this text starts.
        node.textOffset = m_document.m_text.size();
        node.textLength = text.size();
        m_document.m_text.append(text);
    }

    GBXMLFlatDocument& m_document;
    Index m_current { GBXMLFlatDocument::kDocument };
    Index m_pendingText { GBXMLFlatDocument::kNone };
    std::vector<Index> m_ownOpen;
    std::vector<Index>* m_open { &m_ownOpen }; // this document's own, or the kept context's
};

// Taking the spare lists leaves little or nothing for a second document made while this one lives;
// that one allocates its own room. The clear() calls drop old contents but keep the capacity.
GBXMLFlatDocument::GBXMLFlatDocument()
    : m_nodes(std::move(t_spare.nodes))
    , m_text(std::move(t_spare.text))
{
    m_nodes.clear();
    m_text.clear();
}

GBXMLFlatDocument::~GBXMLFlatDocument()
{
    // Room is handed over only if it is within the limit and larger than what the spare already
    // has; otherwise it is freed with the document. It goes to the thread that destroys the
    // document, which need not be the one that made it.
    if (m_nodes.capacity() * sizeof(Node) <= Spare::kKeptBytes && m_nodes.capacity() > t_spare.nodes.capacity())
        t_spare.nodes = std::move(m_nodes);
    if (m_text.capacity() <= Spare::kKeptBytes && m_text.capacity() > t_spare.text.capacity())
        t_spare.text = std::move(m_text);
}

platform::Result<std::unique_ptr<GBXMLFlatDocument>> GBXMLFlatDocument::initWithXMLData(const platform::Data& data)
{
    auto document = std::make_unique<GBXMLFlatDocument>();
    // Room for what a typical answer holds (an element, its text and an
    // attribute or two every few dozen bytes), so that most are read
    // without growing the lists.
    document->m_nodes.reserve(data.size() / 16 + 4);
    document->m_text.reserve(data.size());
    // This has to be the first entry: append() looks its parent up in the list, and tree() takes
    // the nodes from 1 on to be the document's descendants.
    document->m_nodes.emplace_back(); // the document
    GBXMLFlatReader reader(*document);
    // On an error the partly filled document is destroyed here, and its room may still go to the
    // spare.
    if (auto error = reader.read(data))
        return *error;
    return document;
}

// Adds a node as the last child of `parent` and links it both ways. If element 1 has child 2 and
// gets child 3, then 3 points back to 2, 2 points on to 3, and element 1 has lastChild 3 and two
// children. A parent must already be in the list, so its index is lower than those of its
// children.
GBXMLFlatDocument::Index GBXMLFlatDocument::append(Index parent, unsigned kind)
{
    Index index = static_cast<Index>(m_nodes.size());
    Node& node = m_nodes.emplace_back();
    node.kind = kind;
    node.parent = parent;
    // Looked up after emplace_back(), which may move the list and would leave an earlier reference
    // dangling.
    Node& owner = m_nodes[parent];
    node.previousSibling = owner.lastChild;
    if (owner.lastChild == kNone)
        owner.firstChild = index;
    else
        m_nodes[owner.lastChild].nextSibling = index;
    owner.lastChild = index;
    ++owner.children;
    return index;
}

std::optional<std::string> GBXMLFlatDocument::text(Index index) const
{
    const Node& node = m_nodes[index];
    if (node.kind == GBXMLNode::kDocument)
        return std::nullopt;
    // Outside elements, a node that never had text gives nothing, while one with empty text gives
    // an empty string. An element gives a string in either case.
    if (node.kind != GBXMLNode::kElement) {
        if (!node.hasText)
            return std::nullopt;
        return std::optional<std::string>(std::in_place, storedText(node));
    }
    // The common case is copied in one go. Attributes are children too, so an element with an
    // attribute and a text has two and takes the longer way below.
    if (node.children == 1 && m_nodes[node.firstChild].kind == GBXMLNode::kText)
        return std::optional<std::string>(std::in_place, storedText(m_nodes[node.firstChild]));
    std::string out;
    appendText(index, out);
    return out;
}

// Joins the text of all descendants in document order: <a>x<b>y</b>z</a> gives "xyz". Attributes,
// namespace declarations and processing instructions add nothing.
void GBXMLFlatDocument::appendText(Index element, std::string& out) const
{
    for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling) {
        const Node& node = m_nodes[child];
        if (node.kind == GBXMLNode::kText)
            out += storedText(node);
        else if (node.kind == GBXMLNode::kElement)
            appendText(child, out);
    }
}

// Groups an element's children by local name, once for each element. The lists are in document
// order, which collectNodesWithPath() relies on, and lastNodeWithPath() reads them from the back.
const GBXMLFlatDocument::ChildIndex* GBXMLFlatDocument::makeIndex(Index element) const
{
    auto& slot = m_indices[element];
    if (!slot) {
        slot = std::make_unique<ChildIndex>();
        for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling)
            (*slot)[localName(child)].push_back(child);
    }
    return slot.get();
}

void GBXMLFlatDocument::collectNodesWithPath(Index element, std::string_view path, std::vector<Index>& out) const
{
    auto slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    // An empty step takes every child of any kind and ends the search, ignoring what follows. Thus
    // "a/" gives all children of each "a", and "/b" gives the same as an empty path.
    if (step.empty()) {
        for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling)
            out.push_back(child);
        return;
    }
    const bool hasRest = slash != std::string_view::npos;
    std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view();
    // Any kind of node, an attribute for instance, can be the last step, but only elements are
    // searched further.
    auto visit = [&](Index child) {
        if (!hasRest)
            out.push_back(child);
        else if (isElement(child))
            collectNodesWithPath(child, rest, out);
    };
    // Both ways visit the same children in the same order; the index only spares the scan.
    if (const ChildIndex* byName = index(element)) {
        auto found = byName->find(step);
        if (found != byName->end())
            for (Index child : found->second)
                visit(child);
        return;
    }
    for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling)
        if (localName(child) == step)
            visit(child);
}

GBXMLFlatDocument::Index GBXMLFlatDocument::lastChildNamed(Index element, std::string_view name) const
{
    // Siblings of one name mostly share its stored text: a name met before
    // is not compared again.
    // Names of the same length are told apart by their first character
    // before their whole text is compared.
    if (name.empty())
        return kNone;
    const std::size_t size = name.size();
    const char first = name.front();
    const std::string* seen = nullptr;
    for (Index child = m_nodes[element].lastChild; child != kNone; child = m_nodes[child].previousSibling) {
        const std::string* childName = m_nodes[child].localName;
        if (!childName || childName == seen)
            continue;
        // `name` is not empty, so equal sizes also make sure that front() has a character to read.
        if (childName->size() == size && childName->front() == first
            && std::char_traits<char>::compare(childName->data(), name.data(), size) == 0)
            return child;
        seen = childName;
    }
    return kNone;
}

GBXMLFlatDocument::Index GBXMLFlatDocument::lastNodeWithPath(Index element, std::string_view path) const
{
    // The last match in document order: of the children with the step's
    // name, the last one whose own last match exists.
    if (path.empty())
        return m_nodes[element].lastChild;
    const ChildIndex* byName = index(element);
    // A name holds no "/": a child named as the whole path is the match
    // (most paths are one step).
    if (!byName) {
        if (Index child = lastChildNamed(element, path); child != kNone)
            return child;
    }
    auto slash = path.find('/');
    // Without an index, a one-step path has just been compared with every child, so there is
    // nothing left to try.
    if (!byName && slash == std::string_view::npos)
        return kNone;
    std::string_view step = path.substr(0, slash);
    if (step.empty())
        return m_nodes[element].lastChild;
    const bool hasRest = slash != std::string_view::npos;
    std::string_view rest = hasRest ? path.substr(slash + 1) : std::string_view();
    // A child that matches the step may still lead nowhere. For "a/b" in <r><a><b/></a><a/></r>,
    // the last "a" has no "b" and gives kNone, so the loops below go back to the first "a" and
    // return its "b".
    auto lastBelow = [&](Index child) -> Index {
        if (!hasRest)
            return child;
        if (isElement(child))
            return lastNodeWithPath(child, rest);
        return kNone;
    };
    if (byName) {
        auto found = byName->find(step);
        if (found == byName->end())
            return kNone;
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            if (Index node = lastBelow(*it); node != kNone)
                return node;
        return kNone;
    }
    // The last child's match wins.
    for (Index child = m_nodes[element].lastChild; child != kNone; child = m_nodes[child].previousSibling)
        if (localName(child) == step)
            if (Index node = lastBelow(child); node != kNone)
                return node;
    return kNone;
}

std::map<std::string, std::string> GBXMLFlatDocument::attributes(Index element) const
{
    std::map<std::string, std::string> result;
    for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling) {
        const Node& node = m_nodes[child];
        // start() appends declarations and attributes before any content can arrive, so the first
        // other child ends the scan.
        if (!isDeclared(node))
            break;
        if (node.kind != GBXMLNode::kAttribute || !node.hasText)
            continue;
        std::string name;
        if (node.prefix && !node.prefix->empty()) {
            name = *node.prefix;
            name += ':';
        }
        name += localName(child);
        if (!name.empty())
            result[name] = std::string(storedText(node));
    }
    return result;
}

std::optional<std::string_view> GBXMLFlatDocument::attribute(Index element, std::string_view name) const
{
    // As attributes() names them, without making the names.
    std::optional<std::string_view> value;
    for (Index child = m_nodes[element].firstChild; child != kNone; child = m_nodes[child].nextSibling) {
        const Node& node = m_nodes[child];
        if (!isDeclared(node))
            break;
        if (node.kind != GBXMLNode::kAttribute || !node.hasText)
            continue;
        std::string_view prefix = nameOf(node.prefix);
        std::string_view local = localName(child);
        // For prefix "x" and local name "id", "x:id" has to be 1 + 1 + 2 = 4 bytes long. Checking
        // the size first keeps name[prefix.size()] within the name.
        bool matches = prefix.empty() ? local == name
                                      : name.size() == prefix.size() + 1 + local.size() && name.substr(0, prefix.size()) == prefix
                && name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == local;
        // The view points into the document's text buffer, so it must not be used after the
        // document is gone.
        if (matches && !name.empty())
            value = storedText(node); // the last of one name wins, as in the map
    }
    return value;
}

std::optional<std::map<std::string, std::string>> GBXMLFlatDocument::XMLNamespaces(Index element) const
{
    std::map<std::string, std::string> result;
    bool any = false;
    // Goes from the element outwards through its ancestors. try_emplace() keeps an entry already
    // there, so an inner declaration hides an outer one of the same name.
    for (Index owner = element; owner != kNone && owner != kDocument; owner = m_nodes[owner].parent) {
        for (Index child = m_nodes[owner].firstChild; child != kNone; child = m_nodes[child].nextSibling) {
            const Node& node = m_nodes[child];
            if (!isDeclared(node))
                break;
            if (node.kind != GBXMLNode::kNamespace || !node.hasText)
                continue;
            any = true;
            result.try_emplace(std::string(localName(child)), std::string(storedText(node))); // the nearest wins
        }
    }
    // Nothing, rather than an empty map, tells that no declaration is in scope.
    if (!any)
        return std::nullopt;
    return result;
}

// Builds the node objects on the first call and returns the same tree from then on. m_treeNodes
// maps each index to its object by plain pointer; the tree is what owns the objects.
const std::shared_ptr<GBXMLNodeDocument>& GBXMLFlatDocument::tree() const
{
    if (m_tree)
        return m_tree;
    m_tree = std::make_shared<GBXMLNodeDocument>();
    m_treeNodes.assign(m_nodes.size(), nullptr);
    m_treeNodes[kDocument] = m_tree.get();
    // Parents come before their children.
    for (Index index = 1; index < m_nodes.size(); ++index) {
        const Node& node = m_nodes[index];
        std::shared_ptr<GBXMLNode> made = makeNode(index);
        m_treeNodes[index] = made.get();
        auto* owner = static_cast<GBXMLNodeElement*>(m_treeNodes[node.parent]);
        owner->addChild(made);
        if (index == m_root)
            m_tree->setRootElement(std::static_pointer_cast<GBXMLNodeElement>(made));
    }
    return m_tree;
}

std::shared_ptr<GBXMLNode> GBXMLFlatDocument::nodeInTree(Index index) const
{
    if (index == kNone)
        return nullptr;
    (void)tree();
    // The same index gives the same object on each call, so changes made through it show in the
    // tree.
    return std::static_pointer_cast<GBXMLNode>(m_treeNodes[index]->shared_from_this());
}

std::shared_ptr<GBXMLNode> GBXMLFlatDocument::makeNode(Index index) const
{
    const Node& node = m_nodes[index];
    std::shared_ptr<GBXMLNode> made = GBXMLNode::nodeWithKind(node.kind);
    if (node.prefix && !node.prefix->empty())
        made->setPrefix(*node.prefix);
    if (node.localName && !node.localName->empty())
        made->setLocalName(*node.localName);
    // Text is set only where some was recorded, so an absent text stays distinct from an empty
    // one.
    if (node.hasText)
        made->setText(std::string(storedText(node)));
    return made;
}

// Makes new objects on each call, separate from tree(): changing them affects neither the tree nor
// this record. The top node is attached to no parent.
std::shared_ptr<GBXMLNode> GBXMLFlatDocument::subtree(Index index) const
{
    if (index == kNone)
        return nullptr;
    std::shared_ptr<GBXMLNode> made = makeNode(index);
    // The kinds are tested as bits, which needs each kind to have a bit of its own. Other kinds
    // have no children to copy.
    if (m_nodes[index].kind & (GBXMLNode::kElement | GBXMLNode::kDocument)) {
        auto* element = static_cast<GBXMLNodeElement*>(made.get());
        for (Index child = m_nodes[index].firstChild; child != kNone; child = m_nodes[child].nextSibling)
            element->addChild(subtree(child));
    }
    return made;
}
