#pragma once
// Objects to XML text and back, keyed in the manner of a keyed archiver: an
// object writes and reads its own fields by key while the coder keeps a
// cursor, the current element, in a node tree.
//
// Writing produces UTF-8 with no line breaks of its own. serializeRootObject
// writes the text straight away as the object encodes itself; an object that
// does what only a tree can settle (an attribute or namespace declaration
// after the element's content, a namespace moved, the tree asked for) is
// encoded again into a tree under a document, which is then serialised. Both
// give the same text. Keys may carry a prefix ("fwudyn:AutomaticUpdate");
// a key without one gets the prefix declared for its namespace. Reading
// parses the whole text first, into a compact record of its nodes
// (GBXMLFlatDocument) rather than a node tree; keys are then paths of local
// names separated by "/" below the current element, prefixes and namespaces
// ignored. The record answers as the tree would: document() and
// currentElement() hand out the same document as nodes, made when first
// asked for. Both directions are lenient: what is missing is absent.
//
// A coder serves one root object on one thread.

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/xml/GBXMLFlatDocument.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"
#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

class MPXMLCoder {
public:
    // An empty coder, for writing.
    MPXMLCoder() = default;
    // A coder over parsed data whose current element is the root element;
    // the parser's error when the data is missing or not well-formed.
    static platform::Result<std::unique_ptr<MPXMLCoder>> initWithXMLData(const platform::Data& data);

    // Data read: the document as a node tree, made on the first call.
    const std::shared_ptr<GBXMLNodeDocument>& document() const;
    // Setting either leaves the record read (if any) for the tree set.
    void setDocument(std::shared_ptr<GBXMLNodeDocument> document);
    const std::shared_ptr<GBXMLNodeElement>& currentElement() const { return element(); }
    void setCurrentElement(std::shared_ptr<GBXMLNodeElement> element);
    // Left with the coder for an object's own use; the coder never reads it.
    const std::string& defaultXMLNamespace() const { return m_defaultXMLNamespace; }
    void setDefaultXMLNamespace(std::string uri) { m_defaultXMLNamespace = std::move(uri); }

    // ---- Writing

    // The document for `object` under a root named `key`, as UTF-8 bytes,
    // starting with the XML declaration. With a prefix and a URI the root
    // declares that namespace first and belongs to it. Nothing when the
    // object does not encode.
    std::optional<platform::Data> serializeRootObject(const MPXMLCoding& object, std::string_view key,
        const GBXMLAttributes& attributes = {}, std::string_view prefix = {}, std::string_view uri = {});

