/*
 * Parses XML with libxml2 and flattens the tree into a vector of elements. namespacedElements()
 * parses and checks the text, collect() walks the tree and copies each string out, and
 * findElement() searches the result. The copies let the libxml2 document be freed before the
 * vector is returned.
 */
#include "scanning/testing/NamespacedElements.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

namespace scanning_testing {

namespace namespaced_elements_detail {

// libxml2 gives a null pointer for a missing string, such as the value of an empty attribute; it
// becomes an empty string here.
std::string text(const xmlChar* value)
{
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

// Strings that libxml2 allocates for the caller must go back through xmlFree, not delete.
struct XMLFree {
    void operator()(xmlChar* value) const { xmlFree(value); }
};
using OwnedText = std::unique_ptr<xmlChar, XMLFree>;

bool hasChildElements(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// The loop goes along siblings and the recursion goes down, so the depth of calls follows the
// nesting of the document. Pushing an element before visiting its children gives document order:
// <a><b/></a><!-- --> lists a, then b.
void collect(const xmlNode* node, std::vector<NamespacedElement>& out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        NamespacedElement element;
        element.namespaceURI = node->ns ? text(node->ns->href) : std::string();
        element.localName = text(node->name);
        if (!hasChildElements(node)) {
            OwnedText content(xmlNodeGetContent(node));
            element.text = text(content.get());
        }
        // Namespace declarations are not in this list, as libxml2 keeps them apart from the
        // attributes.
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            OwnedText value(xmlNodeListGetString(node->doc, attribute->children, 1));
            element.attributes.push_back({ attribute->ns ? text(attribute->ns->href) : std::string(), text(attribute->name), text(value.get()) });
        }
        out.push_back(std::move(element));
        collect(node->children, out);
    }
}

} // namespace namespaced_elements_detail

std::optional<std::vector<NamespacedElement>> namespacedElements(std::string_view xml)
{
    // Namespace errors (an undeclared prefix) are errors here, not warnings.
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return std::nullopt;
    xmlDocPtr document = xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Read both flags before the context is freed. An undeclared prefix clears only nsWellFormed,
    // so wellFormed alone would let it through.
    const bool wellFormed = document && context->wellFormed && context->nsWellFormed;
    xmlFreeParserCtxt(context);
    std::optional<std::vector<NamespacedElement>> elements;
    if (wellFormed) {
        elements.emplace();
        namespaced_elements_detail::collect(xmlDocGetRootElement(document), *elements);
    }
    xmlFreeDoc(document);
    return elements;
}

// The pointer leads into the caller's vector and lasts only while that vector lives and is not
// changed. It is null when nothing matches.
const NamespacedElement* findElement(const std::vector<NamespacedElement>& elements, std::string_view namespaceURI, std::string_view localName)
{
    auto found = std::find_if(elements.begin(), elements.end(),
        [&](const NamespacedElement& element) { return element.namespaceURI == namespaceURI && element.localName == localName; });
    return found == elements.end() ? nullptr : &*found;
}

} // namespace scanning_testing
