/*
 * Turns objects into XML and back by handing each one the coder with a current element set.
 * Writing first appends straight to a string; when an object asks for something a string cannot
 * do, the text is given up and the whole encoding runs again on a node tree. Reading starts on the
 * compact record of the parsed document and moves to the tree once a caller asks for nodes or
 * changes something. Nested objects run with the cursor moved to their element, and
 * m_notImplemented tells whether an object supports the operation at all.
 */
#include "core/xml/MPXMLCoder.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/xml/GBXMLEscaping.h"

namespace {

// Runs one coding operation and tells whether the object implements it.
template <class Operation>
bool runCodingOperation(bool& flag, Operation&& operation)
{
    // The flag is shared by nested operations, so the outer value is put aside and restored.
    // Without that, a child that does not implement coding would make its parent look
    // unimplemented too.
    bool outer = flag;
    flag = false;
    operation();
    bool implemented = !flag;
    flag = outer;
    return implemented;
}

// Strips only the four XML white space characters, independent of the locale. The result is a view
// into the caller's text, and is empty when there was nothing else in it.
std::string_view trimmed(std::string_view text)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

// One element being written: its name as written, the namespace its
// children are put in, and where its text began (to take back an object
// that turns out not to encode).
struct MPXMLCoder::TextWriter {
    struct Element {
        std::string qualified;
        // A view, not a copy: the caller's string has to outlive the time the element is open.
        std::string_view ns;
        // An offset into `out`, so it stays right when the string grows and moves.
        std::size_t mark { 0 };
        std::size_t declarations { 0 }; // its first in `declarations`
        bool startTagOpen { true };
        // A name in the start tag took its prefix from a declaration in
        // force: a declaration added now could change it.
        bool prefixLookedUp { false };
        bool written { true }; // false: an invalid name, nothing of it is written
    };
    std::string out;
    std::vector<Element> elements;
    // Prefix and URI of the declarations of the open elements, in order.
    std::vector<std::pair<std::string, std::string>> declarations;
    // Once set, the encoding calls on the text return without writing, and serializeRootObject
    // starts over with the tree. An object's encodeWithXMLCoder can therefore run twice for one
    // serialization and has to give the same calls both times.
    bool givenUp { false };
    // Handed to an object that asks for the tree while the text is written:
    // what it does there is dropped with the text.
    std::shared_ptr<GBXMLNodeElement> scratch;
};

platform::Result<std::unique_ptr<MPXMLCoder>> MPXMLCoder::initWithXMLData(const platform::Data& data)
{
    auto parsed = GBXMLFlatDocument::initWithXMLData(data);
    if (!parsed)
        return parsed.error();
    auto coder = std::make_unique<MPXMLCoder>();
    // The root's index is read before the next line moves the document out of `parsed`.
    coder->m_current.index = (*parsed)->rootElement();
    coder->m_flat = std::move(*parsed);
    return coder;
}

// Asking for the document while text is being written ends the text and returns a null pointer;
// the object gets the real tree when it is run again. After reading, the tree is made from the
// record on the first request and kept.
const std::shared_ptr<GBXMLNodeDocument>& MPXMLCoder::document() const
{
    if (writesText()) {
        const_cast<MPXMLCoder*>(this)->giveUpText();
        static const std::shared_ptr<GBXMLNodeDocument> none;
        return none;
    }
    if (!m_document && m_flat)
        m_document = m_flat->tree();
    return m_document;
}

// While text is being written the argument is dropped, since the second run makes the same call on
// the tree.
void MPXMLCoder::setDocument(std::shared_ptr<GBXMLNodeDocument> document)
{
    if (writesText()) {
        giveUpText();
        return;
    }
    m_treeOnly = true;
    m_document = std::move(document);
}

void MPXMLCoder::setCurrentElement(std::shared_ptr<GBXMLNodeElement> element)
{
    if (writesText()) {
        giveUpText();
        return;
    }
    m_treeOnly = true;
    m_current = Cursor { std::move(element), GBXMLFlatDocument::kNone };
}

// Returns a reference to the cursor's own slot, so it shows another element once the cursor moves.
// During text writing it refers to the scratch element, which goes away with the writer at the end
// of serializeRootObject's first run.
const std::shared_ptr<GBXMLNodeElement>& MPXMLCoder::element() const
{
    if (writesText()) {
        const_cast<MPXMLCoder*>(this)->giveUpText();
        return m_writer->scratch;
    }
    // The tree node for an index is looked up once and remembered in the cursor.
    if (!m_current.element && m_flat && m_current.index != GBXMLFlatDocument::kNone)
        m_current.element = std::static_pointer_cast<GBXMLNodeElement>(m_flat->nodeInTree(m_current.index));
    return m_current.element;
}

// Comes before an edit, which is made on the tree's nodes and leaves the record as it was parsed.
void MPXMLCoder::useTree()
{
    if (m_flat)
        m_treeOnly = true;
}

// ---- Writing text straight away

void MPXMLCoder::giveUpText()
{
    // Only the first call makes the scratch element, so a reference element() gave out earlier in
    // the same run keeps naming the same object.
    if (!m_writer->givenUp) {
        m_writer->givenUp = true;
        m_writer->scratch = std::make_shared<GBXMLNodeElement>();
    }
}

std::string MPXMLCoder::textPrefixForNamespace(std::string_view ns) const
{
    if (ns.empty())
        return {};
    // The innermost element declaring it decides, and there its last
    // declaration of it.
    const auto& declarations = m_writer->declarations;
    for (auto element = m_writer->elements.rbegin(); element != m_writer->elements.rend(); ++element) {
        // An element's declarations run from its own first index to that of the next inner
        // element, which is `element - 1` in reverse order; the innermost one's run to the end.
        // With the root starting at 0, its child at 2 and three in the list, the child owns entry
        // 2 and the root entries 0 and 1.
        std::size_t end = element == m_writer->elements.rbegin() ? declarations.size() : (element - 1)->declarations;
        for (std::size_t i = end; i > element->declarations; --i)
            if (declarations[i - 1].second == ns)
                return declarations[i - 1].first;
    }
    return {};
}

namespace {

// A key as the tree stores it: "p:name" keeps its prefix; a leading colon
// is part of the name.
std::pair<std::string_view, std::string_view> splitKey(std::string_view key)
{
    // Only the first colon splits: "a:b:c" gives "a" and "b:c", while ":name" comes back whole
    // with no prefix. Both parts are views into `key`.
    auto colon = key.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return { {}, key };
    return { key.substr(0, colon), key.substr(colon + 1) };
}

void appendQualified(std::string& out, std::string_view prefix, std::string_view local)
{
    if (!prefix.empty()) {
        out += prefix;
        out += ':';
    }
    out += local;
}

// `name="value"` after a space, or nothing for a name XML does not accept.
void appendTextAttribute(std::string& out, std::string_view prefix, std::string_view local, std::string_view value)
{
    std::size_t mark = out.size();
    out += ' ';
    appendQualified(out, prefix, local);
    // The name is checked where it was just written, past the space, which saves building it in a
    // separate string. Cutting back to `mark` removes the space as well.
    if (!GBXMLEscaping::isValidName(std::string_view(out).substr(mark + 1))) {
        out.resize(mark);
        return;
    }
    out += "=\"";
    GBXMLEscaping::appendEscaped(out, value, GBXMLEscaping::Context::Attribute);
    out += '"';
}

} // namespace

// The '>' is held back until content or the end tag comes, so that attributes and namespaces can
// still be appended to the tag. Calling it again for the same element does nothing.
void MPXMLCoder::closeTextStartTag()
{
    if (m_writer->elements.empty())
        return;
    auto& element = m_writer->elements.back();
    if (!element.startTagOpen)
        return;
    // Cleared for an element that is not written too, so that a late attribute takes the same path
    // there as anywhere else.
    element.startTagOpen = false;
    if (element.written)
        m_writer->out += '>';
}

void MPXMLCoder::openTextElement(std::string_view key, const GBXMLAttributes& attributes, std::string_view ns)
{
    // The parent's tag is closed before the mark is taken. With "<a" pending, the '>' goes out
    // first and the mark is 3, so taking the child back leaves "<a>" intact.
    closeTextStartTag();
    TextWriter& writer = *m_writer;
    // Everything inside an element that is not written is left out with it, though its entries are
    // still kept on the stack so that opening and closing stay paired.
    const bool parentWritten = writer.elements.empty() || writer.elements.back().written;
    TextWriter::Element element;
    element.ns = ns;
    element.mark = writer.out.size();
    // Taken before this element's own declarations are added, so that it marks the first of them.
    element.declarations = writer.declarations.size();
    // "xmlns:" is six characters long: "xmlns:p" declares the prefix "p", and a plain "xmlns" the
    // empty one.
    for (const auto& [name, value] : attributes)
        if (GBXMLNodeElement::isNamespaceDeclaration(name))
            writer.declarations.emplace_back(name.size() > 6 ? name.substr(6) : std::string(), value);
    // On the stack before the prefix is looked up, because the search goes through the stack and
    // has to see the declarations this element makes itself.
    writer.elements.push_back(std::move(element));
    TextWriter::Element& made = writer.elements.back();
    auto [prefix, local] = splitKey(key);
    std::string found;
    if (prefix.empty() && !ns.empty()) {
        // `found` keeps the characters that `prefix` then points to.
        found = textPrefixForNamespace(ns);
        prefix = found;
        // Set even when no prefix was found, since a declaration added later could supply one.
        made.prefixLookedUp = true;
    }
    appendQualified(made.qualified, prefix, local);
    // A key such as "1a" is no XML name; the element and all that is put in it are then dropped
    // while the rest of the document goes on.
    made.written = parentWritten && GBXMLEscaping::isValidName(made.qualified);
    if (!made.written)
        return;
    writer.out += '<';
    writer.out += made.qualified;
    for (const auto& [name, value] : attributes) {
        if (GBXMLNodeElement::isNamespaceDeclaration(name)) {
            std::string_view declared = name.size() > 6 ? std::string_view(name).substr(6) : std::string_view();
            // The default declaration is written as a bare "xmlns"; any other takes "xmlns" as its
            // prefix, as in "xmlns:p".
            appendTextAttribute(writer.out, declared.empty() ? std::string_view() : std::string_view("xmlns"),
                declared.empty() ? std::string_view("xmlns") : declared, value);
        } else {
            // Attributes passed with the element keep the prefix in their key and are not looked
            // up in a namespace.
            auto [attributePrefix, attributeLocal] = splitKey(name);
            appendTextAttribute(writer.out, attributePrefix, attributeLocal, value);
        }
    }
}

void MPXMLCoder::closeTextElement()
{
    TextWriter& writer = *m_writer;
    // An element without content still gets its '>' here, so it comes out as "<a></a>".
    closeTextStartTag();
    const auto& element = writer.elements.back();
    if (element.written) {
        writer.out += "</";
        writer.out += element.qualified;
        writer.out += '>';
    }
    // The element's declarations end with it, so later siblings cannot pick up their prefixes.
    // This has to come before pop_back, which ends the life of `element`.
    writer.declarations.resize(element.declarations);
    writer.elements.pop_back();
}

// ---- Writing

std::optional<platform::Data> MPXMLCoder::serializeRootObject(const MPXMLCoding& object, std::string_view key,
    const GBXMLAttributes& attributes, std::string_view prefix, std::string_view uri)
{
    // Whatever document the coder held before is let go, along with the cursor into it.
    m_flat.reset();
    m_treeOnly = false;
    m_document.reset();
    m_current = Cursor {};
    {
        // The writer lives in this block only, and m_writer points to it, so the pointer has to be
        // cleared before the block ends.
        TextWriter writer;
        // A request body is mostly a few hundred bytes: room for it at once
        // rather than a growth or three.
        writer.out.reserve(512);
        writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
        m_writer = &writer;
        GBXMLAttributes rootAttributes;
        const GBXMLAttributes* declared = &attributes;
        std::string rootKey(key);
        // Both parts are needed; a prefix or URI alone is ignored. With prefix "s", URI "u" and
        // key "x:Body" the root begins `<s:Body xmlns:s="u"`, as the key's own prefix is replaced.
        if (!prefix.empty() && !uri.empty()) {
            // The root declares the namespace first and is named with its prefix.
            rootAttributes.reserve(attributes.size() + 1);
            std::string declaration("xmlns:");
            declaration += prefix;
            rootAttributes.emplace_back(std::move(declaration), std::string(uri));
            rootAttributes.insert(rootAttributes.end(), attributes.begin(), attributes.end());
            declared = &rootAttributes;
            rootKey = std::string(prefix);
            rootKey += ':';
            rootKey += splitKey(key).second;
        }
        // A named string, because the root's stack entry keeps a view of it for as long as the
        // root is open.
        const std::string rootNamespace(!prefix.empty() && !uri.empty() ? uri : std::string_view());
        openTextElement(rootKey, *declared, rootNamespace);
        bool implemented = runCodingOperation(m_notImplemented, [&] { object.encodeWithXMLCoder(*this); });
        // After giving up, the stack may be out of step with the calls made, so nothing more is
        // closed.
        if (!writer.givenUp)
            closeTextElement();
        // Cleared before the second run, whose encoding calls must reach the tree and not the
        // text.
        m_writer = nullptr;
        // A root object that does not implement encoding gives no data, rather than an empty
        // element.
        if (!writer.givenUp)
            return implemented ? std::optional<platform::Data>(platform::Data(writer.out.begin(), writer.out.end())) : std::nullopt;
    }
    return serializeRootObjectAsTree(object, key, attributes, prefix, uri);
}

// The slower way, able to take everything: late attributes, late namespaces and direct work on
// nodes. Document and cursor are set before the object runs, and stay in the coder after the call.
std::optional<platform::Data> MPXMLCoder::serializeRootObjectAsTree(const MPXMLCoding& object, std::string_view key,
    const GBXMLAttributes& attributes, std::string_view prefix, std::string_view uri)
{
    auto document = std::make_shared<GBXMLNodeDocument>();
    // The XML declaration is kept as a processing instruction and added ahead of the root, so that
    // it comes first in the output.
    auto declaration = GBXMLNode::nodeWithKind(GBXMLNode::kProcessingInstruction);
    declaration->setLocalName("xml");
    declaration->setText(std::string("version=\"1.0\" encoding=\"UTF-8\""));
    document->addChild(declaration);

    auto root = std::make_shared<GBXMLNodeElement>();
    root->setName(key);
    if (!prefix.empty() && !uri.empty()) {
        // Declared before the caller's attributes are added, the same order as in the text.
        root->addNamespaceWithPrefix(prefix, uri);
        root->setPrefix(std::string(prefix));
        root->setXMLNamespace(std::string(uri));
    }
    root->addAttributes(attributes);
    document->addChild(root);
    document->setRootElement(root);
    m_flat.reset();
    m_treeOnly = false;
    m_document = document;
    m_current = Cursor { root, GBXMLFlatDocument::kNone };

    bool implemented = runCodingOperation(m_notImplemented, [&] { object.encodeWithXMLCoder(*this); });
    if (!implemented)
        return std::nullopt;
    std::string text = document->XMLString();
    return platform::Data(text.begin(), text.end());
}

// Returns null, having added nothing, when there is no current element. The cursor stays where it
// is; a caller that wants to fill the new element has to move it.
std::shared_ptr<GBXMLNodeElement> MPXMLCoder::appendElement(std::string_view key, const GBXMLAttributes& attributes,
    std::string_view ns)
{
    useTree();
    const auto& current = element();
    if (!current)
        return nullptr;
    auto made = std::make_shared<GBXMLNodeElement>();
    made->setName(key);
    made->setXMLNamespace(std::string(ns));
    made->addAttributes(attributes);
    current->addChild(made);
    return made;
}

void MPXMLCoder::encodeObject(const MPXMLCoding* object, std::string_view key, const GBXMLAttributes& attributes)
{
    // Without a namespace of its own a child takes the current element's. The temporary string
    // lives until the call returns, by which time the element viewing it is closed.
    encodeObject(object, key, attributes, XMLNamespace());
}

// A null object writes nothing, and an object that does not implement encoding leaves no trace of
// its element. An object that implements it but adds nothing still gets an empty element.
void MPXMLCoder::encodeObject(const MPXMLCoding* object, std::string_view key, const GBXMLAttributes& attributes,
    std::string_view ns)
{
    if (!object)
        return;
    if (writesText()) {
        if (m_writer->givenUp)
            return;
        openTextElement(key, attributes, ns);
        const std::size_t depth = m_writer->elements.size();
        bool implemented = runCodingOperation(m_notImplemented, [&] { object->encodeWithXMLCoder(*this); });
        if (m_writer->givenUp)
            return;
        // The object must leave the stack as it found it; otherwise the end tag below would be
        // written for another element.
        if (m_writer->elements.size() != depth) {
            giveUpText();
            return;
        }
        if (implemented) {
            closeTextElement();
            return;
        }
        // Taken back whole: the element never was.
        m_writer->out.resize(m_writer->elements.back().mark);
        // Left in the list, these would count as the parent's, whose range runs to the end, and a
        // later sibling could be given a prefix that is declared nowhere in the output.
        m_writer->declarations.resize(m_writer->elements.back().declarations);
        m_writer->elements.pop_back();
        return;
    }
    // A pointer of its own, since element() returns the cursor's slot and the cursor moves while
    // the object encodes.
    auto owner = element();
    auto appended = appendElement(key, attributes, ns);
    if (!appended)
        return;
    bool implemented = runCodingOperation(m_notImplemented, [&] {
        CurrentElementScope scope(*this, Cursor { appended, GBXMLFlatDocument::kNone });
        object->encodeWithXMLCoder(*this);
    });
    // Relies on the new element still being the owner's last child: while the object ran, the
    // cursor was on the new element, so encoding calls added there and not to the owner.
    if (!implemented)
        owner->removeChildAtIndex(owner->children().size() - 1);
}

void MPXMLCoder::encodeString(std::optional<std::string_view> string, std::string_view key,
    const GBXMLAttributes& attributes)
{
    encodeString(string, key, attributes, XMLNamespace());
}

// No string writes nothing, while an empty string writes an element with no text, so a reader can
// tell the two apart by the key being there.
void MPXMLCoder::encodeString(std::optional<std::string_view> string, std::string_view key,
    const GBXMLAttributes& attributes, std::string_view ns)
{
    if (!string)
        return;
    if (writesText()) {
        if (m_writer->givenUp)
            return;
        openTextElement(key, attributes, ns);
        closeTextStartTag();
        if (m_writer->elements.back().written)
            GBXMLEscaping::appendEscaped(m_writer->out, *string, GBXMLEscaping::Context::Text);
        closeTextElement();
        return;
    }
    if (auto appended = appendElement(key, attributes, ns)) {
        auto text = GBXMLNode::nodeWithKind(GBXMLNode::kText);
        text->setText(std::string(*string));
        appended->addChild(text);
    }
}

void MPXMLCoder::encodeArrayOfStrings(const std::vector<std::string>& strings, std::string_view key,
    const GBXMLAttributes& attributes)
{
    encodeArrayOfStrings(strings, key, attributes, XMLNamespace());
}

// Writes one element per string, all under the same key and side by side, with no element around
// them. An empty list leaves nothing in the output.
void MPXMLCoder::encodeArrayOfStrings(const std::vector<std::string>& strings, std::string_view key,
    const GBXMLAttributes& attributes, std::string_view ns)
{
    for (const auto& string : strings)
        encodeString(string, key, attributes, ns);
}

void MPXMLCoder::encodeNumber(const platform::Value& number, std::string_view key, const GBXMLAttributes& attributes)
{
    encodeNumber(number, key, attributes, XMLNamespace());
}

void MPXMLCoder::encodeNumber(const platform::Value& number, std::string_view key, const GBXMLAttributes& attributes,
    std::string_view ns)
{
    // A value that is not a number is skipped without an element.
    if (!number.isNumber())
        return;
    encodeString(stringFromNumber(number), key, attributes, ns);
}

void MPXMLCoder::encodeKeyWithoutValue(std::string_view key, const GBXMLAttributes& attributes)
{
    encodeKeyWithoutValue(key, attributes, XMLNamespace());
}

void MPXMLCoder::encodeKeyWithoutValue(std::string_view key, const GBXMLAttributes& attributes, std::string_view ns)
{
    if (writesText()) {
        if (!m_writer->givenUp) {
            openTextElement(key, attributes, ns);
            closeTextElement();
        }
        return;
    }
    appendElement(key, attributes, ns);
}

// Adds text to the current element itself, after whatever it already holds, so it can be mixed
// with child elements.
void MPXMLCoder::encodeString(std::optional<std::string_view> string)
{
    if (writesText()) {
        if (!string || m_writer->givenUp || m_writer->elements.empty())
            return;
        // From here on the start tag is finished, and an attribute encoded later for this element
        // makes the coder fall back to the tree.
        closeTextStartTag();
        if (m_writer->elements.back().written)
            GBXMLEscaping::appendEscaped(m_writer->out, *string, GBXMLEscaping::Context::Text);
        return;
    }
    useTree();
    if (!string || !element())
        return;
    auto text = GBXMLNode::nodeWithKind(GBXMLNode::kText);
    text->setText(std::string(*string));
    element()->addChild(text);
}

void MPXMLCoder::encodeAttribute(std::optional<std::string_view> value, std::string_view key)
{
    encodeAttribute(value, key, XMLNamespace());
}

// A missing value or an empty key adds nothing; an empty value is still written. A key with its
// own prefix keeps it, and otherwise the prefix is looked up from the namespace.
void MPXMLCoder::encodeAttribute(std::optional<std::string_view> value, std::string_view key, std::string_view ns)
{
    if (writesText()) {
        if (!value || key.empty() || m_writer->givenUp || m_writer->elements.empty())
            return;
        auto& element = m_writer->elements.back();
        // After the element's content, only the tree puts it in the start tag.
        if (!element.startTagOpen) {
            giveUpText();
            return;
        }
        auto [prefix, local] = splitKey(key);
        std::string found;
        if (prefix.empty() && !ns.empty()) {
            found = textPrefixForNamespace(ns);
            prefix = found;
            // Makes a later encodeNamespace on this element give up the text, because the prefix
            // just chosen is already written.
            element.prefixLookedUp = true;
        }
        if (element.written)
            appendTextAttribute(m_writer->out, prefix, local, *value);
        return;
    }
    useTree();
    if (!value || key.empty() || !element())
        return;
    auto attribute = GBXMLNode::nodeWithKind(GBXMLNode::kAttribute);
    attribute->setName(key);
    attribute->setXMLNamespace(std::string(ns));
    attribute->setText(std::string(*value));
    element()->addChild(attribute);
}

void MPXMLCoder::encodeNamespace(std::string_view uri, std::string_view prefix)
{
    if (writesText()) {
        if (uri.empty() || prefix.empty() || m_writer->givenUp || m_writer->elements.empty())
            return;
        auto& element = m_writer->elements.back();
        // Too late for the start tag, or a prefix written there could change.
        if (!element.startTagOpen || element.prefixLookedUp) {
            giveUpText();
            return;
        }
        // Recorded even when the element itself is not written, so that prefix lookups go by the
        // same declarations either way.
        m_writer->declarations.emplace_back(std::string(prefix), std::string(uri));
        if (element.written)
            appendTextAttribute(m_writer->out, "xmlns", prefix, uri);
        return;
    }
    useTree();
    if (uri.empty() || prefix.empty() || !element())
        return;
    element()->addNamespaceWithPrefix(prefix, uri);
}

// The start tag already holds a name with a prefix chosen for the old namespace, so this is done
// on the tree only.
void MPXMLCoder::setXMLNamespace(std::string_view uri)
{
    if (writesText()) {
        giveUpText();
        return;
    }
    useTree();
    if (!this->element())
        return;
    auto& element = *this->element();
    element.setXMLNamespace(std::string(uri));
    // The prefix is picked in order: the one the element already has, one it declares for the URI,
    // then that of the nearest ancestor in the same namespace. With none of these, the element
    // goes without a prefix.
    std::optional<std::string> prefix;
    if (!element.storedPrefix().empty())
        prefix = element.storedPrefix();
    else
        prefix = element.prefixForNamespace(uri);
    // Stops at the first parent that is not an element, such as the document.
    for (auto ancestor = element.parent(); !prefix && ancestor && ancestor->kind() == GBXMLNode::kElement;
         ancestor = ancestor->parent())
        if (ancestor->XMLNamespace() == uri)
            prefix = ancestor->prefix();
    element.setPrefix(prefix.value_or(std::string()));
}

std::string MPXMLCoder::XMLNamespace() const
{
    if (writesText())
        return m_writer->elements.empty() ? std::string() : std::string(m_writer->elements.back().ns);
    // Nodes read carry no namespace.
    if (readsRecord())
        return std::string();
    return element() ? element()->XMLNamespace() : std::string();
}

// ---- Reading

MPXMLCoder::Cursor MPXMLCoder::asElement(const NodeRef& node) const
{
    // A reference holds either a tree node or a record index, and the cursor made from it keeps
    // the same form. Anything that cannot be a current element gives an empty cursor, which
    // callers take as nothing to decode.
    if (node.node) {
        // Kinds are bit flags, so one mask tests for both.
        if (!(node.node->kind() & (GBXMLNode::kElement | GBXMLNode::kDocument)))
            return {};
        return Cursor { std::static_pointer_cast<GBXMLNodeElement>(node.node->shared_from_this()), GBXMLFlatDocument::kNone };
    }
    if (m_flat && m_flat->isElement(node.index))
        return Cursor { nullptr, node.index };
    return {};
}

std::vector<MPXMLCoder::NodeRef> MPXMLCoder::nodesAt(std::string_view key) const
{
    std::vector<NodeRef> nodes;
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return nodes;
        // The indices are collected in a list kept for the thread's next
        // call.
        thread_local std::vector<GBXMLFlatDocument::Index> found;
        found.clear();
        m_flat->collectNodesWithPath(m_current.index, key, found);
        nodes.reserve(found.size());
        // Copied out before returning: decoding the objects found can call this again on the same
        // thread, which clears the shared list.
        for (auto index : found)
            nodes.push_back(NodeRef { nullptr, index });
        return nodes;
    }
    // Plain pointers, which own nothing: the tree has to stay as it is while the references are in
    // use.
    std::vector<GBXMLNode*> found;
    if (element())
        element()->collectNodesWithPath(key, found);
    nodes.reserve(found.size());
    for (GBXMLNode* node : found)
        nodes.push_back(NodeRef { node, GBXMLFlatDocument::kNone });
    return nodes;
}

