// The shop-for-supplies reader and writer: paths matched without regard to
// case but by prefix, leaf texts whole across chunk boundaries and
// trimmed, containers' handlers in order, attributes by local name, the
// error handler for a document that is not well-formed; the writer's
// empty-element tags, escaping and CDATA, read back by xmllint.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "supplies/shopping/SFSXMLReader.h"
#include "platform/foundation/testing/XPath.h"
#include "supplies/shopping/SFSXMLWriter.h"

namespace sfs_xml_test {

platform::Data bytes(const std::string& text)
{
    return platform::dataFromString(text);
}

// Feeds the document in chunks of `size` bytes, then ends it.
void feed(SFSXMLReader& reader, const std::string& document, std::size_t size)
{
    for (std::size_t at = 0; at < document.size(); at += size)
        reader.parseDataChunk(bytes(document.substr(at, size)));
    reader.finalizeParsing();
}

using platform::testing::xpath;

const std::string kDocument = "<?xml version=\"1.0\"?>"
                              "<a:Root xmlns:a=\"urn:example:a\" xmlns:b=\"urn:example:b\">"
                              "<a:Leaf b:type=\"level\" plain=\"\">  forty \n</a:Leaf>"
                              "<a:Box>before<a:Inner>inner text</a:Inner></a:Box>"
                              "<a:Empty/><a:Blank>   </a:Blank>"
                              "<b:Other>other prefix</b:Other>"
                              "<a:Data><![CDATA[<x>&</x>]]></a:Data>"
                              "</a:Root>";

TEST(SFSXMLReader, LeavesGiveTheirWholeTrimmedTextAtAnyChunkSize)
{
    for (std::size_t size : { std::size_t(1), std::size_t(7), kDocument.size() }) {
        SCOPED_TRACE(size);
        SFSXMLReader reader;
        std::vector<std::string> seen;
        auto record = [&](const char* name) {
            return [&seen, name](const std::optional<std::string>& text, const std::optional<SFSXMLReader::Attributes>& attributes) {
                std::string entry = std::string(name) + "=" + (text ? "\"" + *text + "\"" : "nil");
                if (attributes)
                    for (const auto& [key, value] : *attributes)
                        entry += " " + key + ":" + value;
                seen.push_back(entry);
            };
        };
        // Registered in mixed case: matched without regard to case.
        reader.handleElementForPath("/A:ROOT/a:leaf", record("leaf"));
        reader.handleElementForPath("/a:Root/a:Box", record("box"));
        reader.handleElementForPath("/a:Root/a:Box/a:Inner", record("inner"));
        reader.handleElementForPath("/a:Root/a:Empty", record("empty"));
        reader.handleElementForPath("/a:Root/a:Blank", record("blank"));
        // The same element under another prefix is another path.
        reader.handleElementForPath("/a:Root/a:Other", record("other"));
        reader.handleElementForPath("/a:Root/a:Data", record("data"));
        std::vector<std::string> order;
        reader.handleContainerForPath("/a:Root/a:Box", [&](const auto&) { order.push_back("box start"); }, [&] { order.push_back("box end"); });
        bool failed = false;
        reader.setErrorHandler([&](const platform::Error&) { failed = true; });
        feed(reader, kDocument, size);
        EXPECT_FALSE(failed);
        EXPECT_EQ(seen, (std::vector<std::string> { "leaf=\"forty\" plain: type:level",
                            // The box's own text went to its child, which starts a new leaf.
                            "inner=\"beforeinner text\"", "empty=nil", "blank=\"\"", "data=\"<x>&</x>\"" }));
        EXPECT_EQ(order, (std::vector<std::string> { "box start", "box end" }));
    }
}

TEST(SFSXMLReader, ADocumentThatIsNotWellFormedCallsTheErrorHandler)
{
    SFSXMLReader reader;
    std::vector<platform::Error> errors;
    std::vector<std::string> leaves;
    reader.handleElementForPath("/r/a", [&](const std::optional<std::string>& text, const auto&) { leaves.push_back(text.value_or("nil")); });
    reader.setErrorHandler([&](const platform::Error& error) { errors.push_back(error); });
    feed(reader, "<r><a>read</a><b></c></r>", 4);
    EXPECT_EQ(leaves, std::vector<std::string>({ "read" })) << "what came before the error was read";
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].domain(), kSFSXMLReaderErrorDomain);
    EXPECT_EQ(errors[0].code(), -1);
    const auto* message = errors[0].userInfo()[kSFSXMLReaderErrorInfoKey].asString();
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->empty());
}

TEST(SFSXMLReader, StoppingDropsTheHandlersAndTheRestOfTheDocument)
{
    SFSXMLReader reader;
    std::vector<std::string> leaves;
    reader.handleElementForPath("/r/a", [&](const std::optional<std::string>& text, const auto&) {
        leaves.push_back(text.value_or("nil"));
        reader.stopParsing();
    });
    feed(reader, "<r><a>1</a><a>2</a></r>", 100);
    EXPECT_EQ(leaves, std::vector<std::string>({ "1" }));
}

TEST(SFSXMLWriter, WritesEscapedTextEmptyTagsAndCDataThatReadBack)
{
    SFSXMLWriter writer;
    EXPECT_FALSE(writer.XMLData()) << "nothing written yet";
    ASSERT_TRUE(writer.startDocument());
    ASSERT_TRUE(writer.startElement("Root", std::string("ss")));
    ASSERT_TRUE(writer.addElementAttribute("ss", std::string("xmlns"), std::string("urn:example:ss")));
    EXPECT_TRUE(writer.addElementAttribute("skipped", std::nullopt, std::nullopt));
    ASSERT_TRUE(writer.addElement("Empty", std::string("ss"), std::string("low-supply"), ""));
    ASSERT_TRUE(writer.addElement("Text", std::string("ss"), std::nullopt, "Model <1> & \"2\" </td>"));
    ASSERT_TRUE(writer.startElement("Data", std::string("ss")));
    ASSERT_TRUE(writer.addCDataContent("<doc>a ]]> b</doc>"));
    ASSERT_TRUE(writer.endElement());
    ASSERT_TRUE(writer.endDocument());
    auto xml = writer.XMLData();
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << *xml;
    EXPECT_NE(xml->find("<ss:Empty type=\"low-supply\"/>"), std::string::npos) << *xml;
    EXPECT_EQ(xml->find("skipped"), std::string::npos);
    EXPECT_EQ(xpath(*xml, "string(/*/*[local-name()=\"Text\"])"), "Model <1> & \"2\" </td>");
    EXPECT_EQ(xpath(*xml, "string(/*/*[local-name()=\"Data\"])"), "<doc>a ]]> b</doc>");
}

} // namespace sfs_xml_test
