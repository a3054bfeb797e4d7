#include "core/xml/GBXMLNodeDocument.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml/GBXMLNodeArena.h"
#include "core/xml/GBXMLNodePool.h"
#include "core/xml/GBXMLReading.h"

PLATFORM_DEFINE_CLASS(GBXMLNodeDocument);

// Closes the arena a document's nodes were made in once it is read.
struct ArenaClosing {
    GBXMLNodeArena* arena;
    ~ArenaClosing() { arena->close(); }
};

// Builds a document from the reader's events.
class GBXMLParser final : public GBXMLReader {
public:
    GBXMLParser(std::shared_ptr<GBXMLNodeDocument> document, GBXMLNodeArena* arena)
        : m_document(std::move(document))
        , m_current(m_document.get())
        , m_arena(arena)
    {
    }

private:
    void willRead(xml_document_reading::KeptContext* kept) override
    {
        if (kept) {
            m_childrenByDepth = &kept->childrenByDepth;
            m_open = &kept->open;
        }
        updatePending();
    }

    void keepNames(std::shared_ptr<xml_document_reading::NameTable> table) override
    {
        m_arena->keepUntilFreed(std::move(table));
    }

    bool hasRootElement() const override { return m_document->rootElement() != nullptr; }

    void start(const char* name, const char** attributes) override
    {
        const Name* shared = sharedName(name);
        if (!shared || !acceptDepth(m_open->size() + 1))
            return;
        auto element = GBXMLMakePooledNode<GBXMLNodeElement>();
        element->m_prefix = shared->prefix;
        element->m_localName = shared->localName;
        if (m_current == m_document.get() && !m_document->rootElement())
            m_document->setRootElement(element);
        m_current = element.get();
        m_pending->push_back(std::move(element));
        m_open->push_back(m_current);
        m_pendingText = nullptr;
        updatePending();
        // Attributes and namespace declarations are the element's first
        // children, in the order written; they join its list with the rest
        // when it ends. On a name or value past the limits the parser has
        // stopped, and the document is refused whatever it holds.
        for (const char** pair = attributes; pair && pair[0]; pair += 2) {
            std::string_view key(pair[0]);
            std::string_view value(pair[1] ? pair[1] : "");
            // The parser has checked the names' characters.
            const Name* attributeName = sharedName(pair[0]);
            if (!attributeName || !acceptValue(value))
                return;
            std::shared_ptr<GBXMLNode> child;
            if (GBXMLNodeElement::isNamespaceDeclaration(key)) {
                // "xmlns:p" splits into the prefix "xmlns" and the name "p",
                // the declared prefix; "xmlns" and "xmlns:" declare none.
                child = GBXMLMakePooledNode<GBXMLNode>(GBXMLNode::kNamespace);
                if (key.size() > 6)
                    child->m_localName = attributeName->localName;
            } else {
                child = GBXMLMakePooledNode<GBXMLNode>(GBXMLNode::kAttribute);
                child->m_prefix = attributeName->prefix;
                child->m_localName = attributeName->localName;
            }
            child->mutableStoredText().assign(value);
            m_pending->push_back(std::move(child));
        }
    }

    void end() override
    {
        m_pendingText = nullptr;
        if (m_open->empty())
            return;
        m_current->adoptReadChildren(*m_pending);
        m_open->pop_back();
        m_current = m_open->empty() ? m_document.get() : m_open->back();
        updatePending();
    }

    // Hands the children gathered so far to their elements, innermost
    // first: all that is left once the parser has stopped.
    void finish() override
    {
        while (!m_open->empty())
            end();
        m_document->adoptReadChildren(*m_pending);
    }

    // m_pending: the children of m_current read so far. An element gets its
    // children when it ends, in a list allocated once; the lists here are
    // reused from one element to the next at the same depth. Set again
    // whenever the depth changes.
    void updatePending()
    {
        if (m_childrenByDepth->size() <= m_open->size())
            m_childrenByDepth->resize(m_open->size() + 1);
        m_pending = &(*m_childrenByDepth)[m_open->size()];
    }

    void addText(const char* text, int length) override
    {
        // Text between the document's top-level items is dropped.
        if (length <= 0 || m_current == m_document.get())
            return;
        if (!accept(std::string_view(text, static_cast<std::size_t>(length))))
            return;
        if (!m_pendingText) {
            auto node = GBXMLMakePooledNode<GBXMLNode>(GBXMLNode::kText);
            m_pendingText = node.get();
            m_pending->push_back(std::move(node));
        }
        // The parser has already turned references into characters; pieces
        // it reports one after another belong to one text node.
        std::string& stored = m_pendingText->mutableStoredText();
        if (!withinLimit(stored.size() + static_cast<std::size_t>(length), GBXMLNodeDocument::kMaximumTextLength,
                "The XML data holds a text that is too long"))
            return;
        stored.append(text, static_cast<std::size_t>(length));
    }

    void addProcessingInstruction(const char* target, const char* data) override
    {
        m_pendingText = nullptr;
        if (!acceptName(target ? target : "") || !accept(target ? target : "") || !acceptValue(data ? data : ""))
            return;
        auto node = GBXMLMakePooledNode<GBXMLNode>(GBXMLNode::kProcessingInstruction);
        node->setLocalName(target ? target : "");
        node->setText(std::string(data ? data : ""));
        m_pending->push_back(std::move(node));
    }

    std::shared_ptr<GBXMLNodeDocument> m_document;
    GBXMLNodeElement* m_current;
    // m_current and the elements enclosing it, innermost last.
    std::vector<GBXMLNodeElement*> m_ownOpen;
    std::vector<std::vector<std::shared_ptr<GBXMLNode>>> m_ownChildrenByDepth;
    // This document's own lists, or the kept context's.
    std::vector<GBXMLNodeElement*>* m_open { &m_ownOpen };
    std::vector<std::vector<std::shared_ptr<GBXMLNode>>>* m_childrenByDepth { &m_ownChildrenByDepth };
    std::vector<std::shared_ptr<GBXMLNode>>* m_pending { nullptr };
    GBXMLNodeArena* m_arena;
    GBXMLNode* m_pendingText { nullptr };
};

platform::Result<std::shared_ptr<GBXMLNodeDocument>> GBXMLNodeDocument::initWithXMLData(const platform::Data& data)
{
    auto document = std::make_shared<GBXMLNodeDocument>();
    // The nodes are made in an arena of this document's own (see
    // GBXMLNodeArena.h), closed again when this function ends.
    ArenaClosing arena { GBXMLNodeArena::open(data.size()) };
    GBXMLNodeArena::Scope nodesInArena(arena.arena);
    GBXMLParser builder(document, arena.arena);
    if (auto error = builder.read(data))
        return *error;
    return document;
}

void GBXMLNodeDocument::appendXMLString(std::string& out, bool formatted) const
{
    for (const auto& child : children())
        child->appendXMLString(out, formatted);
}
