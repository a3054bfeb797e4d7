// The page rebuilder against a scripted engine (the page) and nginx on
// loopback (its resources). Written pages are checked with xmllint.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "PrintKit/PrintService/WebArchive/GBHTMLDOMBuilder.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tests/support/ChildProcess.h"

namespace dom_builder_test {

using namespace webarchive_testing;
using platform::testing::spinUntil;

// Runs the builder on small scripted pages and inspects what it leaves on disk. Each page test
// fills in the fixture's page and calls build(), which registers the page, starts a builder and
// turns the run loop until this log hears of the end. The checks then read the written file
// through the path kept here. A path means the page was written and an error means it was not, so
// the tests look at these before opening anything. The log keeps only the last result, and a
// second run in one test needs a new log.
struct BuilderLog : GBHTMLDOMBuilderDelegate {
    int finished { 0 };
    int extracted { 0 };
    std::optional<std::string> path;
    std::optional<platform::Error> error;
    void DOMBuilderDidFinishDocument(GBHTMLDOMBuilder&, const std::optional<std::string>& p,
        const std::optional<platform::Error>& e) override
    {
        ++finished;
        path = p;
        error = e;
    }
    void DOMBuilderDidFinishDOMProcessing(GBHTMLDOMBuilder&) override { ++extracted; }
};

// Whether a file is well-formed XML, with xmllint's complaint when not.
std::string xmlProblems(const std::string& path)
{
    // Standard error is merged into the output because xmllint complains there, so an empty result
    // means well-formed.
    return platform::testing::commandOutput("xmllint --noout '" + path + "' 2>&1");
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool isInside(const std::string& path, const std::string& folder)
{
    // Both paths are resolved the same way, so ".." parts and symbolic links cannot make an
    // outside path look inside, or the reverse. The weak form also accepts a path whose last parts
    // do not exist.
    auto canonical = std::filesystem::weakly_canonical(path).string();
    auto root = std::filesystem::weakly_canonical(folder).string();
    // The added slash keeps a sibling with a longer name out: "/a/page2/x" is not inside
    // "/a/page".
    return canonical.rfind(root + "/", 0) == 0;
}

class DOMBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved pages go below the container root, so this must be set before a builder picks its
        // folder.
        platform::Container::setRoot(container.path());
        pages.install();
        ASSERT_TRUE(peer.start()) << peer.reason();
        // The address can be asked for only once the peer has started. A failed start ends SetUp
        // here, and the test body is then not run.
        page.url = peer.url("/page.html");
        page.title = "Archive";
    }
    // The root is shared by the whole process, so it is reset here, which happens even when a test
    // stopped at a failed assertion.
    void TearDown() override { platform::Container::setRoot({}); }

    // Builds the page and waits for the end of the run.
    std::shared_ptr<GBHTMLDOMBuilder> build(double limit = 60)
    {
        // The page is registered as it stands now, so a test must finish filling it in before it
        // calls build().
        pages.pages[page.url] = page;
        view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        auto builder = GBHTMLDOMBuilder::initWithWebView(view, { { "User-Agent", "Archiver-Test/1" } });
        // Set before the run starts because a hook called during the run may need the builder,
        // which build() has not yet returned.
        current = builder;
        // The builder holds its delegate weakly; the fixture's log member is what keeps it alive
        // during the run.
        builder->setDelegate(log);
        builder->startDOMBuilding();
        // ASSERT_TRUE cannot be used in a function that returns a value. After a timeout the
        // builder is still returned and the log has no path, so the caller's own check stops the
        // test.
        EXPECT_TRUE(spinUntil([&] { return log->finished > 0; }, limit)) << "the run never ended";
        return builder;
    }
    std::string written() const { return log->path ? testsupport::readFile(*log->path) : std::string(); }

    platform::testing::TemporaryFolder container;
    ScriptedPages pages;
    ScriptedPage page;
    WebPagePeer peer;
    std::shared_ptr<platform::WebView> view;
    std::shared_ptr<GBHTMLDOMBuilder> current;
    std::shared_ptr<BuilderLog> log { std::make_shared<BuilderLog>() };
};

