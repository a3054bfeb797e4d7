/*
 * Checks the preview arithmetic by itself and then whole previews made from generated documents.
 * The sources are written below a temporary container root, each page red above and blue below, so
 * that the position of the strips can be read from the colours. One test runs the operation on a
 * queue directly, the others go through the image processing manager. Each of these spins the run
 * loop until its recorder has been called, since the report needs the main thread.
 */
#include "capture/MPPDFPreviewGenerationOperation.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture/MPImageProcessingManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PDFFile.h"

namespace pdf_preview_generation_test {

using platform::Size;
using platform::URL;

// Sources and cached previews share one temporary folder. The root is set once the folder exists
// and set again before the folder member is destroyed.
class ContainerScope {
public:
    ContainerScope() { platform::Container::setRoot(m_folder.path()); }
    ~ContainerScope() { platform::Container::setRoot(""); }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;
    std::string file(const std::string& name) const { return m_folder.file(name); }

private:
    platform::testing::TemporaryFolder m_folder;
};

// A document of `pages` pages of `size`, each red above and blue below its
// middle.
std::string writeDocument(const std::string& path, int pages, Size size)
{
    // Callers pass paths such as one/scan.pdf, whose folder does not exist yet in the temporary
    // root.
    platform::FileManager::createDirectory(platform::FileManager::deletingLastPathComponent(path), true)
        .ignore("the document below fails if the folder is missing");
    platform::PDFDocument document(path);
    for (int i = 0; i < pages; ++i) {
        auto& context = document.beginPage(size);
        context.setFillColor(platform::Color(1, 0, 0));
        context.fillRect({ 0, 0, size.width, size.height / 2 });
        context.setFillColor(platform::Color(0, 0, 1));
        context.fillRect({ 0, size.height / 2, size.width, size.height / 2 });
        document.endPage();
    }
    document.close();
    EXPECT_TRUE(document.ok());
    return path;
}

// The colour at a fraction of the page, drawn by Poppler at scale 1.
std::uint32_t colourAt(const platform::PDFPage& page, double fx, double fy)
{
    const Size size = page.displaySize();
    platform::ImageRenderer renderer(size, 1, true);
    // White goes under the page so that a spot the preview leaves uncovered is noticed: white is
    // high in both red and blue and fails the low-channel checks.
    renderer.context().setFillColor(platform::Color(1, 1, 1));
    renderer.context().fillRect({ 0, 0, size.width, size.height });
    page.draw(renderer.context());
    return renderer.image()->pixel(int(size.width * fx), int(size.height * fy));
}

// Serves as delegate of the operation and of the manager, so both routes are checked through the
// same fields. The operation's own callback leaves operationID empty, as it carries none.
class Recorder : public MPPDFPreviewGenerationOperationDelegate, public MPImageProcessingManagerDelegate {
public:
    int calls { 0 };
    std::optional<URL> previewURL;
    std::string operationID;
    void PDFPreviewGenerationOperationDidComplete(
        const std::shared_ptr<MPPDFPreviewGenerationOperation>&, const std::optional<URL>& url) override
    {
        ++calls;
        previewURL = url;
    }
    void imageProcessingManagerDidFinishGenerationPDFPreview(
        MPImageProcessingManager&, const std::optional<URL>& url, const std::string& id) override
    {
        ++calls;
        previewURL = url;
        operationID = id;
    }
};

TEST(MPPDFPreviewGenerationOperation, BestSizeTable)
{
    struct Case {
        Size page;
        Size viewer;
        Size expected;
    };
    // The cases reach each way out: the page returned as it is, the short side bound, the
    // landscape order of the result, and the long side bound.
    const Case cases[] = {
        // Fits both ways: the page itself.
        { { 612, 792 }, { 1024, 768 }, { 612, 792 } },
        // 792 / 480 = 1.65 is not above 612 / 320 = 1.9125: the short side
        // takes the viewer's.
        { { 612, 792 }, { 320, 480 }, { 320, 792.0 * 320 / 612 } },
        // A landscape page keeps its orientation.
        { { 792, 612 }, { 320, 480 }, { 792.0 * 320 / 612, 320 } },
        // Long side bound: 2000 / 1000 = 2 > 300 / 500.
        { { 300, 2000 }, { 500, 1000 }, { 150, 1000 } },
    };
    for (const auto& c : cases) {
        const Size best = MPPDFPreviewGenerationOperation::bestSizeOfPreviewForPageSize(c.page, c.viewer);
        EXPECT_NEAR(best.width, c.expected.width, 1e-9) << c.page.width << "x" << c.page.height;
        EXPECT_NEAR(best.height, c.expected.height, 1e-9) << c.page.width << "x" << c.page.height;
    }
}

TEST(MPPDFPreviewGenerationOperation, StripHeights)
{
    // 792 / 6 is exactly 132. 100 / 6 is 16.67 and rounds to 17, so five strips take 85 and the
    // last gets the remaining 15.
    EXPECT_EQ(MPPDFPreviewGenerationOperation::sliceHeights(792), (std::vector<double> { 132, 132, 132, 132, 132, 132 }));
    EXPECT_EQ(MPPDFPreviewGenerationOperation::sliceHeights(100), (std::vector<double> { 17, 17, 17, 17, 17, 15 }));
}

TEST(MPPDFPreviewGenerationOperation, PreviewHasEveryPageAtTheViewersSizeWithItsPicture)
{
    const ContainerScope container;
    const auto source = writeDocument(container.file("docs/report.pdf"), 2, { 612, 792 });
    auto operation = MPPDFPreviewGenerationOperation::operationWithPDFDocument(URL::fileURLWithPath(source), { 320, 480 });
    auto recorder = std::make_shared<Recorder>();
    // The operation holds its delegate weakly, so the local recorder must stay alive until the
    // report. It is set before queueing because the operation may start at once.
    operation->setDelegate(std::static_pointer_cast<MPPDFPreviewGenerationOperationDelegate>(recorder));
    auto queue = platform::OperationQueue::create("preview test");
    ASSERT_TRUE(queue->addOperation(operation));
    // Spinning is needed for more than the wait: the operation's thread stays blocked until the
    // main run loop has run its report.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
    ASSERT_TRUE(recorder->previewURL);
    // Asked without preparing, as preparing would remove the very preview that is opened below.
    EXPECT_EQ(recorder->previewURL->path(),
        MPPDFPreviewGenerationOperation::previewURLForDocumentAtURL(URL::fileURLWithPath(source), false).path());
    EXPECT_EQ(platform::FileManager::deletingLastPathComponent(recorder->previewURL->path()),
        platform::Container::cachesDirectory() + "/Previews");

    const auto preview = platform::PDFFile::open(recorder->previewURL->path());
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->pageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto page = preview->page(i);
        // 612 x 792 exceeds the viewer more on the short side, 1.9125 against 1.65, so the width
        // becomes 320 and the height follows to about 414.12.
        EXPECT_NEAR(page->mediaBox().width(), 320, 0.01);
        EXPECT_NEAR(page->mediaBox().height(), 792.0 * 320 / 612, 0.01);
        // A quarter of the way down lies in the second of six strips and three quarters in the
        // fifth. If each strip showed the top of the page, or their order were reversed, the
        // colours would not match.
        const std::uint32_t top = colourAt(*page, 0.5, 0.25);
        const std::uint32_t bottom = colourAt(*page, 0.5, 0.75);
        // Red is read from bits 16 to 23 and blue from the lowest eight. The limits of 200 and 60
        // leave room for what JPEG and scaling do to pure colours.
        EXPECT_GT(int(top >> 16 & 0xff), 200) << std::hex << top;
        EXPECT_LT(int(top & 0xff), 60) << std::hex << top;
        EXPECT_GT(int(bottom & 0xff), 200) << std::hex << bottom;
        EXPECT_LT(int(bottom >> 16 & 0xff), 60) << std::hex << bottom;
    }
}

