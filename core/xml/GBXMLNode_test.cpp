/*
 * Checks trees both read from text and built by hand: names, paths, text, equality, serialisation,
 * what happens when parts are renamed, removed or outlive each other, and which input the reader
 * refuses. Many tests parse a short string, look at children by position and compare the text
 * written back. Since attributes and declarations are children too, they count in the positions
 * and sizes expected here. Several tests read documents in a row on one thread, because the reader
 * carries state from one to the next. The checks of valid characters and names call GBXMLEscaping
 * directly, without building a tree.
 */
#include "core/xml/GBXMLEscaping.h"
#include "core/xml/GBXMLNode.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"
#include "core/testing/NestedXML.h"
#include "core/testing/XMLLint.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xml_node_test {

platform::Data bytes(std::string_view text)
{
    return platform::dataFromString(text);
}

// Records a failed read as a test failure and returns null. It uses EXPECT because gtest's ASSERT
// macros need a function returning void. Callers that use the result without a check rely on their
// text being well-formed.
std::shared_ptr<GBXMLNodeDocument> parse(std::string_view text)
{
    auto result = GBXMLNode::XMLDocumentNodeWithData(bytes(text));
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? *result : nullptr;
}

TEST(GBXMLNode, ReadsPrefixedNamesAndNamespaceDeclarationsAsWritten)
{
    auto document = parse(R"(<a:b xmlns:a="urn:example"><a:c>1</a:c></a:b>)");
    ASSERT_TRUE(document);
    auto root = document->rootElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->localName(), "b");
    EXPECT_EQ(root->prefix(), "a");
    // The declaration is a child as well, so the root holds it first and then a:c.
    ASSERT_EQ(root->children().size(), 2u);
    EXPECT_EQ(root->children()[0]->kind(), GBXMLNode::kNamespace);
    EXPECT_EQ(root->children()[0]->localName(), "a");
    EXPECT_EQ(root->children()[0]->text(), "urn:example");
    auto found = root->nodesWithPath("c");
    ASSERT_EQ(found.size(), 1u);
    // Compares pointers: a query hands out the tree's own node, not a copy.
    EXPECT_EQ(found[0], root->children()[1]);
    EXPECT_EQ(found[0]->text(), "1");
    // The document is level 0, the root 1 and this element 2. The document is still held here; a
    // root whose document is gone would count from 0.
    EXPECT_EQ(found[0]->level(), 2u);
    EXPECT_EQ(root->prefixForNamespace("urn:example"), "a");
    // The declaration sits on the parent, so this look-up has to climb from the element asked.
    EXPECT_EQ(found[0]->prefixForNamespace("urn:example"), "a");
}

TEST(GBXMLNode, AttributesAndDeclarationsComeFirstInTheOrderWritten)
{
    // Attributes and namespace declarations, prefixed or not, mixed, ahead
    // of the element's other children; two elements using the same
    // attribute name each keep their own when one is renamed.
    auto document = parse(R"(<r xmlns="urn:d" x:k="1" xmlns:x="urn:x" k="2"><e x:k="3">t</e><e x:k="4"/></r>)");
    ASSERT_TRUE(document);
    auto root = document->rootElement();
    ASSERT_TRUE(root);
    struct Expected {
        unsigned kind;
        const char* name;
        const char* text;
    };
    const Expected expected[] = {
        { GBXMLNode::kNamespace, "", "urn:d" },
        { GBXMLNode::kAttribute, "x:k", "1" },
        { GBXMLNode::kNamespace, "x", "urn:x" },
        { GBXMLNode::kAttribute, "k", "2" },
    };
    // The two "e" elements follow the four entries above.
    ASSERT_EQ(root->children().size(), std::size(expected) + 2);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& child = root->children()[i];
        EXPECT_EQ(child->kind(), expected[i].kind) << i;
        // A declaration holds its prefix as local name, so the default one compares as "", while
        // attributes are compared by their full name.
        EXPECT_EQ(child->kind() == GBXMLNode::kNamespace ? child->localName() : child->name(), expected[i].name) << i;
        EXPECT_EQ(child->text(), expected[i].text) << i;
        EXPECT_EQ(child->parent(), root) << i;
    }
    EXPECT_EQ(root->attributes(), (std::map<std::string, std::string> { { "x:k", "1" }, { "k", "2" } }));
    auto elements = root->nodesWithPath("e");
    ASSERT_EQ(elements.size(), 2u);
    auto first = std::static_pointer_cast<GBXMLNodeElement>(elements[0]);
    auto second = std::static_pointer_cast<GBXMLNodeElement>(elements[1]);
    ASSERT_EQ(first->children().size(), 2u);
    EXPECT_EQ(first->children()[1]->text(), "t");
    // Equal names may share one stored string, so a rename has to give this attribute a new name
    // rather than change the string in place. The second element must still say x:k.
    first->children()[0]->setName("y:j");
    EXPECT_EQ(first->attributes(), (std::map<std::string, std::string> { { "y:j", "3" } }));
    EXPECT_EQ(second->attributes(), (std::map<std::string, std::string> { { "x:k", "4" } }));
    EXPECT_EQ(root->XMLString(), R"(<r xmlns="urn:d" x:k="1" xmlns:x="urn:x" k="2"><e y:j="3">t</e><e x:k="4"></e></r>)");
}

