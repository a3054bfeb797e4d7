// ENML read into the note page (text, formatting, resources by hash,
// HTML's named characters) and the hostile notes that must neither run
// nor load anything; the ENML of a new note, character for character,
// with its values escaped.

#include "platform/cloud/evernote/ENML.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::cloud::evernote {
namespace {

// The DOCTYPE matters for more than looks. In a document without a DTD, a reference to an
// undeclared entity such as &nbsp; is a well-formedness error; naming an external subset makes the
// parser carry on and leave a reference node for the Renderer.
constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE en-note SYSTEM \"https://notes.example.com/pub/enml2.dtd\">\n";

// MD5 of "abc" and of "" (RFC 1321's test suite).
constexpr const char* kHashABC = "900150983cd24fb0d6963f7d28e17f72";
// No test here hashes a body; the two values only serve as distinct keys that tie an en-media to
// its resource.
constexpr const char* kHashEmpty = "d41d8cd98f00b204e9800998ecf8427e";

// Without a file name the attributes stay unset, which lets a test reach the case where a resource
// has no name to show.
Resource resource(const char* guid, const char* mime, const char* hash, std::optional<std::string> fileName = std::nullopt)
{
    Resource r;
    r.guid = guid;
    r.mime = mime;
    r.data.bodyHash = hash;
    if (fileName)
        r.attributes = ResourceAttributes { std::move(fileName) };
    return r;
}

// Gives a relative path built from the guid, so an expectation such as res/img-1 shows which
// resource was matched and not merely that one was.
std::optional<std::string> referenceByGuid(const Resource& r)
{
    return "res/" + r.guid.value_or("none");
}

// Puts kHeader in front, so the body must start at the root element. Tests that need a prologue of
// their own, or none, call convertENMLToHTML directly.
Result<std::string> convert(const std::string& body, const std::vector<Resource>& resources = {})
{
    return convertENMLToHTML(std::string(kHeader) + body, resources, referenceByGuid);
}

// One note covers the ordinary paths together: formatting, both spellings of a no-break space, an
// image, a file link, an unmatched hash, a checkbox, a link, a list and a void element.
TEST(ENML, NotePage)
{
    const std::vector<Resource> resources {
        resource("img-1", "image/png", kHashABC, "photo.png"),
        resource("doc-1", "application/pdf", kHashEmpty, "plan & budget.pdf"),
    };
    // The first hash is in capitals while the resource holds it in lower case, so a match proves
    // that both sides are lowered. &nbsp; reaches the Renderer as an entity reference and &#160;
    // as plain text already resolved by the parser; both must come out as U+00A0.
    auto page = convert("<en-note style=\"color: rgb(1, 2, 3)\"><div><b>Bold</b>&nbsp;and&#160;<i>italic</i> &amp; &lt;tag&gt;</div>"
                        "<en-media type=\"image/png\" hash=\"900150983CD24FB0D6963F7D28E17F72\" width=\"20\"/>"
                        "<en-media type=\"application/pdf\" hash=\"" + std::string(kHashEmpty) + "\"/>"
                        "<en-media type=\"image/png\" hash=\"00000000000000000000000000000000\"/>"
                        "<en-todo checked=\"true\"/><a href=\"https://www.example.com/a?b=1&amp;c=2\">link</a>"
                        "<ul><li>one</li></ul><br/></en-note>",
        resources);
    // The assertion must come before the dereference below, since a failed result holds no page.
    ASSERT_TRUE(page) << page.error();
    const std::string& html = *page;
    // Fragments are searched for one by one, so their order in the page is not checked. The img
    // fragment does fix the order of attributes: src, then the alt made from the file name, then
    // the width kept from the note. The type and hash of the en-media are gone.
    const char* expected[] = {
        "<b>Bold</b>\u00A0and\u00A0<i>italic</i> &amp; &lt;tag&gt;",
        "<img src=\"res/img-1\" alt=\"photo.png\" width=\"20\">",
        "<a class=\"en-media\" href=\"res/doc-1\">plan &amp; budget.pdf</a>",
        "<input type=\"checkbox\" disabled=\"disabled\" checked=\"checked\">",
        "<a href=\"https://www.example.com/a?b=1&amp;c=2\">link</a>",
        "<ul><li>one</li></ul><br>",
        "style=\"color: rgb(1, 2, 3)\"",
        "Content-Security-Policy",
    };
    for (const char* part : expected)
        EXPECT_NE(html.find(part), std::string::npos) << part << "\nin " << html;
    EXPECT_EQ(html.find("00000000000000000000000000000000"), std::string::npos) << "a hash without a resource shows nothing";

    // Without an address, a resource shows its name only.
    auto unreferenced = convertENMLToHTML(std::string(kHeader) + "<en-note><en-media type=\"image/png\" hash=\"" + kHashABC + "\"/></en-note>",
        resources, [](const Resource&) { return std::optional<std::string>(); });
    ASSERT_TRUE(unreferenced);
    // The MIME type is image/png, so this shows that a missing address outweighs the type: the
    // label goes into a span and no img is written.
    EXPECT_NE(unreferenced->find("<span class=\"en-media\">photo.png</span>"), std::string::npos) << *unreferenced;
    EXPECT_EQ(unreferenced->find("<img"), std::string::npos);
}

// The notes here are well-formed and must convert successfully: what is unwanted is left out of
// the page, and the rest of the note remains. Each case therefore checks both that the banned
// texts are gone and that harmless content next to them survived. "ab" around a script element,
// for instance, shows that the element went with its content and left nothing between.
TEST(ENML, NothingInANoteRunsOrLoads)
{
    struct Case {
        const char* what;
        std::string body;
        const char* kept; // a text that must stay, or none
    } cases[] = {
        { "script element", "<en-note>a<script>alert('x')</script>b</en-note>", "ab" },
        { "script in CDATA", "<en-note><script><![CDATA[alert(1)]]></script>ok</en-note>", "ok" },
        { "event attributes", "<en-note><div onclick=\"alert(1)\" ONMOUSEOVER=\"alert(2)\" title=\"t\">x</div></en-note>", "title=\"t\"" },
        { "script link", "<en-note><a href=\"javascript:alert(1)\">x</a><a href=\" JaVaScRiPt:alert(2)\">y</a></en-note>", "<a>x</a>" },
        { "data link", "<en-note><a href=\"data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;\">x</a></en-note>", "<a>x</a>" },
        { "remote image", "<en-note><img src=\"https://tracker.example.net/p.gif\"/>text</en-note>", "text" },
        { "remote background", "<en-note><table background=\"https://tracker.example.net/b.gif\"><tr><td>c</td></tr></table></en-note>", "<td>c</td>" },
        { "style with an address", "<en-note><div style=\"background:url(https://tracker.example.net/s.gif)\">x</div></en-note>", "<div>x</div>" },
        { "style with an escaped address", "<en-note><div style=\"background:u\\72l(https://tracker.example.net/s.gif)\">x</div></en-note>", "<div>x</div>" },
        { "style with an import", "<en-note><span style=\"@import 'https://tracker.example.net/i.css'\">x</span></en-note>", "<span>x</span>" },
        { "style with an expression", "<en-note><span style=\"width: expression(alert(1))\">x</span></en-note>", "<span>x</span>" },
        { "style sheet", "<en-note><style>body{background:url(https://tracker.example.net/c.gif)}</style>x</en-note>", "x" },
        { "frame", "<en-note><iframe src=\"https://tracker.example.net/\"/>x</en-note>", "x" },
        { "object and embed", "<en-note><object data=\"https://tracker.example.net/o\"/><embed src=\"https://tracker.example.net/e\"/>x</en-note>", "x" },
        { "form", "<en-note><form action=\"https://tracker.example.net/f\"><input name=\"a\"/></form>x</en-note>", "x" },
        { "meta refresh and base", "<en-note><meta http-equiv=\"refresh\" content=\"0;url=https://tracker.example.net/\"/><base href=\"https://tracker.example.net/\"/>x</en-note>", "x" },
        { "link element", "<en-note><link rel=\"stylesheet\" href=\"https://tracker.example.net/l.css\"/>x</en-note>", "x" },
        { "namespaced SVG", "<en-note><svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script><image href=\"https://tracker.example.net/i\"/></svg>x</en-note>", "x" },
        { "XInclude", "<en-note xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"https://tracker.example.net/x\"/>x</en-note>", "x" },
        { "media attributes", "<en-note><en-media type=\"image/png\" hash=\"" + std::string(kHashABC) + "\" onerror=\"alert(1)\" src=\"https://tracker.example.net/m\"/></en-note>", "<img src=\"res/r\"" },
        { "processing instruction and comment", "<en-note><?xml-stylesheet href=\"https://tracker.example.net/p.xsl\"?><!-- https://tracker.example.net/c -->x</en-note>", "x" },
    };
    // Needed by the media case, whose en-media must find a resource to become an img; only then is
    // it shown that the note's own src and onerror are not copied onto it.
    const std::vector<Resource> resources { resource("r", "image/png", kHashABC) };
    for (const Case& c : cases) {
        auto page = convert(c.body, resources);
        ASSERT_TRUE(page) << c.what << ": " << page.error();
        // The search runs on a lowered copy, so ONMOUSEOVER or JaVaScRiPt left in the page would
        // be found as well. The texts to keep are looked for in the page as it is, with their
        // case.
        const std::string lower = [&] {
            std::string l = *page;
            for (char& ch : l)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return l;
        }();
        // These are searched for in the whole page, its fixed head included, so they are worded to
        // miss what the converter writes itself: the policy's meta element, style-src in the
        // policy, and the checkbox that starts with <input type. Adding a script-src directive to
        // the head would make every case fail on "script".
        for (const char* banned : { "script", "tracker.example.net", "onclick", "onmouseover", "onerror", "<iframe", "<object", "<embed",
                 "<form", "<input name", "<style", "<meta http-equiv=\"refresh\"", "<base", "<link", "<svg", "data:text", "expression" })
            EXPECT_EQ(lower.find(banned), std::string::npos) << c.what << ": " << banned << "\nin " << *page;
        if (c.kept)
            EXPECT_NE(page->find(c.kept), std::string::npos) << c.what << ": " << c.kept << "\nin " << *page;
    }
}

// Each refusal must carry its own code, so that a caller can tell damaged text from a document
// that is no note and from one that declares entities.
TEST(ENML, RefusedNotes)
{
    // Balanced and well-formed, with 5000 nested elements, so depth alone can cause the refusal.
    // It also keeps the recursive Renderer from being handed a tree that deep: raising the
    // parser's limit would move the burden onto the call stack.
    std::string deep = "<en-note>";
    for (int i = 0; i < 5000; ++i)
        deep += "<div>";
    for (int i = 0; i < 5000; ++i)
        deep += "</div>";
    deep += "</en-note>";
    // Each entity from b to e repeats the one before it sixteen times, so one &e; would grow to
    // 65536 copies of a. The parse stops at the first declaration, long before anything is
    // expanded.
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE en-note [\n"
                             "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                             "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                             "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                             "]>\n<en-note>&e;&e;&e;&e;&e;&e;&e;&e;</en-note>";
    // Refused when the declaration is met, so the reference in the body is not reached and the
    // file it names is not read.
    const std::string external = "<?xml version=\"1.0\"?>\n<!DOCTYPE en-note [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<en-note>&x;</en-note>";
    // Here the danger lies inside the subset: %p; directly follows its declaration and would pull
    // in outside declarations. The body is empty, so only the declaration can trigger the refusal.
    const std::string parameter = "<?xml version=\"1.0\"?>\n<!DOCTYPE en-note [<!ENTITY % p SYSTEM \"https://tracker.example.net/p.dtd\"> %p;]>\n<en-note/>";
    // The namespaced root has the local name en-note, so it passes the name comparison and is
    // refused for its namespace alone. The html root is well-formed and fails on its name.
    struct Case {
        const char* what;
        std::string enml;
        int code;
    } cases[] = {
        { "not well-formed", std::string(kHeader) + "<en-note><div></en-note>", kENMLNotWellFormedError },
        { "empty", "", kENMLNotWellFormedError },
        { "not XML", "hello", kENMLNotWellFormedError },
        { "bad UTF-8", std::string(kHeader) + "<en-note>\xff\xfe</en-note>", kENMLNotWellFormedError },
        { "nesting past the parser's bound", std::string(kHeader) + deep, kENMLNotWellFormedError },
        { "another root", std::string(kHeader) + "<html><body>x</body></html>", kENMLNoNoteError },
        { "a namespaced root", "<n:en-note xmlns:n=\"urn:example\"/>", kENMLNoNoteError },
        { "entity bomb", bomb, kENMLEntityDeclarationError },
        { "external entity", external, kENMLEntityDeclarationError },
        { "parameter entity", parameter, kENMLEntityDeclarationError },
    };
    for (const Case& c : cases) {
        auto page = convertENMLToHTML(c.enml, {}, referenceByGuid);
        // The streamed message is evaluated only when the assertion fails, which is when there is
        // a page to dereference.
        ASSERT_FALSE(page) << c.what << ": " << *page;
        EXPECT_EQ(page.error().domain(), kENMLErrorDomain) << c.what;
        EXPECT_EQ(page.error().code(), c.code) << c.what;
    }
    // An undeclared named character that HTML does not know is left out.
    auto page = convert("<en-note>a&unknownthing;b</en-note>");
    ASSERT_TRUE(page);
    // The root becomes a div, so the text sits between its tags. Finding ">ab<" shows that the
    // reference vanished with no ampersand, name or semicolon left behind.
    EXPECT_NE(page->find(">ab<"), std::string::npos) << *page;
}

// Compares the output as whole strings, so a change in spacing, attribute order or line feeds
// fails the test even when the XML would mean the same.
TEST(ENML, NewNoteMarkup)
{
    const std::vector<Resource> resources {
        resource("1", "application/pdf", kHashABC),
        resource("2", "image/jpeg", kHashEmpty),
    };
    // The elements follow the order of the vector, with nothing between them; the line feed comes
    // once, after the last.
    EXPECT_EQ(writeNoteENML("https://notes.example.com/pub/enml2.dtd", resources, "Sent from Example"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE en-note SYSTEM \"https://notes.example.com/pub/enml2.dtd\">\n"
        "<en-note>"
        "<en-media type=\"application/pdf\" hash=\"900150983cd24fb0d6963f7d28e17f72\"/>"
        "<en-media type=\"image/jpeg\" hash=\"d41d8cd98f00b204e9800998ecf8427e\"/>"
        "\nSent from Example</en-note>");
    // With no resources the line feed still comes right after the start tag.
    EXPECT_EQ(writeNoteENML("https://notes.example.com/pub/enml2.dtd", {}, "Only the line"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE en-note SYSTEM \"https://notes.example.com/pub/enml2.dtd\">\n"
        "<en-note>\nOnly the line</en-note>");

    // Values that would change the markup are escaped; what XML cannot
    // hold is left out.
    struct Case {
        const char* what;
        std::string mime;
        // In the cases below, literals are split after some hexadecimal escapes because such an
        // escape takes in every hexadecimal digit that follows: "\x01b" would be one character,
        // not the byte 01 and the letter b.
        std::string line;
        // What must stand between the start and end tags of en-note. In the control character case
        // the bytes 01 and FF go while the tab and the two-byte é stay. In the last case C1 BF and
        // E0 80 AF are overlong and ED A0 80 is a surrogate, so only "abcd" is left.
        std::string expectedBody;
    } cases[] = {
        { "markup in the line", "text/plain", "Sent from <b>A & B</b>",
            "<en-media type=\"text/plain\" hash=\"h\"/>\nSent from &lt;b&gt;A &amp; B&lt;/b&gt;" },
        { "quote in the MIME type", "text/plain\" onload=\"x", "l",
            "<en-media type=\"text/plain&quot; onload=&quot;x\" hash=\"h\"/>\nl" },
        { "element in the MIME type", "a/b\"/><script>x</script><en-media type=\"c", "l",
            "<en-media type=\"a/b&quot;/&gt;&lt;script&gt;x&lt;/script&gt;&lt;en-media type=&quot;c\" hash=\"h\"/>\nl" },
        { "control characters and bad UTF-8", "text/plain", std::string("a\x01" "b\xff" "c\t\xC3\xA9"),
            "<en-media type=\"text/plain\" hash=\"h\"/>\nabc\t\xC3\xA9" },
        { "overlong forms and surrogates", "text/plain", std::string("a\xC1\xBF" "b\xE0\x80\xAF" "c\xED\xA0\x80" "d"),
            "<en-media type=\"text/plain\" hash=\"h\"/>\nabcd" },
    };
    for (const Case& c : cases) {
        Resource r;
        r.mime = c.mime;
        // The hash is written as it is stored, with escaping only, so it shows up as hash="h" in
        // each expected body.
        r.data.bodyHash = "h";
        const std::string enml = writeNoteENML("https://notes.example.com/pub/enml2.dtd", { r }, c.line);
        // Nine is the length of "<en-note>". The DOCTYPE also contains en-note, but without the
        // angle bracket directly before it, so the search finds the root element.
        const std::string body = enml.substr(enml.find("<en-note>") + 9);
        EXPECT_EQ(body, c.expectedBody + "</en-note>") << c.what;
        // What is written reads back as a note with one media element.
        auto page = convertENMLToHTML(enml, {}, referenceByGuid);
        // No resources are passed, so the media element matches nothing and only the parse is
        // tested: a value that broke out of its attribute or left a forbidden character would make
        // the note unreadable.
        EXPECT_TRUE(page) << c.what << ": " << page.error();
    }
}

// Covers the three inputs the function tells apart: no hash, hexadecimal text and raw bytes. The
// last two describe the same hash and must give the same key, or an en-media would miss its
// resource depending on how the hash was stored.
TEST(ENML, HexadecimalBodyHash)
{
    Resource r;
    EXPECT_EQ(hexadecimalBodyHash(r), "");
    r.data.bodyHash = "900150983CD24FB0D6963F7D28E17F72";
    EXPECT_EQ(hexadecimalBodyHash(r), kHashABC);
    // Sixteen raw bytes, with the length given explicitly. The size is even, but 0x90 is no
    // hexadecimal digit, so the bytes are spelled out: 90, 01, 50 and so on, up to 32 characters.
    r.data.bodyHash = std::string("\x90\x01\x50\x98\x3c\xd2\x4f\xb0\xd6\x96\x3f\x7d\x28\xe1\x7f\x72", 16);
    EXPECT_EQ(hexadecimalBodyHash(r), kHashABC);
}

} // namespace
} // namespace platform::cloud::evernote
