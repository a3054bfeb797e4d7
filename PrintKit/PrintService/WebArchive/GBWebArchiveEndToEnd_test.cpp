// End to end on the WebKit engine: the nginx page is archived as MAFF;
// with the server stopped, the archive's "index.html" printed the same way
// as the live page gives the same page count and text (pdftotext) and its
// images (pdfimages). Runs on the private X server of the CTest fixture.

#include <gtest/gtest.h>

#include <string>

#include "PrintKit/PrintService/WebArchive/GBHTMLDocumentProcessor.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"

namespace web_archive_end_to_end_test {

using platform::testing::commandOutput;
using platform::testing::spinUntil;

struct LoadWatcher : platform::WebViewDelegate {
    int finished { 0 };
    int failed { 0 };
    void didFinishLoad(platform::WebView&) override { ++finished; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ++failed; }
};

struct ProcessorWatcher : GBDocumentProcessorDelegate {
    int finished { 0 };
    std::optional<platform::Error> error;
    void documentProcessorDidFinishProcessing(GBDocumentProcessor&, const std::optional<platform::Error>& e) override
    {
        ++finished;
        error = e;
    }
};

// Text of a PDF with runs of white space made one blank.
std::string pdfText(const std::string& pdf)
{
    std::string text = commandOutput("pdftotext '" + pdf + "' - 2>/dev/null");
    std::string out;
    // Drops a blank at the start or after another blank; the loop below then removes the one that
    // may be left at the end. For example, " a\n\n b\f" becomes "a b".
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string pageCount(const std::string& pdf)
{
    return commandOutput("pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
}

int imageCount(const std::string& pdf)
{
    // pdfimages -list prints two heading lines, so counting starts at the third. The leading "0"
    // lets stoi parse empty output as 0, and "3" becomes "03", which is still 3.
    return std::stoi("0" + commandOutput("pdfimages -list '" + pdf + "' 2>/dev/null | tail -n +3 | wc -l | tr -d ' \\n'"));
}

class WebArchiveEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A missing display is only noted here; SetUp then fails each test with the reason.
        s_ready = platform::testing::useWebKitTestDisplay(s_reason);
        if (s_ready)
            platform::WebView::setEngineFactory([] {
                platform::WebKitEngineOptions options;
                options.scriptDeadline = 3;
                return platform::makeWebKitWebViewEngine(options);
            });
    }
    static void TearDownTestSuite() { platform::WebView::setEngineFactory(nullptr); }
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_reason;
        platform::Container::setRoot(container.path());
    }
    void TearDown() override { platform::Container::setRoot({}); }

    // Loads the address in a new view and spins until the load has finished or failed. With
    // mustFinish false a failed load is accepted too.
    std::shared_ptr<platform::WebView> loaded(const std::string& address, double timeout = 60, bool mustFinish = true)
    {
        auto view = platform::makeView<platform::WebView>(platform::Rect(0, 0, 1024, 768));
        auto watcher = std::make_shared<LoadWatcher>();
        // The fixture keeps the watcher alive after this method returns, so it outlives the local
        // pointer.
        watchers.push_back(watcher);
        view->setDelegate(watcher);
        platform::WebRequest request(address);
        request.timeout = timeout;
        view->loadRequest(request);
        // Waits 60 seconds longer than the request's own timeout, 120 by default, so that a
        // stalled load ends as a failure of the request before the wait gives up.
        EXPECT_TRUE(spinUntil([&] { return watcher->finished + watcher->failed > 0; }, timeout + 60)) << address;
        if (mustFinish) {
            EXPECT_EQ(watcher->finished, 1) << address;
        }
        return view;
    }

    static inline bool s_ready = false;
    static inline std::string s_reason;
    platform::testing::TemporaryFolder container;
    std::vector<std::shared_ptr<LoadWatcher>> watchers;
};

TEST_F(WebArchiveEndToEndTest, ArchivedPagePrintsLikeTheLivePage)
{
    webarchive_testing::WebPagePeer peer;
    ASSERT_TRUE(peer.start()) << peer.reason();
    // US Letter in points, 72 to the inch: 8.5 by 11 inches is 612 by 792. Margins of 36 are half
    // an inch and leave 540 by 720 for the content.
    const platform::Size letter { 612, 792 };
    const platform::EdgeInsets margins { 36, 36, 36, 36 };

    auto live = loaded(peer.url("/page.html"));
    const std::string livePDF = container.path() + "/live.pdf";
    ASSERT_FALSE(live->printToPDF(livePDF, letter, margins));

    auto processor = GBDocumentProcessor::processorWithWebView(live, {});
    auto watcher = std::make_shared<ProcessorWatcher>();
    processor->setDelegate(watcher);
    processor->startDocumentProcessing();
    ASSERT_TRUE(spinUntil([&] { return watcher->finished > 0; }, 120));
    ASSERT_FALSE(watcher->error) << watcher->error->localizedDescription();
    // From here on, nothing the archived page shows can still come from the server.
    peer.stop();

    const std::string unpacked = container.path() + "/unpacked";
    // Unpacks the archive and prints the name of its first entry ending in "/index.html", so the
    // page must lie in a folder of the archive. end="" keeps a newline out of the path; with no
    // such entry the script fails and prints nothing, which the next assertion catches.
    const std::string index = commandOutput("python3 -c 'import sys, zipfile\n"
                                            "z = zipfile.ZipFile(sys.argv[1]); z.extractall(sys.argv[2])\n"
                                            "print([n for n in z.namelist() if n.endswith(\"/index.html\")][0], end=\"\")' '"
        + processor->outputFilePath() + "' '" + unpacked + "'");
    ASSERT_FALSE(index.empty());
    const std::string indexPath = unpacked + "/" + index;
    // xmllint --noout prints only complaints, so empty output means that the page is well-formed
    // XML.
    EXPECT_EQ(commandOutput("xmllint --noout '" + indexPath + "' 2>&1"), "");

    auto archived = loaded(platform::URL::fileURLWithPath(indexPath).absoluteString());
    const std::string archivedPDF = container.path() + "/archived.pdf";
    ASSERT_FALSE(archived->printToPDF(archivedPDF, letter, margins));

    EXPECT_EQ(pageCount(archivedPDF), pageCount(livePDF));
    const std::string liveText = pdfText(livePDF);
    // Keeps the comparison below from passing on two empty texts.
    EXPECT_NE(liveText.find("First paragraph"), std::string::npos) << liveText;
    EXPECT_EQ(pdfText(archivedPDF), liveText);
    // Likewise sets a floor, so that equal counts cannot mean that both files lack images.
    EXPECT_GE(imageCount(livePDF), 3);
    EXPECT_EQ(imageCount(archivedPDF), imageCount(livePDF));
}

} // namespace web_archive_end_to_end_test
