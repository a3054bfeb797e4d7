// The web-view spool generator against a scripted engine: page scripts are
// answered from a table, printing writes a PDF of the asked paper with a
// set number of pages, and loads end on the next run-loop pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "PrintKit/PrintService/Settings/GBSettingsValue.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"

namespace web_view_spool_generator_test {

using platform::Rect;
using platform::Size;

// Shared by all ScriptedEngine instances, so the fixture's view and a web view the generator makes
// for itself answer from, and record into, the same place. SetUp() replaces it, so no answers or
// records pass from one test to the next.
struct Script {
    // Keyed by the exact script text, closing semicolon included. A script without an entry
    // evaluates to an empty string.
    std::map<std::string, std::string> answers;
    int pages { 3 };
    std::vector<Size> printedPapers;
    std::vector<platform::EdgeInsets> printedMargins;
    std::vector<std::string> loadedURLs;
};
Script& script()
{
    static Script value;
    return value;
}

class ScriptedEngine : public platform::WebViewEngine {
public:
    // Records the URL at once but reports the outcome from a queued block, so a caller sees the
    // load as still running when this returns. A URL containing "broken" ends in failure.
    void load(platform::WebView& view, const platform::WebRequest& request) override
    {
        script().loadedURLs.push_back(request.url);
        // The queued block holds the view weakly: a view released before the block runs is not
        // kept alive, and no notice is sent for it.
        std::weak_ptr<platform::View> weak = view.self();
        const bool fails = request.url.find("broken") != std::string::npos;
        platform::RunLoop::main()->perform([weak, fails] {
            auto strong = std::static_pointer_cast<platform::WebView>(weak.lock());
            if (!strong)
                return;
            if (fails)
                strong->notifyDidFail(platform::Error("ScriptedEngine", 7));
            else
                strong->notifyDidFinish();
        });
    }
    void loadContent(platform::WebView& view, const platform::Data&, const std::string&, const std::string&) override
    {
        // Unlike load(), this finishes before it returns.
        view.notifyDidFinish();
    }
    std::string evaluateScript(platform::WebView&, const std::string& text) override
    {
        auto it = script().answers.find(text);
        return it == script().answers.end() ? std::string() : it->second;
    }
    // Writes script().pages pages of the requested paper and keeps each paper and margin it was
    // given, so a test can compare what the generator asked for with the PDF it finally delivered.
    platform::Status printToPDF(platform::WebView&, const std::string& path, Size paper, const platform::EdgeInsets& margins) override
    {
        script().printedPapers.push_back(paper);
        script().printedMargins.push_back(margins);
        platform::PDFDocument document(path);
        for (int i = 0; i < script().pages; ++i) {
            auto& context = document.beginPage(paper);
            context.setFillColor(platform::Color(0.5, 0.5, 0.5, 1));
            // The bar gives each page some content. It is 20 high, starts at the top margin and
            // spans the width between the side margins.
            context.fillRect({ margins.left, margins.top, paper.width - margins.left - margins.right, 20 });
            document.endPage();
        }
        document.close();
        return {};
    }
};

// Counts the callbacks and keeps the arguments of the latest completion. Comparing blocks with
// unblocks shows whether a pass released the main thread as often as it blocked it.
class RecordingDelegate : public GBDocumentSpoolGeneratorDelegate {
public:
    void spoolGeneratorWillBlockMainThread(GBDocumentSpoolGenerator&) override { ++blocks; }
    void spoolGeneratorDidUnblockMainThread(GBDocumentSpoolGenerator&) override { ++unblocks; }
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& document, const std::optional<std::string>& path,
        const std::shared_ptr<GBPrintInfo>&, const std::optional<platform::Error>& failure) override
    {
        ++completions;
        lastDocument = document;
        lastPath = path;
        lastError = failure;
    }
    int blocks { 0 };
    int unblocks { 0 };
    int completions { 0 };
    std::shared_ptr<platform::PDFFile> lastDocument;
    std::optional<std::string> lastPath;
    std::optional<platform::Error> lastError;
};

// Settings as a copy holds them: a paper of the paper table, with that
// table's margins (the flexible paper keeps the given ones).
std::shared_ptr<GBPrintInfo> printInfoWithPaper(const std::string& name, Size size, platform::EdgeInsets margins)
{
    // Mode 1 makes the chosen orientation count. The page rectangle test also sets mode 0, where
    // orientation 1 leaves an A4 page upright.
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaper::paperNamed(name, size, margins), false);
    info->setPrintOrientationMode(1);
    return info->copyPrintInfo();
}