// When a key occurs more than once the last one counts. With two <a> children, "1" then "2",
// decoding "a" as a string gives "2".
MPXMLCoder::NodeRef MPXMLCoder::lastNode(std::string_view key) const
{
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return {};
        return NodeRef { nullptr, m_flat->lastNodeWithPath(m_current.index, key) };
    }
    return NodeRef { element() ? element()->lastNodeWithPath(key) : nullptr, GBXMLFlatDocument::kNone };
}

std::optional<std::string> MPXMLCoder::textOf(const NodeRef& node) const
{
    if (node.node)
        return node.node->text();
    if (node.index != GBXMLFlatDocument::kNone)
        return m_flat->text(node.index);
    return std::nullopt;
}

bool MPXMLCoder::initObject(MPXMLCoding& object, const Cursor& element, bool* implemented)
{
    // Returns without touching `implemented`, so the caller has to give it a value beforehand.
    if (!element)
        return false;
    bool made = false;
    bool didImplement = runCodingOperation(m_notImplemented, [&] {
        CurrentElementScope scope(*this, element);
        made = object.initWithXMLCoder(*this);
    });
    if (implemented)
        *implemented = didImplement;
    // False covers both an object that does not implement decoding and one that tried and failed;
    // `implemented` tells them apart.
    return didImplement && made;
}

