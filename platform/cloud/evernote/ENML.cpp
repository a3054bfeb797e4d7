/*
 * Turns a note's ENML into an HTML page, and builds the ENML of a new note. For reading,
 * convertENMLToHTML parses the text into a libxml2 tree, refuses it on entity declarations, a
 * parse failure or a wrong root, then hands the root to a Renderer. The Renderer walks the tree
 * recursively and appends to one output string, copying only listed elements and attributes and
 * resolving en-media through a map keyed by body hash. Writing needs no tree: strings are joined
 * directly. Both directions send their text through escapeXML, so a change there alters the page
 * and the written note alike.
 */
#include "platform/cloud/evernote/ENML.h"

#include <libxml/HTMLparser.h>
#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

namespace platform::cloud::evernote {

namespace {

// The policy needs 'unsafe-inline' for styles, because default-src 'none' would otherwise make the
// browser ignore the style attributes that isSafeStyle lets through. Images load from file: only,
// so a referencer that hands out an http address gets an image element that stays blank.
constexpr std::string_view kPageHead =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src file:; style-src 'unsafe-inline'\">"
    "<meta name=\"viewport\" content=\"width=device-width\">"
    "</head><body>";
constexpr std::string_view kPageTail = "</body></html>\n";

// The HTML elements a note may hold.
const std::set<std::string, std::less<>>& keptElements()
{
    // Built on first use and shared by later calls; initialisation of a function-local static is
    // thread-safe. The names are lower case because renderElement lowers a name before looking it
    // up, so an entry with a capital would match nothing.
    static const std::set<std::string, std::less<>> elements {
        "a", "abbr", "acronym", "address", "area", "b", "bdo", "big", "blockquote", "br", "caption", "center", "cite",
        "code", "col", "colgroup", "dd", "del", "dfn", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5",
        "h6", "hr", "i", "ins", "kbd", "li", "ol", "p", "pre", "q", "s", "samp", "small", "span", "strike", "strong",
        "sub", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var",
    };
    return elements;
}

// Written without an end tag.
bool isVoidElement(std::string_view name)
{
    // renderElement returns after the start tag for these names, so any children they have in the
    // note are not rendered. A void element added to keptElements must be added here too, or it
    // gets an end tag that HTML does not allow.
    return name == "br" || name == "hr" || name == "area" || name == "col";
}

// Presentation attributes; "href" and "style" are checked apart.
const std::set<std::string, std::less<>>& keptAttributes()
{
    // Adding a name here lets its value through on any kept element with escaping as the only
    // treatment. An attribute that can hold an address or code therefore needs its own test in
    // renderKeptAttributes instead of an entry here.
    static const std::set<std::string, std::less<>> attributes {
        "abbr", "align", "alt", "axis", "bgcolor", "border", "cellpadding", "cellspacing", "char", "charoff", "clear",
        "color", "cols", "colspan", "compact", "dir", "face", "frame", "headers", "height", "hspace", "lang", "noshade",
        "nowrap", "rows", "rowspan", "rules", "scope", "size", "span", "start", "summary", "title", "type", "valign",
        "value", "vspace", "width",
    };
    return attributes;
}

std::string lowered(std::string_view text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes from 0x80 up would be where char is signed.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A link that loads nothing until followed.
bool isSafeLink(std::string_view address)
{
    const std::string lower = lowered(address);
    // Browsers strip blanks and control characters from parts of an address before reading its
    // scheme, so an address that holds one is refused wherever it stands. A space inside an
    // otherwise ordinary https address is refused too.
    if (std::any_of(lower.begin(), lower.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; }))
        return false;
    // A list of permitted schemes, so a relative address such as "page.html" fails as well.
    // Failing costs the element only its href: the link text stays, as in <a>x</a>.
    return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
}

// A style that names no address and runs nothing: no escapes, no
// comments, no at-rules, and no function but the colour ones.
bool isSafeStyle(std::string_view style)
{
    const std::string lower = lowered(style);
    // Backslashes go first because CSS escapes can spell a function name the scan below would not
    // recognise: u\72l( means url(. Comments go because they could separate a name from what
    // follows it.
    if (lower.find_first_of("\\@<>") != std::string::npos || lower.find("/*") != std::string::npos)
        return false;
    // Each opening parenthesis is checked by walking back over letters, digits and hyphens to find
    // the name before it. In "color: rgb(1, 2, 3)" the parenthesis is at 10 and start stops at 7,
    // giving "rgb". In "width: expression(alert(1))" the first name is "expression", so the style
    // is refused. A parenthesis with no name before it yields an empty name and is refused too.
    for (std::size_t open = lower.find('('); open != std::string::npos; open = lower.find('(', open + 1)) {
        std::size_t start = open;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(lower[start - 1])) || lower[start - 1] == '-'))
            --start;
        const std::string_view function(lower.data() + start, open - start);
        if (function != "rgb" && function != "rgba" && function != "hsl" && function != "hsla")
            return false;
    }
    return true;
}

