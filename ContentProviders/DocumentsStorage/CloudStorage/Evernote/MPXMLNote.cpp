#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPXMLNote.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>

namespace {

constexpr std::string_view kMetaSnippet = "<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\" />";
constexpr std::size_t kMaximumHashBytes = 128;

struct ParseState {
    bool declaresEntities { false };
};

void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseState*>(parser->_private)->declaresEntities = true;
    xmlStopParser(parser);
}

xmlDocPtr parse(std::string_view text)
{
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    ParseState state;
    parser->_private = &state;
    parser->sax->entityDecl = refuseEntityDeclaration;
    xmlDocPtr document = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeParserCtxt(parser);
    if (state.declaresEntities && document) {
        xmlFreeDoc(document);
        return nullptr;
    }
    return document;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes a hash text stands for; none for a character that is no
// hexadecimal digit or a digit left alone at the end.
std::optional<platform::Data> decodeHash(std::string_view text)
{
    platform::Data bytes;
    for (std::size_t index = 0; index < text.size() && bytes.size() < kMaximumHashBytes; index += 2) {
        if (index + 1 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[index]);
        const int low = hexValue(text[index + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

} // namespace

std::unique_ptr<MPXMLNote> MPXMLNote::initWithXMLString(std::string_view text)
{
    if (const auto zero = text.find('\0'); zero != std::string_view::npos)
        text = text.substr(0, zero);
    if (text.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    xmlDocPtr document = parse(text);
    if (!document)
        return nullptr;
    std::unique_ptr<MPXMLNote> note(new MPXMLNote(document));
    note->adjustNote();
    return note;
}

MPXMLNote::~MPXMLNote()
{
    if (m_xPath)
        xmlXPathFreeContext(m_xPath);
    xmlFreeDoc(m_document);
}

void MPXMLNote::adjustNote()
{
    xmlNodePtr root = xmlDocGetRootElement(m_document);
    if (!root)
        return;
    if (xmlNodePtr first = xmlFirstElementChild(root)) {
        xmlDocPtr snippet = xmlReadMemory(kMetaSnippet.data(), static_cast<int>(kMetaSnippet.size()), nullptr, nullptr, XML_PARSE_NONET);
        if (snippet) {
            if (xmlNodePtr meta = xmlDocGetRootElement(snippet)) {
                if (xmlNodePtr copy = xmlDocCopyNode(meta, m_document, 1))
                    if (!xmlAddPrevSibling(first, copy))
                        xmlFreeNode(copy);
            }
            xmlFreeDoc(snippet);
        }
    }
    xmlNodeSetName(root, reinterpret_cast<const xmlChar*>("html"));
}

_xmlXPathContext* MPXMLNote::xPath()
{
    if (!m_xPath)
        m_xPath = xmlXPathNewContext(m_document);
    return m_xPath;
}

_xmlNode* MPXMLNote::xmlNodeForHashKey(const platform::Data& hash)
{
    xmlXPathContextPtr context = xPath();
    if (!context)
        return nullptr;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>("/descendant-or-self::node()[name()='en-media']/@hash"), context);
    if (!result)
        return nullptr;
    xmlNodePtr found = nullptr;
    if (result->nodesetval) {
        for (int index = 0; index < result->nodesetval->nodeNr && !found; ++index) {
            xmlNodePtr attribute = result->nodesetval->nodeTab[index];
            if (!attribute || attribute->type != XML_ATTRIBUTE_NODE)
                continue;
            xmlChar* value = xmlNodeGetContent(attribute);
            const std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            if (decodeHash(text) == hash)
                found = attribute->parent;
        }
    }
    xmlXPathFreeObject(result);
    return found;
}

void MPXMLNote::replaceMedia(const platform::Data& hash, std::string_view address)
{
    xmlNodePtr media = xmlNodeForHashKey(hash);
    if (!media)
        return;
    const std::string value(address);
    xmlSetProp(media, reinterpret_cast<const xmlChar*>("src"), reinterpret_cast<const xmlChar*>(value.c_str()));
    xmlNodeSetName(media, reinterpret_cast<const xmlChar*>("img"));
}

std::string MPXMLNote::XMLString() const
{
    xmlNodePtr root = xmlDocGetRootElement(m_document);
    if (!root)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    std::string out;
    if (xmlNodeDump(buffer, m_document, root, 0, 1) >= 0)
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return out;
}