TEST(GBXMLNode, EscapesTextAndAttributeValuesSoTheOutputIsWellFormed)
{
    // The value carries a line feed, a tab and a carriage return because a parser turns raw ones
    // in attributes into spaces. They survive the round trip only as character references.
    GBXMLAttributes attributes = { { "note", "a<b & \"c\" 'd'\n\tend\r" }, { "xmlns:p", "urn:x?a=1&b=\"2\"" } };
    auto element = GBXMLNode::XMLElementNodeWithName("p:x", "1 < 2 & 3 > \"0\"", &attributes);
    std::string xml = element->XMLString();
    EXPECT_EQ(xml,
        "<p:x note=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&#10;&#9;end&#13;\" "
        "xmlns:p=\"urn:x?a=1&amp;b=&quot;2&quot;\">1 &lt; 2 &amp; 3 &gt; &quot;0&quot;</p:x>");
    // A separate parser judges the output, so a mistake shared by this reader and writer would
    // still show.
    EXPECT_TRUE(xmllintAccepts(xml));

    // Read back, every value is what was written.
    auto document = parse(xml);
    auto root = document->rootElement();
    EXPECT_EQ(root->attributes().at("note"), attributes[0].second);
    EXPECT_EQ(root->XMLNamespaces()->at("p"), attributes[1].second);
    EXPECT_EQ(root->text(), "1 < 2 & 3 > \"0\"");
}

TEST(GBXMLNode, CharactersXMLCannotCarryBecomeReplacementCharacters)
{
    // The length of 7 keeps the NUL inside the view. The literal is split because "\x01b" would be
    // read as one longer hexadecimal escape.
    auto element = GBXMLNode::XMLElementNodeWithName("x", std::string_view("a\x01" "b\xff" "c\0d", 7));
    // The value ends in \xc3, the first byte of a two-byte character whose second byte is absent.
    element->addAttributeWithName("v", std::string_view("\x1b[0m\xc3", 5));
    std::string xml = element->XMLString();
    EXPECT_TRUE(xmllintAccepts(xml)) << xml;
    auto root = parse(xml)->rootElement();
    // Here each of the three bad bytes gives one replacement character, and the letters between
    // them stay.
    EXPECT_EQ(root->text(), "a\uFFFDb\uFFFDc\uFFFDd");
    EXPECT_EQ(root->attributes().at("v"), "\uFFFD[0m\uFFFD");
}

TEST(GBXMLNode, NamesXMLCannotCarryAreLeftOut)
{
    auto element = GBXMLNode::XMLElementNodeWithName("ok");
    element->addAttributeWithName("bad name", "1");
    element->addAttributeWithName("good", "2");
    // The space makes the prefix invalid, so the declaration is left out although its URI is fine.
    element->addNamespaceWithPrefix("bad prefix", "urn:x");
    element->addChild(GBXMLNode::XMLElementNodeWithName("no<pe"));
    auto pi = GBXMLNode::nodeWithKind(GBXMLNode::kProcessingInstruction);
    pi->setLocalName("target");
    // "?>" would end the instruction early and let " more" spill out as text, so the whole
    // instruction is left out.
    pi->setText(std::string("data ?> more"));
    element->addChild(pi);
    // The single space before "good" also shows that the separators written for the two refused
    // children were taken back.
    EXPECT_EQ(element->XMLString(), "<ok good=\"2\"></ok>");
    EXPECT_EQ(GBXMLNode::XMLElementNodeWithName("")->XMLString(), "");
}

TEST(GBXMLNode, ParsedTextIsUnescapedExactlyOnce)
{
    // "&amp;lt;" must become "&lt;" and stop there; unescaping twice would give "<". In the text,
    // "&lt;" gives "<", "&#65;" gives "A", and the CDATA section passes unchanged.
    auto root = parse("<a b=\"&amp;lt;\">&amp;lt; &lt;&#65;<![CDATA[<raw&>]]></a>")->rootElement();
    EXPECT_EQ(root->text(), "&lt; <A<raw&>");
    EXPECT_EQ(root->attributes().at("b"), "&lt;");
    // Pieces the parser reports one after another form one text node.
    EXPECT_EQ(root->children().size(), 2u);
}

TEST(GBXMLNode, ElementsWithoutContentHaveStartAndEndTags)
{
    EXPECT_EQ(GBXMLNode::XMLElementNodeWithName("x")->XMLString(), "<x></x>");
}