std::shared_ptr<platform::Object> MPXMLCoder::makeObjectOfClass(const platform::ClassObject& cls,
    const Cursor& element, bool* implemented)
{
    auto object = cls.instantiate();
    // A class without the coding interface counts as one that does not implement decoding.
    // `coding` is only a view of the object that `object` owns.
    auto* coding = dynamic_cast<MPXMLCoding*>(object.get());
    if (!coding) {
        if (implemented)
            *implemented = false;
        return nullptr;
    }
    return initObject(*coding, element, implemented) ? object : nullptr;
}

std::shared_ptr<platform::Object> MPXMLCoder::deserializeRootObjectOfClass(const platform::ClassObject& cls)
{
    // Starts at the cursor, which initWithXMLData has put on the root element.
    return makeObjectOfClass(cls, m_current, nullptr);
}

// True only while nothing has departed from the plain record: no tree made, the cursor on the root
// and never turned into a node, no default namespace and no operation marked as unimplemented.
bool MPXMLCoder::readsRecordAtRootOnly() const
{
    return readsRecord() && !m_document && !m_flat->hasTree() && !m_current.element
        && m_current.index == m_flat->rootElement() && m_defaultXMLNamespace.empty() && !m_notImplemented;
}

std::shared_ptr<platform::Object> MPXMLCoder::decodeObjectOfClass(const platform::ClassObject& cls, std::string_view key)
{
    NodeRef node = lastNode(key);
    return node ? makeObjectOfClass(cls, asElement(node), nullptr) : nullptr;
}

