/*
 * Checks the coder from both sides: small objects are encoded and the whole text compared, while
 * literals and fixture files are parsed and queried by key. Writing tests mostly go through
 * encode(), which runs a callable as the body of the root element. Reading tests start from
 * coderFor(), and several of them repeat a query after the coder has been given its node tree,
 * because the parsed record and the tree must answer alike. Expected texts are compared exactly,
 * so a change in attribute order, empty-element form or escaping shows up here.
 */
#include "core/xml/MPXMLCoder.h"
#include "core/testing/XMLLint.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// A missing result becomes a marker that no expected document equals, so the comparison fails with
// readable output instead of dereferencing an empty optional.
std::string asText(const std::optional<platform::Data>& data)
{
    return data ? platform::stringFromData(*data) : std::string("<nothing>");
}

// A parse failure is recorded with EXPECT, which does not stop the test, and null comes back. A
// test that goes on to use the coder with less certain input asserts on the pointer first.
std::unique_ptr<MPXMLCoder> coderFor(std::string_view text)
{
    auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(text));
    EXPECT_TRUE(coder.ok()) << text;
    return coder.ok() ? std::move(*coder) : nullptr;
}

// The path is taken relative to STEWARD_SOURCE_DIR, or to the working directory when that is
// unset. A file that cannot be opened yields empty data, which the parser refuses, so a wrong
// directory shows up as a failed parse in the calling test. Binary mode keeps the bytes as stored.
platform::Data fixture(const std::string& name)
{
    const char* root = std::getenv("STEWARD_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/core/testing/fixtures/" + name, std::ios::binary);
    return platform::Data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Implements all three coding operations around one number, so it serves encoding, decoding and
// updating alike. A null count writes no Count element, and an element without Count decodes to an
// object whose count is null rather than to no object.
struct Item : platform::Object, MPXMLCoding {
    PLATFORM_CLASS(Item, platform::Object)
public:
    platform::Value count;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        count = coder.decodeNumberForKey("Count");
        return true;
    }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override { coder.encodeNumber(count, "Count"); }
    // Overwrites whatever the object held: if the element has no Count, the old number is replaced
    // by null, not kept.
    void setupWithXMLCoder(MPXMLCoder& coder) override { count = coder.decodeNumberForKey("Count"); }
};
PLATFORM_DEFINE_CLASS(Item);

struct Settings : platform::Object, MPXMLCoding {
    PLATFORM_CLASS(Settings, platform::Object)
public:
    std::optional<std::string> state;
    std::optional<std::string> version;
    std::vector<std::shared_ptr<Item>> items;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        state = coder.decodeStringForKey("State");
        // Taken from the attribute map rather than by key. A key also reaches child elements and
        // the last match wins, so a child element named version could otherwise stand in for the
        // attribute.
        if (auto attributes = coder.decodeAttributes(); attributes.count("version"))
            version = attributes["version"];
        // The decoder gives nothing when no Item exists; here that becomes an empty list, so a
        // Settings without items still decodes.
        items = coder.decodeArrayOfObjects<Item>("Item").value_or(std::vector<std::shared_ptr<Item>>());
        return true;
    }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override
    {
        // The attribute goes out while the start tag is still open. Written after State it would
        // give the same text, but the coder would have to encode the whole object a second time
        // into a tree.
        coder.encodeAttribute(version, "version");
        coder.encodeString(state, "State");
        coder.encodeArrayOfObjects(items, "Item");
    }
};
PLATFORM_DEFINE_CLASS(Settings);

// Neither encodes nor decodes.
struct Opaque : platform::Object, MPXMLCoding {
    PLATFORM_CLASS(Opaque, platform::Object)
};
PLATFORM_DEFINE_CLASS(Opaque);

// Turns a callable into an encodable object. The body is called through a const method, so a
// mutable lambda will not compile. It may also run twice in one serialisation, first for direct
// text and again for a tree, so it has to produce the same calls each time and must not count or
// consume anything.
template <class F>
struct Encoder : MPXMLCoding {
    explicit Encoder(F f) : body(std::move(f)) { }
    void encodeWithXMLCoder(MPXMLCoder& coder) const override { body(coder); }
    F body;
};
// Each call uses a fresh coder, so nothing set by one body reaches the next. The temporary Encoder
// lives until the serialisation returns, which covers a second run of the body.
template <class F>
std::string encode(F body, std::string_view key = "r", const GBXMLAttributes& attributes = {},
    std::string_view prefix = {}, std::string_view uri = {})
{
    MPXMLCoder coder;
    return asText(coder.serializeRootObject(Encoder<F>(std::move(body)), key, attributes, prefix, uri));
}

