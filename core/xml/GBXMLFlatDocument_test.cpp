// The keyed coder reads data through the compact record (GBXMLFlatDocument):
// it must answer exactly as the node tree did, refuse the same data with
// the same errors, and hand out nodes to those who ask for them.

#include "core/xml/GBXMLFlatDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "core/testing/NestedXML.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/MPXMLCoder.h"

namespace xml_flat_document_test {

platform::Data bytes(std::string_view text)
{
    return platform::Data(text.begin(), text.end());
}

std::unique_ptr<MPXMLCoder> coderFor(std::string_view text)
{
    auto coder = MPXMLCoder::initWithXMLData(bytes(text));
    EXPECT_TRUE(coder.ok()) << text;
    return coder.ok() ? std::move(*coder) : nullptr;
}

struct Part : MPXMLCoding {
    std::optional<std::string> name;
    platform::Value count;
    std::map<std::string, std::string> attributes;
    // One at a time, named as in the map.
    std::optional<std::string> id, kind, bareKind;
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        name = coder.decodeStringForKey("Name");
        count = coder.decodeNumberForKey("Count");
        attributes = coder.decodeAttributes();
        id = coder.decodeAttributeForKey("id");
        kind = coder.decodeAttributeForKey("p:kind");
        bareKind = coder.decodeAttributeForKey("kind");
        return true;
    }
};

// Every kind of bad data the readers refuse: the record's coder refuses it
// with the tree's error, code, sentence and line alike; our own refusals
// carry the codes the readers promise.
TEST(GBXMLFlatDocument, RefusesWhatTheTreeRefusesWithTheSameError)
{
    const std::size_t name = GBXMLNodeDocument::kMaximumNameLength;
    const std::size_t text = GBXMLNodeDocument::kMaximumTextLength;
    const std::string status = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                               R"(<psdyn:ProductStatusDyn xmlns:psdyn="http://schemas.example.com/psdyn">)"
                               R"(<psdyn:Status><pscat:StatusCategory>ready</pscat:StatusCategory></psdyn:Status>)"
                               R"(</psdyn:ProductStatusDyn>)";
    struct Case {
        const char* what;
        std::string xml;
        int code; // 0: the parser's own code, whatever it is
    };
    const Case cases[] = {
        { "no data", "", 1 },
        { "data past the limit", std::string(GBXMLNodeDocument::kMaximumDataLength + 1, ' '), 2 },
        { "element name past the limit", "<" + std::string(name + 1, 'n') + "/>", 2 },
        { "attribute name past the limit", "<a " + std::string(name + 1, 'n') + "=\"1\"/>", 2 },
        { "instruction target past the limit", "<?" + std::string(name + 1, 'p') + " x?><a/>", 2 },
        { "text past the limit", "<a>" + std::string(text + 1, 'x') + "</a>", 2 },
        { "text past the limit in pieces", "<a>" + std::string(text / 2, 'x') + "&amp;" + std::string(text / 2, 'x') + "</a>", 2 },
        { "attribute value past the limit", "<a v=\"" + std::string(text + 1, 'x') + "\"/>", 2 },
        { "nesting past the limit", nestedXML(GBXMLNodeDocument::kMaximumDepth + 1), 2 },
        { "overlong UTF-8 in CDATA", "<a><![CDATA[\xc1\xbf]]></a>", 5 },
        { "truncated answer", status.substr(0, status.size() / 2), 0 },
        { "answer cut before its last tag", status.substr(0, status.size() - 2), 0 },
        { "mismatched tags", "<a></b>", 0 },
        { "unknown entity", "<a>&undefined;</a>", 0 },
        { "declaration only", "<?xml version=\"1.0\"?>", 0 },
        { "two root elements", "<a/><b/>", 0 },
    };
    for (const Case& c : cases) {
        auto tree = GBXMLNodeDocument::initWithXMLData(bytes(c.xml));
        auto record = MPXMLCoder::initWithXMLData(bytes(c.xml));
        ASSERT_FALSE(tree.ok()) << c.what;
        ASSERT_FALSE(record.ok()) << c.what;
        EXPECT_EQ(record.error().domain(), kGBXMLErrorDomain) << c.what;
        if (c.code)
            EXPECT_EQ(record.error().code(), c.code) << c.what;
        EXPECT_FALSE(record.error().localizedDescription().empty()) << c.what;
        // Code, sentence and line alike.
        EXPECT_TRUE(record.error() == tree.error()) << c.what << ": " << record.error().localizedDescription()
                                                    << " / " << tree.error().localizedDescription();
    }
    // At the limits the data is read.
    for (const std::string& xml : { "<" + std::string(name, 'n') + "/>", "<a>" + std::string(text, 'x') + "</a>",
             nestedXML(GBXMLNodeDocument::kMaximumDepth) })
        EXPECT_TRUE(MPXMLCoder::initWithXMLData(bytes(xml)).ok()) << xml.substr(0, 40);
}