    // The forms without a namespace argument put the new element in the
    // current element's namespace. An empty namespace means none.
    void encodeObject(const MPXMLCoding* object, std::string_view key, const GBXMLAttributes& attributes = {});
    void encodeObject(const MPXMLCoding* object, std::string_view key, const GBXMLAttributes& attributes,
        std::string_view ns);
    template <class T>
    void encodeObject(const std::shared_ptr<T>& object, std::string_view key, const GBXMLAttributes& attributes = {})
    {
        encodeObject(static_cast<const MPXMLCoding*>(object.get()), key, attributes);
    }
    template <class T>
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key,
        const GBXMLAttributes& attributes = {})
    {
        encodeArrayOfObjects(objects, key, attributes, XMLNamespace());
    }
    template <class T>
    void encodeArrayOfObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key,
        const GBXMLAttributes& attributes, std::string_view ns)
    {
        const std::string space(ns);
        for (const auto& object : objects)
            encodeObject(static_cast<const MPXMLCoding*>(object.get()), key, attributes, space);
    }

    // Nothing for a missing string.
    void encodeString(std::optional<std::string_view> string, std::string_view key,
        const GBXMLAttributes& attributes = {});
    void encodeString(std::optional<std::string_view> string, std::string_view key,
        const GBXMLAttributes& attributes, std::string_view ns);
    void encodeArrayOfStrings(const std::vector<std::string>& strings, std::string_view key,
        const GBXMLAttributes& attributes = {});
    void encodeArrayOfStrings(const std::vector<std::string>& strings, std::string_view key,
        const GBXMLAttributes& attributes, std::string_view ns);
    // Booleans as "true"/"false", integers without fraction, reals in their
    // shortest exact form, always with a "." (never the device locale's
    // separator). A null value writes nothing.
    void encodeNumber(const platform::Value& number, std::string_view key, const GBXMLAttributes& attributes = {});
    void encodeNumber(const platform::Value& number, std::string_view key, const GBXMLAttributes& attributes,
        std::string_view ns);
    template <class T>
    void encodeNumber(const std::optional<T>& number, std::string_view key, const GBXMLAttributes& attributes = {})
    {
        if (number)
            encodeNumber(platform::Value(*number), key, attributes);
    }
    void encodeKeyWithoutValue(std::string_view key, const GBXMLAttributes& attributes = {});
    void encodeKeyWithoutValue(std::string_view key, const GBXMLAttributes& attributes, std::string_view ns);
    // A text node in the current element.
    void encodeString(std::optional<std::string_view> string);
    // Nothing unless both value and key are given.
    void encodeAttribute(std::optional<std::string_view> value, std::string_view key);
    void encodeAttribute(std::optional<std::string_view> value, std::string_view key, std::string_view ns);
    // Declares `prefix` for `uri` on the current element.
    void encodeNamespace(std::string_view uri, std::string_view prefix);
    // Puts the current element in the namespace, with the prefix declared for it.
    void setXMLNamespace(std::string_view uri);
    std::string XMLNamespace() const;

    // ---- Reading

    // An object of the class made from the current element.
    std::shared_ptr<platform::Object> deserializeRootObjectOfClass(const platform::ClassObject& cls);
    // Whether everything read so far came from the parsed record alone, at
    // its root: no node tree was made (objects hold only copies of what
    // they read, never a node of the coder's) and nothing was set on the
    // coder. Such a coder reads the same data again for the next object.
    [[nodiscard]] bool readsRecordAtRootOnly() const;
    template <class T>
    std::shared_ptr<T> deserializeRootObject()
    {
        return makeObject<T>(m_current);
    }

    // From the last node at the path; nothing when none matches or the
    // class cannot decode.
    std::shared_ptr<platform::Object> decodeObjectOfClass(const platform::ClassObject& cls, std::string_view key);
    template <class T>
    std::shared_ptr<T> decodeObject(std::string_view key)
    {
        NodeRef node = lastNode(key);
        return node ? makeObject<T>(asElement(node)) : nullptr;
    }
    // One object per node at the path, in document order, leaving out those
    // that come out as nothing; nothing when no node matches or the class
    // cannot decode.
    std::optional<std::vector<std::shared_ptr<platform::Object>>> decodeArrayOfObjectsOfClass(
        const platform::ClassObject& cls, std::string_view key);
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> decodeArrayOfObjects(std::string_view key)
    {
        std::optional<std::vector<std::shared_ptr<T>>> objects;
        bool refused = false;
        visitNodesAt(key, [&](const NodeRef& node, std::size_t count) {
            if (!objects) {
                objects.emplace();
                objects->reserve(count);
            }
            bool implemented = true;
            if (auto object = makeObject<T>(asElement(node), &implemented))
                objects->push_back(std::move(object));
            refused = !implemented;
            return implemented;
        });
        if (refused)
            return std::nullopt;
        return objects;
    }

    // The text of the last node at the path (all descendant text of an
    // element, an attribute's value); nothing when no node matches.
    std::optional<std::string> decodeStringForKey(std::string_view key) const;
    std::vector<std::string> decodeArrayOfStringsforKey(std::string_view key) const;
    // The string at the path as a number: an integer value for integer
    // text, a real value otherwise; null when missing or not a number. Read
    // the same whatever the device locale: "." is the decimal separator,
    // surrounding white space is ignored.
    platform::Value decodeNumberForKey(std::string_view key) const;
    // The node at the path. Read from data, it comes as nodes of its own
    // (itself and its descendants, without parent), made from the record.
    std::shared_ptr<GBXMLNode> decodeElementForKey(std::string_view key) const;
    // The text of the first element child of the last node at the path (an
    // element wrapping a value in an element of its own); nothing when
    // there is no such child. Read without making nodes.
    std::optional<std::string> decodeTextOfFirstChildElementForKey(std::string_view key) const;
    std::map<std::string, std::string> decodeAttributes() const;
    // One of those: the value of the current element's attribute named
    // `name` ("prefix:local" or "local"); nothing when it has none such.
    std::optional<std::string> decodeAttributeForKey(std::string_view name) const;
    std::string text() const;
    // Prefix → local names of the current element's prefixed element
    // children, in document order; nothing when there are none.
    std::optional<std::map<std::string, std::vector<std::string>>> allKeysByNamespacePrefix() const;
    std::optional<std::map<std::string, std::string>> XMLNamespaces() const;
    // The current element's local name; empty without a current element.
    std::string localName() const;
    // Prefix (empty when written without one) and local name of each of
    // the current element's element children, in document order.
    std::vector<std::pair<std::string, std::string>> childElementNames() const;

    // Updates `object` from the last node at the path; false when there is
    // none or the object cannot set itself up.
    bool setupObject(MPXMLCoding* object, std::string_view key);
    // Node i updates object i; false, touching nothing, unless there are as
    // many nodes as objects (and at least one).
    bool setupArrayOfObjects(const std::vector<MPXMLCoding*>& objects, std::string_view key);
    template <class T>
    bool setupArrayOfObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key)
    {
        std::vector<MPXMLCoding*> plain;
        for (const auto& object : objects)
            plain.push_back(object.get());
        return setupArrayOfObjects(plain, key);
    }

    // Numbers as the writer writes them; exposed for objects that put
    // numbers in attributes.
    static std::string stringFromNumber(const platform::Value& number);
    static platform::Value numberFromString(std::string_view text);

