#pragma once
// A small in-memory XML tree: documents, elements, attributes, namespace
// declarations, processing instructions and text, all nodes of one family.
// Names keep their prefixes as written; namespace declarations are children
// of their element like attributes. The keyed coder (MPXMLCoder) builds and
// reads these trees; nodes live on one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

class GBXMLNodeElement;
class GBXMLNodeDocument;

// Attribute name and value pairs, written in this order.
using GBXMLAttributes = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kGBXMLErrorDomain = "GBXMLErrorDomain";

class GBXMLNode : public platform::Object {
    PLATFORM_CLASS(GBXMLNode, platform::Object)
public:
    // Bit values, so that sets of kinds fit in one unsigned number.
    enum Kind : unsigned {
        kDocument = 1,
        kElement = 2,
        kAttribute = 4,
        kNamespace = 8,
        kProcessingInstruction = 16,
        kText = 32,
    };

    GBXMLNode() : GBXMLNode(kText) { }
    explicit GBXMLNode(unsigned kind) : m_kind(kind) { }

    // A document for kind 1, an element for kind 2, a plain node otherwise.
    static std::shared_ptr<GBXMLNode> nodeWithKind(unsigned kind);
    static std::shared_ptr<GBXMLNodeElement> XMLElementNodeWithName(std::string_view name,
        std::optional<std::string_view> text = std::nullopt, const GBXMLAttributes* attributes = nullptr);
    // Parses `data`; malformed or unreadable data gives an error in
    // kGBXMLErrorDomain carrying the parser's message and line.
    static platform::Result<std::shared_ptr<GBXMLNodeDocument>> XMLDocumentNodeWithData(const platform::Data& data);

    unsigned kind() const { return m_kind; }

    // For an attribute its local name, for a namespace declaration its
    // prefix, for a processing instruction its target.
    const std::string& localName() const { return stringOf(m_localName); }
    void setLocalName(std::string localName);

    // The stored prefix, else the prefix declared for XMLNamespace().
    std::string prefix() const;
    const std::string& storedPrefix() const { return stringOf(m_prefix); }
    void setPrefix(std::string prefix) { m_prefix = shared(std::move(prefix)); }

    // The namespace URI the node belongs to; empty for trees read from data.
    const std::string& XMLNamespace() const { return stringOf(m_namespace); }
    void setXMLNamespace(std::string uri) { m_namespace = shared(std::move(uri)); }

    std::shared_ptr<GBXMLNodeElement> parent() const;

    // An attribute's value, a namespace declaration's URI, a processing
    // instruction's data, a text node's characters; an element's text is all
    // its descendant text; a document has none.
    virtual std::optional<std::string> text() const;
    void setText(std::optional<std::string> text);

    // prefix:localName, or localName without prefix. Setting splits at the
    // first ":"; nothing changes nothing.
    std::string name() const;
    void setName(std::optional<std::string_view> name);

    // 0 without parent, else the parent's level plus 1.
    unsigned level() const;

    virtual std::optional<std::string> prefixForNamespace(std::string_view uri) const;

    virtual bool isEqual(const GBXMLNode& other) const;

    std::string XMLString() const;
    std::string XMLStringFormated() const;
    virtual void appendXMLString(std::string& out, bool formatted) const;

    // Names are immutable strings that the nodes of a document share.
    using SharedString = std::shared_ptr<const std::string>;

protected:
    friend class GBXMLNodeElement;
    friend class GBXMLParser;
    static const std::string& stringOf(const SharedString& s)
    {
        static const std::string empty;
        return s ? *s : empty;
    }
    static SharedString shared(std::string s) { return s.empty() ? nullptr : std::make_shared<const std::string>(std::move(s)); }
    // Sets both parts of the name at once, sharing the given strings.
    void setSharedName(SharedString prefix, SharedString localName);
    // The text as stored, without copying.
    const std::string* storedText() const { return m_hasText ? &m_text : nullptr; }
    std::string& mutableStoredText() { m_hasText = true; return m_text; }

private:
    unsigned m_kind;
    bool m_hasText { false };
    SharedString m_localName;
    SharedString m_prefix;
    SharedString m_namespace;
    std::string m_text;
    // The element whose children list holds this node; it clears the
    // pointer when it lets the node go (or goes itself), so a node kept
    // longer than its element sees no parent. Not a weak reference: one
    // for every node read cost two atomic counts each time.
    GBXMLNodeElement* m_parent { nullptr };
};
