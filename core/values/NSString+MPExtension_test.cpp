/*
 * Pins down the string helpers and the MIME type lookups with literal inputs and outputs. Many
 * expectations fix a choice that several implementations could make differently, such as which
 * table row wins, what counts as malformed, or which end an anchored search uses. Where two
 * functions are inverses, they are also checked against each other, so a change to one side shows
 * up.
 */
#include "core/values/NSString+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"

#include <gtest/gtest.h>

using namespace NSString_MPExtension;
using namespace NSString_MPMIMETypeStringExtension;

TEST(NSString_MPExtension, DocumentTypesFollowTheLastMatchingRow)
{
    struct Case {
        const char* path;
        MPDocumentType type;
        std::optional<std::string> mime;
    };
    // Extensions match in any case, and a name without a dot has no type even when it reads "pdf".
    // "slides.ppt" shows the last-row rule: three rows carry "ppt", and the third one's MIME type
    // is expected.
    const Case paths[] = {
        { "photo.JPG", 1, "image/jpeg" }, { "/a/b/report.PDF", 2, "application/pdf" }, { "notes.txt", 9, "text/plain" },
        { "archive.zip", 0, std::nullopt }, { "pdf", 0, std::nullopt }, { "slides.ppt", 6, "application/powerpoint" },
        { "book.xls", 5, "application/xls" }, { "letter.doc", 4, "application/doc" }, { "a.cur", 1, "application/x-win-bitmap" },
        { "i.xbm", 1, "image/x-xbitmap" }, { "f.ico", 1, "image/x-icon" }, { "page.htm", 3, "text/html" },
        { "dir.pdf/file", 0, std::nullopt },
    };
    for (const Case& c : paths) {
        EXPECT_EQ(documentTypeFromPathExtension(c.path), c.type) << c.path;
        EXPECT_EQ(MIMETypeFromPathExtension(c.path), c.mime) << c.path;
    }
    struct MimeCase {
        const char* mime;
        MPDocumentType type;
        std::optional<std::string> extension;
    };
    // MIME types also match in any case but must otherwise be exact: "image/jpg" has no row, and a
    // charset parameter makes "text/html" unknown. "image/jpeg" has rows for jpe, jpg and jpeg,
    // and the last gives the extension.
    const MimeCase mimes[] = {
        { "IMAGE/JPEG", 1, "jpeg" }, { "image/jpg", 0, std::nullopt }, { "application/vnd.ms-powerpoint", 6, "ppt" },
        { "image/tiff", 1, "tiff" }, { "text/html", 3, "html" }, { "text/html; charset=utf-8", 0, std::nullopt },
    };
    for (const MimeCase& c : mimes) {
        EXPECT_EQ(documentTypeFromMIMEType(c.mime), c.type) << c.mime;
        EXPECT_EQ(pathExtensionFromMIMEType(c.mime), c.extension) << c.mime;
    }
    // Adding or removing a row needs this count changed too.
    EXPECT_EQ(documentTypeMap().size(), 36u);
    EXPECT_EQ(extensionForMIMEType("application/pdf"), "pdf");
    EXPECT_EQ(extensionForMIMEType("application/x-no-such-type"), std::nullopt);
}

TEST(NSString_MPExtension, EntitiesEscapeAndUnescapeOnce)
{
    EXPECT_EQ(stringByResolvingAllXMLEntities("<a&\"b'>"), "&lt;a&amp;&quot;b&apos;&gt;");
    EXPECT_EQ(stringByUnresolvingAllXMLEntities("&lt;a&amp;&quot;b&apos;&gt;"), "<a&\"b'>");
    // One call removes one level of escaping, so the result is still an entity.
    EXPECT_EQ(stringByUnresolvingAllXMLEntities("&amp;lt;"), "&lt;");
    // Numeric references are not in the entity table and stay as written.
    EXPECT_EQ(stringByUnresolvingAllXMLEntities("&#60;"), "&#60;");
    // "x" is requested but has no entity, while "&" and ">" have one but are not requested.
    EXPECT_EQ(stringByResolvingXMLEntities("<&>", "<x"), "&lt;&>");
    EXPECT_EQ(stringByUnresolvingXMLEntities("&lt;&amp;", "&"), "&lt;&");
}

