// Hostile and broken multistatus answers: what the XML reader refuses
// gives no multistatus (the listing fails), and an href a client must not
// follow is left out on its own while the other entries stay. Lengths,
// status lines and dates that cannot be read are in MPWebDAVOM_test.cpp.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"

namespace webdav_om_bad_input_test {

// One response element with a single propstat of status 200. The D prefix is not declared here, so
// the fragment is namespace-correct only inside root(). Both arguments go in as raw XML, which
// lets a test place entities or broken bytes in them, but a literal & or < must be escaped by the
// caller.
std::string response(const std::string& href, const std::string& name = "a.pdf")
{
    return "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop><D:displayname>" + name
        + "</D:displayname><D:getcontentlength>5</D:getcontentlength></D:prop>"
          "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
}

// Kept apart from multistatus() so that a test can put its own XML declaration and DOCTYPE in
// front.
std::string root(const std::string& responses)
{
    return "<D:multistatus xmlns:D=\"DAV:\">" + responses + "</D:multistatus>";
}

std::string multistatus(const std::string& responses)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + root(responses);
}

// All opening tags come first and then as many closing tags: a depth of 2 gives
// <D:x><D:x></D:x></D:x>.
std::string nested(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<D:x>";
        close += "</D:x>";
    }
    return open + close;
}

// Builds nested entities that each repeat the one before ten times. lol1 stands for 10 copies of
// "lol", lol2 for 100 and lol9 for 10^9, about 3 GB of text from a document of well under 2 KB.
// Only the use of lol9 as the display name would set off the expansion.
std::string billionLaughs()
{
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        // The first level refers to the base entity lol, which has no number; level 2 refers to
        // lol1, and so on.
        for (int j = 0; j < 10; ++j)
            text += i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text + "]>" + root(response("/dav/a.pdf", "&lol9;"));
}

TEST(MPWebDAVOMBadInput, WhatTheReaderRefusesGivesNoMultistatus)
{
    const std::string whole = multistatus(response("/dav/a.pdf") + response("/dav/b.pdf"));
    // Each pair holds a label, printed when the expectation fails, and a body. The cut by 5
    // characters ends the text at "</D:multist", inside the closing tag. The depth cases come on
    // top of the five elements around the display name, so 257 means 262 open elements. In
    // "caf\xc3\x28" the byte C3 announces a second byte that 28 cannot be. The NUL case passes its
    // length, since a plain literal would end at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "empty", "" },
        { "no XML", "Not Found" },
        { "JSON", "{\"multistatus\": []}" },
        { "cut", whole.substr(0, whole.size() / 2) },
        { "cut in a tag", whole.substr(0, whole.size() - 5) },
        { "another root", "<D:error xmlns:D=\"DAV:\"><D:lock-token-submitted/></D:error>" },
        { "an HTML page", "<html><body><h1>207</h1><multistatus/></body></html>" },
        { "a response as root", response("/dav/a.pdf") },
        { "two roots", whole + whole },
        { "entity bomb", billionLaughs() },
        { "outside entity",
            "<?xml version=\"1.0\"?><!DOCTYPE D:multistatus [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                + root(response("/dav/a.pdf", "&x;")) },
        { "undeclared entity", multistatus(response("/dav/a.pdf", "&nbsp;")) },
        { "10,000 levels deep", multistatus(response("/dav/a.pdf", nested(10000))) },
        { "257 levels deep", multistatus(response("/dav/a.pdf", nested(257))) },
        { "bad UTF-8", multistatus(response("/dav/a.pdf", "caf\xc3\x28")) },
        { "Latin-1 declared as UTF-8", multistatus(response("/dav/caf\xe9.pdf")) },
        { "NUL character", multistatus(response("/dav/a.pdf", std::string("a\0b", 3))) },
        { "character reference to NUL", multistatus(response("/dav/a.pdf", "a&#0;b")) },
    };
    for (const auto& [name, body] : cases)
        EXPECT_FALSE(MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(body))) << name;

    // A well-formed listing past 64 MiB.
    const std::string head = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
    const std::string entry = response("/dav/padding-padding-padding-padding-padding.pdf");
    const std::string tail = "</D:multistatus>";
    platform::Data pastBound;
    // Room for the largest result: the loop below can pass the bound by at most one entry.
    pastBound.reserve(64u * 1024 * 1024 + entry.size() + head.size() + tail.size());
    pastBound.insert(pastBound.end(), head.begin(), head.end());
    // Entries are added for as long as the body with its closing tag would still fit in 64 MiB.
    // The loop therefore ends on the first size above the bound, and the body stays well-formed,
    // so size is the only reason left to refuse it.
    while (pastBound.size() + tail.size() <= 64u * 1024 * 1024)
        pastBound.insert(pastBound.end(), entry.begin(), entry.end());
    pastBound.insert(pastBound.end(), tail.begin(), tail.end());
    EXPECT_FALSE(MPWebDAVOMMultistatus::multistatusWithXMLData(pastBound)) << "past 64 MiB";

    // Within the limits the same shapes decode.
    auto deepButAllowed = MPWebDAVOMMultistatus::multistatusWithXMLData(
        platform::dataFromString(multistatus(response("/dav/a.pdf", nested(200)))));
    // With the five elements around it this body is 205 levels deep, which shows that the refusal
    // at 257 comes from a limit and not from the unknown element D:x.
    ASSERT_TRUE(deepButAllowed && deepButAllowed->responses());
    EXPECT_EQ(deepButAllowed->responses()->size(), 1u);
    auto predefined = MPWebDAVOMMultistatus::multistatusWithXMLData(
        platform::dataFromString(multistatus(response("/dav/a&amp;b.pdf", "a &lt;&amp;&gt; b&#233;"))));
    ASSERT_TRUE(predefined && predefined->responses());
    EXPECT_EQ((*predefined->responses())[0]->href(), "/dav/a&b.pdf");
    // The three predefined entities and the numeric reference are resolved without any DTD;
    // character 233 becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ((*predefined->responses())[0]->propstat()->front()->property()->displayName(), "a <&> b\xc3\xa9");
}

