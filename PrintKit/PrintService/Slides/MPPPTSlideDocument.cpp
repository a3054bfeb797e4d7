/*
 * Keeps one slide as a libxml2 HTML tree and maps its rectangle to the slide element's style text.
 * The rectangle exists twice: as the cached m_frame and as entries in the attribute. frame() fills
 * the cache through styles(), which parses the attribute anew on each call, and setFrame() updates
 * the cache and then rewrites the attribute. Children are dumped in the order they were added, so
 * style nodes have to be added before the slide.
 */
#include "PrintKit/PrintService/Slides/MPPPTSlideDocument.h"

#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace slide_document_detail {

constexpr const char* kStyleAttribute = "style";

std::string_view trimmed(std::string_view text)
{
    // The cast is needed because std::isspace is undefined for negative char values, which
    // non-ASCII bytes can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The integer a text starts with, after leading blanks: "120px" is 120, a
// text without digits 0.
int leadingInteger(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace slide_document_detail

std::unique_ptr<MPPPTSlideDocument> MPPPTSlideDocument::create()
{
    htmlDocPtr doc = htmlNewDocNoDtD(nullptr, nullptr);
    if (!doc)
        return nullptr;
    return std::unique_ptr<MPPPTSlideDocument>(new MPPPTSlideDocument(doc));
}

MPPPTSlideDocument::~MPPPTSlideDocument()
{
    // Frees the whole tree, including the style and slide nodes added to it, so callers must not
    // free those themselves.
    if (m_doc)
        xmlFreeDoc(m_doc);
}

void MPPPTSlideDocument::addStyleNode(xmlNode* node)
{
    if (node)
        xmlAddChild(reinterpret_cast<xmlNodePtr>(m_doc), node);
}

void MPPPTSlideDocument::addSlideNode(xmlNode* node)
{
    // A refused node is not attached to the tree, so the caller still has to free it.
    if (!node || m_rawSlide)
        return;
    m_rawSlide = node;
    xmlAddChild(reinterpret_cast<xmlNodePtr>(m_doc), node);
}

std::map<std::string, std::string> MPPPTSlideDocument::styles() const
{
    std::map<std::string, std::string> entries;
    if (!m_rawSlide)
        return entries;
    // xmlGetProp returns an allocated copy; it goes into a std::string and is released at once,
    // before the parsing.
    xmlChar* attribute = xmlGetProp(m_rawSlide, reinterpret_cast<const xmlChar*>(slide_document_detail::kStyleAttribute));
    if (!attribute)
        return entries;
    std::string text(reinterpret_cast<const char*>(attribute));
    xmlFree(attribute);

    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t end = rest.find(';');
        std::string_view piece = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The name ends at the first ":"; the value keeps any further ones.
        std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = slide_document_detail::trimmed(piece.substr(0, colon));
        if (name.empty())
            continue;
        // When a name occurs twice, the later entry wins.
        entries[std::string(name)] = std::string(piece.substr(colon + 1));
    }
    return entries;
}

platform::Rect MPPPTSlideDocument::frame()
{
    // An empty rectangle doubles as "not read yet", so a slide without a usable size is parsed
    // again on each call, and a slide added after a first call is still noticed.
    if (m_frame.isEmpty()) {
        auto entries = styles();
        auto number = [&](const char* name) {
            auto found = entries.find(name);
            return found == entries.end() ? 0 : slide_document_detail::leadingInteger(found->second);
        };
        m_frame = platform::Rect(number("left"), number("top"), number("width"), number("height"));
    }
    return m_frame;
}

void MPPPTSlideDocument::setFrame(const platform::Rect& frame)
{
    if (frame == m_frame)
        return;
    m_frame = frame;
    if (!m_rawSlide)
        return;
    // Starts from the current entries so that unrelated ones survive. The map is sorted by name,
    // so the text is written in that order, such as height, left, top, width.
    auto entries = styles();
    // The cast drops the fraction, so 10.7 is written as "10" while m_frame keeps 10.7.
    entries["left"] = std::to_string(static_cast<int>(frame.origin.x));
    entries["top"] = std::to_string(static_cast<int>(frame.origin.y));
    entries["width"] = std::to_string(static_cast<int>(frame.size.width));
    entries["height"] = std::to_string(static_cast<int>(frame.size.height));
    std::string text;
    for (const auto& [name, value] : entries)
        text += name + ":" + value + "; ";
    xmlSetProp(m_rawSlide, reinterpret_cast<const xmlChar*>(slide_document_detail::kStyleAttribute),
        reinterpret_cast<const xmlChar*>(text.c_str()));
}

std::string MPPPTSlideDocument::dump() const
{
    xmlChar* buffer = nullptr;
    int size = 0;
    // The buffer is allocated by libxml2 and has to be released with xmlFree; it stays null on
    // failure, which gives an empty text.
    htmlDocDumpMemory(m_doc, &buffer, &size);
    if (!buffer)
        return {};
    std::string text(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(size));
    xmlFree(buffer);
    return text;
}