TEST_F(DOMBuilderTest, WritesWellFormedXHTMLWithLocalReferences)
{
    page.stylesBegin = "beginStylesIteration";
    // The fields after the name are media, address and whether the rules can be read. The first
    // sheet delivers its rule inline; the second gives only an address and must become a link to a
    // local copy.
    page.stylePortions = { portion({ fields({ "beginStyleSheet:", "screen", "", "yes" }),
        fields({ "beginStyleSheetRule:", "span.mark { background: url(c.png); }" }), "endStyleSheet",
        fields({ "beginStyleSheet:", "", "style.css", "no" }), "endStylesIteration" }) };
    // The body opens in the first portion and closes in the second, so open elements must survive
    // between portions. The attributes cover an upper-case name, a data address, a missing file
    // and a name with a space, which XML does not allow.
    page.elementPortions = {
        portion({ begin("body", attributes({ { "background", "bg.png" } })),
            element("img", attributes({ { "src", "a.png?x=1&y=2" }, { "alt", "say \"hi\" & <bye>" } })),
            element("img", attributes({ { "SRC", "a.png?x=1&y=2" } })),
            element("img", attributes({ { "src", "data:image/png;base64,iVBORw0KGgo=" } })),
            element("img", attributes({ { "src", "missing.png" }, { "bad name", "x" } })) }),
        portion({ element("p", "", "", "Fish & chips <3"), element("div", "", "background-image: url('b.png'); color: red"),
            text("it's \"quoted\""), end("body"), "endOfElementsIteration" }),
    };
    auto builder = build();
    ASSERT_TRUE(log->path) << (log->error ? log->error->localizedDescription() : "");
    EXPECT_FALSE(log->error);
    EXPECT_EQ(log->extracted, 1);
    EXPECT_EQ(xmlProblems(*log->path), "");
    const std::string html = written();
    // Each character is escaped exactly once; escaping the ampersand last would turn &quot; into
    // &amp;quot;.
    EXPECT_NE(html.find("alt=\"say &quot;hi&quot; &amp; &lt;bye&gt;\""), std::string::npos) << html;
    EXPECT_EQ(html.find("&#x"), std::string::npos);
    EXPECT_NE(html.find("Fish &amp; chips &lt;3"), std::string::npos);
    EXPECT_NE(html.find("src=\"missing.png\""), std::string::npos) << "a failed download keeps its address";
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORw0KGgo=\""), std::string::npos);
    // The two references to one address share one download.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(html, match, std::regex("src=\"(resources/index_resource_[0-9]+\\.png)\"")));
    const std::string image = match[1];
    // The search starts at the equals sign, so it counts both images however the upper-case SRC
    // was written out.
    EXPECT_EQ(occurrences(html, "=\"" + image + "\""), 2u);
    EXPECT_EQ(testsupport::readFile(builder->documentFolderPath() + "/" + image), testsupport::readFile(peer.files() + "/a.png"));
    // The patterns cover an attribute, an unquoted url() in a style element, a quoted one in a
    // style attribute, where the quotes must be escaped, and a linked sheet.
    for (const char* pattern : { "background=\"resources/index_resource_[0-9]+\\.png\"", "url\\(resources/index_resource_[0-9]+\\.png\\)",
             "url\\(&apos;resources/index_resource_[0-9]+\\.png&apos;\\)", "href=\"resources/index_resource_[0-9]+\\.css\"" })
        EXPECT_TRUE(std::regex_search(html, std::regex(pattern))) << pattern << "\n" << html;
    // The linked sheet and the sheet it imports point at local copies.
    ASSERT_TRUE(std::regex_search(html, match, std::regex("href=\"(resources/index_resource_[0-9]+\\.css)\"")));
    // The sheet itself lies in the resources folder, so the import inside it is a bare file name
    // without "resources/". The folder has to be put back to open the imported file.
    const std::string sheet = testsupport::readFile(builder->documentFolderPath() + "/" + std::string(match[1]));
    ASSERT_TRUE(std::regex_search(sheet, match, std::regex("@import url\\(\"(CSS_index_resource_[0-9]+_resource_[0-9]+\\.css)\"\\)")))
        << sheet;
    const std::string imported = testsupport::readFile(builder->documentFolderPath() + "/resources/" + std::string(match[1]));
    EXPECT_TRUE(std::regex_search(imported, std::regex("url\\('CSS_[A-Za-z0-9_]+\\.png'\\)"))) << imported;
    // The map lists the page's own downloads with their types.
    EXPECT_GE(builder->resourceMap()->resourcesInfo().size(), 5u);
}

// A page whose script stops answering (its web process ended) reports no
// end of the styles; the page written is still well-formed.
TEST_F(DOMBuilderTest, SilentScriptStillGivesWellFormedPage)
{
    // Neither the sheet nor the styles are ever ended, and the body below stays open too, so the
    // builder has to close all of them itself.
    page.stylesBegin = "beginStylesIteration";
    page.stylePortions = { portion({ fields({ "beginStyleSheet:", "", "", "yes" }), fields({ "beginStyleSheetRule:", "p { margin: 0 }" }) }) };
    page.elementPortions = { portion({ begin("body"), element("p", "", "", "partial") }) };
    auto builder = build();
    ASSERT_TRUE(log->path);
    EXPECT_EQ(xmlProblems(*log->path), "") << written();
    page = ScriptedPage();
    page.url = peer.url("/silent.html");
    // With both opening answers empty, the second page delivers no styles and no elements at all.
    page.stylesBegin.clear();
    page.elementsBegin.clear();
    // The old log already counts one finish, so waiting on it would return before the second run
    // had ended.
    log = std::make_shared<BuilderLog>();
    build();
    ASSERT_TRUE(log->path);
    EXPECT_EQ(xmlProblems(*log->path), "") << written();
}

