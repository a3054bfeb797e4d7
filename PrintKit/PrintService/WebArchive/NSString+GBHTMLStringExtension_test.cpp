// Escaping for XHTML and the URL scanners of CSS text and markup, with
// expected ranges counted by hand from the texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/NSString+GBHTMLStringExtension.h"

namespace html_string_extension_test {

namespace ext = NSString_GBHTMLStringExtension;

// Scans the whole text and cuts out each range, so the cases can compare URLs instead of offsets.
// The order is the scanner's own, which the vector comparison also checks.
std::vector<std::string> urlsInStyle(const std::string& text)
{
    std::vector<std::string> urls;
    for (auto range : ext::referenceURLRangesInStyle(text, { 0, text.size() }))
        urls.push_back(text.substr(range.location, range.length));
    return urls;
}

TEST(GBHTMLStringExtension, EscapesEachSymbolOnce)
{
    EXPECT_EQ(ext::stringByReplacingDisallowedHTMLSymbols("a < b & \"c\" 'd' >"),
        "a &lt; b &amp; &quot;c&quot; &apos;d&apos; &gt;");
    // Text that already holds an entity is treated as plain text: its ampersand is escaped like
    // any other.
    EXPECT_EQ(ext::stringByReplacingDisallowedHTMLSymbols("&lt;"), "&amp;lt;");
    EXPECT_EQ(ext::stringByReplacingDisallowedHTMLSymbols("plain"), "plain");
}

struct StyleCase {
    const char* text;
    std::vector<std::string> urls;
};

// The expected lists follow the scanner's keyword order: @import, then background, then
// background-image. In the mixed cases this is also the order in the text. The background-color
// and list-style-image cases check that similar property names give nothing.
TEST(GBHTMLStringExtension, FindsReferencesInStyles)
{
    const std::vector<StyleCase> cases {
        { "background: url('a.png')", { "a.png" } },
        { "background: url(\"b c.png\")", { "b c.png" } },
        { "background-color: red; color: blue", {} },
        { "background-image: url(img/x.gif)", { "img/x.gif" } },
        { "background: url(data:image/png;base64,AAAA)", {} },
        { "bg:url(a)", {} }, // under 10 characters
        { "@import url(\"second.css\");\nbody { background: #fff url(bg.png) }", { "second.css", "bg.png" } },
        { "list-style-image: url(dot.png); color: red", {} },
        { "p { background:url(one.png) } q { background-image:url(two.png) }", { "one.png", "two.png" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlsInStyle(c.text), c.urls) << c.text;
}

// Five characters precede the 22 of the declaration, so the scan covers 5 up to 27. The URL starts
// 16 into the declaration, and 5 + 16 = 21 shows that locations count from the start of the text.
TEST(GBHTMLStringExtension, ScansOnlyTheGivenRange)
{
    const std::string text = "xxxxxbackground: url(a.png)yyyy";
    auto ranges = ext::referenceURLRangesInStyle(text, { 5, 22 });
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].location, 21u);
    EXPECT_EQ(ranges[0].length, 5u);
}

// The second image has a data: value in single quotes, which must be passed over, leaving one
// range.
TEST(GBHTMLStringExtension, FindsSourceValuesInMarkup)
{
    const std::string text = "<img src=\"a.png\" alt=\"x\"> and <img src='data:image/gif;base64,R0' />";
    auto ranges = ext::referenceURLRangesInAttributes(text, { 0, text.size() });
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(text.substr(ranges[0].location, ranges[0].length), "a.png");
}

} // namespace html_string_extension_test
