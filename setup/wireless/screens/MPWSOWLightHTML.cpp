/*
 * Turns a short HTML message into styled text by letting libxml2 build a tree and walking it depth
 * first. attributedStringFromLightHTML parses, finds the body and hands its children to
 * appendNodes, which adds runs to one output string and passes the bold state down the recursion.
 * Line breaks that end up last are cut off after the walk. No state is kept between calls.
 */
#include "setup/wireless/screens/MPWSOWLightHTML.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace wsow_light_html {

// xmlFreeDoc frees the whole tree, so node pointers taken from the document are valid only while
// its unique_ptr lives.
struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// The HTML parser gives tag names in lower case, so "<B>" matches here too.
bool isBoldTag(const xmlNode& node)
{
    const char* name = reinterpret_cast<const char*>(node.name);
    return std::strcmp(name, "b") == 0 || std::strcmp(name, "strong") == 0;
}

// Adds nothing at the start or after an existing break, so "<div><p>a</p></div>" gives one break,
// not two.
void appendBreak(platform::AttributedString& out, const platform::TextAttributes& attributes)
{
    if (!out.empty() && out.string().back() != '\n')
        out.append("\n", attributes);
}

void appendNodes(const xmlNode* node, bool bold, platform::AttributedString& out, const platform::Font& regular,
    const platform::Font& bold_face, int depth)
{
    // The messages are a sentence or two; a deeper tree is no message of ours.
    if (depth > 64)
        return;
    for (; node; node = node->next) {
        platform::TextAttributes attributes;
        attributes.font = bold ? bold_face : regular;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                out.append(reinterpret_cast<const char*>(node->content), attributes);
        } else if (node->type == XML_ELEMENT_NODE) {
            const char* name = reinterpret_cast<const char*>(node->name);
            if (std::strcmp(name, "br") == 0) {
                out.append("\n", attributes);
                continue;
            }
            // Bold is inherited: in "<b>a<i>c</i></b>" the "c" stays bold. Only children recurse;
            // siblings go through the loop and cost no depth.
            appendNodes(node->children, bold || isBoldTag(*node), out, regular, bold_face, depth + 1);
            if (std::strcmp(name, "p") == 0 || std::strcmp(name, "div") == 0)
                appendBreak(out, attributes);
        }
    }
}

} // namespace wsow_light_html

namespace wsow_screens {

platform::AttributedString attributedStringFromLightHTML(const std::string& html, const platform::Font& regular,
    const platform::Font& bold)
{
    using namespace wsow_light_html;
    platform::AttributedString out;
    if (html.empty())
        return out;
    // The text is wrapped so that libxml2 reads it as a fragment of UTF-8.
    const std::string document = "<html><head><meta charset='utf-8'></head><body>" + html + "</body></html>";
    std::unique_ptr<xmlDoc, DocumentFree> parsed(htmlReadMemory(document.data(), int(document.size()), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOBLANKS));
    // Without a tree the message is still shown, with its tags as plain text.
    if (!parsed) {
        platform::TextAttributes plain;
        plain.font = regular;
        out.append(html, plain);
        return out;
    }
    const xmlNode* root = xmlDocGetRootElement(parsed.get());
    const xmlNode* body = nullptr;
    for (const xmlNode* child = root ? root->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(child->name), "body") == 0)
            body = child;
    if (body)
        appendNodes(body->children, false, out, regular, bold, 0);
    // Each pass rebuilds the text one character shorter. For "Hi" and a separate "\n" run, the
    // length is 3 and the cut is at 2, so the second run (start 2, end 2) is dropped.
    while (!out.empty() && out.string().back() == '\n') {
        platform::AttributedString trimmed;
        for (const auto& run : out.runs()) {
            const std::size_t end = std::min(run.start + run.length, out.length() - 1);
            if (run.start < end)
                trimmed.append(out.string().substr(run.start, end - run.start), run.attributes);
        }
        out = trimmed;
    }
    return out;
}

} // namespace wsow_screens