// Paper size less the margins on both sides. Tests take their expected sizes from here because the
// margins of a named paper come from the paper table, not from the arguments of
// printInfoWithPaper().
Size printablePart(const GBPrintInfo& info)
{
    const auto& paper = *info.paper();
    return { paper.size().width - paper.leftMargin() - paper.rightMargin(), paper.size().height - paper.topMargin() - paper.bottomMargin() };
}

class WebViewSpoolGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The root has to be set before temporaryDirectory() is used, so that the files counted
        // later belong to this test's own folder.
        platform::Container::setRoot(m_folder.path());
        std::filesystem::create_directories(platform::Container::temporaryDirectory());
        script() = Script();
        script().answers = { { "document.body.scrollWidth;", "1500" }, { "document.body.scrollHeight;", "900" } };
        // Installed before the view is made, so whenever the view asks for its engine it gets a
        // scripted one.
        platform::WebView::setEngineFactory([] { return std::make_unique<ScriptedEngine>(); });
        m_webView = platform::makeView<platform::WebView>(Rect(0, 0, 320, 480));
    }
    // The factory is static and would outlive the fixture, so it is cleared for whatever runs next
    // in the process.
    void TearDown() override { platform::WebView::setEngineFactory(nullptr); }

    // The named file is never created; only its path matters, since the engine looks at nothing
    // but the URL. A null generator is passed back as it is.
    std::shared_ptr<MPWebViewSpoolGenerator> generatorFor(const std::string& mime, const std::string& file)
    {
        auto generator = MPWebViewSpoolGenerator::initWithDocumentURL(platform::URL::fileURLWithPath(m_folder.file(file)), mime, m_webView);
        if (generator)
            generator->setDelegate(m_delegate);
        return generator;
    }
    // Counts regular files directly inside the directory, leaving out subfolders, so a test can
    // tell what a pass left behind.
    std::size_t filesInTemporaryDirectory() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(platform::Container::temporaryDirectory()))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    platform::testing::TemporaryFolder m_folder;
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(WebViewSpoolGeneratorTest, RegistersItsTypesWithThePrioritiesOfTheirDocumentTypes)
{
    struct Case {
        const char* type;
        std::uint64_t priority;
    };
    // Types of one family need not rank alike: the Word type gets 1, the spreadsheet 0 and the
    // presentation 2. The image type is not one of the generator's, so it gets the lowest
    // priority.
    const Case cases[] = { { "text/html", 0 }, { "text/plain", 1 }, { "application/msword", 1 },
        { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 0 }, { "application/vnd.ms-powerpoint", 2 },
        { "image/png", GBDocumentSpoolGenerator::kLowestPriority } };
    for (const auto& c : cases)
        EXPECT_EQ(MPWebViewSpoolGenerator::priorityForMIMEType(c.type), c.priority) << c.type;
    EXPECT_EQ(MPWebViewSpoolGenerator::supportedMIMETypes().size(), 14u);
    // The test registers nothing itself, so finding this class through the base class shows that
    // it was already registered. The missing URL shows that the MIME type is enough to choose by.
    auto chosen = GBDocumentSpoolGenerator::spoolGeneratorForDocumentURL(std::nullopt, std::string("text/plain"), m_webView);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isKindOfClass(MPWebViewSpoolGenerator::staticClass()));
    EXPECT_FALSE(MPWebViewSpoolGenerator::initWithDocumentURL(std::nullopt, "text/plain", nullptr));
}