std::optional<std::vector<std::shared_ptr<platform::Object>>> MPXMLCoder::decodeArrayOfObjectsOfClass(
    const platform::ClassObject& cls, std::string_view key)
{
    std::vector<NodeRef> nodes = nodesAt(key);
    // No match gives no value. An empty list means instead that there were matches but none became
    // an object.
    if (nodes.empty())
        return std::nullopt;
    std::vector<std::shared_ptr<platform::Object>> objects;
    for (const NodeRef& node : nodes) {
        bool implemented = true;
        // An element that fails to decode is left out and the rest go on: of three elements with a
        // bad second one, two objects come back, so positions need not match those in the
        // document.
        if (auto object = makeObjectOfClass(cls, asElement(node), &implemented))
            objects.push_back(std::move(object));
        // The class cannot decode at all, so the other elements would fare no better, and the
        // whole result is dropped.
        if (!implemented)
            return std::nullopt;
    }
    return objects;
}

std::optional<std::string> MPXMLCoder::decodeStringForKey(std::string_view key) const
{
    // The record read straight, without the node reference in between:
    // objects read most of their fields this way.
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return std::nullopt;
        const GBXMLFlatDocument::Index node = m_flat->lastNodeWithPath(m_current.index, key);
        if (node == GBXMLFlatDocument::kNone)
            return std::nullopt;
        return m_flat->text(node);
    }
    return textOf(lastNode(key));
}

