#pragma once
// What the two readers of XML data share: GBXMLNodeDocument's node tree and
// GBXMLFlatDocument's compact record of the same nodes. Both take their
// events from libxml2's SAX parser through GBXMLReader, which keeps parser
// contexts between documents, splits and stores each name once, holds the
// limits and turns the parser's ending into the error both report. Used
// only inside core/xml.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <libxml/parser.h>

#include "core/xml/GBXMLNode.h"

class GBXMLNodeElement;

namespace xml_document_reading {

// A qualified name split at its first colon. The nodes read point to its
// parts without owning them (prefix null for none): whoever keeps the nodes
// keeps the tables their names come from (NameTable).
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
// A table lives as long as the reader uses it and everything read that
// points into it (GBXMLReader::keepNames), so the names of a node kept from
// a document stay readable after the reader has let them go.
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
    // The tree reader's lists of pending children (one per depth) and of
    // open elements, empty between documents but with their room kept.
    std::vector<std::vector<std::shared_ptr<GBXMLNode>>> childrenByDepth;
    std::vector<GBXMLNodeElement*> open;
    // The compact reader's open elements and their last children.
    std::vector<std::uint32_t> openIndices;
    std::shared_ptr<NameTable> names { std::make_shared<NameTable>() };
};

} // namespace xml_document_reading

// One document's reading: read() runs the parser over the data and hands
// its events to the subclass, then reports how it ended. The checks on
// names, texts and nesting are made here, the same for both readers, so
// both refuse the same data with the same error. One reader reads one
// document on one thread.
class GBXMLReader {
public:
    virtual ~GBXMLReader() = default;

    // Nothing when the data was read whole and has a root element, else the
    // error in kGBXMLErrorDomain: 1 no data, 2 past a limit, 4 not
    // well-formed or no root element (or the parser's own code, with its
    // message and line), 5 characters that are not UTF-8 text.
    [[nodiscard]] std::optional<platform::Error> read(const platform::Data& data);

protected:
    using Name = xml_document_reading::Name;

    // Events, in document order. Attributes arrive with their element as
    // (name, value) pairs, null-terminated.
    virtual void start(const char* name, const char** attributes) = 0;
    virtual void end() = 0;
    virtual void addText(const char* text, int length) = 0;
    virtual void addProcessingInstruction(const char* target, const char* data) = 0;
    // After the parser has stopped, with elements still open or not.
    virtual void finish() = 0;
    [[nodiscard]] virtual bool hasRootElement() const = 0;
    // The context the document is read with, before the first event (null
    // when none is kept).
    virtual void willRead(xml_document_reading::KeptContext* kept) = 0;
    // `table` must live as long as the names read from it are used.
    virtual void keepNames(std::shared_ptr<xml_document_reading::NameTable> table) = 0;

    // The name's parts, stored once; null for a name past the limit (the
    // parser has then been stopped).
    const Name* sharedName(const char* raw);
    // False, stopping the parser, past the limit.
    bool withinLimit(std::size_t size, std::size_t limit, const char* description);
    bool acceptName(std::string_view name);
    bool acceptValue(std::string_view value);
    bool accept(std::string_view text);
    // The number of elements open, for the nesting limit.
    bool acceptDepth(std::size_t depth);

private:
    xml_document_reading::NameTable& tableFor(std::string_view qualified);

    static void startElement(void* context, const xmlChar* name, const xmlChar** attributes);
    static void endElement(void* context, const xmlChar*);
    static void characters(void* context, const xmlChar* text, int length);
    static void processingInstruction(void* context, const xmlChar* target, const xmlChar* data);
    static xmlEntityPtr predefinedEntity(void*, const xmlChar* name);
    static void quiet(void*, const char*, ...);

    xmlParserCtxtPtr m_context { nullptr };
    xml_document_reading::KeptContext* m_kept { nullptr };
    xml_document_reading::NameTable* m_keptNames { nullptr }; // the kept context's
    std::shared_ptr<xml_document_reading::NameTable> m_ownNames; // those not kept with the context
    bool m_invalidText { false };
    const char* m_exceededLimit { nullptr };
};
