/*
 * Holds the URL helpers to exact results: first building from parts, then replacing and reading
 * queries, then the helpers that ask the system. Building and replacing run through tables of
 * cases whose expected text doubles as the failure message. The last test changes process-wide
 * settings, the container root and the connectivity override, so its steps depend on their order.
 */
#include "core/http/NSURL+MPExtension.h"

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/NetworkFacts.h"

using namespace NSURL_MPExtension;
using platform::URL;

namespace {

TEST(URLBuilding, SchemeHostPortAndPathMakeOneURL)
{
    struct Case {
        const char* host;
        std::optional<int> port;
        const char* path;
        bool slash;
        const char* expected;
    };
    for (const Case& c : {
             // The path loses its outer slashes and becomes "dav/docs"; the flag then puts the
             // last one back. The next row leaves the flag off and ends at "docs".
             Case { "10.0.0.2", 8080, "/dav/docs/", true, "http://10.0.0.2:8080/dav/docs/" },
             Case { "10.0.0.2", std::nullopt, "/dav/docs/", false, "http://10.0.0.2/dav/docs" },
             Case { "printer", std::nullopt, "", true, "http://printer/" },
             Case { "printer/", std::nullopt, "a b", false, "http://printer/a%20b" },
             Case { "printer", std::nullopt, "/x?y#z", false, "http://printer/x%3Fy%23z" },
             Case { "printer", std::nullopt, "caf\xC3\xA9", false, "http://printer/caf%C3%A9" },
         }) {
        auto url = URLWithScheme("http", c.host, c.port, c.path, c.slash);
        // ASSERT ends the test here, because the next line dereferences the result.
        ASSERT_TRUE(url) << c.expected;
        EXPECT_EQ(url->absoluteString(), c.expected);
    }
    EXPECT_FALSE(URLWithScheme("", "h", std::nullopt, "", false));
    EXPECT_FALSE(URLWithScheme("http", "", std::nullopt, "", false));
    // Ports end at 65535, so the parser has to refuse this text.
    EXPECT_FALSE(URLWithScheme("http", "h", 70000, "", false)) << "no URL, no guess";
}

TEST(URLQueries, PairsGoInAsTheyStandAndReplaceTheQuery)
{
    // The base carries a query and a fragment so that the expected texts show both are gone
    // afterwards.
    auto base = URL::parse("http://h/p/q?old=1#part");
    ASSERT_TRUE(base);
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        // No value means that the pairs must not give a URL.
        std::optional<std::string> expected;
    };
    for (const Case& c : {
             // Escaped by the caller (as signed requests are): kept, never escaped twice.
             Case { { { "a", "1" }, { "b", "a%20b" } }, "http://h/p/q?a=1&b=a%20b" },
             Case { { { "oauth_signature", "tR3%2Bty81lMeYAr%2FFid0kMTYa%2FWM%3D" } },
                 "http://h/p/q?oauth_signature=tR3%2Bty81lMeYAr%2FFid0kMTYa%2FWM%3D" },
             // "&" and "=" in a pair are separators, as written.
             Case { { { "c", "1&d=2" } }, "http://h/p/q?c=1&d=2" },
             Case { { { "", "" } }, "http://h/p/q?=" },
             // Unescaped, [b, x y] makes the query a=1&b=x y, which is no URL here.
             Case { { { "a", "1" }, { "b", "x y" } }, std::nullopt },
         }) {
        auto url = URLByAppendingQueryWithParameters(*base, c.pairs);
        // Compares only whether there is a URL, so that a case expecting none can pass; the text
        // is compared below when there is one.
        ASSERT_EQ(url.has_value(), c.expected.has_value()) << c.expected.value_or("(no URL)");
        if (url) {
            EXPECT_EQ(url->absoluteString(), *c.expected);
        }
    }
    // Reads one pair back both ways: valueOfQueryParameter() gives the text as written,
    // allQueryParameters() the decoded one.
    auto url = URLByAppendingQueryWithParameters(*base, { { "b", "a%20b" } });
    ASSERT_TRUE(url);
    EXPECT_EQ(valueOfQueryParameter(*url, "b"), "a%20b");
    EXPECT_EQ(allQueryParameters(*url), (std::vector<std::vector<std::string>> { { "b", "a b" } }));
    // With no pairs the old query and fragment stay, unlike in every case above.
    EXPECT_EQ(URLByAppendingQueryWithParameters(*base, {}), base);
}

TEST(URLQueries, PartsAreSplitBeforeTheyAreDecoded)
{
    // One part for each edge: an escaped separator, a name without "=", two "=" signs, and the
    // byte 0xFF, which cannot occur in UTF-8 and is expected back as written.
    auto url = URL::parse("http://h/?x=a%26b&flag&k=1=2&bad=%FF");
    ASSERT_TRUE(url);
    EXPECT_EQ(allQueryParameters(*url), (std::vector<std::vector<std::string>> {
                                            { "x", "a&b" }, { "flag" }, { "k", "1", "2" }, { "bad", "%FF" } }));
    // A URL without a query gives no parts at all, not one empty part.
    EXPECT_TRUE(allQueryParameters(*URL::parse("http://h/")).empty());

    // With a repeated name the first part wins.
    EXPECT_EQ(valueOfQueryParameter(*URL::parse("http://h/?a=1&a=2"), "a"), "1");
    // Three pieces are no name and value pair, so nothing is found, although the name matches.
    EXPECT_EQ(valueOfQueryParameter(*URL::parse("http://h/?a=1=2"), "a"), std::nullopt);
    EXPECT_EQ(valueOfQueryParameter(*URL::parse("http://h/?x=a%20b"), "x"), "a%20b");
    EXPECT_EQ(valueOfQueryParameter(*URL::parse("http://h/"), "x"), std::nullopt);
}

TEST(URLFacts, InboxHeaderFieldsAndReachability)
{
    platform::testing::TemporaryFolder container;
    platform::Container::setRoot(container.path());
    std::string inbox = platform::Container::documentsDirectory() + "/Inbox/file.pdf";
    EXPECT_TRUE(isInboxResource(URL::fileURLWithPath(inbox)));
    std::string upper = URL::fileURLWithPath(inbox).absoluteString();
    // The replacement has the same length and touches only the folder's name, so the match must
    // come from ignoring case.
    upper.replace(upper.find("Inbox"), 5, "INBOX");
    EXPECT_TRUE(isInboxResource(*URL::parse(upper)));
    EXPECT_FALSE(isInboxResource(URL::fileURLWithPath(platform::Container::documentsDirectory() + "/file.pdf")));
    platform::Container::setRoot("");

    auto fields = applicationHTTPHeaderFields();
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // version after it is left open.
    EXPECT_EQ(fields["User-Agent"].stringValue().rfind("VQTorvane/", 0), 0u);

    // The override makes the outcome independent of the network of the machine running the test.
    platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {});
    EXPECT_FALSE(isReachable(*URL::parse("http://printer.local/")));
    // The override is lifted first; a URL made from a file path names no host to ask about, so the
    // answer is still false.
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    EXPECT_FALSE(isReachable(URL::fileURLWithPath("/tmp")));
}

} // namespace