std::vector<std::string> MPXMLCoder::decodeArrayOfStringsforKey(std::string_view key) const
{
    std::vector<std::string> strings;
    // A node without text is skipped, so the list can be shorter than the number of matches.
    for (const NodeRef& node : nodesAt(key))
        if (auto text = textOf(node))
            strings.push_back(std::move(*text));
    return strings;
}

platform::Value MPXMLCoder::decodeNumberForKey(std::string_view key) const
{
    auto text = decodeStringForKey(key);
    // A missing key and text that is not a number both give an empty value.
    return text ? numberFromString(*text) : platform::Value();
}

std::shared_ptr<GBXMLNode> MPXMLCoder::decodeElementForKey(std::string_view key) const
{
    NodeRef node = lastNode(key);
    // From the tree the caller gets the document's own node, so changes made to it show there.
    if (node.node)
        return std::static_pointer_cast<GBXMLNode>(node.node->shared_from_this());
    return node ? m_flat->subtree(node.index) : nullptr;
}

// Only the first child element is looked at, and text before it is passed over: for
// <k>x<a>1</a><b>2</b></k> the key "k" gives "1". If that child has no text, the search does not
// go on to the next.
std::optional<std::string> MPXMLCoder::decodeTextOfFirstChildElementForKey(std::string_view key) const
{
    NodeRef node = lastNode(key);
    if (node.node) {
        auto element = std::dynamic_pointer_cast<GBXMLNodeElement>(node.node->shared_from_this());
        if (!element)
            return std::nullopt;
        for (const auto& child : element->children())
            if (child->kind() == GBXMLNode::kElement)
                return child->text();
        return std::nullopt;
    }
    if (node.index == GBXMLFlatDocument::kNone || m_flat->kind(node.index) != GBXMLNode::kElement)
        return std::nullopt;
    for (auto child = m_flat->firstChild(node.index); child != GBXMLFlatDocument::kNone; child = m_flat->nextSibling(child))
        if (m_flat->kind(child) == GBXMLNode::kElement)
            return m_flat->text(child);
    return std::nullopt;
}

