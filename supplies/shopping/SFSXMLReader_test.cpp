// The shop-for-supplies reader and writer: paths matched without regard to
// case but by prefix, leaf texts whole across chunk boundaries and
// trimmed, containers' handlers in order, attributes by local name, the
// error handler for a document that is not well-formed; the writer's
// empty-element tags, escaping and CDATA, read back by xmllint; the
// reader against xmllint's stream reader on the shop-for-supplies
// printer's documents; hostile documents (entities, outside document
// types, deep nesting, too much data, bytes that are no UTF-8) stop with
// an error and nothing of them read or fetched.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <regex>

#include "core/xml/GBXMLNodeDocument.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/XPath.h"
#include "supplies/shopping/SFSXMLReader.h"
#include "supplies/shopping/SFSXMLWriter.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace sfs_xml_test {

platform::Data bytes(const std::string& text)
{
    return platform::dataFromString(text);
}

// Feeds the document in chunks of `size` bytes, then ends it.
void feed(SFSXMLReader& reader, const std::string& document, std::size_t size)
{
    // The last chunk may be shorter: 25 bytes in chunks of 4 go in as six full ones and one of a
    // single byte. The size must not be 0, or the loop would never advance.
    for (std::size_t at = 0; at < document.size(); at += size)
        reader.parseDataChunk(bytes(document.substr(at, size)));
    // This also runs the events still pending and then drops the handlers, so what a test
    // registers serves for one document only.
    reader.finalizeParsing();
}

using platform::testing::xpath;

// Each part settles one question: blanks around a text, an attribute with a prefix and one with an
// empty value, text ahead of a child, no text against blank text, a second prefix, and markup
// characters inside CDATA.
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
    // At one byte a chunk, every tag, text and CDATA marker is cut somewhere; the whole document
    // at once is the plain case to compare with.
    for (std::size_t size : { std::size_t(1), std::size_t(7), kDocument.size() }) {
        SCOPED_TRACE(size);
        SFSXMLReader reader;
        std::vector<std::string> seen;
        // Makes a handler that writes each call down as one string. A missing text becomes a bare
        // nil and an empty one a pair of quotes, so the two can't be confused.
        auto record = [&](const char* name) {
            return [&seen, name](const std::optional<std::string>& text, const std::optional<SFSXMLReader::Attributes>& attributes) {
                std::string entry = std::string(name) + "=" + (text ? "\"" + *text + "\"" : "nil");
                // Attributes is a sorted map, so "plain" comes out before "type" although the
                // document has them the other way round.
                if (attributes)
                    for (const auto& [key, value] : *attributes)
                        entry += " " + key + ":" + value;
                seen.push_back(entry);
            };
        };
        // Registered in mixed case: matched without regard to case.
        reader.handleElementForPath("/A:ROOT/a:leaf", record("leaf"));
        // The box has a child element and so is no leaf: this block must stay silent, and the
        // expected list has no "box" entry.
        reader.handleElementForPath("/a:Root/a:Box", record("box"));
        reader.handleElementForPath("/a:Root/a:Box/a:Inner", record("inner"));
        reader.handleElementForPath("/a:Root/a:Empty", record("empty"));
        // Three blanks are still a text, so this gives an empty string after trimming, whereas the
        // Empty element above gives none at all.
        reader.handleElementForPath("/a:Root/a:Blank", record("blank"));
        // The same element under another prefix is another path.
        reader.handleElementForPath("/a:Root/a:Other", record("other"));
        reader.handleElementForPath("/a:Root/a:Data", record("data"));
        std::vector<std::string> order;
        // The same path as the element block above: both kinds can be registered for one path, and
        // only the container's pair is expected to run.
        reader.handleContainerForPath("/a:Root/a:Box", [&](const auto&) { order.push_back("box start"); }, [&] { order.push_back("box end"); });
        bool failed = false;
        reader.setErrorHandler([&](const platform::Error&) { failed = true; });
        feed(reader, kDocument, size);
        EXPECT_FALSE(failed);
        // The leaf's entry shows the trimming and the local names: "b:type" is listed as "type",
        // and the empty value of "plain" leaves nothing after its colon.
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
    // The end tag of c meets the open b. Chunks of 4 bytes also cut the text "read" in two before
    // the error is reached.
    feed(reader, "<r><a>read</a><b></c></r>", 4);
    EXPECT_EQ(leaves, std::vector<std::string>({ "read" })) << "what came before the error was read";
    // At least one error is asked for, not exactly one; only the first is looked at.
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
    // The document is 23 bytes, so it arrives in a single chunk: the second leaf is already with
    // the parser when the first one's handler stops it.
    feed(reader, "<r><a>1</a><a>2</a></r>", 100);
    EXPECT_EQ(leaves, std::vector<std::string>({ "1" }));
}