// What the coder sees from an element.
struct NamespacesProbe : MPXMLCoding {
    // Both answers are copied out during decoding, because the probed element is current only for
    // that call; afterwards the coder is back at the element it had before.
    std::optional<std::map<std::string, std::string>> namespaces;
    std::map<std::string, std::string> attributes;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        namespaces = coder.XMLNamespaces();
        attributes = coder.decodeAttributes();
        return true;
    }
};

// Expected texts are appended to this directly: the writer puts no line break between the
// declaration and the root element.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace

TEST(MPXMLCoder, WritesAndReadsBackAnObjectGraph)
{
    Settings settings;
    settings.version = "2";
    settings.state = "enabled";
    for (int i = 0; i < 2; ++i) {
        settings.items.push_back(std::make_shared<Item>());
        settings.items.back()->count = 5;
    }
    MPXMLCoder writer;
    auto data = writer.serializeRootObject(settings, "Settings");
    // The version attribute lands in the start tag, then State, then one Item element per list
    // entry without any wrapper around the list, in the order in which Settings encodes its
    // fields.
    EXPECT_EQ(asText(data), std::string(kDeclaration)
            + "<Settings version=\"2\"><State>enabled</State><Item><Count>5</Count></Item>"
              "<Item><Count>5</Count></Item></Settings>");

    auto reader = MPXMLCoder::initWithXMLData(*data);
    ASSERT_TRUE(reader.ok());
    auto& coder = **reader;
    // Decoding does not use up the data: each call returns the coder to the root, so the same
    // coder answers the later queries by path, by attribute and by class.
    auto decoded = coder.deserializeRootObject<Settings>();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->state, "enabled");
    EXPECT_EQ(decoded->version, "2");
    ASSERT_EQ(decoded->items.size(), 2u);
    EXPECT_EQ(decoded->items[1]->count, platform::Value(5));
    EXPECT_EQ(coder.decodeStringForKey("Item/Count"), "5");
    EXPECT_EQ(coder.decodeAttributes(), (std::map<std::string, std::string> { { "version", "2" } }));

    // The same through class objects, as archives name their classes.
    auto byClass = std::dynamic_pointer_cast<Settings>(coder.deserializeRootObjectOfClass(*platform::ClassObject::named("Settings")));
    ASSERT_TRUE(byClass);
    EXPECT_EQ(byClass->items.size(), 2u);
    auto items = coder.decodeArrayOfObjectsOfClass(Item::staticClass(), "Item");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<Item>(coder.decodeObjectOfClass(Item::staticClass(), "Item")));
}

// An object that does not implement coding is treated as absent, not as an error. At the root
// there is then no document at all; below it, the element already begun is taken back and its
// siblings stay, so only s remains. When reading, two o elements do match, yet the list is nothing
// rather than empty, because the class refuses to decode.
TEST(MPXMLCoder, ObjectsThatDoNotCodeAreSkipped)
{
    MPXMLCoder coder;
    EXPECT_FALSE(coder.serializeRootObject(Opaque(), "r"));
    Opaque opaque;
    EXPECT_EQ(encode([&](MPXMLCoder& c) {
        c.encodeObject(&opaque, "o");
        c.encodeObject(nullptr, "n");
        c.encodeString("x", "s");
    }),
        std::string(kDeclaration) + "<r><s>x</s></r>");

    auto reader = coderFor("<r><o/><o/></r>");
    EXPECT_FALSE(reader->decodeObject<Opaque>("o"));
    EXPECT_FALSE(reader->decodeArrayOfObjects<Opaque>("o"));
    EXPECT_FALSE(reader->decodeArrayOfObjectsOfClass(Opaque::staticClass(), "o"));
    EXPECT_FALSE(reader->deserializeRootObject<Opaque>());
    Opaque target;
    EXPECT_FALSE(reader->setupObject(&target, "o"));
}

// The root's own declaration comes ahead of the attributes passed in, which keep their order. The
// child k is given without a prefix, takes over the root's namespace and is therefore written as
// ns:k.
TEST(MPXMLCoder, RootNamespaceIsDeclaredBeforeTheAttributes)
{
    std::string xml = encode([](MPXMLCoder& c) { c.encodeString("v", "k"); }, "Root",
        { { "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance" }, { "xsi:schemaLocation", "urn:a a.xsd" } },
        "ns", "urn:ns");
    EXPECT_EQ(xml, std::string(kDeclaration)
            + "<ns:Root xmlns:ns=\"urn:ns\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"urn:a a.xsd\"><ns:k>v</ns:k></ns:Root>");
    EXPECT_TRUE(xmllintAccepts(xml));
}

