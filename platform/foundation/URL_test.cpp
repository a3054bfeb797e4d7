#include "platform/foundation/URL.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

using platform::QueryItem;
using platform::URL;
using platform::URLCharacters;
using platform::URLComponents;

TEST(URL, ParsesEveryPart)
{
    auto url = URL::parse("HTTP://joe:s%40cret@printer.local:8080/ipp/print%20queue/?a=1&b=x%26y&flag#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->user(), "joe");
    EXPECT_EQ(url->password(), "s@cret");
    EXPECT_EQ(url->host(), "printer.local");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/ipp/print queue");
    EXPECT_EQ(url->percentEncodedPath(), "/ipp/print%20queue/");
    EXPECT_TRUE(url->hasDirectoryPath());
    EXPECT_EQ(url->query(), "a=1&b=x%26y&flag");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->lastPathComponent(), "print queue");
    EXPECT_EQ(url->queryItems(), (std::vector<QueryItem> { { "a", "1" }, { "b", "x&y" }, { "flag", std::nullopt } }));

    auto ipv6 = URL::parse("http://[fe80::1]:631/ipp");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host(), "fe80::1");
    EXPECT_EQ(ipv6->port(), 631);

    auto noQuery = URL::parse("wexmoor://setupNewDevice");
    ASSERT_TRUE(noQuery);
    EXPECT_EQ(noQuery->host(), "setupNewDevice");
    EXPECT_FALSE(noQuery->query().has_value());
    EXPECT_FALSE(noQuery->port().has_value());
    EXPECT_EQ(noQuery->path(), "");

    auto relative = URL::parse("docs/a%20b.pdf");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), "");
    EXPECT_EQ(relative->path(), "docs/a b.pdf");
    EXPECT_EQ(relative->pathExtension(), "pdf");
}

// Plain URLs are split without GLib; each must give the parts that GLib's
// own split gives (lower-cased scheme), and the forms left to GLib still
// parse as before.
TEST(URL, SplitsAsGLibDoes)
{
    const char* cases[] = {
        "https://svc.example.com/installs/install-0001/results/17",
        "http://127.0.0.1:8080/oss/v2/config?timeout=30",
        "HTTPS://Example.COM:443/A/b/?q=1&r=2#frag",
        "http://example.com",
        "http://example.com?only=query",
        "http://example.com#only-fragment",
        "http://example.com/#frag?not-query",
        "http://example.com/p?q#f#g",
        "http://example.com:0/",
        "http://example.com:65535/",
        "http://example.com:00080/x",
        "svc+x.y-z://host-1.example/a;b=c/d",
        // Left to GLib: escapes, user info, IP literals, empty or big ports.
        "http://example.com/a%20b?c=%41#%7e",
        "http://user:pw@example.com/",
        "http://[::1]:631/ipp",
        "http://example.com:/x",
        "http://example.com:65536/",
        "http://example.com:123456/",
        "http:///no-host",
        "mailto:someone@example.com",
        "urn:example:a",
        "/relative/path?x",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        char *scheme = nullptr, *user = nullptr, *password = nullptr, *host = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
        int port = -1;
        const auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD);
        const bool split = g_uri_split_with_user(text, flags, &scheme, &user, &password, nullptr, &host, &port, &path, &query, &fragment, nullptr);
        auto url = URL::parse(text);
        ASSERT_EQ(url.has_value(), split);
        if (split) {
            std::string lower = scheme ? scheme : "";
            for (char& c : lower)
                c = g_ascii_tolower(c);
            EXPECT_EQ(url->scheme(), lower);
            EXPECT_EQ(url->host().has_value(), host != nullptr);
            if (host)
                EXPECT_EQ(url->host(), std::string(host));
            EXPECT_EQ(url->port().value_or(-1), port);
            EXPECT_EQ(url->percentEncodedPath(), path ? path : "");
            EXPECT_EQ(url->query(), query ? std::optional<std::string>(query) : std::nullopt);
            EXPECT_EQ(url->fragment(), fragment ? std::optional<std::string>(fragment) : std::nullopt);
            EXPECT_EQ(url->user(), user ? std::optional<std::string>(user) : std::nullopt);
        }
        for (char* part : { scheme, user, password, host, path, query, fragment })
            g_free(part);
    }
}

TEST(URL, MalformedTextGivesNoURL)
{
    const char* cases[] = { "", "http://exa mple.com/", "http://host/%zz", "http://host/%4", "http://host:99999999/",
        "http://host/\xC3\xA9", "http://host/<script>", "http://[::1/", "http://host/a\"b", "http://host:port/" };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URL::parse(text).has_value());
    }
}

TEST(URL, ResolvesAgainstABase)
{
    auto base = URL::parse("http://host/a/b/c?q=1");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        const char* expected;
    };
    const Case cases[] = {
        { "d", "http://host/a/b/d" },
        { "../d?x=2", "http://host/a/d?x=2" },
        { "/root", "http://host/root" },
        { "//other/p", "http://other/p" },
        { "#frag", "http://host/a/b/c?q=1#frag" },
        { "https://else/", "https://else/" },
    };
    for (const Case& c : cases) {
        auto url = URL::parse(c.reference, *base);
        ASSERT_TRUE(url) << c.reference;
        EXPECT_EQ(url->absoluteString(), c.expected) << c.reference;
    }
    EXPECT_FALSE(URL::parse("a b", *base).has_value());
}