TEST(NSString_MPExtension, KeyValueListsKeepQuotedDividers)
{
    // The shape of an HTTP Digest header: the comma in the quoted uri must not split it, and the
    // unquoted qop must parse as well.
    auto digest = parseKeyValuePairs(
        R"(username="Mufasa", realm="files@example.org", nonce="dcd98b", uri="/dir/a,b.txt", qop=auth, response="6629fae4")",
        ",", "=");
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->at("username"), "Mufasa");
    EXPECT_EQ(digest->at("realm"), "files@example.org");
    EXPECT_EQ(digest->at("uri"), "/dir/a,b.txt");
    EXPECT_EQ(digest->at("qop"), "auth");
    EXPECT_EQ(digest->at("response"), "6629fae4");

    auto simple = parseKeyValuePairs("a=1,,b, c = 'x=y' ,a=2", ",", "=");
    ASSERT_TRUE(simple);
    // The empty piece between the two commas leaves no entry, "b" has no separator and gets an
    // empty value, and the second "a" replaces the first.
    EXPECT_EQ(*simple, (std::map<std::string, std::string> { { "a", "2" }, { "b", "" }, { "c", "x=y" } }));
    EXPECT_FALSE(parseKeyValuePairs("a=1", "", "="));
    EXPECT_FALSE(parseKeyValuePairs("a=1", ",", ""));
    // The text has one character and the separator two, so the call gives nothing rather than a
    // key without a value.
    EXPECT_FALSE(parseKeyValuePairs("a", ",", "=="));
}

TEST(NSString_MPExtension, EmailAddressesNeedAShortLocalPartAndADottedDomain)
{
    const std::string local64(64, 'a');
    EXPECT_TRUE(isValidEmailAddress(local64 + "@example.com"));
    // One more letter makes the local part 65 characters long.
    EXPECT_FALSE(isValidEmailAddress(local64 + "a@example.com"));
    EXPECT_FALSE(isValidEmailAddress("user@localhost"));
    EXPECT_TRUE(isValidEmailAddress("First.Last+tag@Mail.Example.org"));
    EXPECT_FALSE(isValidEmailAddress("no at sign"));
    // 2 + 250 + 4 makes 256 characters, over the limit of 254.
    EXPECT_FALSE(isValidEmailAddress("a@" + std::string(250, 'b') + ".com"));
    EXPECT_FALSE(isValidEmailAddress(std::string("a@b.c\0d", 7)));
}

TEST(NSString_MPExtension, IPAddressTexts)
{
    EXPECT_TRUE(isValidIPAddress("192.168.0.1"));
    EXPECT_TRUE(isValidIPAddress("fe80::1"));
    EXPECT_FALSE(isValidIPAddress("192.168.1"));
    EXPECT_FALSE(isValidIPAddress("printer.local"));
    // A zone suffix is not part of the address text that inet_pton accepts.
    EXPECT_FALSE(isValidIPAddress("fe80::1%en0"));
}

TEST(NSString_MPExtension, HexadecimalForms)
{
    // The last byte is not valid UTF-8, so this shows the conversion working on bytes, not
    // characters.
    EXPECT_EQ(hexadecimalRepresentationString("Hi \xff"), "486920FF");
    EXPECT_EQ(humanReadableStringFromHexadecimal("48692"), "Hi");
    EXPECT_EQ(humanReadableStringFromHexadecimal("4A4b"), "JK");
    EXPECT_EQ(humanReadableStringFromHexadecimal("4"), "");
    EXPECT_EQ(hexdecimalStringByStripHexdecimalString("41422020"), "4142");
    EXPECT_EQ(hexdecimalStringByStripHexdecimalString("2020"), "");
    EXPECT_EQ(hexdecimalStringByStripHexdecimalString("414"), "414");
    EXPECT_EQ(hexdecimalStringByStripHexdecimalString("4"), "");
    // The "20" pairs here are followed by other text and must stay.
    EXPECT_EQ(hexdecimalStringByStripHexdecimalString("4120204142"), "4120204142");
}

TEST(NSString_MPExtension, IdentifiersHaveTheirFixedShapes)
{
    std::string uuid = generateUUID();
    ASSERT_EQ(uuid.size(), 36u);
    // Groups of 8, 4, 4, 4 and 12 put the hyphens at 8, 13, 18 and 23.
    for (std::size_t i : { 8, 13, 18, 23 })
        EXPECT_EQ(uuid[i], '-');
    // The digits may be upper-case letters, so the absence of a to f proves the case.
    EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos);
    std::string nonce = generateNonce();
    EXPECT_EQ(nonce.size(), 36u);
    EXPECT_EQ(nonce.find('-'), std::string::npos);
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(generateNonce(), nonce);
}