TEST(MPXMLCoder, DeclaredPrefixesReachElementsAndAttributesBelow)
{
    std::string xml = encode([](MPXMLCoder& c) {
        // The namespace is set before any prefix is declared for it, and the root still comes out
        // as svc:r: the prefix is settled by the declarations the finished start tag carries. The
        // unprefixed attribute id also takes svc. An explicit empty namespace removes the prefix
        // from UncodedRecord, while a key that brings its own prefix, fixed:Key, is written as
        // given.
        c.setXMLNamespace("urn:svc");
        c.encodeNamespace("urn:svc", "svc");
        c.encodeNamespace("urn:other", "o");
        c.encodeAttribute("1", "id");
        c.encodeString("x", "Name");
        c.encodeString("y", "Other", {}, "urn:other");
        c.encodeString("z", "UncodedRecord", {}, "");
        c.encodeString("w", "fixed:Key");
    });
    EXPECT_EQ(xml, std::string(kDeclaration)
            + "<svc:r xmlns:svc=\"urn:svc\" xmlns:o=\"urn:other\" svc:id=\"1\"><svc:Name>x</svc:Name>"
              "<o:Other>y</o:Other><UncodedRecord>z</UncodedRecord><fixed:Key>w</fixed:Key></svc:r>");
}

// The text is written as the object encodes itself; what only the whole
// document settles (an attribute or declaration arriving after content, a
// prefix a later declaration changes) comes out as the document says.
TEST(MPXMLCoder, WritesWhatTheWholeDocumentSays)
{
    using Body = std::function<void(MPXMLCoder&)>;
    struct Case {
        const char* what;
        Body body;
        std::string prefix, uri;
        std::string expected;
    };
    // The bodies below hold these objects by reference, so they are declared before the list and
    // outlive the loop that runs it.
    Opaque opaque;
    auto item = std::make_shared<Item>();
    item->count = 2;
    // Declares its own prefix for the namespace it is in.
    auto redeclaring = [](MPXMLCoder& c) {
        c.encodeNamespace("urn:ns", "n");
        c.encodeString("x", "v");
    };
    Encoder<decltype(redeclaring)> redeclaringItem(redeclaring);
    const std::vector<Case> cases {
        { "attribute after content", [&](MPXMLCoder& c) {
             // The element a has already closed the root's start tag when the attribute arrives,
             // yet id must still appear inside that tag.
             c.encodeString("1", "a");
             c.encodeAttribute("7", "id");
         }, "", "", "<r id=\"7\"><a>1</a></r>" },
        { "attribute after an element taken back", [&](MPXMLCoder& c) {
             // Beginning o closes the root's start tag, and the refusal then removes o again. The
             // attribute still belongs to the root, which is written with separate start and end
             // tags although it is empty.
             c.encodeObject(&opaque, "o");
             c.encodeAttribute("7", "id");
         }, "", "", "<r id=\"7\"></r>" },
        { "declaration after the prefix was looked up", [&](MPXMLCoder& c) {
             // Item starts out with the inherited prefix ns; its own declaration of n for the same
             // namespace then renames both Item and the child v, while the root keeps ns.
             c.encodeObject(&redeclaringItem, "Item");
         }, "ns", "urn:ns", "<ns:r xmlns:ns=\"urn:ns\"><n:Item xmlns:n=\"urn:ns\"><n:v>x</n:v></n:Item></ns:r>" },
        { "invalid names write nothing of theirs", [&](MPXMLCoder& c) {
             // An invalid name drops just what carries it: the single attribute, the object
             // together with its Count, or one entry of an attribute map while the valid entry
             // beside it stays.
             c.encodeAttribute("1", "bad name");
             c.encodeObject(item, "bad name");
             c.encodeString("x", "s", { { "ok", "1" }, { "not ok", "2" } });
             c.encodeKeyWithoutValue("e");
         }, "", "", "<r><s ok=\"1\">x</s><e></e></r>" },
        { "escaped text and values", [&](MPXMLCoder& c) {
             // In an attribute value the quote and the tab are escaped as well, the tab because a
             // parser would otherwise turn it into a space. In text, the greater-than sign is
             // escaped too.
             c.encodeAttribute("a\"<&\t", "q");
             c.encodeString("<&>");
             c.encodeObject(item, "Item", { { "xmlns:p", "urn:p" } });
         }, "", "", "<r q=\"a&quot;&lt;&amp;&#9;\">&lt;&amp;&gt;<Item xmlns:p=\"urn:p\"><Count>2</Count></Item></r>" },
    };
    for (const Case& c : cases) {
        MPXMLCoder coder;
        std::string xml = asText(coder.serializeRootObject(Encoder<Body>(c.body), "r", {}, c.prefix, c.uri));
        EXPECT_EQ(xml, std::string(kDeclaration) + c.expected) << c.what;
    }
}