// Keyed reads over the record: the last match of a path, all descendant
// text of an element, texts reported in pieces (references, CDATA) joined,
// attributes, namespaces in force, prefixed keys, and the same answers from
// an element wide enough to be searched through an index.
TEST(GBXMLFlatDocument, KeyedReadsAnswerAsTheDocumentSays)
{
    auto coder = coderFor(R"(<?xml version="1.0"?><?note keep?>)"
                          R"(<r:Root xmlns:r="urn:example:r" xmlns:p="urn:example:p" version="2">)"
                          R"(<p:Part id="1"><p:Name>first</p:Name><Count>1</Count></p:Part>)"
                          R"(<p:Part id="2" p:kind="x"><Name>sec<b>o</b>nd</Name><Count> 2.5 </Count></p:Part>)"
                          R"(<Text>a &amp; b<![CDATA[ <c> ]]>d</Text>)"
                          R"(<Inner xmlns:p="urn:example:inner"><Deep>deep</Deep></Inner>)"
                          R"(</r:Root>)");
    ASSERT_TRUE(coder);
    EXPECT_EQ(coder->decodeStringForKey("Part/Name"), "second");
    EXPECT_EQ(coder->decodeStringForKey("Part/id"), "2"); // an attribute is a child too
    EXPECT_EQ(coder->decodeArrayOfStringsforKey("Part/Name"), (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(coder->decodeStringForKey("Text"), "a & b <c> d");
    EXPECT_EQ(coder->decodeStringForKey("Missing"), std::nullopt);
    EXPECT_EQ(coder->decodeNumberForKey("Part/Count").realValue(), 2.5);
    EXPECT_EQ(coder->text(), "first1second 2.5 a & b <c> ddeep");
    EXPECT_EQ(coder->decodeAttributes(), (std::map<std::string, std::string> { { "version", "2" } }));
    EXPECT_EQ(coder->XMLNamespaces(),
        (std::map<std::string, std::string> { { "p", "urn:example:p" }, { "r", "urn:example:r" } }));
    EXPECT_EQ(coder->allKeysByNamespacePrefix(),
        (std::map<std::string, std::vector<std::string>> { { "p", { "Part", "Part" } } }));

    auto parts = coder->decodeArrayOfObjects<Part>("Part");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0]->name, "first");
    EXPECT_EQ((*parts)[0]->count.integerValue(), 1);
    EXPECT_EQ((*parts)[0]->attributes, (std::map<std::string, std::string> { { "id", "1" } }));
    EXPECT_EQ((*parts)[1]->attributes, (std::map<std::string, std::string> { { "id", "2" }, { "p:kind", "x" } }));
    EXPECT_EQ((*parts)[0]->id, "1");
    EXPECT_EQ((*parts)[1]->id, "2");
    EXPECT_EQ((*parts)[0]->kind, std::nullopt);
    EXPECT_EQ((*parts)[1]->kind, "x");
    EXPECT_EQ((*parts)[1]->bareKind, std::nullopt) << "a prefixed attribute is named with its prefix";
    EXPECT_EQ(coder->decodeAttributeForKey("version"), "2");
    EXPECT_EQ(coder->decodeAttributeForKey("xmlns:p"), std::nullopt) << "a namespace declaration is no attribute";
    EXPECT_EQ(coder->decodeAttributeForKey(""), std::nullopt);
    auto inner = coder->decodeObject<Part>("Inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, std::nullopt);

    // 100 items: an element this wide is searched through an index.
    std::string wide = "<list>";
    for (int i = 0; i < 100; ++i)
        wide += "<item>" + std::to_string(i) + "</item>" + (i % 10 == 0 ? "<tenth>" + std::to_string(i) + "</tenth>" : "");
    wide += "</list>";
    auto list = coderFor(wide);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->decodeStringForKey("item"), "99");
    EXPECT_EQ(list->decodeStringForKey("tenth"), "90");
    EXPECT_EQ(list->decodeArrayOfStringsforKey("tenth").size(), 10u);
    EXPECT_EQ(list->decodeArrayOfStringsforKey("").size(), 110u);
}

