// The ENML rewrite: the root renamed html with its content-type meta
// element, en-media elements found by their hash in either case and
// turned into images, text that is not XML refused, entity declarations
// refused.

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPXMLNote.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

namespace xml_note_test {

// MD5 of "abc" (RFC 1321's test suite), as bytes.
const platform::Data kHashABC { 0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72 };

// The element as libxml2 writes it out, with no space before the closing slash. The checks below
// compare against serialised text, so this spelling has to match the output exactly.
constexpr const char* kMeta = "<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\"/>";

TEST(MPXMLNote, RootBecomesHTMLWithItsMetaElement)
{
    // This spelling has a space before the slash, so it is one character longer than kMeta: 68
    // against 67.
    EXPECT_EQ(std::string_view("<meta http-equiv=\"content-type\" content=\"text/html;charset=UTF-8\" />").size(), 68u);
    auto note = MPXMLNote::initWithXMLString("<?xml version=\"1.0\"?>\n<!DOCTYPE en-note SYSTEM \"https://notes.example.com/pub/enml2.dtd\">\n"
                                             "<en-note><div>Hello</div><p>There</p></en-note>");
    ASSERT_NE(note, nullptr);
    const std::string xml = note->XMLString();
    // Position 0 means nothing comes before the root, neither a declaration nor a document type.
    EXPECT_EQ(xml.find("<html>"), 0u) << xml;
    // Formatted output puts each child of the root on its own line, indented by two spaces, so
    // this one search proves both the order (meta, then the first div) and the formatting.
    EXPECT_NE(xml.find(std::string(kMeta) + "\n  <div>Hello</div>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("en-note"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("DOCTYPE"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<?xml"), std::string::npos) << xml;

    // Without an element child, no meta element.
    auto textOnly = MPXMLNote::initWithXMLString("<en-note>only text</en-note>");
    ASSERT_NE(textOnly, nullptr);
    EXPECT_EQ(textOnly->XMLString(), "<html>only text</html>");
}

TEST(MPXMLNote, MediaByHash)
{
    // kHashABC has 16 bytes, so a match needs 32 digits. The prefix has 16 digits and decodes to 8
    // bytes, the last row but one fails in its final pair, and the last row has 33 digits, so one
    // has no partner.
    struct Case {
        const char* what;
        std::string hashAttribute;
        bool found;
    } cases[] = {
        { "lower case", "900150983cd24fb0d6963f7d28e17f72", true },
        { "upper case", "900150983CD24FB0D6963F7D28E17F72", true },
        { "other bytes", "d41d8cd98f00b204e9800998ecf8427e", false },
        { "a prefix only", "900150983cd24fb0", false },
        { "not hexadecimal", "900150983cd24fb0d6963f7d28e17fzz", false },
        { "a digit left alone", "900150983cd24fb0d6963f7d28e17f72a", false },
    };
    for (const Case& c : cases) {
        auto note = MPXMLNote::initWithXMLString("<en-note><div>x</div><en-media type=\"image/png\" hash=\"" + c.hashAttribute + "\"/></en-note>");
        ASSERT_NE(note, nullptr) << c.what;
        // The pointer is taken before the replacement and read after it: the element is renamed in
        // place and not exchanged for a new node, so it stays valid.
        xmlNode* node = note->xmlNodeForHashKey(kHashABC);
        EXPECT_EQ(node != nullptr, c.found) << c.what;
        // Called for the rows without a match too, to show that the note is then left as it was.
        note->replaceMedia(kHashABC, "file:///tmp/a.png");
        const std::string xml = note->XMLString();
        if (c.found) {
            EXPECT_STREQ(reinterpret_cast<const char*>(node->name), "img") << c.what;
            // The old attributes stay in their order and src is added after them.
            EXPECT_NE(xml.find("<img type=\"image/png\" hash=\"" + c.hashAttribute + "\" src=\"file:///tmp/a.png\"/>"), std::string::npos)
                << c.what << ": " << xml;
        } else {
            EXPECT_EQ(xml.find("<img"), std::string::npos) << c.what << ": " << xml;
            EXPECT_NE(xml.find("<en-media"), std::string::npos) << c.what;
        }
    }

    // The first match in document order; the second stays.
    auto twice = MPXMLNote::initWithXMLString("<en-note><en-media hash=\"900150983cd24fb0d6963f7d28e17f72\"/>"
                                              "<en-media hash=\"900150983CD24FB0D6963F7D28E17F72\"/></en-note>");
    ASSERT_NE(twice, nullptr);
    twice->replaceMedia(kHashABC, "a.png");
    const std::string xml = twice->XMLString();
    EXPECT_NE(xml.find("<img hash=\"900150983cd24fb0d6963f7d28e17f72\" src=\"a.png\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<en-media hash=\"900150983CD24FB0D6963F7D28E17F72\"/>"), std::string::npos) << xml;
    EXPECT_NE(twice->xPath(), nullptr);
    EXPECT_EQ(twice->xPath(), twice->xPath());
}

TEST(MPXMLNote, RefusedText)
{
    // The entity b would expand to only 5 x 4 = 20 characters, so it is the declaration that is
    // refused and not the size.
    const char* cases[] = {
        "",
        "not xml",
        "<en-note><div></en-note>",
        "<?xml version=\"1.0\"?><!DOCTYPE en-note [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><en-note>&b;</en-note>",
        "<?xml version=\"1.0\"?><!DOCTYPE en-note [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><en-note>&x;</en-note>",
    };
    for (const char* text : cases)
        EXPECT_EQ(MPXMLNote::initWithXMLString(text), nullptr) << text;
    // Read up to the first zero byte.
    auto cut = MPXMLNote::initWithXMLString(std::string("<en-note/>\0<garbage", 19));
    // The explicit length keeps the zero byte in the string: 10 characters of element, the zero,
    // then 8 that would not parse, 19 in all.
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->XMLString(), "<html/>");
}

} // namespace xml_note_test