TEST(NSString_MPExtension, PercentEncodingRoundTrips)
{
    EXPECT_EQ(persentEncodedString("a b/c?d=e&f~g-h.i_j%"), "a%20b%2Fc%3Fd%3De%26f~g-h.i_j%25");
    EXPECT_EQ(persentEncodedString("\xc3\xa9"), "%C3%A9");
    // Lower-case escape digits decode too, although the encoder writes upper case.
    EXPECT_EQ(persentDecodedString("a%20b%2fc%C3%A9"), "a b/c\xc3\xa9");
    EXPECT_EQ(persentDecodedString("%ff"), std::nullopt);
    EXPECT_EQ(persentDecodedString("%4"), std::nullopt);
    EXPECT_EQ(persentDecodedString("%zz"), std::nullopt);
    // Reserved and unsafe characters, a control byte and the three-byte euro sign in one round
    // trip.
    const std::string all = "!*'();:@&=+$,/?#[] \"<>{}|\\^`\x01\xe2\x82\xac";
    EXPECT_EQ(persentDecodedString(persentEncodedString(all)), all);
}

TEST(NSString_MPExtension, DigestsAndSearches)
{
    EXPECT_EQ(MD5Hash("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    // Empty text has no digest here, although MD5 itself defines one.
    EXPECT_EQ(MD5Hash(""), std::nullopt);
    EXPECT_TRUE(containsSubstring("Hello World", "world", kCaseInsensitiveSearch));
    EXPECT_FALSE(containsSubstring("Hello World", "world"));
    EXPECT_TRUE(containsSubstring("Hello World", "Hello", kAnchoredSearch));
    // An anchored search looks only at the start, so "World" is found only once the backwards flag
    // moves the anchor to the end.
    EXPECT_FALSE(containsSubstring("Hello World", "World", kAnchoredSearch));
    EXPECT_TRUE(containsSubstring("Hello World", "World", kAnchoredSearch | kBackwardsSearch));
}

TEST(NSString_MPExtension, CharacterReplacementWorksOnCodePoints)
{
    auto replaceE = [](char32_t c) -> std::optional<std::string> {
        if (c == U'\u00e9')
            return std::string("e");
        return std::nullopt;
    };
    // The two bytes of each "é" arrive as one code point; byte-wise calls would never equal
    // U+00E9.
    EXPECT_EQ(stringByReplacingCharactersUsingFunction("caf\xc3\xa9 \xc3\xa9t\xc3\xa9", replaceE), "cafe ete");
    EXPECT_EQ(stringByReplacingCharactersUsingFunction("plain", replaceE), "plain");
    EXPECT_EQ(stringByReplacingCharactersUsingFunction("", replaceE), "");
    // Removing every character leaves nothing, not the original text.
    auto removeAll = [](char32_t) -> std::optional<std::string> { return std::string(); };
    EXPECT_EQ(stringByReplacingCharactersUsingFunction("abc", removeAll), "");
}

TEST(NSString_MPExtension, DatesWithACallersPattern)
{
    auto date = dateWithFormat("2014-03-05 10:20:30", "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(date);
    // Parsing and formatting both use the local zone, so the offset cancels out and the test needs
    // no fixed TZ.
    EXPECT_EQ(stringByAppendingDate("Scan ", *date, "yyyy-MM-dd HH.mm.ss"), "Scan 2014-03-05 10.20.30");
    // An impossible day is refused, not carried over into March.
    EXPECT_FALSE(dateWithFormat("2014-02-30 10:20:30", "yyyy-MM-dd HH:mm:ss"));
    // The text must match the whole pattern: neither a missing time nor extra text at the end is
    // accepted.
    EXPECT_FALSE(dateWithFormat("2014-03-05", "yyyy-MM-dd HH:mm:ss"));
    EXPECT_FALSE(dateWithFormat("2014-03-05 10:20:30 extra", "yyyy-MM-dd HH:mm:ss"));
}

TEST(NSString_MPExtension, PositionalArgumentsTakeTheirPlaces)
{
    struct Case {
        const char* format;
        std::vector<std::string> arguments;
        const char* expected;
    };
    // Covers reordered and repeated arguments, lone placeholders, an argument that looks like a
    // placeholder, a number beyond the list and a percent sign at the end. In the last two the
    // text must survive unchanged.
    const Case cases[] = {
        { "Printing page %1$d of %2$D…", { "2", "3" }, "Printing page 2 of 3…" },
        { "Page %1$d of %2$d", { "10", "12" }, "Page 10 of 12" },
        { "%2$@ before %1$@", { "a", "b" }, "b before a" },
        { "%1$s and %1$d again", { "x" }, "x and x again" },
        { "Saved to %@", { "Dropbox" }, "Saved to Dropbox" },
        { "%d%% done", { "50" }, "50% done" },
        { "A value holding %1$d stays", { "%1$d" }, "A value holding %1$d stays" },
        { "Missing %3$d and a trailing %", { "1" }, "Missing %3$d and a trailing %" },
        { "No placeholders", {}, "No placeholders" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringWithPositionalArguments(c.format, c.arguments), c.expected) << c.format;
}
