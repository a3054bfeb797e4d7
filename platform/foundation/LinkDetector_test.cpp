// Web links found in text: where each starts and ends, and the address it opens.

#include <gtest/gtest.h>

#include "platform/foundation/LinkDetector.h"

namespace link_detector_test {

// Runs each text through detectLinks and compares ranges and addresses in order of appearance.
TEST(LinkDetector, FindsWebLinksAndLeavesSentencePunctuationOut)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> links; // (text of the range, address)
    };
    // The second text leaves the final full stop out of the link, the third the comma. The fourth
    // has multi-byte characters before the link, so a location counted in characters instead of
    // bytes would cut out the wrong range.
    const Case cases[] = {
        { "No links here.", {} },
        { "See https://help.example.com/mail.", { { "https://help.example.com/mail", "https://help.example.com/mail" } } },
        { "Visit www.example.com, or http://a.example.org/x?y=1 (now)",
            { { "www.example.com", "http://www.example.com" }, { "http://a.example.org/x?y=1", "http://a.example.org/x?y=1" } } },
        { "Caf\xc3\xa9 \xe2\x80\x94 https://example.com/menu!", { { "https://example.com/menu", "https://example.com/menu" } } },
        { "mailto:someone@example.com is no web link", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        auto found = platform::detectLinks(text);
        // Stops the test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(found.size(), c.links.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(text.substr(found[i].location, found[i].length), c.links[i].first);
            EXPECT_EQ(found[i].url.absoluteString(), c.links[i].second);
        }
    }
}

} // namespace link_detector_test
