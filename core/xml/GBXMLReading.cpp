#include "core/xml/GBXMLReading.h"

#include <cstring>
#include <mutex>

#include <libxml/entities.h>
#include <libxml/xmlerror.h>

#include "core/xml/GBXMLEscaping.h"
#include "core/xml/GBXMLNodeDocument.h"

namespace xml_document_reading {
namespace {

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
        // A reset context takes the next document as UTF-8; a new one looks
        // at its first bytes for the encoding (a byte-order mark, UTF-16).
        // Read each document as a new context would.
        if (kept)
            kept->context->charset = XML_CHAR_ENCODING_NONE;
        if (!kept) {
            xmlParserCtxtPtr context = xmlCreatePushParserCtxt(handler, userData, nullptr, 0, nullptr);
            if (!context)
                return nullptr;
            kept = std::make_unique<KeptContext>(context);
        }
        kept->context->userData = userData;
        kept->bytesRead += documentBytes;
        kept->open.clear();
        kept->openIndices.clear();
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

} // namespace
} // namespace xml_document_reading

void GBXMLReader::startElement(void* context, const xmlChar* name, const xmlChar** attributes)
{
    static_cast<GBXMLReader*>(context)->start(reinterpret_cast<const char*>(name),
        reinterpret_cast<const char**>(attributes));
}

void GBXMLReader::endElement(void* context, const xmlChar*)
{
    static_cast<GBXMLReader*>(context)->end();
}

void GBXMLReader::characters(void* context, const xmlChar* text, int length)
{
    static_cast<GBXMLReader*>(context)->addText(reinterpret_cast<const char*>(text), length);
}

void GBXMLReader::processingInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    static_cast<GBXMLReader*>(context)->addProcessingInstruction(reinterpret_cast<const char*>(target),
        reinterpret_cast<const char*>(data));
}

// Only the five predefined entities exist: entities a document declares
// are never expanded and external ones never loaded.
xmlEntityPtr GBXMLReader::predefinedEntity(void*, const xmlChar* name)
{
    return xmlGetPredefinedEntity(name);
}

// Errors are read from the parser context once parsing ends.
void GBXMLReader::quiet(void*, const char*, ...) { }

// The elements of a document use few names: each is split, checked against
// the length limit and stored once, and the nodes share it. The parser
// hands names over from its dictionary, mostly the same pointer for the
// same name: known pointers are looked up first (their text compared, so a
// pointer reused for another name is never trusted).
const GBXMLReader::Name* GBXMLReader::sharedName(const char* raw)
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
// document's own (made when first needed, and kept with what was read).
xml_document_reading::NameTable& GBXMLReader::tableFor(std::string_view qualified)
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
        keepNames(m_ownNames);
    }
    return *m_ownNames;
}

// The parser's own limits are lifted for large documents; these keep
// names, texts and nesting within the bounds the readers promise.
bool GBXMLReader::withinLimit(std::size_t size, std::size_t limit, const char* description)
{
    if (size <= limit)
        return true;
    if (!m_exceededLimit)
        m_exceededLimit = description;
    if (m_context)
        xmlStopParser(m_context);
    return false;
}

bool GBXMLReader::acceptName(std::string_view name)
{
    return withinLimit(name.size(), GBXMLNodeDocument::kMaximumNameLength, "The XML data holds a name that is too long");
}

bool GBXMLReader::acceptValue(std::string_view value)
{
    return withinLimit(value.size(), GBXMLNodeDocument::kMaximumTextLength, "The XML data holds a text that is too long")
        && accept(value);
}

bool GBXMLReader::accept(std::string_view text)
{
    if (GBXMLEscaping::isValidText(text))
        return true;
    m_invalidText = true;
    if (m_context)
        xmlStopParser(m_context);
    return false;
}

bool GBXMLReader::acceptDepth(std::size_t depth)
{
    return withinLimit(depth, GBXMLNodeDocument::kMaximumDepth, "The XML data nests elements too deeply");
}

std::optional<platform::Error> GBXMLReader::read(const platform::Data& data)
{
    if (data.empty())
        return platform::Error(kGBXMLErrorDomain, 1, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "No XML data" } }));
    if (data.size() > GBXMLNodeDocument::kMaximumDataLength)
        return platform::Error(kGBXMLErrorDomain, 2, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "The XML data is too long" } }));

    static std::once_flag initialised; // libxml2's first initialisation is not thread-safe
    std::call_once(initialised, [] { xmlInitParser(); });

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = &GBXMLReader::startElement;
    handler.endElement = &GBXMLReader::endElement;
    handler.characters = &GBXMLReader::characters;
    handler.ignorableWhitespace = &GBXMLReader::characters;
    handler.cdataBlock = &GBXMLReader::characters;
    handler.processingInstruction = &GBXMLReader::processingInstruction;
    handler.getEntity = &GBXMLReader::predefinedEntity;
    handler.warning = &GBXMLReader::quiet;
    handler.error = &GBXMLReader::quiet;
    handler.fatalError = &GBXMLReader::quiet;

    auto& shelf = xml_document_reading::ContextShelf::shared();
    std::unique_ptr<xml_document_reading::KeptContext> kept = shelf.take(data.size(), &handler, this);
    xmlParserCtxtPtr context = kept ? kept->context : xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (!context)
        return platform::Error(kGBXMLErrorDomain, 3);
    // Large documents are allowed up to our own cap (libxml2 otherwise stops
    // near 10 MB). NOENT makes the parser hand over references as the
    // characters they stand for, in attribute values too; the only entities
    // it can find are the predefined five (predefinedEntity), so nothing a
    // document declares is expanded, and nothing is loaded from outside.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOENT | XML_PARSE_HUGE);
    m_context = context;
    m_kept = kept.get();
    if (kept) {
        m_keptNames = kept->names.get();
        keepNames(kept->names);
    }
    willRead(m_kept);
    // Encoding failures are reported through the generic channel; keep
    // them out of the log, the error record carries them.
    xmlGenericErrorFunc previousHandler = xmlGenericError;
    void* previousContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, &GBXMLReader::quiet);
    int status = xmlParseChunk(context, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 1);
    xmlSetGenericErrorFunc(previousContext, previousHandler);
    finish();
    bool wellFormed = status == 0 && context->wellFormed;
    std::optional<platform::Error> error;
    if (m_exceededLimit) {
        error = platform::Error(kGBXMLErrorDomain, 2, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, m_exceededLimit } }));
    } else if (m_invalidText) {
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
    m_context = nullptr;
    m_kept = nullptr;
    m_keptNames = nullptr;
    // A context that met an error is not trusted with the next document.
    if (!kept)
        xmlFreeParserCtxt(context);
    else if (!error)
        shelf.giveBack(std::move(kept));
    if (error)
        return error;
    if (!hasRootElement())
        return platform::Error(kGBXMLErrorDomain, 4, platform::Value::dictionary({
            { platform::Error::kLocalizedDescriptionKey, "The XML data has no root element" } }));
    return std::nullopt;
}
