#include "core/xml/GBXMLNodeDocument.h"

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "core/xml/GBXMLEscaping.h"
#include "core/xml/GBXMLNodeArena.h"
#include "core/xml/GBXMLNodePool.h"

PLATFORM_DEFINE_CLASS(GBXMLNodeDocument);

namespace xml_document_reading {

// A qualified name split at its first colon. The nodes read point to its
// parts without owning them (prefix null for none): the arena of each
// document keeps the tables its names come from (NameTable).
struct Name {
    std::string prefixText;
    std::string localNameText;
    GBXMLNode::SharedString prefix;
    GBXMLNode::SharedString localName;
    const std::string* qualified { nullptr }; // the key it is stored under
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

using Names = std::unordered_map<std::string, Name, NameHash, std::equal_to<>>;

// Names stored once each; entries never move or go while the table lives.
// A table lives as long as the reader uses it and every arena whose nodes
// point into it (GBXMLNodeArena::keepUntilFreed), so the names of a node
// kept from a document stay readable after the reader has let them go.
struct NameTable {
    Names names;
    std::unordered_map<const char*, const Name*> byPointer; // into `names`
    std::size_t nameBytes { 0 };
};

// A parser context kept between documents, with the names its dictionary
// has handed over, split and stored once for all the documents it reads:
// answers of one kind use the same few dozen names. Resetting a context for
// the next document keeps its tables and dictionary allocated, so a small
// document costs neither making and freeing them nor splitting its names
// again, and the dictionary hands over the same pointer for the same name,
// found here without hashing its text. The dictionary keeps every name it
// has seen, so a context is let go once the documents it read add up to
// kBudgetBytes; only names up to kLongestName are kept, up to
// kNamesBudgetBytes, after which the next document starts a new table.
struct KeptContext {
    static constexpr std::size_t kBudgetBytes = 1 << 20;
    static constexpr std::size_t kLongestName = 256;
    static constexpr std::size_t kNamesBudgetBytes = 64 * 1024;

    explicit KeptContext(xmlParserCtxtPtr parserContext) : context(parserContext) { }
    ~KeptContext() { xmlFreeParserCtxt(context); }
    KeptContext(const KeptContext&) = delete;
    KeptContext& operator=(const KeptContext&) = delete;

    bool hasRoomFor(std::string_view name) const
    {
        return name.size() <= kLongestName && names->nameBytes < kNamesBudgetBytes;
    }

    xmlParserCtxtPtr context;
    std::size_t bytesRead { 0 };
    // The reader's lists of pending children (one per depth) and of open
    // elements, empty between documents but with their room kept.
    std::vector<std::vector<std::shared_ptr<GBXMLNode>>> childrenByDepth;
    std::vector<GBXMLNodeElement*> open;
    std::shared_ptr<NameTable> names { std::make_shared<NameTable>() };
};

// The contexts no document is using, for whichever thread reads next (a
// context serves one document at a time, on any thread). Never destroyed:
// a thread may still read while the process exits, and the contexts must
// not outlive libxml2's own clean-up at exit.
class ContextShelf {
public:
    static constexpr std::size_t kKeptContexts = 4;

    static ContextShelf& shared()
    {
        static auto* shelf = new ContextShelf();
        return *shelf;
    }

    // A context reset for a document of `documentBytes`, or null when the
    // document is too large to share one (or none is kept and one cannot
    // be made).
    std::unique_ptr<KeptContext> take(std::size_t documentBytes, xmlSAXHandler* handler, void* userData)
    {
        if (documentBytes > KeptContext::kBudgetBytes)
            return nullptr;
        std::unique_ptr<KeptContext> kept;
        {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                kept = std::move(m_idle.back());
                m_idle.pop_back();
            }
        }
        if (kept && (kept->bytesRead + documentBytes > KeptContext::kBudgetBytes
                        || xmlCtxtResetPush(kept->context, nullptr, 0, nullptr, nullptr) != 0))
            kept.reset();
        if (!kept) {
            xmlParserCtxtPtr context = xmlCreatePushParserCtxt(handler, userData, nullptr, 0, nullptr);
            if (!context)
                return nullptr;
            kept = std::make_unique<KeptContext>(context);
        }
        kept->context->userData = userData;
        kept->bytesRead += documentBytes;
        kept->open.clear();
        for (auto& children : kept->childrenByDepth)
            children.clear();
        // The nodes of documents read before keep the full table.
        if (kept->names->nameBytes >= KeptContext::kNamesBudgetBytes)
            kept->names = std::make_shared<NameTable>();
        return kept;
    }