// A well-formed root is enough for a multistatus, but without response elements responses() tests
// false. Callers must check it before they dereference it, as the other tests do.
TEST(MPWebDAVOMBadInput, ARootWithoutResponsesHasNoResponses)
{
    auto empty = MPWebDAVOMMultistatus::multistatusWithXMLData(
        platform::dataFromString("<d:multistatus xmlns:d=\"DAV:\"><d:responsedescription>none</d:responsedescription></d:multistatus>"));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->responses());
}

TEST(MPWebDAVOMBadInput, AnHrefIsFollowedOnlyToThisServerAndFolder)
{
    // The request URL sets both limits: scheme, host and port must match it, and the path must be
    // the folder or lie below it. A URL without a port means 80 and so differs from 8080.
    // /dav/docsmore shares the text /dav/docs but not the path segment, so a bare prefix
    // comparison would wrongly accept it. Accepted escapes such as %2C stay as they were sent.
    const auto request = *platform::URL::parse("http://127.0.0.1:8080/dav/docs/");
    // href → the URL a client may use, or "" for none.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "/dav/docs/", "http://127.0.0.1:8080/dav/docs/" },
        { "/dav/docs", "http://127.0.0.1:8080/dav/docs" },
        { "/dav/docs/a.pdf", "http://127.0.0.1:8080/dav/docs/a.pdf" },
        { "  /dav/docs/a.pdf\n", "http://127.0.0.1:8080/dav/docs/a.pdf" },
        { "http://127.0.0.1:8080/dav/docs/a.pdf", "http://127.0.0.1:8080/dav/docs/a.pdf" },
        { "a.pdf", "http://127.0.0.1:8080/dav/docs/a.pdf" },
        { "/dav/docs/sub/b.pdf", "http://127.0.0.1:8080/dav/docs/sub/b.pdf" },
        { "/dav/docs/report%20one.pdf", "http://127.0.0.1:8080/dav/docs/report%20one.pdf" },
        { "/dav/docs/caf%C3%A9.pdf", "http://127.0.0.1:8080/dav/docs/caf%C3%A9.pdf" },
        { "/dav/docs/a%2Cb.pdf", "http://127.0.0.1:8080/dav/docs/a%2Cb.pdf" },
        // Other servers.
        { "http://attacker.example.com/dav/docs/a.pdf", "" },
        { "//attacker.example.com/dav/docs/a.pdf", "" },
        { "https://127.0.0.1:8080/dav/docs/a.pdf", "" },
        { "http://127.0.0.1:8081/dav/docs/a.pdf", "" },
        { "http://127.0.0.1/dav/docs/a.pdf", "" },
        { "http://user@attacker.example.com/dav/docs/a.pdf", "" },
        { "file:///etc/passwd", "" },
        { "mailto:someone@example.com", "" },
        // Outside the folder, dots, escaped separators and NULs, bad bytes.
        { "/dav/other/a.pdf", "" },
        { "/dav/docsmore/a.pdf", "" },
        { "/", "" },
        { "/dav/docs/../../etc/passwd", "" },
        { "/dav/docs/sub/../a.pdf", "" },
        { "/dav/docs/./a.pdf", "" },
        { "../a.pdf", "" },
        { "/dav/docs/%2e%2e/%2E%2E/etc/passwd", "" },
        { "/dav/docs/..%2f..%2fetc%2fpasswd", "" },
        { "/dav/docs/a%2Fb.pdf", "" },
        { "/dav/docs/a%2fb.pdf", "" },
        { "/dav/docs/a%00.pdf", "" },
        { "/dav/docs/%ff%fe.pdf", "" },
        { "/dav/docs/%C3%28.pdf", "" },
        { "/dav/docs/a%zz.pdf", "" },
        { "/dav/docs/a%.pdf", "" },
        { "", "" },
        { "   ", "" },
    };
    for (const auto& [href, expected] : cases) {
        // The href is placed in the XML unescaped, so a new case containing & has to be written
        // with &amp;.
        auto decoded = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(multistatus(response(href))));
        // Even an href that will be turned down must decode, because the decision is made when the
        // URL is resolved and not while reading the XML.
        ASSERT_TRUE(decoded && decoded->responses()) << href;
        const auto url = (*decoded->responses())[0]->resourceURLForRequestURL(request);
        // A refused href gives no URL, which is mapped to the empty string to match the table.
        EXPECT_EQ(url ? url->absoluteString() : std::string(), expected) << "href \"" << href << "\"";
    }

    // One bad entry among good ones costs only itself.
    auto listing = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(multistatus(
        response("/dav/docs/") + response("/dav/docs/../../secret.pdf") + response("/dav/docs/b.pdf"))));
    ASSERT_TRUE(listing && listing->responses());
    // All three entries are still present here; the middle one drops out only in the loop below.
    ASSERT_EQ(listing->responses()->size(), 3u);
    std::vector<std::string> kept;
    for (const auto& entry : *listing->responses())
        if (auto url = entry->resourceURLForRequestURL(request))
            kept.push_back(url->path());
    // path() gives the folder without its trailing slash, hence "/dav/docs".
    EXPECT_EQ(kept, (std::vector<std::string> { "/dav/docs", "/dav/docs/b.pdf" }));
}

} // namespace webdav_om_bad_input_test