TEST(GBXMLNode, EmptyPathAnswersEveryChildAndPathsIgnorePrefixes)
{
    // Five children: the attribute, two x elements, the text between them and the processing
    // instruction. The prefixes n0 and n1 are not declared, which is accepted because names are
    // read as written.
    auto root = parse(R"(<r a="1"><n0:x>t</n0:x>text<n1:x><y>2</y></n1:x><?p d?></r>)")->rootElement();
    EXPECT_EQ(root->nodesWithPath("").size(), 5u);
    // The empty step before the slash already answers all children, and "x" is not looked at.
    EXPECT_EQ(root->nodesWithPath("/x").size(), 5u);
    EXPECT_EQ(root->nodesWithPath("x").size(), 2u);
    // The first x has no y, so it adds nothing to the answer.
    EXPECT_EQ(root->nodesWithPath("x/y").size(), 1u);
    EXPECT_EQ(root->nodesWithPath("a").size(), 1u);
    EXPECT_EQ(root->nodesWithPath("p").size(), 1u);
    // The attribute a matches the first step but has no children to search.
    EXPECT_EQ(root->nodesWithPath("a/b").size(), 0u);
    EXPECT_EQ(root->nodesWithPath("z").size(), 0u);
}

TEST(GBXMLNode, WideElementsAnswerPathsLikeNarrowOnesAndFollowChanges)
{
    // Fifty pairs make 100 children, more than the 64 from which path queries use the name index.
    // These queries build it, so the changes further down act on an existing index.
    std::string xml = "<r>";
    for (int i = 0; i < 50; ++i)
        xml += "<item><v>" + std::to_string(i) + "</v></item><other/>";
    xml += "</r>";
    auto root = parse(xml)->rootElement();
    auto items = root->nodesWithPath("item/v");
    ASSERT_EQ(items.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(items[static_cast<std::size_t>(i)]->text(), std::to_string(i));
    EXPECT_EQ(root->lastNodeWithPath("item/v")->text(), "49");

    // Child 1 is the first "other". Its rename has to drop the index, or the queries below would
    // still list it under the old name.
    root->children()[1]->setName(std::string_view("item"));
    root->addChild(GBXMLNode::XMLElementNodeWithName("item", "new"));
    // 50 items, one renamed and one appended make 52; "other" goes from 50 to 49.
    EXPECT_EQ(root->nodesWithPath("item").size(), 52u);
    EXPECT_EQ(root->nodesWithPath("other").size(), 49u);
    // Child 0 is the first original item, so 51 remain and the appended one is still last.
    root->removeChildAtIndex(0);
    EXPECT_EQ(root->nodesWithPath("item").size(), 51u);
    EXPECT_EQ(root->lastNodeWithPath("item")->text(), "new");
}

TEST(GBXMLNode, WhitespaceBetweenTopLevelItemsIsDroppedAndInsideElementsKept)
{
    // The XML declaration does not become a node, so the document's children are the app
    // instruction and r.
    auto document = parse("<?xml version=\"1.0\"?>\n<?app go?>\n<r>\n <a/>\n</r>\n");
    ASSERT_EQ(document->children().size(), 2u);
    EXPECT_EQ(document->children()[0]->kind(), GBXMLNode::kProcessingInstruction);
    EXPECT_EQ(document->children()[0]->localName(), "app");
    EXPECT_EQ(document->children()[0]->text(), "go");
    // The line feed and space before a, a itself, and the line feed after it.
    EXPECT_EQ(document->rootElement()->children().size(), 3u);
    // The dropped line feeds and the XML declaration do not come back: the document writes just
    // its children.
    EXPECT_EQ(document->XMLString(), "<?app go?><r>\n <a></a>\n</r>");
    EXPECT_EQ(document->text(), std::nullopt);
}

TEST(GBXMLNode, FormattedOutputIndentsByLevel)
{
    auto document = std::make_shared<GBXMLNodeDocument>();
    auto root = GBXMLNode::XMLElementNodeWithName("r");
    document->addChild(root);
    auto child = GBXMLNode::XMLElementNodeWithName("c", "t");
    // The attribute is added after the text child, yet it is written inside the start tag, because
    // attributes are gathered from the whole list first.
    child->addAttributeWithName("k", "v");
    root->addChild(child);
    // One space per level with the document at 0, so the root is already indented by one, c by two
    // and its text by three.
    EXPECT_EQ(document->XMLStringFormated(), " <r>\n  <c k=\"v\">\n   t\n  </c>\n </r>\n");
}

TEST(GBXMLNode, NamesSplitAtTheFirstColon)
{
    auto node = GBXMLNode::nodeWithKind(GBXMLNode::kAttribute);
    node->setName(std::string_view("a:b:c"));
    EXPECT_EQ(node->prefix(), "a");
    EXPECT_EQ(node->localName(), "b:c");
    node->setName(std::string_view("d"));
    EXPECT_EQ(node->name(), "d");
    // Passing no name leaves the old one in place instead of clearing it.
    node->setName(std::nullopt);
    EXPECT_EQ(node->name(), "d");
    // The factory must return the subclass that belongs to the kind: element code casts on the
    // kind alone, so a plain node marked as an element would break it.
    EXPECT_TRUE(std::dynamic_pointer_cast<GBXMLNodeDocument>(GBXMLNode::nodeWithKind(GBXMLNode::kDocument)));
    EXPECT_TRUE(std::dynamic_pointer_cast<GBXMLNodeElement>(GBXMLNode::nodeWithKind(GBXMLNode::kElement)));
}

TEST(GBXMLNode, StructuralMisuseIsIgnored)
{
    auto a = GBXMLNode::XMLElementNodeWithName("a");
    auto b = GBXMLNode::XMLElementNodeWithName("b");
    auto child = GBXMLNode::XMLElementNodeWithName("c");
    a->addChild(child);
    b->addChild(child);         // already has a parent
    b->addChild(nullptr);
    // A document's kind is not among those an element allows.
    b->addChild(GBXMLNode::nodeWithKind(GBXMLNode::kDocument));
    a->addChild(a);
    EXPECT_TRUE(b->children().empty());
    EXPECT_EQ(child->parent(), a);
    // Five is past the single child, so nothing is removed.
    a->removeChildAtIndex(5);
    EXPECT_EQ(a->children().size(), 1u);
    // Removal clears the parent pointer, without which b would refuse the child two steps later.
    a->removeChildAtIndex(0);
    EXPECT_FALSE(child->parent());
    b->addChild(child);
    EXPECT_EQ(child->parent(), b);

    auto document = std::make_shared<GBXMLNodeDocument>();
    // A document allows elements and processing instructions, not text.
    document->addChild(GBXMLNode::nodeWithKind(GBXMLNode::kText));
    EXPECT_TRUE(document->children().empty());
}

// A node points to its element without owning it: kept longer than the
// element (made, read, or one of each), it sees no parent and touches
// nothing of the element that went when renamed or asked for prefixes.
TEST(GBXMLNode, AChildKeptLongerThanItsElementSeesNoParent)
{
    auto madeTree = [] {
        auto root = GBXMLNode::XMLElementNodeWithName("p:root");
        root->addNamespaceWithPrefix("p", "urn:example:p");
        auto middle = GBXMLNode::XMLElementNodeWithName("middle");
        middle->addChild(GBXMLNode::XMLElementNodeWithName("leaf", "t"));
        root->addChild(middle);
        return root;
    };
    // The document is released when this returns, so the root has no parent and levels count from
    // 0, as in the tree made by hand.
    auto readTree = [] {
        return parse("<p:root xmlns:p=\"urn:example:p\"><middle><leaf>t</leaf></middle></p:root>")->rootElement();
    };
    for (bool read : { false, true }) {
        auto root = read ? readTree() : madeTree();
        // The last child, since the namespace declaration comes first.
        auto middle = std::static_pointer_cast<GBXMLNodeElement>(root->children().back());
        auto leaf = middle->children().front();
        // A node added to a read element points to it the same way.
        auto added = GBXMLNode::XMLElementNodeWithName("added");
        middle->addChild(added);
        EXPECT_EQ(leaf->level(), 2u) << read;
        EXPECT_EQ(added->parent(), middle) << read;
        EXPECT_EQ(leaf->prefixForNamespace("urn:example:p"), "p") << read;

        // The root goes, but `middle` is also held here, so its destructor must cut the link and
        // leave the subtree below whole.
        root.reset();
        EXPECT_EQ(middle->parent(), nullptr) << read;
        EXPECT_EQ(leaf->parent(), middle) << read;
        // One less than before, as `middle` is now the top. The declaration of p went with the
        // root, so the look-up below finds none.
        EXPECT_EQ(leaf->level(), 1u) << read;
        EXPECT_EQ(leaf->prefixForNamespace("urn:example:p"), std::nullopt) << read;

        // Both children of `middle` are still held here, so both must lose their parent pointer.
        middle.reset();
        EXPECT_EQ(leaf->parent(), nullptr) << read;
        EXPECT_EQ(added->parent(), nullptr) << read;
        EXPECT_EQ(leaf->level(), 0u) << read;
        // A rename tells the parent to drop its index, so a pointer left over from `middle` would
        // be followed here into freed memory.
        leaf->setName("renamed");
        added->setName("q:renamed");
        EXPECT_EQ(leaf->XMLString(), "<renamed>t</renamed>") << read;
        EXPECT_EQ(added->name(), "q:renamed") << read;
        // Free again, it joins another element.
        auto other = GBXMLNode::XMLElementNodeWithName("other");
        other->addChild(leaf);
        EXPECT_EQ(leaf->parent(), other) << read;
    }
}

TEST(GBXMLNode, EqualityComparesNamesAttributesTextsAndChildren)
{
    auto one = parse("<a x=\"1\"><b>t</b></a>")->rootElement();
    // The temporary tree lives until the end of the full expression, long enough for the
    // comparison. The cases after it change one thing each: attribute value, text, child name.
    EXPECT_TRUE(one->isEqual(*parse("<a x=\"1\"><b>t</b></a>")->rootElement()));
    EXPECT_FALSE(one->isEqual(*parse("<a x=\"2\"><b>t</b></a>")->rootElement()));
    EXPECT_FALSE(one->isEqual(*parse("<a x=\"1\"><b>u</b></a>")->rootElement()));
    EXPECT_FALSE(one->isEqual(*parse("<a x=\"1\"><c>t</c></a>")->rootElement()));
    // The node is not an element, so the answer must come before the comparison looks at its
    // children.
    EXPECT_FALSE(one->isEqual(*GBXMLNode::nodeWithKind(GBXMLNode::kText)));
}

TEST(GBXMLNode, NamespacesInForceTakeTheNearestDeclaration)
{
    auto root = parse(R"(<r xmlns:p="urn:outer" xmlns:q="urn:q"><p:a xmlns:p="urn:inner"><p:b/></p:a></r>)")->rootElement();
    // The steps are local names, so "a/b" finds p:a and then p:b.
    auto b = std::static_pointer_cast<GBXMLNodeElement>(root->nodesWithPath("a/b")[0]);
    auto namespaces = b->XMLNamespaces();
    ASSERT_TRUE(namespaces);
    // p is declared twice; the one on p:a is nearer to b than the one on the root. q comes from
    // the root, two levels up.
    EXPECT_EQ(namespaces->at("p"), "urn:inner");
    EXPECT_EQ(namespaces->at("q"), "urn:q");
    // Without declarations the answer is empty altogether, not an empty map.
    EXPECT_FALSE(parse("<r/>")->rootElement()->XMLNamespaces());
    EXPECT_EQ(b->prefixForNamespace("urn:q"), "q");
    EXPECT_EQ(b->prefixForNamespace("urn:none"), std::nullopt);
}

TEST(GBXMLNode, BadInputGivesAnErrorRecord)
{
    // 5000 levels are far beyond the depth limit of 256, and the elements are not closed either.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000 and d
    // 10,000, so the five references stand for 50,000.
    const std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]><l>&d;&d;&d;&d;&d;</l>)";
    // The entity names a local file, whose content must not reach the tree; the document is
    // refused.
    const std::string external = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)";
    // Four times the longest name allowed, 50,000.
    const std::string hugeName = "<" + std::string(200000, 'n') + "/>";
    const std::string hugeText = "<t>" + std::string(GBXMLNodeDocument::kMaximumTextLength + 1, 'x') + "</t>";
    // Broken markup, bad bytes, entities and sizes past the limits all have to end in an error
    // result. The case holding a NUL is given its length, 8, because a plain literal would stop at
    // the NUL.
    const std::string cases[] = {
        "",
        "<a>",
        "<a></b>",
        "not xml",
        "<a>&undefined;</a>",
        "<\xe9t\xe9/>",          // Latin-1 name in a UTF-8 document
        "<a>\xff\xfe</a>",
        "<a><![CDATA[\xc1\xbf]]></a>",     // overlong UTF-8 the parser lets through in CDATA
        std::string("<a>\0</a>", 8),
        "<?xml version=\"1.0\"?>",
        deep,
        laughs,
        external,
        hugeName,
        hugeText,
        std::string(GBXMLNodeDocument::kMaximumDataLength + 1, ' '),
    };
    for (const std::string& text : cases) {
        auto result = GBXMLNode::XMLDocumentNodeWithData(bytes(text));
        // Cut to 60 characters because some of these inputs run to many megabytes.
        EXPECT_FALSE(result.ok()) << text.substr(0, 60);
        if (!result.ok()) {
            EXPECT_EQ(result.error().domain(), kGBXMLErrorDomain);
            EXPECT_FALSE(result.error().localizedDescription().empty());
        }
    }
}