void appendEscaped(std::string& out, std::string_view text)
{
    // XML escaping serves for the HTML page as well, since HTML5 knows all five references, &apos;
    // included.
    out += escapeXML(text);
}

void appendUTF8(std::string& out, int c)
{
    // xmlCopyCharMultiByte writes no terminator, so the returned length decides how much is
    // appended. U+00A0 becomes the two bytes C2 A0.
    xmlChar buffer[8] = {};
    const int length = xmlCopyCharMultiByte(buffer, c);
    if (length > 0)
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string_view nameOf(const xmlNode* node)
{
    // A string_view built from a null pointer is undefined, hence the test; a nameless node gets
    // an empty name, which matches no element.
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

// Tells a missing attribute (nullopt) from an empty one (""). renderMedia relies on this to leave
// a note's own alt="" alone. The name is compared with its case, unlike in renderKeptAttributes.
std::optional<std::string> attribute(const xmlNode* node, const char* name)
{
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        if (a->ns || !a->name || std::string_view(reinterpret_cast<const char*>(a->name)) != name)
            continue;
        // libxml2 allocates the string and the caller owns it, so it is copied into text before
        // xmlFree. An attribute without content can yield null, which becomes "".
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

// Holds the output and the hash lookup for one conversion. It keeps a reference to the referencer
// and pointers into the resource vector, so both must outlive it and the vector must not change
// meanwhile; convertENMLToHTML uses it within a single call.
class Renderer {
public:
    Renderer(const std::vector<Resource>& resources, const ResourceReferencer& referencer) : m_referencer(referencer)
    {
        for (const Resource& r : resources) {
            // Keys are lower-case hexadecimal, the form renderMedia looks up. Resources without a
            // hash stay out, so an en-media without a hash attribute, looked up as "", finds
            // nothing. When two resources share a hash, emplace keeps the first.
            const std::string hash = hexadecimalBodyHash(r);
            if (!hash.empty())
                m_resources.emplace(hash, &r);
        }
    }

    void renderChildren(const xmlNode* node)
    {
        for (const xmlNode* child = node->children; child; child = child->next)
            render(child);
    }

    void renderKeptAttributes(const xmlNode* node, std::string_view element)
    {
        // Namespaced attributes such as xlink:href are skipped before their local name is looked
        // at. Names are lowered first, so ONMOUSEOVER is judged as onmouseover and, not being
        // listed, is dropped.
        for (const xmlAttr* a = node->properties; a; a = a->next) {
            if (a->ns || !a->name)
                continue;
            const std::string name = lowered(reinterpret_cast<const char*>(a->name));
            xmlChar* raw = xmlNodeListGetString(node->doc, a->children, 1);
            const std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
            xmlFree(raw);
            // The type of an en-media names a MIME type, which means nothing on an img, whereas on
            // a list element type is presentation. Neither href nor style is in the list, so both
            // start out as dropped and stay only if their own test passes.
            bool keep = keptAttributes().contains(name) && !(element == "img" && name == "type");
            if (name == "href")
                keep = (element == "a" || element == "area") && isSafeLink(value);
            else if (name == "style")
                keep = isSafeStyle(value);
            if (!keep)
                continue;
            m_out += ' ';
            m_out += name;
            m_out += "=\"";
            // The parser has already resolved references in the value, so it must be escaped
            // again: a?b=1&amp;c=2 arrives with a bare & and leaves as &amp;. A quotation mark
            // would otherwise end the attribute early.
            appendEscaped(m_out, value);
            m_out += '"';
        }
    }

    void renderElement(const xmlNode* node)
    {
        // nameOf gives the local name without its prefix, so this test must come before any lookup
        // by name. Otherwise an element from another vocabulary, such as an SVG a, would pass as
        // the HTML one.
        if (node->ns)
            return;
        const std::string name = lowered(nameOf(node));
        if (name == "en-media") {
            renderMedia(node);
            return;
        }
        if (name == "en-todo") {
            m_out += "<input type=\"checkbox\" disabled=\"disabled\"";
            // Any letter case of "true" ticks the box; another value or no attribute leaves it
            // clear. The box is disabled, so the reader of the page cannot change it.
            if (lowered(attribute(node, "checked").value_or("")) == "true")
                m_out += " checked=\"checked\"";
            m_out += '>';
            return;
        }
        if (name == "en-note") {
            m_out += "<div class=\"en-note\"";
            // Passing "div" as the element means an href on en-note is dropped, while its style
            // and other presentation attributes carry over to the div.
            renderKeptAttributes(node, "div");
            m_out += '>';
            renderChildren(node);
            m_out += "</div>";
            return;
        }
        // Scripts, style sheets, frames, objects, forms, encrypted text
        // and anything else unknown go with their content.
        if (!keptElements().contains(name))
            return;
        // The name can be written without escaping because it equals an entry of keptElements by
        // now.
        m_out += '<';
        m_out += name;
        renderKeptAttributes(node, name);
        m_out += '>';
        if (isVoidElement(name))
            return;
        renderChildren(node);
        m_out += "</";
        m_out += name;
        m_out += '>';
    }

    void renderMedia(const xmlNode* node)
    {
        // Lowered to match the map's keys, so a hash written in capitals in the note still finds
        // its resource. A hash with no match writes nothing at all.
        const std::string hash = lowered(attribute(node, "hash").value_or(""));
        const auto found = m_resources.find(hash);
        if (found == m_resources.end())
            return;
        const Resource& resource = *found->second;
        // The resource's own MIME type wins over the one the element claims, so the note cannot
        // make a PDF appear as an image when the resource states its type.
        const std::string type = lowered(resource.mime.value_or(attribute(node, "type").value_or("")));
        // Calling an empty std::function throws, so a missing referencer is treated like one that
        // gives no address.
        const std::optional<std::string> address = m_referencer ? m_referencer(resource) : std::nullopt;
        std::string label;
        if (const std::string* fileName = resource.fileName())
            label = *fileName;
        else
            label = resource.guid.value_or(hash);
        // An image without an address falls through to the span below and shows its label instead
        // of a broken picture. The address comes from the caller, so it is escaped but not put
        // through isSafeLink, which would refuse a relative path such as res/img-1.
        if (type.starts_with("image/") && address) {
            m_out += "<img src=\"";
            appendEscaped(m_out, *address);
            m_out += '"';
            // Compound assignment groups from the right: the closing quotation mark is added to
            // the escaped label first, then that text is appended after alt=". The result is
            // alt="photo.png".
            if (!attribute(node, "alt"))
                (m_out += " alt=\"") += escapeXML(label) += '"';
            renderKeptAttributes(node, "img");
            m_out += '>';
            return;
        }
        if (address) {
            m_out += "<a class=\"en-media\" href=\"";
            appendEscaped(m_out, *address);
            m_out += "\">";
        } else {
            m_out += "<span class=\"en-media\">";
        }
        appendEscaped(m_out, label);
        m_out += address ? "</a>" : "</span>";
    }

    void render(const xmlNode* node)
    {
        // Comments, processing instructions and other node types reach the default branch and
        // write nothing. Recursion through render goes as deep as the document nests, which the
        // parser's own depth limit bounds.
        switch (node->type) {
        case XML_ELEMENT_NODE:
            renderElement(node);
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // Text arrives with its references resolved, so &lt;tag&gt; is held as <tag> and would
            // become markup if written unescaped. CDATA content needs the same treatment.
            if (node->content)
                appendEscaped(m_out, reinterpret_cast<const char*>(node->content));
            break;
        case XML_ENTITY_REF_NODE:
            // Not substituted by the parser: HTML's named characters are
            // written as characters, others are left out.
            if (const htmlEntityDesc* entity = htmlEntityLookup(node->name))
                appendUTF8(m_out, static_cast<int>(entity->value));
            break;
        default:
            break;
        }
    }

    // Moves the output away, so it is meant to be called once, after rendering has finished.
    std::string take() { return std::move(m_out); }

private:
    const ResourceReferencer& m_referencer;
    std::map<std::string, const Resource*, std::less<>> m_resources;
    std::string m_out;
};

struct ParseState {
    bool declaresEntities { false };
};

// Stands in place of libxml2's own handler, so the entity is not recorded either. Stopping here
// ends the parse at the first declaration reported, before a later reference can expand it.
void refuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseState*>(parser->_private)->declaresEntities = true;
    xmlStopParser(parser);
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
// Freeing a parser context does not free the document it built, so each has its own deleter.
struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

Error enmlError(int code, const char* description)
{
    return Error(kENMLErrorDomain, code, Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(description) } }));
}

} // namespace

