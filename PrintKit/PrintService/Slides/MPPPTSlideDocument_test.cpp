// A slide's own HTML document: style entries, frame and serialisation.

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "PrintKit/PrintService/Slides/MPPPTSlideDocument.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace slide_document_test {

// Makes a slide element that belongs to no document yet: the test must pass it to one or free it.
// A null style leaves the attribute out altogether, which differs from an empty one.
xmlNode* slideNode(const char* style)
{
    xmlNode* node = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("div"));
    xmlNewProp(node, reinterpret_cast<const xmlChar*>("class"), reinterpret_cast<const xmlChar*>("slide"));
    if (style)
        xmlNewProp(node, reinterpret_cast<const xmlChar*>("style"), reinterpret_cast<const xmlChar*>(style));
    return node;
}

// Also free-standing until addStyleNode hands it to a document.
xmlNode* styleNode(const char* css)
{
    xmlNode* node = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("style"));
    xmlNodeSetContent(node, reinterpret_cast<const xmlChar*>(css));
    return node;
}

// Python's HTML parser reading the dump: the start tags in order, with
// their attributes.
std::string parsedTags(const std::string& html)
{
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("slide.html");
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(html.c_str(), file);
        std::fclose(file);
    }
    // The script stands in single quotes so the shell passes its line breaks and double quotes
    // through unchanged. Attributes are sorted to make their order in the dump irrelevant, and
    // 2>&1 puts an interpreter error into the compared text, where it shows up as a mismatch.
    std::string command = "python3 -c 'import sys, html.parser\n"
                          "class P(html.parser.HTMLParser):\n"
                          "    def handle_starttag(self, tag, attrs): print(tag, sorted(attrs))\n"
                          "P().feed(open(sys.argv[1]).read())' "
        + path + " 2>&1";
    return platform::testing::commandOutput(command);
}

TEST(SlideDocument, FrameComesFromThePositionEntries)
{
    struct Case {
        const char* style;
        platform::Rect frame;
    };
    // In turn: values with units, blanks around names and values, numbers without units, and
    // entries that give 0 because they are missing ("top") or do not start with a number ("auto").
    const Case cases[] = {
        { "left:10px;top:20px;width:300px;height:200px", { 10, 20, 300, 200 } },
        { " left : 10px ; top: 20px; width:300px; height:200px; ", { 10, 20, 300, 200 } },
        { "left:10;top:20;width:300;height:200;", { 10, 20, 300, 200 } },
        { "width:300px;height:200px;left:auto", { 0, 0, 300, 200 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        auto document = MPPPTSlideDocument::create();
        ASSERT_TRUE(document);
        document->addSlideNode(slideNode(c.style));
        EXPECT_EQ(document->frame(), c.frame);
    }
}

// Only the first colon of an entry separates name from value, so a URL comes through whole, both
// on reading and after the attribute has been rewritten.
TEST(SlideDocument, ValuesWithColonsAreKept)
{
    auto document = MPPPTSlideDocument::create();
    ASSERT_TRUE(document);
    document->addSlideNode(slideNode("background:url(http://example.com/a.png); font: 10pt a:b:c ;left:1px;top:2px;width:3px;"
                                     "height:4px"));
    auto styles = document->styles();
    EXPECT_EQ(styles["background"], "url(http://example.com/a.png)");
    // Only the name is trimmed; the blanks around the value are part of it.
    EXPECT_EQ(styles["font"], " 10pt a:b:c ");

    document->setFrame({ 10.7, 20.2, 300.9, 200.5 });
    // styles() returns a separate map each time, so it has to be fetched again to see the written
    // frame.
    styles = document->styles();
    EXPECT_EQ(styles["background"], "url(http://example.com/a.png)") << "lost when the frame was written";
    EXPECT_EQ(styles["left"], "10");
    EXPECT_EQ(styles["top"], "20");
    EXPECT_EQ(styles["width"], "300");
    EXPECT_EQ(styles["height"], "200");
    // The fractions survive here because frame() answers from the cached rectangle, not from the
    // whole numbers in the attribute.
    EXPECT_EQ(document->frame(), platform::Rect(10.7, 20.2, 300.9, 200.5));
}

// Checks the order of the children, the rewritten style text and that a second slide changes
// nothing.
TEST(SlideDocument, DumpHoldsTheStylesThenTheOneSlide)
{
    auto document = MPPPTSlideDocument::create();
    ASSERT_TRUE(document);
    document->addStyleNode(styleNode("p { color: red }"));
    document->addStyleNode(styleNode(".slide { margin: 0 }"));
    document->addSlideNode(slideNode("left:0px;top:0px;width:640px;height:480px"));
    // Replaces all four values the slide came with, so the parsed tags below can only match if the
    // attribute was rewritten.
    document->setFrame({ 5, 6, 700, 500 });
    std::string before = document->dump();

    xmlNode* second = slideNode("left:9px");
    document->addSlideNode(second);
    EXPECT_EQ(document->dump(), before) << "a second slide is ignored";
    // The document did not take the second node, so the test still owns it and frees it here.
    xmlFreeNode(second);

    EXPECT_EQ(before.find("<!DOCTYPE"), std::string::npos);
    // The written form is "name:value; " for every entry.
    EXPECT_EQ(parsedTags(before),
        "style []\nstyle []\n"
        "div [('class', 'slide'), ('style', 'height:500; left:5; top:6; width:700; ')]\n");
}

TEST(SlideDocument, WithoutASlideThereIsNothingToReadOrWrite)
{
    auto document = MPPPTSlideDocument::create();
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->styles().empty());
    EXPECT_TRUE(document->frame().isEmpty());
    // Without a slide the rectangle is only remembered by the document; no element is created to
    // hold it.
    document->setFrame({ 1, 2, 3, 4 });
    EXPECT_EQ(document->rawSlide(), nullptr);
    // A slide that lacks the style attribute also reads as having no entries.
    document->addSlideNode(slideNode(nullptr));
    EXPECT_TRUE(document->styles().empty());
}

} // namespace slide_document_test