// The last match of a path in document order, read from the end: a later
// element of the step's name without the rest of the path leaves the match
// to an earlier one; other kinds of children (text, comments, attributes)
// are passed over or matched by their own names.
TEST(GBXMLFlatDocument, TheLastMatchOfAPathIsTheLastInDocumentOrder)
{
    auto coder = coderFor(R"(<r k="attr"><a><b>1</b><b>2</b></a>text<a><c>3</c></a><!-- note --><x>4</x><a/>tail<k>5</k></r>)");
    ASSERT_TRUE(coder);
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { "a/b", "2" },
        { "a/c", "3" },
        { "a", "" }, // the empty last <a/>
        { "x", "4" },
        { "k", "5" }, // the element after the attribute of that name
        { "a/d", std::nullopt },
        { "b", std::nullopt }, // only one step down
        { "missing", std::nullopt },
        { "x/", "4" }, // the last child of <x>: its text
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(coder->decodeStringForKey(path), expected) << path;
    EXPECT_EQ(coder->decodeArrayOfStringsforKey("a/b"), (std::vector<std::string> { "1", "2" }));
}

// Who asks for nodes gets them, made from the record: the element at a
// path (on its own), the current element during a decode, the whole
// document; reads go on as before.
TEST(GBXMLFlatDocument, NodesAreMadeForThoseWhoAskForThem)
{
    auto coder = coderFor(R"(<?xml version="1.0"?><?note keep?><a:Root xmlns:a="urn:example:a" v="1">)"
                          R"(<a:Type>t1</a:Type><Child><Leaf x="y">z</Leaf></Child></a:Root>)");
    ASSERT_TRUE(coder);
    auto node = coder->decodeElementForKey("Child/Leaf");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->XMLString(), R"(<Leaf x="y">z</Leaf>)");
    EXPECT_FALSE(node->parent()); // the element alone, not the document around it
    auto attribute = coder->decodeElementForKey("Child/Leaf/x");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->kind(), GBXMLNode::kAttribute);
    EXPECT_EQ(attribute->text(), "y");

    ASSERT_TRUE(coder->currentElement());
    EXPECT_EQ(coder->currentElement()->name(), "a:Root");
    EXPECT_EQ(coder->currentElement()->XMLNamespaces(),
        (std::map<std::string, std::string> { { "a", "urn:example:a" } }));
    EXPECT_EQ(coder->document()->XMLString(), R"(<?note keep?><a:Root xmlns:a="urn:example:a" v="1">)"
                                              R"(<a:Type>t1</a:Type><Child><Leaf x="y">z</Leaf></Child></a:Root>)");
    EXPECT_EQ(coder->decodeStringForKey("Type"), "t1");

    struct Peek : MPXMLCoding {
        std::string seen;
        bool initWithXMLCoder(MPXMLCoder& coder) override
        {
            seen = coder.currentElement() ? coder.currentElement()->name() : "none";
            seen += "/" + coder.decodeStringForKey("Leaf").value_or("-");
            return true;
        }
    };
    auto peek = coder->decodeObject<Peek>("Child");
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->seen, "Child/z");
    EXPECT_EQ(coder->currentElement()->name(), "a:Root");
    EXPECT_EQ(coder->decodeStringForKey("Child/Leaf"), "z");
}

} // namespace xml_flat_document_test