TEST(SFSXMLWriter, WritesEscapedTextEmptyTagsAndCDataThatReadBack)
{
    SFSXMLWriter writer;
    // The buffer is created by the first writing call, so until then there is nothing to return.
    EXPECT_FALSE(writer.XMLData()) << "nothing written yet";
    ASSERT_TRUE(writer.startDocument());
    ASSERT_TRUE(writer.startElement("Root", std::string("ss")));
    // Gives xmlns:ss="urn:example:ss", which declares the prefix the elements use. It has to come
    // before the first child, while the start tag of Root is still open.
    ASSERT_TRUE(writer.addElementAttribute("ss", std::string("xmlns"), std::string("urn:example:ss")));
    // Without a value the call succeeds and writes nothing; the search for "skipped" further down
    // confirms the second half.
    EXPECT_TRUE(writer.addElementAttribute("skipped", std::nullopt, std::nullopt));
    ASSERT_TRUE(writer.addElement("Empty", std::string("ss"), std::string("low-supply"), ""));
    ASSERT_TRUE(writer.addElement("Text", std::string("ss"), std::nullopt, "Model <1> & \"2\" </td>"));
    ASSERT_TRUE(writer.startElement("Data", std::string("ss")));
    // The text contains the very characters that end a CDATA section, so it only reads back whole
    // if the writer splits it.
    ASSERT_TRUE(writer.addCDataContent("<doc>a ]]> b</doc>"));
    ASSERT_TRUE(writer.endElement());
    // Root has not been ended by a call of its own; ending the document closes it.
    ASSERT_TRUE(writer.endDocument());
    auto xml = writer.XMLData();
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << *xml;
    EXPECT_NE(xml->find("<ss:Empty type=\"low-supply\"/>"), std::string::npos) << *xml;
    EXPECT_EQ(xml->find("skipped"), std::string::npos);
    // Matching by local-name() spares the query from having to know the namespace bound to ss.
    EXPECT_EQ(xpath(*xml, "string(/*/*[local-name()=\"Text\"])"), "Model <1> & \"2\" </td>");
    EXPECT_EQ(xpath(*xml, "string(/*/*[local-name()=\"Data\"])"), "<doc>a ]]> b</doc>");
}