TEST_F(WebViewSpoolGeneratorTest, ThePageRectangleComesFromThePaperOrTheLoadedPaper)
{
    struct Case {
        const char* what;
        const char* paper;
        platform::EdgeInsets margins;
        Size device;
        unsigned mode;
        unsigned orientation;
        Size expected;
    };
    const Size a4 { 595.28, 841.89 };
    const Size roll { 576, GBSettingsValue::kUnlimitedLength };
    // Taken from a copied print info, so the expected size already has the paper table's margins
    // removed.
    const Size a4Part = printablePart(*printInfoWithPaper("iso-a4", a4, {}));
    // Stops the test early if the paper came back empty or with absurd margins, which would make
    // the comparisons below meaningless.
    ASSERT_GT(a4Part.width, 500);
    // Insets are given as top, left, bottom, right. The flexible paper takes its size from the
    // device: 612 - 6 - 8 = 598 wide and 792 - 5 - 7 = 780 high, swapped for landscape. A roll has
    // no length of its own, so the page is the width times the square root of two: 576 gives about
    // 814.59, less 20 for the margins.
    const Case cases[] = {
        { "sheet, portrait", "iso-a4", {}, {}, 1, 0, a4Part },
        { "sheet, landscape", "iso-a4", {}, {}, 1, 1, { a4Part.height, a4Part.width } },
        { "sheet, automatic orientation", "iso-a4", {}, {}, 0, 1, a4Part },
        { "flexible paper", "Auto", { 5, 6, 7, 8 }, { 612, 792 }, 1, 0, { 598, 780 } },
        { "flexible paper, landscape", "Auto", { 5, 6, 7, 8 }, { 612, 792 }, 1, 1, { 780, 598 } },
        { "roll paper", "Auto", { 10, 10, 10, 10 }, roll, 1, 0, { 556, 576 * 1.4142135623730951 - 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto generator = generatorFor("text/html", "page.html");
        auto info = printInfoWithPaper(c.paper, a4, c.margins);
        info->setDevicePaperSize(c.device);
        info->setPrintOrientationMode(c.mode);
        info->setPrintOrientation(c.orientation);
        // Setting the current print info is enough for pageRect(); no pass has to be started.
        generator->setCurrentSpoolPrintInfo(info);
        const Rect rect = generator->pageRect();
        EXPECT_EQ(rect.origin, platform::Point());
        EXPECT_NEAR(rect.width(), c.expected.width, 0.01);
        EXPECT_NEAR(rect.height(), c.expected.height, 0.01);
    }
    // A roll offers no orientation choice.
    auto generator = generatorFor("text/html", "page.html");
    auto info = printInfoWithPaper("Auto", a4, {});
    info->setDevicePaperSize(roll);
    generator->setCurrentSpoolPrintInfo(info);
    EXPECT_FALSE(generator->isOrientationSelectionSupported());
}

TEST_F(WebViewSpoolGeneratorTest, AnHTMLPageSpreadsOverSheetsOfThePageRectangle)
{
    auto generator = generatorFor("text/html", "page.html");
    auto info = printInfoWithPaper("iso-a4", { 595.28, 841.89 }, {});
    const Size part = printablePart(*info);
    // The main thread is reported blocked before this returns, while the rendering itself is only
    // queued.
    generator->startSpoolGeneration(info);
    EXPECT_EQ(m_delegate->blocks, 1);
    EXPECT_EQ(m_delegate->completions, 0) << "the rendering waits for the next run-loop pass";
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    EXPECT_EQ(m_delegate->unblocks, 1);
    ASSERT_FALSE(m_delegate->lastError);
    ASSERT_TRUE(m_delegate->lastDocument);
    EXPECT_EQ(m_delegate->lastDocument->pageCount(), 3);
    EXPECT_NEAR(m_delegate->lastDocument->page(0)->displaySize().width, part.width, 0.01);
    EXPECT_NEAR(m_delegate->lastDocument->page(0)->displaySize().height, part.height, 0.01);
    ASSERT_EQ(script().printedPapers.size(), 1u);
    EXPECT_NEAR(script().printedPapers[0].width, part.width, 0.01);
    // The paper handed to the engine is already the printable part, so margins passed here as well
    // would be taken off twice.
    EXPECT_EQ(script().printedMargins[0], platform::EdgeInsets());
    EXPECT_TRUE(generator->isOrientationSelectionSupported());
    // A completed operation must leave the list, which holds only those still running.
    EXPECT_TRUE(generator->operations().empty());
}

TEST_F(WebViewSpoolGeneratorTest, ASpreadsheetOnAFlexiblePaperIsOnePageShrunkToFit)
{
    auto generator = generatorFor("application/vnd.ms-excel", "sheet.xls");
    auto info = printInfoWithPaper("Auto", { 612, 792 }, {});
    // With a flexible paper it is the device's paper size that sets the page, here 612 by 792.
    info->setDevicePaperSize({ 612, 792 });
    generator->startSpoolGeneration(info);
    EXPECT_FALSE(generator->allowMultisheetDocument());
    EXPECT_FALSE(generator->isOrientationSelectionSupported());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    ASSERT_TRUE(m_delegate->lastDocument);
    // Laid out on one paper of the content's size, the output scaled by
    // the page's longer side over the content's: 792 / 1500.
    ASSERT_EQ(script().printedPapers.size(), 1u);
    EXPECT_EQ(script().printedPapers[0], Size(1500, 900));
    EXPECT_NEAR(m_delegate->lastDocument->page(0)->displaySize().width, 792, 0.01);
    // The same factor applies to both sides: 792 / 1500 is 0.528, so a height of 900 becomes
    // 475.2.
    EXPECT_NEAR(m_delegate->lastDocument->page(0)->displaySize().height, 900 * 792.0 / 1500, 0.01);
}

TEST_F(WebViewSpoolGeneratorTest, AWideSpreadsheetOnSheetsIsCutIntoPaperWideTiles)
{
    // With one printed page, the page count of the result is the number of tiles.
    script().pages = 1;
    auto info = printInfoWithPaper("na-letter", { 612, 792 }, {});
    const Size part = printablePart(*info);
    // A content width of 2.3 pages needs three tiles, the last one only partly filled. Cutting to
    // a whole number loses less than one unit, so the count stays at three.
    script().answers["document.body.scrollWidth;"] = std::to_string(static_cast<int>(part.width * 2.3));
    auto generator = generatorFor("application/vnd.ms-excel", "sheet.xls");
    generator->startSpoolGeneration(info);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    ASSERT_TRUE(m_delegate->lastDocument);
    EXPECT_EQ(m_delegate->lastDocument->pageCount(), 3);
    EXPECT_NEAR(m_delegate->lastDocument->page(0)->displaySize().width, part.width, 0.01);
    // The one file left is the finished output.
    EXPECT_EQ(filesInTemporaryDirectory(), 1u) << "the intermediate file is gone";
}

TEST_F(WebViewSpoolGeneratorTest, AWordProcessingDocumentThatFailsToLoadEndsThePassWithTheLoadError)
{
    // The name makes ScriptedEngine fail the load with code 7, and the checks below expect that
    // same domain and code to reach the delegate unchanged.
    auto generator = generatorFor("application/msword", "broken.doc");
    generator->startSpoolGeneration(printInfoWithPaper("iso-a4", { 595.28, 841.89 }, {}));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_delegate->completions > 0; }));
    // One entry means the document was loaded once and not tried again after the failure.
    ASSERT_EQ(script().loadedURLs.size(), 1u);
    EXPECT_NE(script().loadedURLs[0].find("broken.doc"), std::string::npos);
    EXPECT_NE(generator->webView(), m_webView) << "the document loads into the generator's own web view";
    EXPECT_FALSE(m_delegate->lastDocument);
    ASSERT_TRUE(m_delegate->lastError);
    EXPECT_EQ(m_delegate->lastError->domain(), "ScriptedEngine");
    EXPECT_EQ(m_delegate->lastError->code(), 7);
}

TEST_F(WebViewSpoolGeneratorTest, CancellingBeforeTheRenderingRunsGivesNoCompletionAndNoFile)
{
    auto generator = generatorFor("text/html", "page.html");
    generator->startSpoolGeneration(printInfoWithPaper("iso-a4", { 595.28, 841.89 }, {}));
    generator->cancelSpoolGeneration();
    // Starting has already blocked the main thread, so cancelling must send the matching unblock
    // even though no completion follows.
    EXPECT_EQ(m_delegate->unblocks, m_delegate->blocks);
    // Two run-loop passes later the queued rendering would have run.
    int passes = 0;
    // The second block is queued from inside the first, so it cannot run in the same pass. Once
    // passes reaches 2, a rendering left in the queue would have had its turn.
    platform::RunLoop::main()->performAfterDelay(0, nullptr, [&] {
        ++passes;
        platform::RunLoop::main()->performAfterDelay(0, nullptr, [&] { ++passes; });
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return passes == 2; }));
    EXPECT_EQ(m_delegate->completions, 0);
    EXPECT_TRUE(script().printedPapers.empty());
    EXPECT_EQ(filesInTemporaryDirectory(), 0u);
}

} // namespace web_view_spool_generator_test
