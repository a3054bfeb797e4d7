/*
 * Feeds a document to libxml2's push parser and passes its SAX events on to the delegate. parse()
 * resets the state of the last run, fills the handler table, then hands over the data in pieces.
 * The callbacks find their XMLParser through the context's _private field and leave their verdicts
 * in m_refused, m_unboundPrefix and m_error, which parse() reads when the feeding ends. Events go
 * out while reading is still under way, so a delegate may have seen part of a document that fails
 * in the end.
 */
#include "platform/foundation/XMLParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>

namespace platform {

struct XMLParser::Callbacks {
    static XMLParser& owner(void* context)
    {
        auto* parserContext = static_cast<xmlParserCtxtPtr>(context);
        return *static_cast<XMLParser*>(parserContext->_private);
    }
    // An element in no namespace comes with a null URI, and a string_view must not be built from a
    // null pointer. The result points into libxml2's memory, so a delegate that keeps it must copy
    // it.
    static std::string_view view(const xmlChar* text)
    {
        return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
    }
    static void refuse(void* context, const char* why)
    {
        XMLParser& parser = owner(context);
        // The first reason is kept. m_refused is set as well as stopping libxml2, so the element
        // and text callbacks stay silent even if one still arrives.
        if (!parser.m_refused) {
            parser.m_refused = true;
            parser.m_error = Error(kErrorDomain, 1, Value::dictionary({ { Error::kLocalizedDescriptionKey, why } }));
        }
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }
    static void startElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int, const xmlChar**,
        int, int, const xmlChar**)
    {
        XMLParser& parser = owner(context);
        if (parser.m_refused)
            return;
        // The 256th nested level is still reported; the 257th is refused before the delegate hears
        // of it.
        if (++parser.m_depth > kMaximumDepth) {
            refuse(context, "elements nested too deeply");
            return;
        }
        if (parser.m_delegate)
            parser.m_delegate->didStartElement(view(localName), view(uri));
    }
    static void endElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri)
    {
        XMLParser& parser = owner(context);
        if (parser.m_refused)
            return;
        --parser.m_depth;
        if (parser.m_delegate)
            parser.m_delegate->didEndElement(view(localName), view(uri));
    }
    static void characters(void* context, const xmlChar* text, int length)
    {
        XMLParser& parser = owner(context);
        if (!parser.m_refused && parser.m_delegate && length > 0)
            parser.m_delegate->foundCharacters(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
    }
    static void internalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        refuse(context, "document type declarations are not accepted");
    }
    static void entityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        refuse(context, "entity declarations are not accepted");
    }
    // Another name gives null, which libxml2 treats as an undeclared entity, so "&nope;" fails the
    // parse.
    static xmlEntityPtr entity(void* context, const xmlChar* name)
    {
        // Only the predefined entities exist.
        return xmlGetPredefinedEntity(name);
    }
    static void silent(void*, const char*, ...) { }
    // Namespace names are taken as written (other servers' parsers do not
    // check them as URIs either); a prefix bound to nothing, or declared
    // empty (xmlns:p=""), fails.
    static void structuredError(void* context, xmlErrorPtr error)
    {
        // libxml2 does not clear wellFormed for namespace errors, so the two that matter here are
        // noted in a flag of our own.
        if (error && error->domain == XML_FROM_NAMESPACE
            && (error->code == XML_NS_ERR_UNDEFINED_NAMESPACE || error->code == XML_NS_ERR_EMPTY))
            owner(context).m_unboundPrefix = true;
    }
};

XMLParser::XMLParser(Data data)
    : m_data(std::move(data))
{
}

bool XMLParser::parse()
{
    m_error.reset();
    m_depth = 0;
    m_refused = false;
    m_unboundPrefix = false;
    if (m_data.empty()) {
        m_error = Error(kErrorDomain, 2, Value::dictionary({ { Error::kLocalizedDescriptionKey, "no data" } }));
        return false;
    }
    xmlSAXHandler handler;
    // Callbacks left null are skipped, so comments and processing instructions are not reported.
    std::memset(&handler, 0, sizeof handler);
    // Without this mark libxml2 ignores the startElementNs, endElementNs and serror entries.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &Callbacks::startElement;
    handler.endElementNs = &Callbacks::endElement;
    handler.characters = &Callbacks::characters;
    handler.cdataBlock = &Callbacks::characters;
    handler.internalSubset = &Callbacks::internalSubset;
    handler.entityDecl = &Callbacks::entityDeclaration;
    handler.getEntity = &Callbacks::entity;
    handler.warning = &Callbacks::silent;
    handler.error = &Callbacks::silent;
    handler.serror = &Callbacks::structuredError;
    // With null user data, libxml2 passes the context itself to the callbacks, as owner() expects.
    // No bytes are given yet, so no callback can run before _private is set.
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    if (!context) {
        m_error = Error(kErrorDomain, 3, Value::dictionary({ { Error::kLocalizedDescriptionKey, "no parser" } }));
        return false;
    }
    context->_private = this;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Fed in pieces so that a refusal stops the work early.
    constexpr std::size_t kPiece = 64 * 1024;
    const char* bytes = reinterpret_cast<const char*>(m_data.data());
    std::size_t offset = 0;
    int status = 0;
    while (status == 0 && !m_refused && offset < m_data.size()) {
        // For example, 150000 bytes go in as 65536, 65536 and 18928.
        const std::size_t length = std::min(kPiece, m_data.size() - offset);
        status = xmlParseChunk(context, bytes + offset, static_cast<int>(length), 0);
        offset += length;
    }
    // The closing call tells libxml2 that the input has ended; only then does a document cut off
    // between tags count as an error.
    if (status == 0 && !m_refused)
        status = xmlParseChunk(context, nullptr, 0, 1);
    const bool wellFormed = status == 0 && context->wellFormed && !m_unboundPrefix && !m_refused;
    // A refusal has already stored its own reason, which must not be replaced by libxml2's message
    // about being stopped.
    if (!wellFormed && !m_error) {
        const xmlError* last = xmlCtxtGetLastError(context);
        // The message belongs to the context, so it is copied into the error before the context is
        // freed.
        m_error = Error(kErrorDomain, last ? last->code : 4,
            Value::dictionary({ { Error::kLocalizedDescriptionKey, last && last->message ? last->message : "not well formed" } }));
    }
    xmlFreeParserCtxt(context);
    return wellFormed;
}

} // namespace platform