std::map<std::string, std::string> MPXMLCoder::decodeAttributes() const
{
    if (readsRecord())
        return m_current.index != GBXMLFlatDocument::kNone ? m_flat->attributes(m_current.index)
                                                           : std::map<std::string, std::string>();
    return element() ? element()->attributes() : std::map<std::string, std::string>();
}

std::optional<std::string> MPXMLCoder::decodeAttributeForKey(std::string_view name) const
{
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return std::nullopt;
        auto value = m_flat->attribute(m_current.index, name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }
    if (!element())
        return std::nullopt;
    // A local copy of the attributes, which is why the value found can be moved out of it.
    auto attributes = element()->attributes();
    auto found = attributes.find(std::string(name));
    return found == attributes.end() ? std::nullopt : std::optional<std::string>(std::move(found->second));
}

// Missing text becomes an empty string here, unlike decodeStringForKey, which keeps the two apart.
std::string MPXMLCoder::text() const
{
    if (readsRecord())
        return m_current.index != GBXMLFlatDocument::kNone ? m_flat->text(m_current.index).value_or(std::string())
                                                           : std::string();
    return element() ? element()->text().value_or(std::string()) : std::string();
}

// Groups the names of the child elements by prefix, in document order: <a:x/><b:y/><a:z/> gives x
// and z under "a" and y under "b". Children without a prefix are left out, and no value is
// returned when nothing remains.
std::optional<std::map<std::string, std::vector<std::string>>> MPXMLCoder::allKeysByNamespacePrefix() const
{
    std::map<std::string, std::vector<std::string>> keys;
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return std::nullopt;
        // Nodes read carry no namespace: their prefix is the one written.
        for (auto child = m_flat->firstChild(m_current.index); child != GBXMLFlatDocument::kNone;
             child = m_flat->nextSibling(child)) {
            if (m_flat->kind(child) != GBXMLNode::kElement)
                continue;
            std::string_view prefix = m_flat->storedPrefix(child);
            if (!prefix.empty())
                keys[std::string(prefix)].push_back(std::string(m_flat->localName(child)));
        }
    } else {
        if (!element())
            return std::nullopt;
        for (const auto& child : element()->children()) {
            if (child->kind() != GBXMLNode::kElement)
                continue;
            std::string prefix = child->prefix();
            if (!prefix.empty())
                keys[prefix].push_back(child->localName());
        }
    }
    if (keys.empty())
        return std::nullopt;
    return keys;
}