TEST(MPXMLCoder, WritesNumbersTheSameInEveryLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the pointer from setlocale may be overwritten by the next call,
    // which is the one that changes the locale.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed; the result must not change
    std::string xml = encode([](MPXMLCoder& c) {
        c.encodeNumber(true, "b");
        c.encodeNumber(1, "i");
        c.encodeNumber(-2.5, "d");
        c.encodeNumber(3.0, "w");
        // A null value, a value holding a string and an empty optional each leave no element
        // behind, so none, string and unset are missing from the expected text. The whole real 3.0
        // is written as 3, without a decimal point.
        c.encodeNumber(platform::Value(), "none");
        c.encodeNumber("7", "string");
        c.encodeNumber(std::optional<int>(), "unset");
        c.encodeNumber(std::optional<double>(0.25), "set");
    });
    // The locale belongs to the whole process, so it is put back before the result is checked and
    // before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(xml, std::string(kDeclaration) + "<r><b>true</b><i>1</i><d>-2.5</d><w>3</w><set>0.25</set></r>");
}

TEST(MPXMLCoder, ReadsNumbersIndependentlyOfTheLocale)
{
    struct Case {
        const char* text;
        platform::Value expected;
    };
    // An empty expected value means null, that is, not a number. Twenty nines exceed the largest
    // 64-bit integer, 9223372036854775807, so they are read as the real 1e20. One leading sign is
    // accepted but not two, and a comma, a hexadecimal form, a second point or the word inf makes
    // the whole text no number.
    const Case cases[] = {
        { "5", 5 }, { " -12 \n", -12 }, { "+3", 3 }, { "37.5", 37.5 }, { "1e3", 1000.0 },
        { "99999999999999999999", 1e20 }, { "3,5", {} }, { "0x10", {} }, { "abc", {} }, { "", {} },
        { "inf", {} }, { "1.2.3", {} }, { "--1", {} }, { "+-1", {} }, { "++1", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPXMLCoder::numberFromString(c.text), c.expected) << c.text;
}

TEST(MPXMLCoder, TextRoundTripsWithEveryCharacterItHolds)
{
    // Each piece can be lost in its own way: the literal &amp; would be unescaped once too often,
    // ]]> may not stand raw in text, and a parser turns a raw carriage return plus line feed into
    // a single line feed.
    const std::string hostile = "a & b <c> \"d\" 'e' &amp; ]]> \r\n\t end";
    // Unescaped, this would end the attribute and open an element of its own; the line feed would
    // come back as a space.
    const std::string attribute = "\"/><evil x=\"1\" & \n";
    std::string xml = encode([&](MPXMLCoder& c) {
        c.encodeAttribute(attribute, "note");
        c.encodeString(hostile, "s", { { "q", attribute } });
        c.encodeString(hostile);
    });
    EXPECT_TRUE(xmllintAccepts(xml)) << xml;
    auto coder = coderFor(xml);
    EXPECT_EQ(coder->decodeStringForKey("s"), hostile);
    EXPECT_EQ(coder->decodeStringForKey("note"), attribute);
    EXPECT_EQ(coder->decodeStringForKey("s/q"), attribute); // attributes are children too
    // The root's text is that of s followed by the root's own text node, hence the string twice.
    // The attributes note and q add nothing to it.
    EXPECT_EQ(coder->text(), hostile + hostile);
    auto child = coder->decodeElementForKey("s");
    ASSERT_TRUE(child);
    EXPECT_EQ(std::static_pointer_cast<GBXMLNodeElement>(child)->attributes().at("q"), attribute);
}

// A value wrapped in an element of its own: the first element child's
// text, attributes, text and comments around it skipped, the same whether
// read from the record or from nodes already made.
TEST(MPXMLCoder, TextOfTheFirstChildElement)
{
    struct Case {
        const char* xml;
        std::optional<std::string> expected;
    };
    // White space, text and comments ahead of the first element child are passed over, and nested
    // text is joined: deep and the text after it give "deep text". An element holding nothing but
    // text gives no value; its own text is not used instead.
    const Case cases[] = {
        { "<r><T>\n  <p:v xmlns:p=\"urn:example:p\">x</p:v><w>y</w></T></r>", "x" },
        { "<r><T a=\"1\">text<!-- note --><v><i>deep</i> text</v></T></r>", "deep text" },
        { "<r><T><v>1</v></T><T><v>2</v></T></r>", "2" }, // the last T
        { "<r><T a=\"1\">text only</T></r>", std::nullopt },
        { "<r><T/></r>", std::nullopt },
        { "<r><U><v>1</v></U></r>", std::nullopt },
    };
    for (const auto& c : cases) {
        auto fromRecord = coderFor(c.xml);
        ASSERT_TRUE(fromRecord) << c.xml;
        EXPECT_EQ(fromRecord->decodeTextOfFirstChildElementForKey("T"), c.expected) << c.xml;
        // A second coder is used because asking for the document changes a coder for good: once
        // its nodes exist it can no longer show what the record alone gives.
        auto fromNodes = coderFor(c.xml);
        ASSERT_TRUE(fromNodes->document()) << c.xml;
        EXPECT_EQ(fromNodes->decodeTextOfFirstChildElementForKey("T"), c.expected) << c.xml << " (nodes)";
    }
}

TEST(MPXMLCoder, LastMatchWinsForSingleValuesAndArraysKeepOrder)
{
    auto coder = coderFor("<r><v>1</v><x/><v>2</v><e></e></r>");
    EXPECT_EQ(coder->decodeStringForKey("v"), "2");
    EXPECT_EQ(coder->decodeArrayOfStringsforKey("v"), (std::vector<std::string> { "1", "2" }));
    // An element that is present but empty gives an empty string, which callers can tell from the
    // nothing of a missing one. Lists differ by kind: a missing list of strings is an empty
    // vector, a missing list of objects is nothing.
    EXPECT_EQ(coder->decodeStringForKey("e"), "");
    EXPECT_EQ(coder->decodeStringForKey("missing"), std::nullopt);
    EXPECT_TRUE(coder->decodeArrayOfStringsforKey("missing").empty());
    EXPECT_FALSE(coder->decodeArrayOfObjects<Item>("missing"));
    EXPECT_FALSE(coder->decodeObject<Item>("missing"));
    EXPECT_EQ(coder->decodeNumberForKey("missing"), platform::Value());
}

// Lists of objects come out the same from the record as from nodes: one
// entry per node at the path in document order, none for a node that is
// no element (an attribute of that name), across prefixes, paths of
// several steps and wide elements; nothing when no node matches.
TEST(MPXMLCoder, ArraysOfObjectsReadTheSameFromTheRecordAndFromNodes)
{
    std::string wide = "<r>";
    std::vector<std::int64_t> wideCounts;
    // Seventy matches with an x after each overrun the 32-entry array that the in-place child walk
    // starts with: the 33rd match copies the first 32 into a vector, and order and number must
    // survive that step.
    for (int i = 0; i < 70; ++i) {
        wide += "<Item><Count>" + std::to_string(i) + "</Count></Item><x/>";
        wideCounts.push_back(i);
    }
    wide += "</r>";
    struct Case {
        std::string xml;
        const char* key;
        std::optional<std::vector<std::int64_t>> counts; // -1: an object without a count
    };
    // The attribute-only case gives an empty list, not nothing: the attribute Item matches the
    // path, which creates the list, but it is no element and so makes no object. An empty Item
    // element does make one, with a null count, shown as -1.
    const Case cases[] = {
        { "<r><Item><Count>1</Count></Item><x/>text<Item><Count>2</Count></Item></r>", "Item", std::vector<std::int64_t> { 1, 2 } },
        { "<r xmlns:p=\"urn:example:p\"><p:Item><p:Count>3</p:Count></p:Item><Item><Count>4</Count></Item></r>", "Item",
            std::vector<std::int64_t> { 3, 4 } },
        { "<r Item=\"a\"><Item><Count>5</Count></Item></r>", "Item", std::vector<std::int64_t> { 5 } },
        { "<r Item=\"a\"/>", "Item", std::vector<std::int64_t> {} },
        { "<r><Item/><Item><Count>6</Count></Item></r>", "Item", std::vector<std::int64_t> { -1, 6 } },
        { "<r><g><Item><Count>7</Count></Item></g><g><Item><Count>8</Count></Item></g></r>", "g/Item", std::vector<std::int64_t> { 7, 8 } },
        { "<r><x/></r>", "Item", std::nullopt },
        { "<r>\n  <x/>\n  <y/>\n</r>", "Item", std::nullopt }, // text between other elements
        { "<r>\n  <x/>\n  <Item><Count>9</Count></Item>\n</r>", "Item", std::vector<std::int64_t> { 9 } },
        { wide, "Item", wideCounts },
    };
    // Keeps nothing apart from an empty list, since the two mean different things: no node
    // matched, or none of the matches became an object.
    auto countsOf = [](const std::optional<std::vector<std::shared_ptr<Item>>>& items) -> std::optional<std::vector<std::int64_t>> {
        if (!items)
            return std::nullopt;
        std::vector<std::int64_t> counts;
        for (const auto& item : *items)
            counts.push_back(item->count.isNumber() ? item->count.integerValue() : -1);
        return counts;
    };
    for (const auto& c : cases) {
        auto fromRecord = coderFor(c.xml);
        ASSERT_TRUE(fromRecord) << c.xml;
        EXPECT_EQ(countsOf(fromRecord->decodeArrayOfObjects<Item>(c.key)), c.counts) << c.xml;
        auto fromNodes = coderFor(c.xml);
        auto tree = fromNodes->document();
        ASSERT_TRUE(tree && tree->rootElement()) << c.xml;
        // Setting the document and the current element takes the coder off its record, so the list
        // below is found by searching nodes.
        fromNodes->setDocument(tree);
        fromNodes->setCurrentElement(tree->rootElement());
        EXPECT_EQ(countsOf(fromNodes->decodeArrayOfObjects<Item>(c.key)), c.counts) << c.xml << " (nodes)";
    }
}

// Objects made by class object, class after class and again: each is of
// its class and read whole; a class that does not adopt the coding makes
// nothing.
struct UncodedRecord : platform::Object {
    PLATFORM_CLASS(UncodedRecord, platform::Object)
};
PLATFORM_DEFINE_CLASS(UncodedRecord);

TEST(MPXMLCoder, ObjectsOfClassObjectsAreMadeOfTheirClass)
{
    auto coder = coderFor("<r version=\"2\"><State>on</State><Count>9</Count><Item><Count>1</Count></Item></r>");
    for (int round = 0; round < 2; ++round) {
        // The root is named r, yet it decodes as an Item: the class is the caller's choice and the
        // element's name is not compared. Count directly below the root is 9; the 1 belongs to the
        // nested Item.
        auto item = std::dynamic_pointer_cast<Item>(coder->deserializeRootObjectOfClass(Item::staticClass()));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->count, platform::Value(9));
        auto settings = std::dynamic_pointer_cast<Settings>(coder->deserializeRootObjectOfClass(Settings::staticClass()));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->state, "on");
        EXPECT_EQ(settings->version, "2");
        ASSERT_EQ(settings->items.size(), 1u);
        EXPECT_EQ(settings->items[0]->count, platform::Value(1));
        EXPECT_FALSE(coder->deserializeRootObjectOfClass(UncodedRecord::staticClass()));
        EXPECT_FALSE(coder->decodeObjectOfClass(UncodedRecord::staticClass(), "Item"));
    }
}

