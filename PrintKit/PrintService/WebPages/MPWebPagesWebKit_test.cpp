// End to end on the real engine: a page from nginx on loopback, shown in a
// web view, printed through the web-view spool generator on sheets of A4
// and of Letter with the print settings' margins.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "PrintKit/PrintService/WebPages/MPPPTSpoolGenerator.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/WebServers.h"

namespace web_pages_webkit_test {

// Turns the main run loop in slices of up to half a second until the condition holds or the time
// is up. The condition is tested before the first turn, so one that already holds costs no wait.
// Web view and generator callbacks arrive on this loop, so a plain sleep here would keep them from
// ever coming.
bool turnMainLoopUntil(const std::function<bool()>& done, double seconds)
{
    using clock = std::chrono::steady_clock;
    // The steady clock keeps the limit right even if the system time is changed during a wait.
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && clock::now() < deadline)
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.5, true);
    // Asked once more after the loop, so a condition met in the very last turn still counts as
    // success.
    return done();
}

// Runs the pdfinfo tool on a file and returns what it wrote to standard output. The single quotes
// keep a path with spaces as one shell argument. If the pipe can't be opened the result is empty,
// and the callers' searches in it then fail.
std::string pdfInfo(const std::string& path)
{
    std::string out;
    if (FILE* pipe = popen(("pdfinfo '" + path + "'").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Keeps the two ways a load can end apart. The tests wait for either, so a failed load stops the
// wait at once instead of using up the whole time limit.
class LoadWaiter : public platform::WebViewDelegate {
public:
    void didFinishLoad(platform::WebView&) override { finished = true; }
    void didFailLoad(platform::WebView&, const platform::Error& error) override { failure = error; }
    bool finished { false };
    std::optional<platform::Error> failure;
};

// Counts the reports of a pass and keeps the values of the latest one. Waiting for a count above
// zero covers success and failure alike; the tests then look at the error and the document to tell
// which it was.
class CompletionRecorder : public GBDocumentSpoolGeneratorDelegate {
public:
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>& path,
        const std::shared_ptr<GBPrintInfo>&, const std::optional<platform::Error>& failure) override
    {
        ++completions;
        lastDocument = document;
        lastPath = path;
        lastError = failure;
    }
    int completions { 0 };
    std::shared_ptr<platform::PDFFile> lastDocument;
    std::optional<std::string> lastPath;
    std::optional<platform::Error> lastError;
};

TEST(WebPagesOnTheRealEngine, APageFromTheServerPrintsOnA4AndLetterWithTheMargins)
{
    std::string reason;
    ASSERT_TRUE(platform::testing::useWebKitTestDisplay(reason)) << reason;
    // Declared ahead of the web view and the generators, so it is destroyed after them and the
    // container's root exists for as long as they do.
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    testsupport::NginxServer server;
    ASSERT_TRUE(server.start()) << server.reason();
    std::string article = "<html><head><title>Article</title></head><body>";
    // The article has to overflow one sheet of either paper, because the page count is expected to
    // be at least 2 below.
    for (int i = 0; i < 120; ++i)
        article += "<p>Paragraph " + std::to_string(i) + " of an article long enough for several sheets of paper.</p>";
    article += "</body></html>";
    testsupport::writeFile(server.files() + "/article.html", article);

    // The factory belongs to the class, not to one view, so it is set before the view is made and
    // cleared at the end of the test.
    platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
    auto webView = platform::makeView<platform::WebView>(platform::Rect(0, 0, 800, 600));
    auto waiter = std::make_shared<LoadWaiter>();
    webView->setDelegate(waiter);
    webView->loadRequest(platform::WebRequest(server.url("/files/article.html")));
    ASSERT_TRUE(turnMainLoopUntil([&] { return waiter->finished || waiter->failure; }, 60));
    // The wait also ends on a failed load, so success needs this check of its own.
    ASSERT_TRUE(waiter->finished);

    struct Case {
        const char* paper;
        platform::Size size;
    };
    // Sizes are in points, 72 to the inch: Letter's 8.5 by 11 inches are 612 by 792, and A4's 210
    // by 297 millimetres are about 595.28 by 841.89.
    const Case cases[] = { { "iso-a4", { 595.28, 841.89 } }, { "na-letter", { 612, 792 } } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        // No document URL is needed, because a text/html pass prints the view it is given as it
        // stands. The same loaded view therefore serves both papers, each with a new generator and
        // recorder.
        auto generator = MPWebViewSpoolGenerator::initWithDocumentURL(std::nullopt, "text/html", webView);
        ASSERT_TRUE(generator);
        auto recorder = std::make_shared<CompletionRecorder>();
        generator->setDelegate(recorder);
        auto chosen = std::make_shared<GBPrintInfo>();
        chosen->setPaperValidate(GBPaper::paperNamed(c.paper, c.size, {}), false);
        // Any mode but 0 makes the generator's pageRect use the orientation of the settings
        // instead of the document's default one.
        chosen->setPrintOrientationMode(1);
        // The settings as the generator keeps them: the paper table's paper and margins.
        auto info = chosen->copyPrintInfo();
        // The margins read next are those of the copied settings' paper, so the expected size
        // means something only if the copy still has the paper asked for.
        ASSERT_EQ(info->paper()->name(), c.paper);
        const platform::EdgeInsets margins = info->paper()->margins();
        generator->startSpoolGeneration(info);
        ASSERT_TRUE(turnMainLoopUntil([&] { return recorder->completions > 0; }, 120));
        ASSERT_FALSE(recorder->lastError) << recorder->lastError->localizedDescription();
        ASSERT_TRUE(recorder->lastDocument);
        EXPECT_GE(recorder->lastDocument->pageCount(), 2);
        // The spool pages are the paper's printable part.
        const platform::Size paper = info->paper()->size();
        EXPECT_NEAR(paper.width, c.size.width, 1);
        // The margins come off both sides. If they were 18 points each, for example, Letter would
        // give 612 - 36 = 576 by 792 - 36 = 756.
        const platform::Size expected { paper.width - margins.left - margins.right, paper.height - margins.top - margins.bottom };
        const std::string info2 = pdfInfo(*recorder->lastPath);
        // pdfinfo reads the page size back.
        const auto at = info2.find("Page size:");
        // The position is added to a pointer below, so the test has to stop here when the line is
        // absent.
        ASSERT_NE(at, std::string::npos) << info2;
        double width = 0, height = 0;
        // A space in the scan format matches any run of blanks, so the padding pdfinfo puts before
        // the numbers does not matter. A result of 2 means both numbers were read.
        ASSERT_EQ(std::sscanf(info2.c_str() + at, "Page size: %lf x %lf", &width, &height), 2) << info2;
        EXPECT_NEAR(width, expected.width, 0.01);
        EXPECT_NEAR(height, expected.height, 0.01);
    }
    platform::WebView::setEngineFactory(nullptr);
}

// A presentation page of three slide divisions prints as three pages of
// the slides' size, in slide order.
TEST(WebPagesOnTheRealEngine, ThreeSlideDivisionsPrintAsThreePagesOfTheSlidesSize)
{
    // The slides lie 600 pixels apart but are 540 high, with tops at 0, 600 and 1200. Cutting the
    // page evenly every 540 would start the second page at 540, inside the gap, so the right pages
    // have to come from the slides' own positions.
    std::string reason;
    ASSERT_TRUE(platform::testing::useWebKitTestDisplay(reason)) << reason;
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
    std::string page = "<html><head><style>.slide { position:absolute; background:#def; font: 40px sans-serif; }</style></head><body>";
    const char* titles[] = { "First", "Second", "Third" };
    for (int i = 0; i < 3; ++i)
        page += "<div class=\"slide\" style=\"left:0px;top:" + std::to_string(i * 600) + "px;width:720px;height:540px\">" + titles[i]
            + " slide</div>";
    page += "</body></html>";
    auto webView = platform::makeView<platform::WebView>(platform::Rect(0, 0, 800, 600));
    auto waiter = std::make_shared<LoadWaiter>();
    webView->setDelegate(waiter);
    // The markup is handed over directly, so this test needs no server.
    webView->loadHTMLString(page, "https://example.com/");
    ASSERT_TRUE(turnMainLoopUntil([&] { return waiter->finished || waiter->failure; }, 60));
    ASSERT_TRUE(waiter->finished);

    auto generator = MPPPTSpoolGenerator::initWithDocumentURL(std::nullopt, "application/vnd.ms-powerpoint", webView);
    ASSERT_TRUE(generator);
    auto recorder = std::make_shared<CompletionRecorder>();
    generator->setDelegate(recorder);
    // The settings name no paper: the 720 by 540 pages expected below follow from the slides
    // alone.
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    ASSERT_TRUE(turnMainLoopUntil([&] { return recorder->completions > 0; }, 120));
    ASSERT_FALSE(recorder->lastError) << recorder->lastError->localizedDescription();
    ASSERT_TRUE(recorder->lastPath);
    std::string sizes;
    // With a page range pdfinfo prints one size line per page, in the form "Page    1 size:", so
    // each slide's page can be checked separately.
    if (FILE* pipe = popen(("pdfinfo -f 1 -l 3 '" + *recorder->lastPath + "'").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe))
            if (std::string(line).find(" size:") != std::string::npos)
                sizes += line;
        pclose(pipe);
    }
    EXPECT_NE(sizes.find("Page    1 size:  720 x 540 pts"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    2 size:  720 x 540 pts"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    3 size:  720 x 540 pts"), std::string::npos) << sizes;
    // The range above ends at page 3 and would not show a fourth page, so the total is checked as
    // well.
    EXPECT_NE(pdfInfo(*recorder->lastPath).find("Pages:           3"), std::string::npos);
    // The slides' own text, in slide order.
    std::string text;
    // The final dash makes pdftotext write to standard output, which the pipe reads.
    if (FILE* pipe = popen(("pdftotext -layout '" + *recorder->lastPath + "' -").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    const auto first = text.find("First slide"), second = text.find("Second slide"), third = text.find("Third slide");
    // Checking the last title is enough to catch a missing one. A title not found has position
    // npos, the largest value there is, so a missing first or second title fails one of the two
    // comparisons below.
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    platform::WebView::setEngineFactory(nullptr);
}

// Hostile pages never hang a pass: each load ends (at the request's time
// limit at the latest) and a pass on what was loaded ends with a report.
TEST(WebPagesOnTheRealEngine, HostilePagesEndTheirLoadAndTheirPassWithAReport)
{
    std::string reason;
    ASSERT_TRUE(platform::testing::useWebKitTestDisplay(reason)) << reason;
    platform::testing::TemporaryFolder folder;
    platform::Container::setRoot(folder.path());
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    testsupport::NginxServer server;
    ASSERT_TRUE(server.start()) << server.reason();
    // The engine's own limits, 3 for scripts and 8 for printing, are far below the waits of this
    // test, so a stuck page should be ended by the engine and not by the test's patience.
    platform::WebView::setEngineFactory([] {
        platform::WebKitEngineOptions options;
        options.scriptDeadline = 3;
        options.printDeadline = 8;
        return platform::makeWebKitWebViewEngine(options);
    });
    // The attribute is 10 * 1024 * 1024 = 10,485,760 characters long, and the 20,000 divisions are
    // left open so that each one nests inside the one before.
    std::string nested, bigAttribute(10 * 1024 * 1024, 'a');
    for (int i = 0; i < 20000; ++i)
        nested += "<div>";
    struct Case {
        const char* name;
        std::string html;
    };
    // The pages get stuck at different moments: the endless write blocks while the page is still
    // being parsed, whereas the timer starts its loop 50 milliseconds after its script has run,
    // when the load may already be over and the pass is what meets it.
    const Case cases[] = {
        { "script-never-returns.html", "<html><body><p>Busy</p><script>setTimeout(function(){for(;;){}}, 50)</script></body></html>" },
        { "endless-write.html", "<html><body><script>for(;;){document.write('<b>x</b>')}</script></body></html>" },
        { "deep-nesting.html", "<html><body>" + nested + "deep</body></html>" },
        { "big-attribute.html", "<html><body><p title='" + bigAttribute + "'>big</p></body></html>" },
        { "frames-itself.html", "<html><body><p>frame</p><iframe src='frames-itself.html'></iframe></body></html>" },
        { "javascript-references.html", "<html><body><a href='javascript:for(;;){}'>link</a><img src='javascript:for(;;){}'>"
                                        "<iframe src='javascript:for(;;){}'></iframe><p>refs</p></body></html>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(server.files() + "/" + c.name, c.html);
        // Each case gets a new view and waiter, so the state left by one stuck page can't decide
        // the result of the next.
        auto webView = platform::makeView<platform::WebView>(platform::Rect(0, 0, 800, 600));
        auto waiter = std::make_shared<LoadWaiter>();
        webView->setDelegate(waiter);
        platform::WebRequest request(server.url(std::string("/files/") + c.name));
        request.timeout = 5;
        const auto started = std::chrono::steady_clock::now();
        webView->loadRequest(request);
        // A failed load is as good as a finished one here; only a load that does neither is an
        // error. The pass below is then run on whatever the view holds.
        ASSERT_TRUE(turnMainLoopUntil([&] { return waiter->finished || waiter->failure; }, 60)) << "the load never ended";
        auto generator = MPWebViewSpoolGenerator::initWithDocumentURL(std::nullopt, "text/html", webView);
        auto recorder = std::make_shared<CompletionRecorder>();
        generator->setDelegate(recorder);
        auto info = std::make_shared<GBPrintInfo>();
        info->setPaperValidate(GBPaper::paperNamed("iso-a4", { 595.28, 841.89 }, {}), false);
        generator->startSpoolGeneration(info->copyPrintInfo());
        ASSERT_TRUE(turnMainLoopUntil([&] { return recorder->completions > 0; }, 90)) << "the pass never ended";
        EXPECT_EQ(recorder->completions, 1);
        // What the report says is left open, since a page may print in part or not at all, but it
        // must carry a document or an error.
        EXPECT_TRUE(recorder->lastDocument || recorder->lastError) << "a report says what happened";
        // Covers the load and the pass together. The two waits alone would allow 60 + 90 = 150
        // seconds, so this is the stricter bound.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 60);
    }
    // Without this, later tests in the same process would get engines with the short limits set
    // above.
    platform::WebView::setEngineFactory(nullptr);
}

} // namespace web_pages_webkit_test