// The encoding comes from the document's first bytes (a byte-order mark),
// for the first document read and for every later one alike.
TEST(GBXMLNode, EachDocumentIsReadInTheEncodingItsFirstBytesGive)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The UTF-16 texts contain NUL bytes, so their length is given: a two-byte mark and eight
    // characters of two bytes make 18.
    const Case cases[] = {
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf<r>\xc3\xa9</r>" },
        { "UTF-16 little-endian", std::string("\xff\xfe<\0r\0>\0\xe9\0<\0/\0r\0>\0", 18) },
        { "UTF-16 big-endian", std::string("\xfe\xff\0<\0r\0>\0\xe9\0<\0/\0r\0>", 18) },
    };
    // From the second round on, the plain document follows a big-endian one, so an encoding left
    // over from the document before would spoil it.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(parse("<plain/>")); // leaves a parser behind for the next document
        for (const Case& c : cases) {
            auto result = GBXMLNode::XMLDocumentNodeWithData(bytes(c.bytes));
            ASSERT_TRUE(result.ok()) << c.what << " in round " << round << ": " << result.error().localizedDescription();
            auto root = (*result)->rootElement();
            EXPECT_EQ(root->name(), "r") << c.what;
            // Whatever the input encoding, the tree holds UTF-8, where U+00E9 is the bytes C3 A9.
            EXPECT_EQ(root->text(), "\xc3\xa9") << c.what;
        }
    }
}