    // Kept for the next document while the shelf has room, else freed.
    void giveBack(std::unique_ptr<KeptContext> kept)
    {
        kept->context->userData = nullptr;
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kKeptContexts)
            m_idle.push_back(std::move(kept));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<KeptContext>> m_idle;
};

// A pointer to `text` that owns nothing: copying and dropping it count no
// references.
GBXMLNode::SharedString borrowed(const std::string& text)
{
    return GBXMLNode::SharedString(GBXMLNode::SharedString(), &text);
}

// Stores `qualified` split in `table`, once.
const Name& storeName(NameTable& table, std::string_view qualified)
{
    auto [stored, added] = table.names.try_emplace(std::string(qualified));
    Name& name = stored->second;
    if (!added)
        return name;
    name.qualified = &stored->first;
    auto colon = qualified.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        name.localNameText = qualified;
    } else {
        name.prefixText = qualified.substr(0, colon);
        name.localNameText = qualified.substr(colon + 1);
        name.prefix = borrowed(name.prefixText);
    }
    name.localName = borrowed(name.localNameText);
    return name;
}

// Closes the arena a document's nodes were made in once it is read.
struct ArenaClosing {
    GBXMLNodeArena* arena;
    ~ArenaClosing() { arena->close(); }
};

} // namespace xml_document_reading

// Builds a document from the events of libxml2's SAX parser.
class GBXMLParser {
public:
    explicit GBXMLParser(std::shared_ptr<GBXMLNodeDocument> document)
        : m_document(std::move(document))
        , m_current(m_document.get())
    {
    }

    static void startElement(void* context, const xmlChar* name, const xmlChar** attributes)
    {
        static_cast<GBXMLParser*>(context)->start(reinterpret_cast<const char*>(name),
            reinterpret_cast<const char**>(attributes));
    }
    static void endElement(void* context, const xmlChar*) { static_cast<GBXMLParser*>(context)->end(); }
    static void characters(void* context, const xmlChar* text, int length)
    {
        static_cast<GBXMLParser*>(context)->addText(reinterpret_cast<const char*>(text), length);
    }
    static void processingInstruction(void* context, const xmlChar* target, const xmlChar* data)
    {
        static_cast<GBXMLParser*>(context)->addProcessingInstruction(reinterpret_cast<const char*>(target),
            reinterpret_cast<const char*>(data));
    }
    // `kept`: the context is kept between documents, with its names.
    // `arena`: where the nodes are made, which keeps the names they use.
    void setContext(xmlParserCtxtPtr context, xml_document_reading::KeptContext* kept, GBXMLNodeArena* arena)
    {
        m_context = context;
        m_kept = kept;
        m_arena = arena;
        if (kept) {
            m_childrenByDepth = &kept->childrenByDepth;
            m_open = &kept->open;
            m_keptNames = kept->names.get();
            arena->keepUntilFreed(kept->names);
        }
        updatePending();
    }
    // Text the parser let through that XML cannot carry (it is lenient with
    // bytes in CDATA sections and some encodings).
    bool foundInvalidText() const { return m_invalidText; }
    // The first of our own limits the data went past, if any.
    const char* exceededLimit() const { return m_exceededLimit; }

    // Only the five predefined entities exist: entities a document declares
    // are never expanded and external ones never loaded.
    static xmlEntityPtr predefinedEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }
    // Errors are read from the parser context once parsing ends.
    static void quiet(void*, const char*, ...) { }

