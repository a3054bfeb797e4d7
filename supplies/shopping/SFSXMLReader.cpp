/*
 * Feeds XML chunks to libxml2's push parser and calls the blocks registered for the path of the
 * element being opened or closed. libxml2 calls back through a static table into the reader, which
 * keeps the path, the depth and a stack of open elements in step. Text and attributes are held for
 * the latest opened element until it closes. Limits on total size, depth and text length share one
 * check that stops the parse, and finalizing must come after the last chunk.
 */
#include "supplies/shopping/SFSXMLReader.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstdarg>
#include <cstdio>

#include "core/xml/GBXMLNodeDocument.h"

namespace sfs_xml_reader {

const char* text(const xmlChar* value)
{
    return reinterpret_cast<const char*>(value);
}

// The context is the reader given to xmlCreatePushParserCtxt. The namespace is ignored, so paths
// match on the prefix the document writes.
void startElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
    int attributesCount, int, const xmlChar** attributes)
{
    static_cast<SFSXMLReader*>(context)->processStartElement(text(localName), text(prefix), attributesCount, attributes);
}

void endElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
{
    static_cast<SFSXMLReader*>(context)->processEndElement(text(localName), text(prefix));
}

void characters(void* context, const xmlChar* data, int size)
{
    static_cast<SFSXMLReader*>(context)->processElementData(text(data), size);
}

void error(void* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    // This pass just measures and uses up its argument list, so it works on the copy and leaves
    // the original for the writing pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? std::size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    va_end(arguments);
    static_cast<SFSXMLReader*>(context)->processParsingError(message);
}

// Only the five predefined entities exist: entities a document declares
// are never expanded and external ones never loaded.
xmlEntityPtr predefinedEntity(void*, const xmlChar* name)
{
    return xmlGetPredefinedEntity(name);
}

// One table, built on first use, serves all readers. Callbacks not set here stay null, and the
// magic number makes libxml2 use the namespace-aware ones.
xmlSAXHandler* handler()
{
    static xmlSAXHandler record = [] {
        xmlSAXHandler made {};
        made.initialized = XML_SAX2_MAGIC;
        made.startElementNs = startElement;
        made.endElementNs = endElement;
        made.characters = characters;
        made.cdataBlock = characters;
        made.error = error;
        made.getEntity = predefinedEntity;
        return made;
    }();
    return &record;
}

// White space and line breaks off both ends.
std::string trimmed(const std::string& value)
{
    const char* blanks = " \t\r\n\f\v";
    const auto first = value.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

} // namespace sfs_xml_reader

SFSXMLReader::~SFSXMLReader()
{
    resetParserContext();
}

