// The presentation generator against a scripted engine: the page scripts
// answer a presentation's style sheet and body from a table, slides load
// on the next run-loop pass (or fail, for a slide marked so), and printing
// writes one page of the asked paper.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "PrintKit/PrintService/WebPages/MPHTMLDocument.h"
#include "PrintKit/PrintService/WebPages/MPPPTSpoolGenerator.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace ppt_spool_generator_test {

using platform::Size;

constexpr const char* kPresentationType = "application/vnd.ms-powerpoint";

// One stage serves the whole process, because the web view creates its engine through the factory
// and the tests have no handle on it. The tests write the script answers here and read back which
// slides were loaded, in load order.
struct Stage {
    std::map<std::string, std::string> answers;
    std::vector<std::string> loadedSlides;
};
Stage& stage()
{
    static Stage value;
    return value;
}

class SlideEngine : public platform::WebViewEngine {
public:
    void load(platform::WebView& view, const platform::WebRequest&) override { view.notifyDidFinish(); }
    // A load is recorded at once, but its outcome is posted to the main run loop. A test can
    // therefore act between the start of a load and its end, which the cancellation test relies
    // on.
    void loadContent(platform::WebView& view, const platform::Data& content, const std::string&, const std::string&) override
    {
        const std::string html(content.begin(), content.end());
        if (html.empty()) {
            // The web resources keeper's closing page.
            view.notifyDidFinish();
            return;
        }
        stage().loadedSlides.push_back(html);
        // The text "broken" anywhere in the HTML marks the slide. It is recorded like the others
        // and only its outcome differs.
        const bool fails = html.find("broken") != std::string::npos;
        // The queued block holds the view weakly, so it does not keep a view alive that was
        // released in the meantime. In that case the load ends without any notification.
        std::weak_ptr<platform::View> weak = view.self();
        platform::RunLoop::main()->perform([weak, fails] {
            auto strong = std::static_pointer_cast<platform::WebView>(weak.lock());
            if (!strong)
                return;
            if (fails)
                strong->notifyDidFail(platform::Error("SlideEngine", 9));
            else
                strong->notifyDidFinish();
        });
    }
    // Scripts are matched by their exact text, so an answer is only found if its key is the very
    // string the code under test evaluates. An unknown script gives an empty string, not a
    // failure.
    std::string evaluateScript(platform::WebView&, const std::string& script) override
    {
        auto it = stage().answers.find(script);
        return it == stage().answers.end() ? std::string() : it->second;
    }
    platform::Status printToPDF(platform::WebView&, const std::string& path, Size paper, const platform::EdgeInsets&) override
    {
        platform::PDFDocument document(path);
        document.beginPage(paper).fillRect({ 0, 0, 10, 10 });
        document.endPage();
        document.close();
        return {};
    }
};

// Keeps the last report and counts all of them, so a test can tell a single report from a repeated
// one.
class RecordingDelegate : public GBDocumentSpoolGeneratorDelegate {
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

// Builds a division of fixed size, 720 by 540, at the given position. The tests expect pages of
// that same size.
std::string slideDivision(int x, int y, const std::string& text)
{
    return "<div class=\"slide\" style=\"position:absolute;left:" + std::to_string(x) + "px;top:" + std::to_string(y)
        + "px;width:720px;height:540px\">" + text + "</div>";
}

class PPTSpoolGeneratorTest : public ::testing::Test {
protected:
    // The container root is set first, since the temporary directory is asked for right after it
    // and the spool files are expected there. The stage is replaced because it outlives each test.
    void SetUp() override
    {
        platform::Container::setRoot(m_folder.path());
        std::filesystem::create_directories(platform::Container::temporaryDirectory());
        stage() = Stage();
        // The tops 0, 540 and 3000 leave a gap before the third slide, so the slides do not simply
        // follow one another at even steps.
        stage().answers = { { "document.getElementsByTagName('style')[0].innerHTML", ".slide { color: #123456; }" },
            { "document.body.innerHTML", slideDivision(0, 0, "One") + slideDivision(0, 540, "Two") + slideDivision(0, 3000, "Three") } };
        platform::WebView::setEngineFactory([] { return std::make_unique<SlideEngine>(); });
        m_webView = platform::makeView<platform::WebView>(platform::Rect(0, 0, 320, 480));
    }
    // The factory is set statically and would otherwise stay in place for tests that run later in
    // the same process.
    void TearDown() override { platform::WebView::setEngineFactory(nullptr); }

    // Returns null when the generator refuses the web view, which some tests expect, so the
    // delegate is set only on a real generator.
    std::shared_ptr<MPPPTSpoolGenerator> makeGenerator()
    {
        auto generator = MPPPTSpoolGenerator::initWithDocumentURL(platform::URL::fileURLWithPath(m_folder.file("deck.ppt")),
            kPresentationType, m_webView);
        if (generator)
            generator->setDelegate(m_delegate);
        return generator;
    }