private:
    using Name = xml_document_reading::Name;

    // The elements of a document use few names: each is split, checked
    // against the length limit and stored once, and the nodes share it. The
    // parser hands names over from its dictionary, mostly the same pointer
    // for the same name: known pointers are looked up first (their text
    // compared, so a pointer reused for another name is never trusted).
    // Null for a name past the limit.
    const Name* sharedName(const char* raw)
    {
        auto seenIn = [raw](const xml_document_reading::NameTable* table) -> const Name* {
            if (!table)
                return nullptr;
            auto seen = table->byPointer.find(raw);
            if (seen == table->byPointer.end() || std::strcmp(seen->second->qualified->c_str(), raw) != 0)
                return nullptr;
            return seen->second;
        };
        if (const Name* seen = seenIn(m_keptNames))
            return seen;
        if (const Name* seen = seenIn(m_ownNames.get()))
            return seen;
        std::string_view qualified(raw);
        if (!acceptName(qualified))
            return nullptr;
        xml_document_reading::NameTable& table = tableFor(qualified);
        const Name& name = xml_document_reading::storeName(table, qualified);
        table.byPointer[raw] = &name;
        return &name;
    }

    // The kept context's names when the name is there or fits, else this
    // document's own (made when first needed, and kept by the arena).
    xml_document_reading::NameTable& tableFor(std::string_view qualified)
    {
        if (m_keptNames) {
            if (m_keptNames->names.contains(qualified))
                return *m_keptNames;
        }
        if (m_ownNames && m_ownNames->names.contains(qualified))
            return *m_ownNames;
        if (m_kept && m_kept->hasRoomFor(qualified)) {
            m_keptNames->nameBytes += 2 * qualified.size() + 128; // the key, both parts and the entry
            return *m_keptNames;
        }
        if (!m_ownNames) {
            m_ownNames = std::make_shared<xml_document_reading::NameTable>();
            m_arena->keepUntilFreed(m_ownNames);
        }
        return *m_ownNames;
    }

    // The parser's own limits are lifted for large documents; these keep
    // names, texts and nesting within the bounds the reader promises.
    bool withinLimit(std::size_t size, std::size_t limit, const char* description)
    {
        if (size <= limit)
            return true;
        if (!m_exceededLimit)
            m_exceededLimit = description;
        if (m_context)
            xmlStopParser(m_context);
        return false;
    }

    bool acceptName(std::string_view name)
    {
        return withinLimit(name.size(), GBXMLNodeDocument::kMaximumNameLength, "The XML data holds a name that is too long");
    }

    bool acceptValue(std::string_view value)
    {
        return withinLimit(value.size(), GBXMLNodeDocument::kMaximumTextLength, "The XML data holds a text that is too long")
            && accept(value);
    }

    bool accept(std::string_view text)
    {
        if (GBXMLEscaping::isValidText(text))
            return true;
        m_invalidText = true;
        if (m_context)
            xmlStopParser(m_context);
        return false;
    }

    void start(const char* name, const char** attributes)
    {
        const Name* shared = sharedName(name);
        if (!shared
            || !withinLimit(m_open->size() + 1, GBXMLNodeDocument::kMaximumDepth, "The XML data nests elements too deeply"))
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
            if (key.starts_with("xmlns") && (key.size() == 5 || key[5] == ':')) {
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

    void end()
    {
        m_pendingText = nullptr;
        if (m_open->empty())
            return;
        m_current->adoptReadChildren(*m_pending);
        m_open->pop_back();
        m_current = m_open->empty() ? m_document.get() : m_open->back();
        updatePending();
    }

public:
    // Hands the children gathered so far to their elements, innermost
    // first: all that is left once the parser has stopped.
    void finish()
    {
        while (!m_open->empty())
            end();
        m_document->adoptReadChildren(*m_pending);
    }

private:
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

    void addText(const char* text, int length)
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

    void addProcessingInstruction(const char* target, const char* data)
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
    xml_document_reading::NameTable* m_keptNames { nullptr }; // the kept context's
    std::shared_ptr<xml_document_reading::NameTable> m_ownNames; // those not kept with the context
    GBXMLNodeArena* m_arena { nullptr };
    GBXMLNode* m_pendingText { nullptr };
    xmlParserCtxtPtr m_context { nullptr };
    xml_document_reading::KeptContext* m_kept { nullptr };
    bool m_invalidText { false };
    const char* m_exceededLimit { nullptr };
};

platform::Result<std::shared_ptr<GBXMLNodeDocument>> GBXMLNodeDocument::initWithXMLData(const platform::Data& data)
{
    if (data.empty())
        return platform::Error(kGBXMLErrorDomain, 1, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "No XML data" } }));
    if (data.size() > kMaximumDataLength)
        return platform::Error(kGBXMLErrorDomain, 2, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "The XML data is too long" } }));

    static std::once_flag initialised; // libxml2's first initialisation is not thread-safe
    std::call_once(initialised, [] { xmlInitParser(); });

    auto document = std::make_shared<GBXMLNodeDocument>();
    GBXMLParser builder(document);
    // The nodes are made in an arena of this document's own (see
    // GBXMLNodeArena.h), closed again when this function ends.
    xml_document_reading::ArenaClosing arena { GBXMLNodeArena::open(data.size()) };
    GBXMLNodeArena::Scope nodesInArena(arena.arena);

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = &GBXMLParser::startElement;
    handler.endElement = &GBXMLParser::endElement;
    handler.characters = &GBXMLParser::characters;
    handler.ignorableWhitespace = &GBXMLParser::characters;
    handler.cdataBlock = &GBXMLParser::characters;
    handler.processingInstruction = &GBXMLParser::processingInstruction;
    handler.getEntity = &GBXMLParser::predefinedEntity;
    handler.warning = &GBXMLParser::quiet;
    handler.error = &GBXMLParser::quiet;
    handler.fatalError = &GBXMLParser::quiet;

    auto& shelf = xml_document_reading::ContextShelf::shared();
    std::unique_ptr<xml_document_reading::KeptContext> kept = shelf.take(data.size(), &handler, &builder);
    xmlParserCtxtPtr context = kept ? kept->context : xmlCreatePushParserCtxt(&handler, &builder, nullptr, 0, nullptr);
    if (!context)
        return platform::Error(kGBXMLErrorDomain, 3);
    // Large documents are allowed up to our own cap (libxml2 otherwise stops
    // near 10 MB). NOENT makes the parser hand over references as the
    // characters they stand for, in attribute values too; the only entities
    // it can find are the predefined five (predefinedEntity), so nothing a
    // document declares is expanded, and nothing is loaded from outside.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOENT | XML_PARSE_HUGE);
    builder.setContext(context, kept.get(), arena.arena);
    // Encoding failures are reported through the generic channel; keep
    // them out of the log, the error record carries them.
    xmlGenericErrorFunc previousHandler = xmlGenericError;
    void* previousContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &GBXMLParser::quiet);
    int status = xmlParseChunk(context, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 1);
    xmlSetGenericErrorFunc(previousContext, previousHandler);
    builder.finish();
    bool wellFormed = status == 0 && context->wellFormed;
    std::optional<platform::Error> error;
    if (const char* limit = builder.exceededLimit()) {
        error = platform::Error(kGBXMLErrorDomain, 2, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, limit } }));
    } else if (builder.foundInvalidText()) {
        error = platform::Error(kGBXMLErrorDomain, 5, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "The XML data holds characters that are not UTF-8 text" } }));
    } else if (!wellFormed) {
        const xmlError* last = xmlCtxtGetLastError(context);
        std::string message = last && last->message ? last->message : "The XML data is not well-formed";
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        error = platform::Error(kGBXMLErrorDomain, last ? last->code : 4, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, message },
            { "line", last ? last->line : 0 },
        }));
    }
    if (context->myDoc) {
        xmlFreeDoc(context->myDoc); // made by the parser for a document type declaration
        context->myDoc = nullptr;
    }
    // A context that met an error is not trusted with the next document.
    if (!kept)
        xmlFreeParserCtxt(context);
    else if (!error)
        shelf.giveBack(std::move(kept));
    if (error)
        return *error;
    if (!document->rootElement())
        return platform::Error(kGBXMLErrorDomain, 4, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "The XML data has no root element" } }));
    return document;
}

void GBXMLNodeDocument::appendXMLString(std::string& out, bool formatted) const
{
    for (const auto& child : children())
        child->appendXMLString(out, formatted);
}