TEST(GBXMLNode, LargeDocumentsAreReadUpToTheStatedLimit)
{
    // About 20 MB of ordinary elements: well past libxml2's own 10 MB bound.
    constexpr int kItems = 20'000;
    const std::string filler(1000, 'f');
    std::string many = "<list>";
    for (int i = 0; i < kItems; ++i)
        many.append("<item n=\"").append(std::to_string(i)).append("\">").append(filler).append("</item>");
    many += "</list>";
    // Guards the test itself: each item takes over 1,000 bytes, and a smaller document would not
    // pass the bound this test is about.
    ASSERT_GT(many.size(), 19'000'000u);
    auto result = GBXMLNode::XMLDocumentNodeWithData(bytes(many));
    ASSERT_TRUE(result.ok()) << result.error();
    auto root = (*result)->rootElement();
    ASSERT_EQ(root->children().size(), static_cast<std::size_t>(kItems));
    auto last = std::static_pointer_cast<GBXMLNodeElement>(root->children().back());
    // Items are numbered from 0, so the last is 19999; finding it shows that nothing was cut off
    // at the end.
    EXPECT_EQ(last->attributes().at("n"), std::to_string(kItems - 1));
    EXPECT_EQ(last->text(), filler);

    // Exactly the stated limit, in texts each within the per-text limit.
    const std::size_t limit = GBXMLNodeDocument::kMaximumDataLength;
    const std::string open = "<r>", close = "</r>", textOpen = "<t>", textClose = "</t>";
    const std::size_t textLength = GBXMLNodeDocument::kMaximumTextLength;
    std::string full = open;
    // One byte beyond the limit is for the space inserted further down.
    full.reserve(limit + 1);
    // Adds whole texts of 10,000,000 characters while one more still fits with the closing tag.
    // With a limit of 67,108,864 bytes that makes six, 60,000,045 bytes with the opening tag.
    while (full.size() + textOpen.size() + textLength + textClose.size() + close.size() <= limit)
        full.append(textOpen).append(textLength, 'x').append(textClose);
    // What is left for a last text once its tags and the closing tag are counted: 7,108,808
    // characters. The subtraction is unsigned, so it needs that room to exist.
    const std::size_t rest = limit - full.size() - textOpen.size() - textClose.size() - close.size();
    full.append(textOpen).append(rest, 'y').append(textClose).append(close);
    ASSERT_EQ(full.size(), limit);
    auto atLimit = GBXMLNode::XMLDocumentNodeWithData(bytes(full));
    ASSERT_TRUE(atLimit.ok()) << atLimit.error();
    // The y text was added last, so its first letter shows that reading went past the six x texts.
    EXPECT_EQ((*atLimit)->rootElement()->children().back()->text()->front(), 'y');

    // One byte more is refused before parsing, with a sentence that says why.
    full.insert(open.size(), " ");
    auto overLimit = GBXMLNode::XMLDocumentNodeWithData(bytes(full));
    ASSERT_FALSE(overLimit.ok());
    EXPECT_EQ(overLimit.error().domain(), kGBXMLErrorDomain);
    // Domain and code together identify this refusal; the sentence is checked for its key words
    // alone.
    EXPECT_EQ(overLimit.error().code(), 2);
    EXPECT_NE(overLimit.error().localizedDescription().find("too long"), std::string::npos);
}