TEST_F(DOMBuilderTest, FolderNamesComeFromTitleAndTime)
{
    struct Case {
        std::optional<std::string> title;
        std::string prefix;
    };
    // Outer white space goes and the inner line break becomes "_". In "../../evil/x" the two
    // leading dots and each slash become "_", while the later dots stay because they no longer
    // form a path step: "__" + "_" + ".." + "_evil_x".
    const std::vector<Case> cases { { "  Shop\nNews \n", "Shop_News-" }, { std::nullopt, "Untitled-" },
        { "../../evil/x", "___.._evil_x-" }, { "..", "__-" } };
    for (const auto& c : cases) {
        const std::string name = GBHTMLDOMBuilder::documentFolderName(c.title, 0);
        EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        // Only the shape of the date and time is checked, so the result does not depend on the
        // time zone.
        EXPECT_TRUE(std::regex_search(name, std::regex("-[0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2}$"))) << name;
    }
}

// Titles and frame ids are the page's to choose: neither may place a file
// outside the page folder.
TEST_F(DOMBuilderTest, HostileTitleAndFrameIdsStayInsideThePageFolder)
{
    // Four steps up from Library/Application Support/<process>/SavedHTML is the container itself,
    // so a file that escaped this way would still be found by the walk below.
    page.title = "../../../../outside";
    page.frames["../../../../escaped"] = peer.url("/frame.html");
    ScriptedPage frame;
    frame.url = peer.url("/frame.html");
    frame.elementPortions = { portion({ element("p", "", "", "framed"), element("img", attributes({ { "src", "c.png" } })) }) };
    pages.pages[frame.url] = frame;
    page.elementPortions = { portion({ element("iframe", attributes({ { "id", "../../../../escaped" }, { "src", "frame.html" } })),
        element("p", "", "", "after") }) };
    auto builder = build();
    ASSERT_TRUE(log->path);
    EXPECT_TRUE(isInside(*log->path, GBHTMLDOMBuilder::savedHTMLFolder())) << *log->path;
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(container.path()))
        if (entry.is_regular_file())
            all.push_back(entry.path().string());
    for (const auto& file : all)
        EXPECT_TRUE(isInside(file, builder->documentFolderPath())) << file;
    const std::string html = written();
    std::smatch match;
    // Everything in the id outside the permitted characters must be gone, and the number is 1
    // because no earlier frame file exists in the folder.
    ASSERT_TRUE(std::regex_search(html, match, std::regex("src=\"(resources/Frame_[A-Za-z0-9_]+_1\\.html)\""))) << html;
    const std::string framePath = builder->documentFolderPath() + "/" + std::string(match[1]);
    EXPECT_EQ(xmlProblems(framePath), "");
    const std::string framed = testsupport::readFile(framePath);
    // A frame's document lies in the resources folder next to its own downloads, so the reference
    // has no folder part. The frame's file name is the prefix, which keeps its numbering from 0
    // apart from the page's index_resource files.
    EXPECT_TRUE(std::regex_search(framed, std::regex("src=\"Frame_[A-Za-z0-9_]+_1_resource_0\\.png\""))) << framed;
}

TEST_F(DOMBuilderTest, FramesOffScreenAndWithoutSourceEnd)
{
    ScriptedPage other;
    // Another port is another origin, so this frame cannot be read through the page's iterator and
    // needs the off-screen view.
    other.url = peer.otherURL("/other.html");
    other.elementPortions = { portion({ element("p", "", "", "from the other port") }) };
    pages.pages[other.url] = other;
    // Frames are read one at a time, so each of these must end for the run to go on: one loads,
    // one has no source and one points at a page the script does not know.
    page.elementPortions = { portion({ element("iframe", attributes({ { "id", "other" }, { "src", other.url } })),
        element("iframe", attributes({ { "id", "nosource" } })),
        element("iframe", attributes({ { "id", "gone" }, { "src", peer.url("/not-in-table.html") } })) }) };
    auto builder = build();
    ASSERT_TRUE(log->path);
    const std::string html = written();
    EXPECT_NE(html.find("src=\"resources/Frame_other_1.html\""), std::string::npos) << html;
    EXPECT_NE(html.find(peer.url("/not-in-table.html")), std::string::npos) << "a frame that failed keeps its address";
    EXPECT_NE(testsupport::readFile(builder->documentFolderPath() + "/resources/Frame_other_1.html").find("from the other port"),
        std::string::npos);
    EXPECT_EQ(xmlProblems(*log->path), "");
}