std::string escapeXML(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[index]);
        if (c < 0x80) {
            // Characters below 0x80 are their own encoding. Of the control characters below 0x20,
            // only tab, line feed and carriage return pass xmlIsChar_ch; the others are skipped.
            ++index;
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (xmlIsChar_ch(c))
                    out += static_cast<char>(c);
            }
            continue;
        }
        // On input, length is the number of bytes that may be read, capped at the four a character
        // can take, so a sequence cut off at the end of the text is not read past. On output it is
        // the number of bytes used.
        int length = static_cast<int>(std::min<std::size_t>(text.size() - index, 4));
        const int code = xmlGetUTF8Char(reinterpret_cast<const unsigned char*>(text.data() + index), &length);
        if (code < 0 || length <= 0) {
            ++index; // not UTF-8: the byte is left out
            continue;
        }
        // Only the shortest form of a character XML can hold is kept
        // (an overlong form is no UTF-8).
        xmlChar canonical[8] = {};
        // Encodes the character anew and compares. C1 BF would stand for U+007F, which needs one
        // byte, not two, so the lengths differ and it is dropped. ED A0 80 is the surrogate D800,
        // which xmlIsCharQ rejects.
        const int canonicalLength = xmlCopyCharMultiByte(canonical, code);
        if (xmlIsCharQ(code) && canonicalLength == length
            && std::equal(canonical, canonical + length, reinterpret_cast<const unsigned char*>(text.data() + index)))
            out.append(text.data() + index, static_cast<std::size_t>(length));
        index += static_cast<std::size_t>(length);
    }
    return out;
}