TEST(MPXMLCoder, SetupUpdatesExistingObjectsOnlyWhenCountsAgree)
{
    auto coder = coderFor("<r><Item><Count>7</Count></Item><Item><Count>8</Count></Item></r>");
    std::vector<std::shared_ptr<Item>> three(3);
    for (auto& item : three) {
        item = std::make_shared<Item>();
        item->count = 1;
    }
    // Three objects against two nodes: the numbers are compared before anything is updated, so not
    // even the first two objects change. With one object fewer, node and object pair up by
    // position.
    EXPECT_FALSE(coder->setupArrayOfObjects(three, "Item"));
    for (auto& item : three)
        EXPECT_EQ(item->count, platform::Value(1));
    three.pop_back();
    EXPECT_TRUE(coder->setupArrayOfObjects(three, "Item"));
    EXPECT_EQ(three[0]->count, platform::Value(7));
    EXPECT_EQ(three[1]->count, platform::Value(8));
    Item single;
    // A single object is updated from the last match, here 8, as with other single values.
    EXPECT_TRUE(coder->setupObject(&single, "Item"));
    EXPECT_EQ(single.count, platform::Value(8));
    EXPECT_FALSE(coder->setupObject(&single, "None"));
    // No objects and no nodes are equal in number, but the call still reports false because at
    // least one is needed.
    EXPECT_FALSE(coder->setupArrayOfObjects(std::vector<MPXMLCoding*>(), "None"));
}

