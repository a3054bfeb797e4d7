#pragma once
// Test helper: reads an XML document with namespace processing on and
// lists its elements by namespace URI and local name, so that tests check
// what a document says rather than the prefixes it happens to use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scanning_testing {

struct NamespacedAttribute {
    std::string namespaceURI; // empty for an attribute without a prefix
    std::string localName;
    std::string value;
};

struct NamespacedElement {
    std::string namespaceURI; // empty when the element is in no namespace
    std::string localName;
    std::string text; // the text of an element with no child elements, else empty
    std::vector<NamespacedAttribute> attributes;
};

// Every element in document order; none when the text is not well-formed
// XML (an undeclared prefix included).
[[nodiscard]] std::optional<std::vector<NamespacedElement>> namespacedElements(std::string_view xml);

// The first element with that namespace and local name.
[[nodiscard]] const NamespacedElement* findElement(const std::vector<NamespacedElement>& elements, std::string_view namespaceURI,
    std::string_view localName);

} // namespace scanning_testing
