// The event-driven parser on ordinary and on hostile documents.

#include "platform/foundation/XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xml_parser_test {

// Writes the events as "<ns|name", "text", ">ns|name".
class Events : public platform::XMLParserDelegate {
public:
    // Events in the order they came, with adjoining text pieces merged into one entry.
    std::vector<std::string> seen;
    void didStartElement(std::string_view name, std::string_view ns) override
    {
        seen.push_back("<" + std::string(ns) + "|" + std::string(name));
    }
    void didEndElement(std::string_view name, std::string_view ns) override
    {
        seen.push_back(">" + std::string(ns) + "|" + std::string(name));
    }
    void foundCharacters(std::string_view text) override
    {
        // The parser may split one run of text, as it does around references. An entry starting
        // with a quote is text, so the new piece goes in before its closing quote: "r" followed by
        // & becomes "r&". Entries are never empty, so front() is valid.
        if (!seen.empty() && seen.back().front() == '"')
            seen.back().insert(seen.back().size() - 1, text);
        else
            seen.push_back("\"" + std::string(text) + "\"");
    }
};

// Events gathered before a failure stay in `events`, so callers can inspect them whatever the
// result.
bool parse(const std::string& text, Events& events)
{
    platform::XMLParser parser(platform::Data(text.begin(), text.end()));
    parser.setDelegate(&events);
    return parser.parse();
}

TEST(XMLParser, ReportsElementsWithTheirNamespacesAndText)
{
    Events events;
    ASSERT_TRUE(parse("<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\" xmlns:Z=\"urn:z\"><D:prop>"
                      "<Z:color>r&amp;b &#65;</Z:color><plain/></D:prop></D:propfind>",
        events));
    // The unprefixed element has an empty namespace because only prefixes are declared, and it
    // gives both a start and an end event although written as one tag.
    EXPECT_EQ(events.seen, (std::vector<std::string> { "<DAV:|propfind", "<DAV:|prop", "<urn:z|color", "\"r&b A\"",
                               ">urn:z|color", "<|plain", ">|plain", ">DAV:|prop", ">DAV:|propfind" }));
}

TEST(XMLParser, RefusesWhatOutsideInputMayCarry)
{
    // 30000 bytes in all, less than one piece, so the depth limit has to act in the middle of a
    // chunk.
    std::string deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    const std::vector<std::pair<const char*, std::string>> cases {
        { "entity bomb", "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><b>&b;</b>" },
        { "external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>" },
        { "undeclared entity", "<r>&nope;</r>" },
        { "deep nesting", deep },
        { "cut", "<D:propfind xmlns:D=\"DAV:\"><D:prop>" },
        { "not XML", "hello" },
        { "empty", "" },
        { "unbound prefix", "<x:a/>" },
        { "prefix declared empty", "<r xmlns:b=\"\"><b:x/></r>" },
    };
    for (const auto& [name, text] : cases) {
        Events events;
        EXPECT_FALSE(parse(text, events)) << name;
        // "root:" is how a password file usually begins; finding it in an event would mean the
        // external entity had been read.
        for (const std::string& event : events.seen)
            EXPECT_EQ(event.find("root:"), std::string::npos) << name;
    }
}

} // namespace xml_parser_test