// Without a folder for the page the run used to end silently, leaving the
// archiver waiting for ever.
TEST_F(DOMBuilderTest, NoPageFolderEndsTheRunWithAnError)
{
    // A plain file named Library makes it impossible to create any folder beneath it.
    testsupport::writeFile(container.path() + "/Library", "a file where the folder should be");
    page.elementPortions = { portion({ element("p", "", "", "text") }) };
    build();
    EXPECT_FALSE(log->path);
    ASSERT_TRUE(log->error);
}

// A sheet linked twice, whose download and rewriting were over before the
// second link was read, used to leave the page unsaved.
TEST_F(DOMBuilderTest, SheetQueuedAfterDownloadsDrainedStillEndsTheRun)
{
    // The sheet has no url() and no import, so rewriting it starts no further download that could
    // keep the run going.
    testsupport::writeFile(peer.files() + "/plain.css", "p { color: green; margin: 0; padding: 0; }\n");
    page.stylesBegin = "beginStylesIteration";
    // The first link is complete only in the second portion, which leaves a gap between the
    // portions for the hook below.
    page.stylePortions = { portion({ fields({ "beginStyleSheet:", "", "plain.css", "no" }) }),
        portion({ "endStyleSheet", fields({ "beginStyleSheet:", "", "plain.css", "no" }), "endStylesIteration" }) };
    pages.beforeStylePortion = [&](std::size_t index) {
        if (index != 1)
            return;
        // Let the first copy arrive and be rewritten before the second link.
        EXPECT_TRUE(spinUntil([&] { return current && current->resourceMap()->resourcesInfo().size() == 1; }));
        // The map shows that the download has arrived but not that the rewriting is over. This
        // condition is never true, so the run loop simply turns for 0.3 seconds, and the false
        // result is ignored.
        spinUntil([] { return false; }, 0.3);
    };
    page.elementPortions = { portion({ element("p", "", "", "styled") }) };
    build(30);
    ASSERT_TRUE(log->path) << "the page is saved";
    const std::string html = written();
    // Both links name copy number 0, so the second was served from the first download.
    EXPECT_EQ(occurrences(html, "href=\"resources/index_resource_0.css\""), 2u) << html;
}

// A page from the network must not carry files of this machine into an
// archive that is uploaded: its file references keep their text.
TEST_F(DOMBuilderTest, FileReferencesOfARemotePageAreNotCopied)
{
    const std::string secret = container.path() + "/secret.png";
    // The file really exists, so a builder that followed the reference would succeed in copying
    // it.
    testsupport::writeFile(secret, "not for upload");
    const std::string address = platform::URL::fileURLWithPath(secret).absoluteString();
    page.stylesBegin = "beginStylesIteration";
    page.stylePortions = { portion({ fields({ "beginStyleSheet:", "", address, "no" }), "endStylesIteration" }) };
    page.elementPortions = { portion({ element("img", attributes({ { "src", address } })),
        element("div", "", "background: url(" + address + ")") }) };
    auto builder = build();
    ASSERT_TRUE(log->path);
    // The three are the sheet's link, the image source and the url() in the inline style.
    EXPECT_EQ(occurrences(written(), address), 3u) << written();
    const std::string resources = builder->documentFolderPath() + "/resources";
    // The folder may be absent, since nothing had to be stored in it.
    EXPECT_TRUE(!std::filesystem::exists(resources) || std::filesystem::is_empty(resources));
    EXPECT_TRUE(builder->resourceMap()->resourcesInfo().empty());
}

// A page whose text outgrows the limit ends with an error and stops reading.
TEST_F(DOMBuilderTest, OversizedPageFailsWithAnErrorInsteadOfGrowing)
{
    // Each portion carries 8 MiB of text. Eight of them make 64 MiB, which together with the
    // markup passes kMaxDocumentSize, while all twelve would be 96 MiB.
    const std::string big(8u << 20, 'x');
    for (int i = 0; i < 12; ++i)
        page.elementPortions.push_back(portion({ element("p", "", "", big) }));
    build(600);
    ASSERT_TRUE(log->error);
    EXPECT_FALSE(log->path);
    // Fewer requests than portions shows that reading stopped at the limit and not after the whole
    // page had been fetched.
    EXPECT_LT(std::count(pages.log.begin(), pages.log.end(), "gGBWebPageIterator.nextPortionOfElements(30)"), 12);
}

} // namespace dom_builder_test
