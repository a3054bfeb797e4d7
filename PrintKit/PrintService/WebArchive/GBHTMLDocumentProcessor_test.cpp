// The archiving processor over a scripted page whose resources nginx
// serves; archives are read back with Python's zipfile.

#include <gtest/gtest.h>

#include <string>

#include "PrintKit/PrintService/WebArchive/GBHTMLDocumentProcessor.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "tests/support/ChildProcess.h"

namespace html_document_processor_test {

using namespace webarchive_testing;
using platform::testing::spinUntil;

// Counts the delegate calls, so a test can tell one report from two, and keeps the error of the
// last finish.
struct ProcessorLog : GBDocumentProcessorDelegate {
    int started { 0 };
    int changes { 0 };
    int finished { 0 };
    std::optional<platform::Error> error;
    void documentProcessorWillStartProcessing(GBDocumentProcessor&) override { ++started; }
    void documentProcessorStateDidChange(GBDocumentProcessor&) override { ++changes; }
    void documentProcessorDidFinishProcessing(GBDocumentProcessor&, const std::optional<platform::Error>& e) override
    {
        ++finished;
        error = e;
    }
};

// The archive's entry names with the numbered top folder replaced by "N",
// sorted, one a line.
std::string entries(const std::string& archive)
{
    // The script stands in single quotes for the shell and so uses only double quotes itself. The
    // archive path is quoted because its name contains a space. Error output is merged in, so a
    // Python failure shows up in the failed comparison. An entry 123/index.html is listed as
    // N/index.html.
    return platform::testing::commandOutput("python3 -c 'import sys, zipfile, re\n"
                                            "names = sorted(re.sub(r\"^[0-9]+/\", \"N/\", n) for n in zipfile.ZipFile(sys.argv[1]).namelist())\n"
                                            "print(\"\\n\".join(names))' '"
        + archive + "' 2>&1");
}

// Text of the first entry whose name ends with the suffix, which avoids having to know the
// numbered top folder. Without a match the result is Python's error text, so a search in it fails
// visibly.
std::string member(const std::string& archive, const std::string& suffix)
{
    return platform::testing::commandOutput("python3 -c 'import sys, zipfile\n"
                                            "z = zipfile.ZipFile(sys.argv[1])\n"
                                            "n = [n for n in z.namelist() if n.endswith(sys.argv[2])][0]\n"
                                            "sys.stdout.write(z.read(n).decode())' '"
        + archive + "' '" + suffix + "' 2>&1");
}

// Gives each test its own container folder, scripted page and resource server. A test fills in
// page first and then calls make(), which registers the page and loads it.
class DocumentProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Container::setRoot(container.path());
        pages.install();
        ASSERT_TRUE(peer.start()) << peer.reason();
        page.url = peer.url("/page.html");
        page.title = "Processed page";
    }
    void TearDown() override { platform::Container::setRoot({}); }

    std::shared_ptr<GBDocumentProcessor> make()
    {
        // Registered before the load, so the request finds its script.
        pages.pages[page.url] = page;
        view = std::make_shared<platform::WebView>();
        view->loadRequest(platform::WebRequest(page.url));
        auto processor = GBDocumentProcessor::processorWithWebView(view, {});
        processor->setDelegate(log);
        return processor;
    }

    platform::testing::TemporaryFolder container;
    ScriptedPages pages;
    ScriptedPage page;
    WebPagePeer peer;
    std::shared_ptr<platform::WebView> view;
    // The processor holds its delegate weakly, so the fixture has to own the log.
    std::shared_ptr<ProcessorLog> log { std::make_shared<ProcessorLog>() };
};

TEST_F(DocumentProcessorTest, RefusesNoWebView)
{
    EXPECT_FALSE(GBDocumentProcessor::processorWithWebView(nullptr, {}));
}