TEST(URL, BuildsFromDecodedPartsAndEditsPaths)
{
    URLComponents parts;
    parts.scheme = "https";
    parts.host = "example.com";
    parts.path = "/print jobs/ä";
    parts.queryItems = std::vector<QueryItem> { { "printer_bonjour_service_ID", "Office Printer [12&3]" }, { "empty", "" } };
    parts.fragment = "part 2";
    auto url = parts.url();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(),
        "https://example.com/print%20jobs/%C3%A4?printer_bonjour_service_ID=Office%20Printer%20%5B12%263%5D&empty=#part%202");
    EXPECT_EQ(url->queryItems()[0].value, "Office Printer [12&3]");

    URLComponents v6;
    v6.scheme = "http";
    v6.host = "::1";
    v6.port = 8631;
    EXPECT_EQ(v6.url()->absoluteString(), "http://[::1]:8631");
    URLComponents bad;
    bad.port = 80;
    EXPECT_FALSE(bad.url().has_value());

    auto folder = URL::parse("http://h/docs?x=1");
    auto file = folder->appendingPathComponent("my file.pdf");
    EXPECT_EQ(file.absoluteString(), "http://h/docs/my%20file.pdf?x=1");
    EXPECT_EQ(file.deletingLastPathComponent().absoluteString(), "http://h/docs/?x=1");
    EXPECT_EQ(folder->appendingPathComponent("sub", true).appendingPathExtension("d").absoluteString(), "http://h/docs/sub.d/?x=1");

    URL fileURL = URL::fileURLWithPath("/tmp/Inbox/a b#1.pdf");
    EXPECT_EQ(fileURL.absoluteString(), "file:///tmp/Inbox/a%20b%231.pdf");
    EXPECT_TRUE(fileURL.isFileURL());
    EXPECT_EQ(fileURL.path(), "/tmp/Inbox/a b#1.pdf");
    EXPECT_EQ(URL::fileURLWithPath("/tmp/x", true).absoluteString(), "file:///tmp/x/");
    EXPECT_EQ(URLComponents::fromURL(fileURL).url(), fileURL);
}

TEST(URL, CopiesAndMovedFromURLsKeepTheirParts)
{
    const std::string text = "https://u:p@example.com:8443/a%20b/c?x=1#f";
    auto original = URL::parse(text);
    ASSERT_TRUE(original);
    URL copy = *original;
    URL moved = std::move(copy);
    URL assigned = URL::fileURLWithPath("/tmp/x");
    assigned = moved;
    URL moveAssigned = URL::fileURLWithPath("/tmp/y");
    moveAssigned = std::move(assigned);
    // Derived URLs are new ones: the URLs they come from stay as they were.
    URL derived = moved.appendingPathComponent("d").deletingLastPathComponent().appendingPathExtension("e");
    EXPECT_EQ(derived.absoluteString(), "https://u:p@example.com:8443/a%20b/c.e/?x=1#f");
    for (const URL* url : { &*original, &copy, &moved, &assigned, &moveAssigned }) {
        EXPECT_EQ(url->absoluteString(), text);
        EXPECT_EQ(url->scheme(), "https");
        EXPECT_EQ(url->user(), "u");
        EXPECT_EQ(url->password(), "p");
        EXPECT_EQ(url->host(), "example.com");
        EXPECT_EQ(url->port(), 8443);
        EXPECT_EQ(url->path(), "/a b/c");
        EXPECT_EQ(url->query(), "x=1");
        EXPECT_EQ(url->fragment(), "f");
        EXPECT_EQ(*url, *original);
    }
}

// File URLs as RFC 8089 reads them: a local path with escapes decoded;
// nothing for another host, another scheme, or an escaped "/" or NUL.
TEST(URL, LocalPathsOfFileURLs)
{
    struct Case {
        const char* text;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        { "file:///tmp/thesis.pdf", "/tmp/thesis.pdf" },
        { "file:///tmp/my%20thesis.pdf", "/tmp/my thesis.pdf" },
        { "file:///tmp/caf%C3%A9%25.pdf", "/tmp/caf\xc3\xa9%.pdf" },
        { "file://localhost/tmp/a.pdf", "/tmp/a.pdf" },
        { "FILE:///tmp/a.pdf", "/tmp/a.pdf" },
        { "file:/tmp/a.pdf", "/tmp/a.pdf" },
        { "file:///tmp/raw name.pdf", "/tmp/raw name.pdf" },
        { "file://files.example.com/tmp/a.pdf", std::nullopt },
        { "file:///tmp/a%2Fb.pdf", std::nullopt },
        { "file:///tmp/a%00b.pdf", std::nullopt },
        { "file:///tmp/a.pdf#page=2", std::nullopt },
        { "file:a.pdf", std::nullopt },
        { "http://example.com/a.pdf", std::nullopt },
        { "/tmp/a.pdf", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(URL::localPathOfFileURL(c.text), c.path) << c.text;
}

TEST(URL, PercentEncodingHelpers)
{
    EXPECT_EQ(platform::percentEncode("a b&c=d/é", URLCharacters::QueryValueAllowed), "a%20b%26c%3Dd/%C3%A9");
    EXPECT_EQ(platform::percentEncode("a b&c=d/é", URLCharacters::PathAllowed), "a%20b&c=d/%C3%A9");
    EXPECT_EQ(platform::percentEncode("a+b", ""), "a%2Bb");
    EXPECT_EQ(platform::percentEncode(std::string_view("\0a\0\0b", 5), ""), "%00a%00%00b"); // NUL never cuts the text short
    EXPECT_EQ(platform::percentDecode("a%20b%C3%A9+"), "a bé+");
    EXPECT_FALSE(platform::percentDecode("bad%2").has_value());
    EXPECT_FALSE(platform::percentDecode("%FF%FE").has_value()); // not UTF-8
    EXPECT_FALSE(platform::percentDecode("nul%00").has_value());
}