TEST(GBXMLNode, NamesTextsAndNestingStayWithinTheirLimits)
{
    const std::size_t name = GBXMLNodeDocument::kMaximumNameLength;
    const std::size_t text = GBXMLNodeDocument::kMaximumTextLength;
    struct Case {
        const char* what;
        std::string xml;
        bool accepted;
    };
    // The limits are inclusive: a name of 50,000, a text of 10,000,000 and a depth of 256 are
    // read, and one more of each is refused. `what` stands in for the document in failure
    // messages, as many are too large to print.
    const Case cases[] = {
        { "longest element name", "<" + std::string(name, 'n') + "/>", true },
        { "element name one longer", "<" + std::string(name + 1, 'n') + "/>", false },
        { "attribute name one longer", "<a " + std::string(name + 1, 'n') + "=\"1\"/>", false },
        { "processing-instruction target one longer", "<?" + std::string(name + 1, 'p') + " x?><a/>", false },
        { "longest text", "<a>" + std::string(text, 'x') + "</a>", true },
        { "text one longer", "<a>" + std::string(text + 1, 'x') + "</a>", false },
        { "attribute value one longer", "<a v=\"" + std::string(text + 1, 'x') + "\"/>", false },
        { "deepest nesting", nestedXML(GBXMLNodeDocument::kMaximumDepth), true },
        { "nesting one deeper", nestedXML(GBXMLNodeDocument::kMaximumDepth + 1), false },
    };
    for (const Case& c : cases) {
        auto result = GBXMLNode::XMLDocumentNodeWithData(bytes(c.xml));
        EXPECT_EQ(result.ok(), c.accepted) << c.what;
        // An unexpected refusal has already been reported above, so the error is examined just for
        // the cases meant to fail.
        if (!result.ok() && !c.accepted) {
            EXPECT_EQ(result.error().domain(), kGBXMLErrorDomain) << c.what;
            EXPECT_FALSE(result.error().localizedDescription().empty()) << c.what;
        }
    }
}

TEST(GBXMLNode, DeclaredEncodingsAreReadAsUTF8)
{
    // In ISO-8859-1 the byte E9 is a whole character. The same byte in a document without this
    // declaration would be malformed UTF-8.
    auto root = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>")->rootElement();
    EXPECT_EQ(root->text(), "caf\xc3\xa9");
}

} // namespace xml_node_test