std::string hexadecimalBodyHash(const Resource& resource)
{
    if (!resource.data.bodyHash || resource.data.bodyHash->empty())
        return {};
    const std::string& hash = *resource.data.bodyHash;
    // Raw hash bytes normally include some that are no hexadecimal digit, and these go to the loop
    // below, where 0x90 becomes "90".
    const bool isHex = hash.size() % 2 == 0
        && std::all_of(hash.begin(), hash.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
    if (isHex)
        return lowered(hash);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : hash) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xf];
    }
    return out;
}

Result<std::string> convertENMLToHTML(std::string_view enml, const std::vector<Resource>& resources, const ResourceReferencer& referencer)
{
    // xmlCtxtReadMemory takes the size as an int, so a larger note would be cut or turn negative
    // in the cast.
    if (enml.size() > static_cast<std::size_t>(INT32_MAX))
        return enmlError(kENMLNotWellFormedError, "The note is too large.");
    std::unique_ptr<xmlParserCtxt, ContextDeleter> parser(xmlNewParserCtxt());
    if (!parser)
        return enmlError(kENMLNotWellFormedError, "The note could not be read.");
    ParseState state;
    // Both hooks must be in place before the parse begins. The state sits on the stack and is
    // reached through _private, so it must live until the parse returns.
    parser->_private = &state;
    parser->sax->entityDecl = refuseEntityDeclaration;
    // No network, no DTD, no entity substitution, no default attributes,
    // no messages on the standard error.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocumentDeleter> document(
        xmlCtxtReadMemory(parser.get(), enml.data(), static_cast<int>(enml.size()), nullptr, "UTF-8", options));
    // Tested before the document, because a stopped parse also yields no document and would
    // otherwise be reported as not well-formed.
    if (state.declaresEntities)
        return enmlError(kENMLEntityDeclarationError, "The note declares entities.");
    if (!document)
        return enmlError(kENMLNotWellFormedError, "The note is not well-formed.");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // The root's name must match exactly, in lower case, though renderElement would accept other
    // cases further down.
    if (!root || root->ns || nameOf(root) != "en-note")
        return enmlError(kENMLNoNoteError, "The note has no en-note element.");

    Renderer renderer(resources, referencer);
    renderer.render(root);
    std::string page(kPageHead);
    page += renderer.take();
    page += kPageTail;
    return page;
}

std::string enMediaElement(const Resource& resource)
{
    std::string out = "<en-media type=\"";
    out += escapeXML(resource.mime.value_or(""));
    out += "\" hash=\"";
    out += escapeXML(resource.data.bodyHash.value_or(""));
    out += "\"/>";
    return out;
}

std::string writeNoteENML(std::string_view dtdAddress, const std::vector<Resource>& resources, std::string_view sentFromLine)
{
    // The XML declaration has to be the very first characters of the document, so nothing may be
    // put in front of it.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE en-note SYSTEM \"";
    // A system literal knows no references: a quotation mark is left out.
    for (char c : dtdAddress)
        if (c != '"' && static_cast<unsigned char>(c) >= 0x20)
            out += c;
    out += "\">\n<en-note>";
    for (const Resource& resource : resources)
        out += enMediaElement(resource);
    // Written even when there are no resources, so the line of text is preceded by a line feed in
    // either case.
    out += '\n';
    out += escapeXML(sentFromLine);
    out += "</en-note>";
    return out;
}

} // namespace platform::cloud::evernote
