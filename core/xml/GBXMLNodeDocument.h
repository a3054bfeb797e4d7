#pragma once
// The top of an XML tree: processing instructions and one root element.
// Serialises its children as they are, with no declaration of its own.
// A tree lives on one thread at a time (GBXMLNode.h).

#include <memory>

#include "core/xml/GBXMLNodeElement.h"

class GBXMLNodeDocument : public GBXMLNodeElement {
    PLATFORM_CLASS(GBXMLNodeDocument, GBXMLNodeElement)
public:
    GBXMLNodeDocument() : GBXMLNodeElement(kDocument) { }

    // Limits past which data is refused with an error rather than read: the
    // whole document (checked before parsing), one text node or attribute
    // value, one name (of an element, attribute or processing
    // instruction), and the nesting of elements.
    static constexpr std::size_t kMaximumDataLength = 64u << 20;
    static constexpr std::size_t kMaximumTextLength = 10'000'000;
    static constexpr std::size_t kMaximumNameLength = 50'000;
    static constexpr std::size_t kMaximumDepth = 256;

    // Parses `data` with namespace processing off: qualified names and
    // "xmlns" attributes arrive as written. Text between top-level items is
    // dropped, text inside elements (whitespace included) is kept; comments
    // are not kept; CDATA sections become text. External entities and DTDs
    // are never loaded.
    static platform::Result<std::shared_ptr<GBXMLNodeDocument>> initWithXMLData(const platform::Data& data);

    unsigned allowedChildKinds() const override { return kElement | kProcessingInstruction; }
    std::shared_ptr<GBXMLNodeElement> rootElement() const { return m_rootElement; }
    void setRootElement(std::shared_ptr<GBXMLNodeElement> root) { m_rootElement = std::move(root); }

    std::optional<std::string> text() const override { return std::nullopt; }
    void appendXMLString(std::string& out, bool formatted) const override;

private:
    std::shared_ptr<GBXMLNodeElement> m_rootElement;
};