std::optional<std::map<std::string, std::string>> MPXMLCoder::XMLNamespaces() const
{
    if (readsRecord())
        return m_current.index != GBXMLFlatDocument::kNone ? m_flat->XMLNamespaces(m_current.index) : std::nullopt;
    return element() ? element()->XMLNamespaces() : std::nullopt;
}

std::string MPXMLCoder::localName() const
{
    if (readsRecord())
        return m_current.index != GBXMLFlatDocument::kNone ? std::string(m_flat->localName(m_current.index))
                                                           : std::string();
    return element() ? element()->localName() : std::string();
}

// Gives (prefix, local name) pairs in document order, repeats included. A child without a prefix
// is listed too, with an empty first part.
std::vector<std::pair<std::string, std::string>> MPXMLCoder::childElementNames() const
{
    std::vector<std::pair<std::string, std::string>> names;
    if (readsRecord()) {
        if (m_current.index == GBXMLFlatDocument::kNone)
            return names;
        for (auto child = m_flat->firstChild(m_current.index); child != GBXMLFlatDocument::kNone;
             child = m_flat->nextSibling(child))
            if (m_flat->kind(child) == GBXMLNode::kElement)
                names.emplace_back(std::string(m_flat->storedPrefix(child)), std::string(m_flat->localName(child)));
        return names;
    }
    if (!element())
        return names;
    for (const auto& child : element()->children())
        if (child->kind() == GBXMLNode::kElement)
            names.emplace_back(child->prefix(), child->localName());
    return names;
}