void SFSXMLReader::resetParserContext()
{
    if (!m_context)
        return;
    // xmlFreeParserCtxt does not free the document, so that has to go first.
    if (m_context->myDoc) {
        // Made by the parser for a document type declaration.
        xmlFreeDoc(m_context->myDoc);
        m_context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(m_context);
    m_context = nullptr;
}

void SFSXMLReader::handleContainerForPath(const std::string& path, StartHandler start, EndHandler end)
{
    if (path.empty() || (!start && !end))
        return;
    // A changed count marks the handler pointers saved in m_open as stale, so a closing element
    // looks its path up again.
    ++m_registrations;
    // Registering again replaces just the blocks given: a later call with only an end block keeps
    // the earlier start block.
    Handlers& handlers = m_handlers[SFSLowercase(path)];
    if (start)
        handlers.containerStart = std::move(start);
    if (end)
        handlers.containerEnd = std::move(end);
}

void SFSXMLReader::handleElementForPath(const std::string& path, ElementHandler handler)
{
    if (path.empty() || !handler)
        return;
    ++m_registrations;
    m_handlers[SFSLowercase(path)].element = std::move(handler);
}

void SFSXMLReader::removeHandlersForPath(const std::string& path)
{
    ++m_registrations;
    m_handlers.erase(SFSLowercase(path));
}

void SFSXMLReader::removeAllHandlers()
{
    ++m_registrations;
    m_handlers.clear();
    m_errorHandler = nullptr;
}

const SFSXMLReader::Handlers* SFSXMLReader::handlersForCurrentPath() const
{
    if (m_handlers.empty())
        return nullptr;
    const auto found = m_handlers.find(m_currentPath.path());
    return found == m_handlers.end() ? nullptr : &found->second;
}

void SFSXMLReader::parseDataChunk(const platform::Data& data)
{
    if (data.empty() || m_exceededLimit)
        return;
    const char* bytes = reinterpret_cast<const char*>(data.data());
    if (!m_context) {
        m_context = xmlCreatePushParserCtxt(sfs_xml_reader::handler(), this, nullptr, 0, nullptr);
        if (!m_context)
            return;
        // The same rules as the system's other XML readers: nothing loaded
        // from the network, no document type read from outside, only the
        // predefined entities (predefinedEntity), so a reference to one the
        // document declares stops the parse instead of expanding it; large
        // documents up to our own caps below.
        xmlCtxtUseOptions(m_context, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_HUGE);
    }
    // Counted across chunks and before parsing, so the chunk that crosses the cap is not parsed at
    // all.
    m_bytesRead += data.size();
    if (!withinLimit(m_bytesRead, GBXMLNodeDocument::kMaximumDataLength, "The XML data is too long"))
        return;
    xmlParseChunk(m_context, bytes, int(data.size()), 0);
}

bool SFSXMLReader::withinLimit(std::size_t size, std::size_t limit, const char* description)
{
    if (size <= limit)
        return true;
    if (m_exceededLimit)
        return false;
    // Set before reporting, so an excess is reported once and later chunks are ignored. A size
    // equal to the limit still passes.
    m_exceededLimit = true;
    if (m_context)
        xmlStopParser(m_context);
    processParsingError(description);
    return false;
}

// Handlers go first, so nothing more is reported. The context is stopped but not freed, because a
// handler may call this from inside xmlParseChunk, which still needs it on return.
void SFSXMLReader::stopParsing()
{
    removeAllHandlers();
    if (m_context)
        xmlStopParser(m_context);
}

void SFSXMLReader::finalizeParsing()
{
    // The last argument tells libxml2 the document has ended, which brings out errors such as an
    // unclosed element. It must run while the error handler is still registered.
    if (m_context && !m_exceededLimit)
        xmlParseChunk(m_context, nullptr, 0, 1);
    removeAllHandlers();
}

void SFSXMLReader::processStartElement(const char* localName, const char* prefix, int attributesCount, const unsigned char** attributes)
{
    if (!withinLimit(m_depth + 1, GBXMLNodeDocument::kMaximumDepth, "The XML data nests elements too deeply"))
        return;
    if (!m_currentPath.append(localName, prefix))
        return;
    ++m_depth;
    const Handlers* handlers = handlersForCurrentPath();
    // Saved before the start block runs, so a registration change made by that block shows as a
    // different count when the element closes.
    m_open.push_back({ handlers, m_registrations });
    // One flag serves the latest opened element: a child overwrites it and leaves it false on
    // closing, so an element block runs just for elements without child elements.
    m_processElementData = handlers && handlers->element;
    // The attributes reach only this path's blocks: made only for them.
    std::optional<Attributes> dictionary;
    if (handlers && attributesCount >= 1 && attributes) {
        dictionary.emplace();
        for (int i = 0; i < attributesCount; ++i) {
            // libxml2 passes five pointers per attribute: local name, prefix, namespace, value
            // start and value end. The third attribute thus begins at index 10. The value has no
            // terminator, hence the end pointer, and the key leaves out the prefix.
            const unsigned char* const* entry = attributes + 5 * i;
            if (!entry[0])
                continue;
            const char* begin = reinterpret_cast<const char*>(entry[3]);
            const char* end = reinterpret_cast<const char*>(entry[4]);
            (*dictionary)[reinterpret_cast<const char*>(entry[0])] = begin && end && end > begin ? std::string(begin, end) : std::string();
        }
    }
    m_attributes = std::move(dictionary);
    if (handlers && handlers->containerStart) {
        // A copy: the handler may change the registrations.
        StartHandler start = handlers->containerStart;
        start(m_attributes);
    }
}

void SFSXMLReader::processElementData(const char* data, int size)
{
    if (!data || size <= 0 || !m_processElementData)
        return;
    // One text may arrive in several pieces, so the cap applies to their sum.
    if (!withinLimit(m_characterData.size() + std::size_t(size), GBXMLNodeDocument::kMaximumTextLength, "The XML data holds a text that is too long"))
        return;
    m_characterData.append(data, std::size_t(size));
}

void SFSXMLReader::processEndElement(const char* localName, const char* prefix)
{
    // Looked up before the path is shortened. The saved pointer counts only while no registration
    // has changed: saved at 3 with the count now 4, the path is searched afresh, as the entry may
    // be gone.
    const Handlers* handlers = !m_open.empty() && m_open.back().registrations == m_registrations ? m_open.back().handlers
                                                                                                  : handlersForCurrentPath();
    // Copies: a handler may change the registrations.
    EndHandler endHandler = handlers ? handlers->containerEnd : nullptr;
    ElementHandler elementHandler = handlers && m_processElementData ? handlers->element : nullptr;
    if (!m_currentPath.remove(localName, prefix))
        return;
    --m_depth;
    if (!m_open.empty())
        m_open.pop_back();
    if (endHandler)
        endHandler();
    if (m_processElementData) {
        if (elementHandler) {
            std::optional<std::string> text;
            // No character data gives no value, while blanks alone give an empty string.
            if (!m_characterData.empty())
                text = sfs_xml_reader::trimmed(m_characterData);
            elementHandler(text, m_attributes);
        }
        m_characterData.clear();
        m_processElementData = false;
    }
    m_attributes.reset();
}

// Serves both libxml2's errors and the reader's own limits; without an error handler the message
// is dropped.
void SFSXMLReader::processParsingError(const std::string& message)
{
    if (!m_errorHandler)
        return;
    platform::Value info;
    if (!message.empty()) {
        info = platform::Value::dictionary();
        info[kSFSXMLReaderErrorInfoKey] = platform::Value(message);
    }
    // A copy: the handler may stop the reader.
    auto handler = m_errorHandler;
    handler(platform::Error(kSFSXMLReaderErrorDomain, -1, info));
}