// Trims the expected texts independently of the reader. For "  forty \n" the first kept character
// is at 2 and the last at 6, so 5 characters remain; a text of blanks alone gives an empty string.
std::string trimmedText(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Each leaf element of a file as xmllint's stream reader reports it, in
// document order: its path in lower case and its trimmed text (none when
// it has no text node).
using Leaves = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Keeps a stack of the open elements while going through the records. An element is reported when
// it closes, and only if no child was seen in it.
Leaves leavesByXmllint(const std::string& file)
{
    // The path stands in single quotes for the shell, so it must not contain one itself.
    const std::string output = platform::testing::commandOutput("xmllint --stream --debug '" + file + "' 2>&1");
    // "depth type name isEmpty hasValue[ value]"; a value's further lines follow.
    const std::regex record(R"(^(\d+) (\d+) (\S+) ([01]) ([01])(?: (.*))?$)");
    struct Open {
        std::string path;
        std::optional<std::string> text;
        bool hasChildren { false };
    };
    std::vector<Open> open;
    Leaves leaves;
    // Points at the text of the innermost open element, so that the further lines of a value can
    // be added to it.
    std::string* lastValue = nullptr;
    // An element that had no text record keeps an empty optional, which is different from a text
    // that trims to nothing.
    auto close = [&] {
        if (!open.back().hasChildren)
            leaves.emplace_back(open.back().path, open.back().text ? std::optional(trimmedText(*open.back().text)) : std::nullopt);
        open.pop_back();
    };
    std::size_t from = 0;
    while (from < output.size()) {
        // Output that does not end in a line break still gives its last line: the search then
        // fails, the rest is taken and the loop ends.
        auto end = output.find('\n', from);
        const std::string line = output.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? output.size() : end + 1;
        std::smatch m;
        if (!std::regex_match(line, m, record)) {
            // A line that is no record continues the value before it; the line break lost in
            // splitting is put back.
            if (lastValue)
                *lastValue += "\n" + line;
            continue;
        }
        // Cleared before the stack changes, because adding or removing an entry can move or
        // destroy the string it points at.
        lastValue = nullptr;
        const int type = std::stoi(m[2]);
        // These are the node types of libxml2's reader: 1 starts an element, 15 ends it, and 3, 4
        // and 14 are text, CDATA and significant blanks.
        if (type == 1) {
            if (!open.empty())
                open.back().hasChildren = true;
            std::string name = m[3];
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            open.push_back({ (open.empty() ? std::string() : open.back().path) + "/" + name, std::nullopt, false });
            // An empty-element tag gets no end record, so it has to be closed here or it would
            // stay open as the parent of what follows.
            if (m[4] == "1")
                close();
        } else if (type == 15) {
            close();
        } else if ((type == 3 || type == 4 || type == 14) && !open.empty()) {
            auto& text = open.back().text;
            // Appends instead of replacing, since a text may come in several records, as with a
            // CDATA section split in two.
            text = text.value_or("") + m[6].str();
            lastValue = &*text;
        }
    }
    return leaves;
}

TEST(SFSXMLReader, ReadsThePrintersDocumentsAsXmllintsStreamReaderDoes)
{
    // The printer's documents and the golden tickets (CDATA split in two).
    const char* source = std::getenv("STEWARD_SOURCE_DIR");
    std::vector<std::filesystem::directory_entry> entries;
    for (const std::string& folder : { testsupport::PrinterSimulator::shopForSuppliesFolder(),
             std::string(source ? source : ".") + "/supplies/shopping/testdata" })
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            entries.push_back(entry);
    int files = 0;
    for (const auto& entry : entries) {
        if (entry.path().extension() != ".xml")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        const Leaves expected = leavesByXmllint(entry.path().string());
        // Guards against a comparison of nothing with nothing, for example when xmllint could not
        // run and printed only a message.
        ASSERT_FALSE(expected.empty());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t size : { std::size_t(3), std::size_t(64), document.size() }) {
            SFSXMLReader reader;
            Leaves read;
            // The expected leaves also supply the paths to register. A path that occurs several
            // times is just registered again with an equivalent block.
            for (const auto& [path, text] : expected)
                reader.handleElementForPath(path, [&read, path = path](const std::optional<std::string>& value, const auto&) {
                    read.emplace_back(path, value);
                });
            bool failed = false;
            reader.setErrorHandler([&](const platform::Error&) { failed = true; });
            feed(reader, document, size);
            EXPECT_FALSE(failed);
            EXPECT_EQ(read, expected) << "in chunks of " << size;
        }
    }
    // Without a minimum, folders holding no documents would let the test pass without comparing
    // anything.
    EXPECT_GE(files, 9);
}