    platform::testing::TemporaryFolder m_folder;
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(PPTSpoolGeneratorTest, ThreeSlidesGiveThreePagesOfTheirSizeInTheSpoolFile)
{
    auto generator = makeGenerator();
    ASSERT_TRUE(generator);
    EXPECT_EQ(generator->slideCount(), 3u);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    // The slide loads end on later run-loop passes, so the loop has to be spun until the report
    // arrives.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    ASSERT_FALSE(m_delegate->lastError);
    ASSERT_TRUE(m_delegate->lastDocument);
    ASSERT_EQ(m_delegate->lastDocument->pageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_delegate->lastDocument->page(i)->displaySize(), Size(720, 540)) << i;
    EXPECT_EQ(*m_delegate->lastPath, platform::Container::temporaryDirectory() + "/pptSpool.pdf");
    // Each slide came alone, after the style sheet, moved to the origin.
    ASSERT_EQ(stage().loadedSlides.size(), 3u);
    const char* texts[] = { "One", "Two", "Three" };
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& html = stage().loadedSlides[i];
        EXPECT_NE(html.find(texts[i]), std::string::npos) << html;
        // A missing style sheet would make the left side npos, the largest value, so the
        // comparison fails for that too.
        EXPECT_LT(html.find("#123456"), html.find("class=\"slide\"")) << html;
        EXPECT_NE(html.find("left:0"), std::string::npos) << html;
        // The second and third divisions were built with tops 540 and 3000, so finding "top:0" in
        // them shows that their position was rewritten.
        EXPECT_NE(html.find("top:0"), std::string::npos) << html;
    }
    // The resources are gone with the pass; the next spool file takes the
    // first free name.
    EXPECT_EQ(generator->slideCount(), 0u);
    // The file pptSpool.pdf from this pass still exists, so the search moves on to the suffix 1.
    EXPECT_EQ(MPPPTSpoolGenerator::pathToSpoolData(), platform::Container::temporaryDirectory() + "/pptSpool_1.pdf");
}

TEST_F(PPTSpoolGeneratorTest, APageWithoutSlidesOrStillLoadingFallsToTheWebViewGenerator)
{
    stage().answers["document.body.innerHTML"] = "<div class=\"notes\">No slides here</div>";
    EXPECT_FALSE(makeGenerator());
    // Asks the general lookup with the same type and view, to show that a refusal here still
    // leaves the document with a generator.
    auto chosen = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(std::nullopt, std::string(kPresentationType), m_webView);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isKindOfClass(MPWebViewSpoolGenerator::staticClass()));

    // One slide is enough for a generator. This also shows that the refusal below comes from the
    // loading state and not from the page.
    stage().answers["document.body.innerHTML"] = slideDivision(0, 0, "One");
    EXPECT_TRUE(makeGenerator());
    // The scripted engine ends this load at once, so the start notified next has no matching end
    // and leaves the view loading.
    m_webView->loadRequest(platform::WebRequest("https://example.com/deck"));
    m_webView->notifyDidStart(); // still loading
    EXPECT_FALSE(makeGenerator());
}

TEST_F(PPTSpoolGeneratorTest, ASlideThatFailsToLoadEndsThePassWithTheLoadError)
{
    // The failing slide is the second one, so the pass has already loaded a good slide when the
    // error comes. Even so, no document may be delivered.
    stage().answers["document.body.innerHTML"] = slideDivision(0, 0, "One") + slideDivision(0, 540, "broken");
    auto generator = makeGenerator();
    ASSERT_TRUE(generator);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    EXPECT_FALSE(m_delegate->lastDocument);
    ASSERT_TRUE(m_delegate->lastError);
    EXPECT_EQ(m_delegate->lastError->domain(), "SlideEngine");
    EXPECT_FALSE(generator->isSpooling());
}

TEST_F(PPTSpoolGeneratorTest, APassStartedAfterACancellationEndsWithAReport)
{
    auto generator = makeGenerator();
    ASSERT_TRUE(generator);
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    // The run loop has not been spun yet, so the first slide's block is still queued when the
    // second pass begins.
    generator->cancelSpoolGeneration(); // the first slide's load is on its way
    generator->startSpoolGeneration(std::make_shared<GBPrintInfo>());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    ASSERT_FALSE(m_delegate->lastError);
    ASSERT_TRUE(m_delegate->lastDocument);
    // All three pages show that the second pass began again at the first slide with the full set.
    EXPECT_EQ(m_delegate->lastDocument->pageCount(), 3);
    // The cancelled pass's slide load reports nothing more.
    int passes = 0;
    // A block with no delay makes the loop turn once more, giving a late notification the chance
    // to arrive before the count is checked.
    platform::RunLoop::main()->performAfterDelay(0, nullptr, [&] { ++passes; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return passes == 1; }));
    EXPECT_EQ(m_delegate->completions, 1);
}

TEST(MPHTMLDocument, FindsEverySlideDivisionWithTheStyleSheetsAhead)
{
    // Covers style sheets in both head and body, a division of another class between the slides,
    // and a second slide without any inline style.
    auto document = MPHTMLDocument::initWithString("<html><head><style>p{}</style></head><body><style>h1{}</style>"
                                                   "<div class='slide' style='left:1px;top:2px;width:3px;height:4px'>A</div>"
                                                   "<div class='other'>x</div><div class='slide'>B</div></body></html>");
    ASSERT_TRUE(document);
    auto slides = document->slides();
    ASSERT_EQ(slides.size(), 2u);
    const std::string first = slides[0]->dump();
    EXPECT_LT(first.find("p{}"), first.find("h1{}"));
    EXPECT_LT(first.find("h1{}"), first.find(">A<"));
    // Each slide's document holds its own division only, not its neighbour's.
    EXPECT_EQ(first.find(">B<"), std::string::npos);
    // The frame comes from the inline style: left 1, top 2, width 3, height 4.
    EXPECT_EQ(slides[0]->frame(), platform::Rect(1, 2, 3, 4));
    EXPECT_TRUE(MPHTMLDocument::initWithString("<p>no slides</p>")->slides().empty());
}

} // namespace ppt_spool_generator_test
