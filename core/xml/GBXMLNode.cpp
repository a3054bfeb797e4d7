/*
 * Gives all nodes their shared behaviour: creation by kind, naming, stored text, comparison and
 * the written form of the kinds without children. Names are immutable shared strings, with null
 * standing for empty, and changes to a local name are reported to the parent element. Questions a
 * node can't answer alone, such as its level or the prefix for a namespace, travel up the raw
 * parent pointers. Writing appends to one caller-supplied string, and a node that can't be written
 * validly adds nothing to it.
 */
#include "core/xml/GBXMLNode.h"

#include "core/xml/GBXMLEscaping.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"

PLATFORM_DEFINE_CLASS(GBXMLNode);

// Kinds are compared as whole values, not as bits: 3 (document and element together) gives a plain
// node of kind 3.
std::shared_ptr<GBXMLNode> GBXMLNode::nodeWithKind(unsigned kind)
{
    if (kind == kDocument)
        return std::make_shared<GBXMLNodeDocument>();
    if (kind == kElement)
        return std::make_shared<GBXMLNodeElement>();
    return std::make_shared<GBXMLNode>(kind);
}

std::shared_ptr<GBXMLNodeElement> GBXMLNode::XMLElementNodeWithName(std::string_view name,
    std::optional<std::string_view> text, const GBXMLAttributes* attributes)
{
    auto element = std::make_shared<GBXMLNodeElement>();
    element->setName(name);
    // An empty but present text still adds a text child; only an absent one adds none.
    if (text) {
        auto textNode = std::make_shared<GBXMLNode>(kText);
        textNode->setText(std::string(*text));
        element->addChild(textNode);
    }
    if (attributes)
        element->addAttributes(*attributes);
    return element;
}

platform::Result<std::shared_ptr<GBXMLNodeDocument>> GBXMLNode::XMLDocumentNodeWithData(const platform::Data& data)
{
    return GBXMLNodeDocument::initWithXMLData(data);
}

void GBXMLNode::setLocalName(std::string localName)
{
    m_localName = shared(std::move(localName));
    if (m_parent)
        m_parent->childNameChanged();
}

// The strings are stored as given, and the parent hears of the change once, after both parts are
// in place.
void GBXMLNode::setSharedName(SharedString prefix, SharedString localName)
{
    m_prefix = std::move(prefix);
    m_localName = std::move(localName);
    if (m_parent)
        m_parent->childNameChanged();
}

std::string GBXMLNode::prefix() const
{
    if (m_prefix)
        return *m_prefix;
    if (!m_namespace)
        return {};
    // Looked up on each call and not stored, so the answer follows the node's current ancestors.
    return prefixForNamespace(*m_namespace).value_or(std::string());
}

std::shared_ptr<GBXMLNodeElement> GBXMLNode::parent() const
{
    if (!m_parent)
        return nullptr;
    // lock() gives null when no shared_ptr owns the parent any more, as during its destruction.
    return std::static_pointer_cast<GBXMLNodeElement>(m_parent->weak_from_this().lock());
}

std::optional<std::string> GBXMLNode::text() const
{
    if (!m_hasText)
        return std::nullopt;
    return m_text;
}

// m_hasText keeps nothing and an empty string apart, since m_text is empty for both.
void GBXMLNode::setText(std::optional<std::string> text)
{
    m_hasText = text.has_value();
    m_text = text ? std::move(*text) : std::string();
}

std::string GBXMLNode::name() const
{
    std::string p = prefix();
    if (p.empty())
        return localName();
    return p + ":" + localName();
}

void GBXMLNode::setName(std::optional<std::string_view> name)
{
    if (!name)
        return;
    // "a:b:c" gives prefix "a" and local name "b:c".
    auto colon = name->find(':');
    if (colon == std::string_view::npos || colon == 0) { // ":x" has no prefix to keep
        m_prefix.reset();
        setLocalName(std::string(*name));
        return;
    }
    // Set before the local name, whose setter notifies the parent, so the parent sees the complete
    // new name.
    m_prefix = shared(std::string(name->substr(0, colon)));
    setLocalName(std::string(name->substr(colon + 1)));
}

unsigned GBXMLNode::level() const
{
    unsigned level = 0;
    for (const GBXMLNode* node = m_parent; node; node = node->m_parent)
        ++level;
    return level;
}

std::optional<std::string> GBXMLNode::prefixForNamespace(std::string_view uri) const
{
    if (m_parent)
        return m_parent->prefixForNamespace(uri);
    return std::nullopt;
}

bool GBXMLNode::isEqual(const GBXMLNode& other) const
{
    if (this == &other)
        return true;
    if (!other.isKindOfClass(objectClass()))
        return false;
    if (m_kind != other.m_kind || name() != other.name())
        return false;
    // Children and text play no part here: two elements of the same name are equal whatever they
    // contain.
    if (m_kind == kElement || m_kind == kDocument)
        return true;
    return m_hasText == other.m_hasText && m_text == other.m_text;
}

std::string GBXMLNode::XMLString() const
{
    std::string out;
    appendXMLString(out, false);
    return out;
}

std::string GBXMLNode::XMLStringFormated() const
{
    std::string out;
    appendXMLString(out, true);
    return out;
}

void GBXMLNode::appendXMLString(std::string& out, bool formatted) const
{
    switch (m_kind) {
    case kAttribute: {
        std::string qualified = name();
        if (!GBXMLEscaping::isValidName(qualified))
            return;
        // The space that separates attributes is left to the caller.
        out += qualified;
        out += "=\"";
        GBXMLEscaping::appendEscaped(out, m_text, GBXMLEscaping::Context::Attribute);
        out += '"';
        return;
    }
    case kNamespace: {
        if (!m_hasText)
            return;
        // A declaration with no local name is the default namespace, xmlns="uri"; local name "p"
        // gives xmlns:p="uri".
        std::string qualified = localName().empty() ? std::string("xmlns") : "xmlns:" + localName();
        if (!GBXMLEscaping::isValidName(qualified))
            return;
        out += qualified;
        out += "=\"";
        GBXMLEscaping::appendEscaped(out, m_text, GBXMLEscaping::Context::Attribute);
        out += '"';
        return;
    }
    case kProcessingInstruction:
        // A "?>" inside the data would end the instruction early and turn the rest into document
        // content.
        if (!GBXMLEscaping::isValidName(localName()) || m_text.find("?>") != std::string::npos)
            return;
        if (formatted)
            out.append(level(), ' ');
        out += "<?" + localName() + " ";
        GBXMLEscaping::appendEscaped(out, m_text, GBXMLEscaping::Context::ProcessingInstruction);
        out += formatted ? "?>\n" : "?>";
        return;
    case kText:
        if (formatted)
            out.append(level(), ' ');
        GBXMLEscaping::appendEscaped(out, m_text, GBXMLEscaping::Context::Text);
        if (formatted)
            out += '\n';
        return;
    default: return;
    }
}