// Fills an object that already exists, from the last element under the key. The result tells
// whether the object implements this, not whether it took over any values.
bool MPXMLCoder::setupObject(MPXMLCoding* object, std::string_view key)
{
    if (!object)
        return false;
    Cursor element = asElement(lastNode(key));
    if (!element)
        return false;
    return runCodingOperation(m_notImplemented, [&] {
        CurrentElementScope scope(*this, element);
        object->setupWithXMLCoder(*this);
    });
}

bool MPXMLCoder::setupArrayOfObjects(const std::vector<MPXMLCoding*>& objects, std::string_view key)
{
    std::vector<NodeRef> nodes = nodesAt(key);
    // Objects and elements are paired by position, so differing counts leave every object
    // untouched.
    if (nodes.empty() || nodes.size() != objects.size())
        return false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Cursor element = asElement(nodes[i]);
        // A null object or a node that is not an element skips its pair only; the later ones keep
        // their positions.
        if (!objects[i] || !element)
            continue;
        // The answer is not used: true from this method means the counts matched, whether or not
        // each object implements the setup.
        runCodingOperation(m_notImplemented, [&] {
            CurrentElementScope scope(*this, element);
            objects[i]->setupWithXMLCoder(*this);
        });
    }
    return true;
}

// ---- Numbers

std::string MPXMLCoder::stringFromNumber(const platform::Value& number)
{
    // Booleans are written as words, so they are sorted out before any numeric form is tried.
    if (number.isBoolean())
        return number.boolValue() ? "true" : "false";
    if (number.isInteger())
        return std::to_string(number.integerValue());
    if (!number.isReal())
        return {};
    double value = number.realValue();
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Whole values are written without a fraction, 3.0 as "3". The bound keeps the cast well
    // inside the range of long long and comes before it for that reason.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buffer[64];
    // Gives the shortest text that reads back as the same double, 0.1 as "0.1", whatever the
    // locale. That fits well within 64 characters, so the error code needs no check.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

platform::Value MPXMLCoder::numberFromString(std::string_view text)
{
    text = trimmed(text);
    // std::from_chars takes no leading plus, so one is removed here: "+5" reads as 5. A second
    // sign is refused, or "+-5" would pass as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return {};
    }
    if (text.empty())
        return {};
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return {}; // no hexadecimal, infinities or locale separators
    const char* end = text.data() + text.size();
    std::int64_t integer = 0;
    // Tried as an integer first, since a double cannot hold every 64-bit value exactly. The whole
    // text has to be used up: "12.5" stops at the point and goes on to the real number below, as
    // does an integer too large for 64 bits.
    auto asInteger = std::from_chars(text.data(), end, integer);
    if (asInteger.ec == std::errc() && asInteger.ptr == end)
        return platform::Value(integer);
    double real = 0;
    auto asReal = std::from_chars(text.data(), end, real);
    // Text left over, as in "1-2", or a value outside the range of a double, such as "1e999",
    // gives an empty value and not a partial one.
    if (asReal.ec != std::errc() || asReal.ptr != end)
        return {};
    return platform::Value(real);
}