TEST(MPXMLCoder, CurrentElementIsRestoredAfterNestedCalls)
{
    auto coder = coderFor("<r><Item><Count>1</Count></Item></r>");
    // Asking for the current element makes its tree node, and this copy of the pointer lets the
    // later comparison check that the very same node is current again, not merely an equal one.
    auto before = coder->currentElement();
    coder->decodeObject<Item>("Item");
    EXPECT_EQ(coder->currentElement(), before);

    MPXMLCoder writer;
    std::shared_ptr<GBXMLNodeElement> seen;
    // Asking for the current element while writing needs the tree, so this body is run again for
    // it. The comparison inside holds within each run; the variable outside keeps what the last
    // run saw, which must be a real element.
    writer.serializeRootObject(Encoder([&](MPXMLCoder& c) {
        auto root = c.currentElement();
        auto item = std::make_shared<Item>();
        item->count = 2;
        c.encodeObject(item, "Item");
        seen = c.currentElement();
        EXPECT_EQ(seen, root);
    }),
        "r");
    EXPECT_TRUE(seen);
}

TEST(MPXMLCoder, DecodesPrinterDocumentsByLocalNames)
{
    auto parsed = MPXMLCoder::initWithXMLData(fixture("ProductConfigDyn.xml"));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    auto& coder = **parsed;
    EXPECT_EQ(coder.decodeStringForKey("ProductInformation/MakeAndModel"), "Example Inkwell 4620 series");
    EXPECT_EQ(coder.decodeStringForKey("ProductInformation/Description"), "Example & Co. printer <office>");
    EXPECT_EQ(coder.decodeStringForKey("Version/Revision"), "R216");
    EXPECT_EQ(coder.decodeNumberForKey("ProductSettings/DisplayBrightness"), platform::Value(75));
    EXPECT_EQ(coder.decodeNumberForKey("ProductSettings/InkLevel"), platform::Value(37.5));
    EXPECT_EQ(coder.decodeStringForKey("ProductSettings/InkLevel/unit"), "percent");
    EXPECT_EQ(coder.decodeStringForKey("ProductSettings/AutoOff"), "true");
    EXPECT_EQ(coder.decodeStringForKey("schemaLocation")->substr(0, 10), "http://www");
    // Just the root's direct element children are grouped here, each under the prefix it was
    // written with; keys elsewhere in this test leave prefixes out.
    auto prefixes = coder.allKeysByNamespacePrefix();
    ASSERT_TRUE(prefixes);
    EXPECT_EQ(prefixes->at("dd"), std::vector<std::string> { "Version" });
    EXPECT_EQ(prefixes->at("prdcfgdyn"), std::vector<std::string> { "ProductInformation" });
    EXPECT_EQ(prefixes->at("prdcfgdyn2"), std::vector<std::string> { "ProductSettings" });
    EXPECT_EQ(coder.XMLNamespaces()->at("dd"), "http://www.example.com/schemas/imaging/con/dictionaries/1.0/");

    auto status = MPXMLCoder::initWithXMLData(fixture("ProductStatusDyn.xml"));
    ASSERT_TRUE(status.ok());
    auto& s = **status;
    EXPECT_EQ(s.decodeArrayOfStringsforKey("Status/StatusCategory"),
        (std::vector<std::string> { "inkSystemInitializing", "ready" }));
    EXPECT_EQ(s.decodeArrayOfStringsforKey("AlertTable/Alert/AlertDetails/AlertDetailsMarkerColor"),
        (std::vector<std::string> { "Cyan", "Black" }));
    EXPECT_EQ(s.decodeNumberForKey("AlertTable/ModificationNumber"), platform::Value(4));
}