private:
    friend class MPXMLCoding;
    // Set by the default coding operations: the object does not implement it.
    void markNotImplemented() { m_notImplemented = true; }

    // A node read: in the record while the coder reads one, else in the
    // tree. A current element read from the record also keeps its tree
    // node once someone has asked for it.
    struct NodeRef {
        GBXMLNode* node { nullptr };
        GBXMLFlatDocument::Index index { GBXMLFlatDocument::kNone };
        explicit operator bool() const { return node || index != GBXMLFlatDocument::kNone; }
    };
    struct Cursor {
        std::shared_ptr<GBXMLNodeElement> element;
        GBXMLFlatDocument::Index index { GBXMLFlatDocument::kNone };
        explicit operator bool() const { return element || index != GBXMLFlatDocument::kNone; }
    };

    // Makes `node` current for the duration of one call.
    class CurrentElementScope {
    public:
        CurrentElementScope(MPXMLCoder& coder, Cursor element)
            : m_coder(coder), m_previous(std::move(coder.m_current))
        {
            coder.m_current = std::move(element);
        }
        ~CurrentElementScope() { m_coder.m_current = std::move(m_previous); }
        CurrentElementScope(const CurrentElementScope&) = delete;
        CurrentElementScope& operator=(const CurrentElementScope&) = delete;

    private:
        MPXMLCoder& m_coder;
        Cursor m_previous;
    };

    template <class T>
    std::shared_ptr<T> makeObject(const Cursor& element, bool* implemented = nullptr)
    {
        static_assert(std::is_base_of_v<MPXMLCoding, T>, "decoded classes adopt MPXMLCoding");
        auto object = std::make_shared<T>();
        return initObject(*object, element, implemented) ? object : nullptr;
    }
    bool initObject(MPXMLCoding& object, const Cursor& element, bool* implemented);
    std::shared_ptr<platform::Object> makeObjectOfClass(const platform::ClassObject& cls, const Cursor& element,
        bool* implemented);
    // Reading from the record (not from a tree set or written).
    bool readsRecord() const { return m_flat && !m_treeOnly; }
    // The current element's tree node (made from the record when needed).
    const std::shared_ptr<GBXMLNodeElement>& element() const;
    // Before a write: the tree, from now on.
    void useTree();
    Cursor asElement(const NodeRef& node) const;
    std::vector<NodeRef> nodesAt(std::string_view key) const;
    // Calls visit(node, count) for each node at the path in document order
    // (count: how many there are) until it returns false. A one-step path
    // in the record is walked in place, without a list of the nodes (the
    // element list of an answer is decoded without allocating one).
    template <class Visit>
    void visitNodesAt(std::string_view key, Visit&& visit) const
    {
        if (readsRecord() && m_current.index != GBXMLFlatDocument::kNone && !key.empty()
            && key.find('/') == std::string_view::npos && !m_flat->searchesChildrenByIndex(m_current.index)) {
            using Index = GBXMLFlatDocument::Index;
            const GBXMLFlatDocument& flat = *m_flat;
            // Names are stored once per document: a name's text met before
            // is known by where it lies.
            const char* matching = nullptr;
            const char* other = nullptr;
            Index few[32];
            std::vector<Index> many;
            std::size_t count = 0;
            for (Index child = flat.firstChild(m_current.index); child != GBXMLFlatDocument::kNone; child = flat.nextSibling(child)) {
                const std::string_view name = flat.localName(child);
                if (name.empty() || name.data() == other)
                    continue;
                if (name.data() != matching) {
                    if (name.size() != key.size() || std::char_traits<char>::compare(name.data(), key.data(), key.size()) != 0) {
                        other = name.data();
                        continue;
                    }
                    matching = name.data();
                }
                if (count < std::size(few)) {
                    few[count] = child;
                } else {
                    if (many.empty())
                        many.assign(few, few + count);
                    many.push_back(child);
                }
                ++count;
            }
            const Index* found = many.empty() ? few : many.data();
            for (std::size_t i = 0; i < count; ++i)
                if (!visit(NodeRef { nullptr, found[i] }, count))
                    return;
            return;
        }
        const std::vector<NodeRef> nodes = nodesAt(key);
        for (const NodeRef& node : nodes)
            if (!visit(node, nodes.size()))
                return;
    }
    NodeRef lastNode(std::string_view key) const;
    std::optional<std::string> textOf(const NodeRef& node) const;
    std::shared_ptr<GBXMLNodeElement> appendElement(std::string_view key, const GBXMLAttributes& attributes,
        std::string_view ns);

    // The text written straight away during serializeRootObject (see the
    // top); lives on that call's stack.
    struct TextWriter;
    std::optional<platform::Data> serializeRootObjectAsTree(const MPXMLCoding& object, std::string_view key,
        const GBXMLAttributes& attributes, std::string_view prefix, std::string_view uri);
    [[nodiscard]] bool writesText() const { return m_writer != nullptr; }
    // The text cannot be written straight away: the object is encoded again
    // into a tree.
    void giveUpText();
    void openTextElement(std::string_view key, const GBXMLAttributes& attributes, std::string_view ns);
    void closeTextElement();
    void closeTextStartTag();
    [[nodiscard]] std::string textPrefixForNamespace(std::string_view ns) const;

    std::unique_ptr<GBXMLFlatDocument> m_flat;
    TextWriter* m_writer { nullptr };
    bool m_treeOnly { false };
    mutable std::shared_ptr<GBXMLNodeDocument> m_document;
    mutable Cursor m_current;
    std::string m_defaultXMLNamespace;
    bool m_notImplemented { false };
};