TEST(GBXMLNode, TextIsCheckedAgainstTheCharactersXMLCarries)
{
    // XML 1.0's Char production: tab, line feed, carriage return, U+0020 to
    // U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF, in well-formed UTF-8.
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    // The overlong C1 BF would spell U+007F in two bytes, ED A0 80 is the surrogate U+D800, and EF
    // BF BE is U+FFFE. The longer strings put the deciding byte beyond the first eight:
    // "abcdefghi" with C3 A9 is 11 bytes, so its last eight begin at byte 3 and overlap the first
    // eight.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII with tab, line feed and carriage return", "a b\t\n\r~", true },
        { "control character in ASCII", "ab\x01" "c", false },
        { "delete is a character", "a\x7f", true },
        { "two-byte character after ASCII", "caf\xc3\xa9", true },
        { "control character after a two-byte character", "\xc3\xa9\x02", false },
        { "truncated sequence at the end", "ab\xc3", false },
        { "overlong form", "ab\xc1\xbf", false },
        { "surrogate", "ab\xed\xa0\x80", false },
        { "U+FFFE", "ab\xef\xbf\xbe", false },
        { "four-byte character", "x\xf0\x9f\x98\x80y", true },
        { "long ASCII", "the quick brown fox jumps over the lazy dog", true },
        { "line feeds within long ASCII", "first line\n  second line\r\n\tthird", true },
        { "control character past the first eight bytes", "abcdefghijk\x1fmnop", false },
        { "NUL past the first eight bytes", std::string("abcdefghij\0klmnopq", 18), false },
        { "two-byte character past the first eight bytes", "abcdefghij caf\xc3\xa9 klm", true },
        { "stray continuation byte past the first eight bytes", "abcdefghij\x80klmnopq", false },
        { "indentation", "\n    ", true },
        { "one two-byte character", "\xc3\xa9", true },
        { "one truncated sequence", "\xc3", false },
        { "control character before a two-byte character", "a\x01\xc3\xa9", false },
        { "two-byte character in the last, overlapping word", "abcdefghi\xc3\xa9", true },
        { "control character in the last, overlapping word", "abcdefghijk\x02", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GBXMLEscaping::isValidText(c.text), c.valid) << c.what;

    // Each byte below space, delete and a byte past ASCII, at every place
    // in ASCII text of every length up to three words: only tab, line feed,
    // carriage return and delete are characters.
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            // Runs from 0 to 0x21, then jumps to 0x7f, 0x80 and 0x81: 37 values at each place,
            // where 0x21 stands for ordinary characters.
            for (unsigned byte = 0; byte <= 0x81; byte = byte == 0x21 ? 0x7f : byte + 1) {
                std::string text(length, 'x');
                text[at] = static_cast<char>(byte);
                // 0x7f is below 0x80 and so valid; 0x80 and 0x81 are continuation bytes with
                // nothing before them.
                const bool valid = byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte < 0x80);
                EXPECT_EQ(GBXMLEscaping::isValidText(text), valid) << "byte " << byte << " at " << at << " of " << length;
            }
        }
    }
}

// Names as XML 1.0 (fifth edition) defines them; the namespace form
// without colons.
TEST(GBXMLNode, NamesXMLAccepts)
{
    struct Case {
        std::string name;
        // The results expected from isValidName and isValidNCName.
        bool name_, NCName;
    };
    // The two columns differ just for the names with a colon. Digits, hyphens and dots may stand
    // inside a name but not start it. The name with a NUL has its length given, so the check sees
    // all three bytes.
    const std::vector<Case> cases {
        { "a", true, true },
        { "_x", true, true },
        { "ipdyn:JobType", true, false },
        { ":x", true, false },
        { "a-b.c1", true, true },
        { "", false, false },
        { "1a", false, false },
        { "-a", false, false },
        { ".a", false, false },
        { "a b", false, false },
        { "a=b", false, false },
        { std::string("a\0b", 3), false, false },
        { "\xc3\xa9t\xc3\xa9", true, true }, // U+00E9 starts a name
        { "a\xc2\xb7", true, true }, // U+00B7 only inside
        { "\xc2\xb7" "a", false, false },
        { "a\xc3", false, false }, // truncated UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GBXMLEscaping::isValidName(c.name), c.name_) << c.name;
        EXPECT_EQ(GBXMLEscaping::isValidNCName(c.name), c.NCName) << c.name;
    }
}