// The same URI is bound to two different prefixes, and one unprefixed key finds the value in both
// documents.
TEST(MPXMLCoder, PathsIgnorePrefixes)
{
    auto a = coderFor(R"(<ns0:r xmlns:ns0="urn:x"><ns0:v>1</ns0:v></ns0:r>)");
    auto b = coderFor(R"(<ns1:r xmlns:ns1="urn:x"><ns1:v>1</ns1:v></ns1:r>)");
    EXPECT_EQ(a->decodeStringForKey("v"), b->decodeStringForKey("v"));
    EXPECT_EQ(a->decodeStringForKey("v"), "1");
}

TEST(MPXMLCoder, MalformedDataGivesAnError)
{
    // Empty input, an element left open, mismatched end tags, and a byte order mark followed by
    // invalid UTF-8: C3 begins a two-byte sequence that 28 cannot continue. The last is otherwise
    // well-formed, so the encoding alone must cause the error.
    for (std::string_view text : { "", "<r>", "<r><v>1</r>", "\xef\xbb\xbf<r>\xc3\x28</r>" }) {
        auto coder = MPXMLCoder::initWithXMLData(platform::dataFromString(text));
        EXPECT_FALSE(coder.ok()) << text;
    }
}

TEST(MPXMLCoder, NamesTheCurrentElementAndItsElementChildrenAsWritten)
{
    const std::string_view text = R"(<d:r xmlns:d="DAV:" xmlns="urn:default" a="1">t<d:x/>
        <y>text</y><!-- c --><z:w xmlns:z="urn:z"/><?pi data?></d:r>)";
    // An element in the default namespace has an empty prefix, because names are reported as
    // written. The text, comment and processing instruction between the elements are left out.
    const std::vector<std::pair<std::string, std::string>> expected { { "d", "x" }, { "", "y" }, { "z", "w" } };
    auto read = coderFor(text);
    EXPECT_EQ(read->localName(), "r");
    EXPECT_EQ(read->childElementNames(), expected);
    // The same document as a tree answers the same.
    auto tree = coderFor(text);
    tree->setCurrentElement(tree->document()->rootElement());
    EXPECT_EQ(tree->localName(), "r");
    EXPECT_EQ(tree->childElementNames(), expected);
    // Declarations are found on the element and its ancestors however many
    // children come after them.
    std::string wide = R"(<r xmlns:a="urn:a" b="2">)";
    for (int i = 0; i < 100; ++i)
        wide += "<a:e/>";
    wide += R"(<a:last xmlns:c="urn:c" d="4"/></r>)";
    auto many = coderFor(wide);
    EXPECT_EQ(many->decodeAttributes(), (std::map<std::string, std::string> { { "b", "2" } }));
    // The probe runs with the element last as current. It sees the declaration of a, made on the
    // root a hundred siblings earlier, together with its own c, but just its own attribute d:
    // namespaces are inherited, attributes are not, and declarations are not listed as attributes.
    auto last = many->decodeObject<NamespacesProbe>("last");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->namespaces, (std::map<std::string, std::string> { { "a", "urn:a" }, { "c", "urn:c" } }));
    EXPECT_EQ(last->attributes, (std::map<std::string, std::string> { { "d", "4" } }));
}