TEST(MPPDFPreviewGenerationOperation, SameNamedDocumentsInTwoFoldersGetTwoPreviews)
{
    const ContainerScope container;
    // One page against three makes the two previews distinguishable by their page count alone.
    const auto one = writeDocument(container.file("one/scan.pdf"), 1, { 612, 792 });
    const auto two = writeDocument(container.file("two/scan.pdf"), 3, { 612, 792 });
    auto manager = std::make_shared<MPImageProcessingManager>();
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    manager->generatePreviewForPDFDocumentURL(URL::fileURLWithPath(one), first, "one", { 1024, 768 });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return first->calls == 1; }));
    // Started only after the first preview is finished, so a shared path would have its earlier
    // file removed here.
    manager->generatePreviewForPDFDocumentURL(URL::fileURLWithPath(two), second, "two", { 1024, 768 });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return second->calls == 1; }));
    ASSERT_TRUE(first->previewURL);
    ASSERT_TRUE(second->previewURL);
    EXPECT_EQ(first->operationID, "one");
    EXPECT_NE(first->previewURL->path(), second->previewURL->path());
    // The second preview did not replace the first.
    const auto a = platform::PDFFile::open(first->previewURL->path());
    // Both files are opened after both runs are over; the counts 1 and 3 then show that each path
    // still leads to its own document.
    const auto b = platform::PDFFile::open(second->previewURL->path());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->pageCount(), 1);
    EXPECT_EQ(b->pageCount(), 3);
}

TEST(MPPDFPreviewGenerationOperation, UnreadableDocumentsGiveNoPreview)
{
    const ContainerScope container;
    // The write gives a true value on failure, so the test stops here if the broken file could not
    // be made.
    ASSERT_FALSE(platform::FileManager::writeAtomically(container.file("broken.pdf"), platform::Data { '%', 'P', 'x' }));
    auto manager = std::make_shared<MPImageProcessingManager>();
    // The first file exists but holds only three bytes that are no PDF; the second is never
    // written. Both must end in the same kind of report.
    for (const std::string name : { "broken.pdf", "missing.pdf" }) {
        SCOPED_TRACE(name);
        // A new recorder for each name starts again at 0 calls, so the wait below cannot be met by
        // the previous round.
        auto recorder = std::make_shared<Recorder>();
        manager->generatePreviewForPDFDocumentURL(URL::fileURLWithPath(container.file(name)), recorder, name, { 320, 480 });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->calls == 1; }));
        // One call without a URL is the expected outcome: the failure is reported under its own
        // identifier, not passed over in silence.
        EXPECT_FALSE(recorder->previewURL);
        EXPECT_EQ(recorder->operationID, name);
    }
}

} // namespace pdf_preview_generation_test