// Runs the whole chain. The two images become index_resource_0.png and index_resource_1.png, while
// the paragraph between them adds no file.
TEST_F(DocumentProcessorTest, ArchivesThePageInTheMAFFLayout)
{
    page.elementPortions = { portion({ element("img", attributes({ { "src", "a.png" } })), element("p", "", "", "words"),
        element("img", attributes({ { "src", "c.png" } })) }) };
    auto processor = make();
    processor->startDocumentProcessing();
    // The steps run on the run loop, so the test must spin it; the first one alone waits half a
    // second.
    ASSERT_TRUE(spinUntil([&] { return log->finished > 0; }, 60));
    EXPECT_FALSE(log->error);
    EXPECT_EQ(processor->outputMIMEType(), "application/maff");
    ASSERT_TRUE(platform::FileManager::fileExists(processor->outputFilePath())) << processor->outputFilePath();
    EXPECT_EQ(entries(processor->outputFilePath()),
        "N/^metadata^/x-resource-info.xml\nN/index.html\nN/index.rdf\nN/resources/index_resource_0.png\n"
        "N/resources/index_resource_1.png\n");
    const std::string map = member(processor->outputFilePath(), "x-resource-info.xml");
    EXPECT_NE(map.find("<sourceuri>" + peer.url("/a.png") + "</sourceuri>"), std::string::npos) << map;
    // The address the view was asked to load has to reach the archive's index.
    EXPECT_NE(member(processor->outputFilePath(), "index.rdf").find(peer.url("/page.html")), std::string::npos);
    EXPECT_EQ(log->started, 1);
    EXPECT_EQ(log->finished, 1);
}

// Without images there is no resources folder, and startHTMLArchiving then passes none to the
// writer. The map is still written, with just its root element to look for.
TEST_F(DocumentProcessorTest, APageWithoutResourcesHasAnEmptyMap)
{
    page.elementPortions = { portion({ element("p", "", "", "only text") }) };
    auto processor = make();
    processor->startDocumentProcessing();
    ASSERT_TRUE(spinUntil([&] { return log->finished > 0; }, 60));
    EXPECT_EQ(entries(processor->outputFilePath()), "N/^metadata^/x-resource-info.xml\nN/index.html\nN/index.rdf\n");
    EXPECT_NE(member(processor->outputFilePath(), "x-resource-info.xml").find("<resourcemap"), std::string::npos);
}

// The loop does not spin between start and cancel, so the delayed start is still waiting when it
// is withdrawn.
TEST_F(DocumentProcessorTest, CancelInTheFirstHalfSecondReportsOnce)
{
    auto processor = make();
    processor->startDocumentProcessing();
    processor->cancelDocumentProcessing();
    // The cancel has already reported once, synchronously. Waiting a full second outlasts the 0.5
    // second delay, so a start that was not withdrawn would show itself here.
    EXPECT_FALSE(spinUntil([&] { return log->finished > 1; }, 1.0));
    EXPECT_EQ(log->finished, 1);
    EXPECT_FALSE(log->error);
    EXPECT_TRUE(processor->isCanceled());
    EXPECT_FALSE(std::static_pointer_cast<GBHTMLDocumentProcessor>(processor)->DOMBuilder());
    // No title script in the log means the page was never touched by a builder.
    EXPECT_EQ(std::count(pages.log.begin(), pages.log.end(), "gGBWebPageIterator.documentTitle();"), 0);
}

TEST_F(DocumentProcessorTest, ABuilderErrorEndsTheRunWithoutArchive)
{
    // A plain file where a folder is expected makes the builder fail.
    testsupport::writeFile(container.path() + "/Library", "not a folder");
    auto processor = make();
    processor->startDocumentProcessing();
    ASSERT_TRUE(spinUntil([&] { return log->finished > 0; }, 30));
    EXPECT_TRUE(log->error);
    // The path is assigned only in startHTMLArchiving, which a builder error never reaches.
    EXPECT_TRUE(processor->outputFilePath().empty());
}

// The repeated text counts once, and each of the two clears counts, which makes 1 + 2 = 3.
TEST_F(DocumentProcessorTest, StateChangesAreReportedOncePerText)
{
    auto processor = std::static_pointer_cast<GBHTMLDocumentProcessor>(make());
    processor->changeState("Working");
    processor->changeState("Working");
    EXPECT_EQ(log->changes, 1);
    processor->changeState({});
    processor->changeState({});
    EXPECT_EQ(log->changes, 3);
}

} // namespace html_document_processor_test