// A coder whose readers took only copies can read its record again for the
// next object; one that made the tree (whose nodes an object may keep) or
// had something set on it cannot.
TEST(MPXMLCoder, ReadsRecordAtRootOnlyUntilATreeIsMadeOrTheCoderChanged)
{
    const char* text = "<r><Item><Count>1</Count></Item><v>2</v></r>";
    struct Case {
        const char* what;
        std::function<void(MPXMLCoder&)> read;
        bool readsRecordOnly;
    };
    // Decoding a node by key leaves the answer true because that node is a separate copy. The
    // document and the current element hand out nodes of the coder's own tree, and a default
    // namespace would carry over to the next object.
    const Case cases[] = {
        { "nothing read", [](MPXMLCoder&) { }, true },
        { "a string", [](MPXMLCoder& c) { (void)c.decodeStringForKey("v"); }, true },
        { "a nested object", [](MPXMLCoder& c) { (void)c.decodeObject<Item>("Item"); }, true },
        { "a node of its own", [](MPXMLCoder& c) { (void)c.decodeElementForKey("Item"); }, true },
        { "the document", [](MPXMLCoder& c) { (void)c.document(); }, false },
        { "the current element", [](MPXMLCoder& c) { (void)c.currentElement(); }, false },
        { "a default namespace set", [](MPXMLCoder& c) { c.setDefaultXMLNamespace("urn:x"); }, false },
    };
    for (const auto& entry : cases) {
        auto coder = coderFor(text);
        entry.read(*coder);
        EXPECT_EQ(coder->readsRecordAtRootOnly(), entry.readsRecordOnly) << entry.what;
        // Read again, the record gives the same as the first time.
        auto item = coder->decodeObject<Item>("Item");
        ASSERT_TRUE(item) << entry.what;
        EXPECT_EQ(item->count, platform::Value(1)) << entry.what;
    }
    EXPECT_FALSE(MPXMLCoder().readsRecordAtRootOnly()) << "a coder for writing reads no record";
}