TEST(GBXMLNode, NamesReadBackAsWrittenAcrossDocuments)
{
    // Many distinct names, short and long, prefixed and not, in documents
    // read one after another on one thread: each element keeps the name it
    // was written with.
    auto nameAt = [](int i) {
        // For i = 301 this gives "n301" and one x, and since 301 is not a multiple of 3 it gets
        // the prefix p0: "p0:n301x". The number keeps names distinct, and the padding runs from 0
        // to 299 characters.
        std::string local = "n" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x');
        return i % 3 == 0 ? local : "p" + std::to_string(i % 7) + ":" + local;
    };
    for (int round = 0; round < 3; ++round) {
        // 2000, 2500 and 3000 elements. With the shift by `round`, later documents mix names
        // already read with new ones.
        const int count = 2000 + round * 500;
        std::string xml = "<r>";
        for (int i = 0; i < count; ++i)
            xml += "<" + nameAt(i + round) + "/>";
        xml += "</r>";
        auto document = GBXMLNode::XMLDocumentNodeWithData(xml_node_test::bytes(xml));
        ASSERT_TRUE(document.ok()) << document.error();
        const auto& children = (*document)->rootElement()->children();
        ASSERT_EQ(children.size(), static_cast<std::size_t>(count));
        // ASSERT stops at the first wrong name instead of reporting thousands.
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(children[static_cast<std::size_t>(i)]->name(), nameAt(i + round)) << "round " << round << ", element " << i;
    }
}

TEST(GBXMLNode, NodesKeptFromADocumentKeepTheirNames)
{
    // Nodes point to names the reader stores once: a node kept after its
    // document is gone still reads them, after the reader has started on
    // new names (other documents' many names) and a new parser context
    // (other documents' bytes), for names short and past what the reader
    // keeps between documents.
    const std::string longName = "long" + std::string(300, 'n');
    auto document = xml_node_test::parse("<prefixone:root xmlns:prefixone=\"urn:p\" prefixtwo:attributename=\"v\"><prefixone:elementname/><"
        + longName + "/></prefixone:root>");
    ASSERT_TRUE(document);
    // A reference into the root's own list, not to be used after the document is released below.
    // `kept` copies the pointers and so holds the nodes themselves.
    const auto& children = document->rootElement()->children();
    std::vector<std::shared_ptr<GBXMLNode>> kept(children.begin(), children.end());
    // The declaration, the attribute and the two elements, in that order.
    ASSERT_EQ(kept.size(), 4u);
    document.reset();

    std::string manyNames = "<r>";
    for (int i = 0; i < 4000; ++i)
        manyNames += "<element" + std::to_string(i) + "withalongername/>";
    manyNames += "</r>";
    // Eight reads of 4,000 names each press the reader to move on from the storage it had in use
    // for the first document.
    for (int round = 0; round < 8; ++round)
        ASSERT_TRUE(GBXMLNode::XMLDocumentNodeWithData(xml_node_test::bytes(manyNames)).ok());

    EXPECT_EQ(kept[0]->kind(), GBXMLNode::kNamespace);
    EXPECT_EQ(kept[0]->localName(), "prefixone");
    EXPECT_EQ(kept[1]->name(), "prefixtwo:attributename");
    EXPECT_EQ(kept[1]->storedPrefix(), "prefixtwo");
    EXPECT_EQ(kept[2]->name(), "prefixone:elementname");
    EXPECT_EQ(kept[3]->name(), longName);
    // The root went with its document, and its destructor cleared the pointer in the nodes that
    // stayed.
    EXPECT_EQ(kept[2]->parent(), nullptr);
}

TEST(GBXMLNode, DocumentsReadTheSameWhateverWasReadBefore)
{
    // Documents read one after another on one thread share the parser's
    // state: each reads as it would alone, after documents that failed
    // part way, stopped at a limit or used other names.
    const std::string good = R"(<?xml version="1.0"?><a:r xmlns:a="urn:example" k="v"><a:c>one &amp; two</a:c><d/></a:r>)";
    // Among these are documents that break off at different points, one that exceeds the name
    // limit, and one that reads well but uses "a:c", "r" and "k" in other roles. The last is the
    // good document itself, so it is also read straight after its own copy.
    const std::string before[] = {
        "<a>",
        "<a:r></a:c>",
        "<a:r>&undefined;</a:r>",
        "<a:r>\xff</a:r>",
        "<a:r><![CDATA[\xc1\xbf]]></a:r>",
        R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aa">]><l>&a;</l>)",
        "<" + std::string(GBXMLNodeDocument::kMaximumNameLength + 1, 'n') + "/>",
        "<d><a:c>other</a:c><r k=\"w\"/><c/></d>",
        good,
    };
    // The first result is dropped on purpose: whether that read succeeds does not matter here,
    // just what it leaves behind for the second.
    for (const std::string& previous : before) {
        (void)GBXMLNode::XMLDocumentNodeWithData(xml_node_test::bytes(previous));
        auto document = GBXMLNode::XMLDocumentNodeWithData(xml_node_test::bytes(good));
        ASSERT_TRUE(document.ok()) << previous.substr(0, 60) << ": " << document.error();
        auto root = (*document)->rootElement();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->name(), "a:r");
        // The declaration of a is a child too, but it is not listed among the attributes.
        EXPECT_EQ(root->attributes(), (std::map<std::string, std::string> { { "k", "v" } }));
        EXPECT_EQ(root->prefixForNamespace("urn:example"), "a");
        ASSERT_EQ(root->children().size(), 4u); // declaration, attribute, c, d
        EXPECT_EQ(root->children()[2]->name(), "a:c");
        EXPECT_EQ(root->children()[2]->text(), "one & two");
        EXPECT_EQ(root->children()[3]->name(), "d");
    }
}