// Hostile documents: each stops with the reader's error; no text of what
// an entity or outside document would have given reaches a handler, and
// nothing is fetched.
TEST(SFSXMLReader, HostileDocumentsStopWithAnErrorAndFetchNothing)
{
    testsupport::PrinterSimulator elsewhere({ {}, "127.0.0.4", 0, false });
    ASSERT_TRUE(elsewhere.start());
    const std::string outside = "http://127.0.0.4:" + std::to_string(elsewhere.port());
    // The served document really declares the entity, so a reader that fetched it would show up
    // twice: in the text and in the request count.
    elsewhere.setDocument("/types.dtd", "<!ENTITY secret \"FETCHED\">");
    // The process number in the names keeps test runs at the same time from sharing files.
    const auto local = std::filesystem::temp_directory_path() / ("sfs-secret-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before any document refers to it.
    std::ofstream(local) << "FETCHED";
    const auto localTypes = std::filesystem::temp_directory_path() / ("sfs-types-" + std::to_string(::getpid()) + ".dtd");
    std::ofstream(localTypes) << "<!ENTITY secret \"FETCHED\">";

    // 10,000 open elements against a limit of 256.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<t>";
    deep += "FETCHED";
    for (int i = 0; i < 10000; ++i)
        deep += "</t>";
    // Each entity names the one before it twice: a1 stands for 2 copies of the word, a2 for 4 and
    // a9 for 512.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"FETCHED\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"&a" + (i > 1 ? std::to_string(i - 1) : std::string()) + ";&a"
            + (i > 1 ? std::to_string(i - 1) : std::string()) + ";\">";
    laughs += "]><r><t>&a9;</t></r>";
    struct Case {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        { "an entity the document declares", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"FETCHED\">]><r><t>&a;</t></r>" },
        { "entities that multiply", laughs },
        { "an outside entity from a file", "<!DOCTYPE r [<!ENTITY a SYSTEM \"file://" + local.string() + "\">]><r><t>&a;</t></r>" },
        { "an outside entity over the network", "<!DOCTYPE r [<!ENTITY a SYSTEM \"" + outside + "/secret\">]><r><t>&a;</t></r>" },
        { "a document type from the network", "<!DOCTYPE r SYSTEM \"" + outside + "/types.dtd\"><r><t>&secret;</t></r>" },
        { "a document type from a file", "<!DOCTYPE r SYSTEM \"file://" + localTypes.string() + "\"><r><t>&secret;</t></r>" },
        { "10,000 levels of nesting", deep },
        { "bytes that are no UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><t>FETCHED \xff\xfe</t></r>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFSXMLReader reader;
        std::vector<std::string> texts;
        reader.handleElementForPath("/r/t", [&](const std::optional<std::string>& text, const auto&) { texts.push_back(text.value_or("")); });
        std::vector<platform::Error> errors;
        // Stopping at the first error drops the handlers, so whatever is fed afterwards can
        // neither add a text nor another error.
        reader.setErrorHandler([&](const platform::Error& error) {
            errors.push_back(error);
            reader.stopParsing();
        });
        // Only the deeply nested document, of 70,007 bytes, needs more than one chunk; its later
        // chunks reach a reader already stopped.
        feed(reader, c.document, 1000);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].domain(), kSFSXMLReaderErrorDomain);
        EXPECT_EQ(errors[0].code(), -1);
        // A leaf may be reported with an empty text; what must not appear is the marker word.
        for (const auto& text : texts)
            EXPECT_EQ(text.find("FETCHED"), std::string::npos) << text;
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "nothing fetched from the network";
    elsewhere.stop();
    std::filesystem::remove(local);
    std::filesystem::remove(localTypes);
}

TEST(SFSXMLReader, MoreDataThanTheCapStopsTheRead)
{
    SFSXMLReader reader;
    int leaves = 0;
    reader.handleElementForPath("/r/t", [&](const auto&, const auto&) { ++leaves; });
    std::vector<platform::Error> errors;
    reader.setErrorHandler([&](const platform::Error& error) { errors.push_back(error); });
    reader.parseDataChunk(bytes("<r>"));
    // An element and 1 MiB of blanks at a time, past 64 MiB.
    const std::string block = "<t>0123456789</t>" + std::string(1u << 20, ' ');
    const platform::Data chunk = bytes(block);
    // Starts at 3 for the root's start tag, sent above.
    std::size_t sent = 3;
    // Goes on for a full chunk beyond the cap, so the cap has been crossed whatever the sizes are.
    // With 64 MiB that takes 65 chunks.
    while (sent <= GBXMLNodeDocument::kMaximumDataLength + chunk.size()) {
        reader.parseDataChunk(chunk);
        sent += chunk.size();
    }
    // Counted once the cap is behind: one more chunk and the end of the document must not change
    // it.
    const int before = leaves;
    reader.parseDataChunk(chunk);
    reader.finalizeParsing();
    // The handler here does not stop the reader, so a repeated report would be counted, and so
    // would one for the root left open.
    ASSERT_EQ(errors.size(), 1u) << "reported once";
    EXPECT_EQ(*errors[0].userInfo()[kSFSXMLReaderErrorInfoKey].asString(), "The XML data is too long");
    EXPECT_EQ(leaves, before) << "nothing read after the cap";
    EXPECT_GT(leaves, 0);
}

} // namespace sfs_xml_test
