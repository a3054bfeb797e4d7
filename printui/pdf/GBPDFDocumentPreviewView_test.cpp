// The document preview: page images drawn one at a time off the main
// thread, the seven page views around the page in view, page ranges shown
// without a new spool, double-tap zoom and its return, and rotation while
// zoomed.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "printui/pdf/GBPDFDocumentPreviewView.h"
#include "printui/pdf/testing/PDFPreviewFixtures.h"

namespace pdf_document_preview_test {

using platform::Point;
using platform::Rect;
using platform::Size;

// Hears the preview's page changes.
class RecordingDelegate : public GBPDFPreviewViewDelegate {
public:
    // Keeps each reported index in order of arrival, so a test can check both how many page
    // changes were told and which came last.
    void previewViewDidChangeVisiblePageIndex(GBPDFDocumentPreviewView&, unsigned long index) override { indices.push_back(index); }
    void previewViewDidScroll(GBPDFDocumentPreviewView&) override { ++scrolls; }
    std::vector<unsigned long> indices;
    int scrolls { 0 };
};

// Holds animation completions until the test lets them run.
struct HeldCompletions {
    // Calls wait here in the order they were scheduled; their delays are dropped, so a test needs
    // no real time for an animation to end.
    std::vector<std::function<void()>> later;
    HeldCompletions()
    {
        // The scheduler is set on platform::View as a whole, not on one view, and the lambda holds
        // `this`. The object must therefore stay where it was made, and its destructor puts an
        // empty scheduler back before `later` is gone.
        platform::View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
    }
    ~HeldCompletions() { platform::View::setDeferredCallScheduler({}); }
    void finish()
    {
        // The list is taken out before it is run: a call that schedules another one appends to the
        // emptied `later`, which neither disturbs this loop nor runs until the next finish().
        auto calls = std::move(later);
        later.clear();
        for (auto& call : calls)
            call();
    }
};

// A preview of `pages` numbered Letter pages in a window of `size`.
struct PreviewStage {
    // Declared first and so destroyed last: the folder with the PDF file outlives the preview that
    // has the document open.
    platform::testing::TemporaryFolder folder;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<GBPDFDocumentPreviewView> preview;
    std::shared_ptr<GBPrintInfo> info;
    // The preview keeps just a weak pointer to its delegate, so the stage has to own it.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<bool> loadingChanges;

    // With 0 pages no file is written and the preview stays without a document. With `attach`
    // false the preview stays out of the window, and the test adds it when its own set-up is done.
    explicit PreviewStage(int pages, Size size = { 320, 480 }, bool attach = true)
    {
        window = platform::makeView<platform::Window>(Rect { { 0, 0 }, size });
        window->makeKeyAndVisible();
        preview = GBPDFDocumentPreviewView::create({ { 0, 0 }, size });
        // Delegate and observer are in place before the settings and the document, so that changes
        // set off by those are recorded too.
        preview->setPagingDelegate(delegate);
        preview->setLoadingImageObserver([this](bool loading) { loadingChanges.push_back(loading); });
        info = printui_pdf_testing::settingsWithPaper("Letter", static_cast<unsigned long>(pages));
        preview->setPrintInfo(info);
        if (pages > 0) {
            std::string path = folder.file("document.pdf");
            EXPECT_TRUE(platform::testing::writePDFTestFile(path, printui_pdf_testing::numberedPages(pages)));
            preview->setPDFDocument(platform::PDFFile::open(path));
            EXPECT_TRUE(preview->PDFDocument());
        }
        if (attach) {
            window->addSubview(preview);
            // Tests look at the installed pages right after construction, with no run loop turn in
            // between, so the layout is done here.
            window->layoutIfNeeded();
        }
    }
    // The body runs before any member is destroyed: window, preview and folder all still exist
    // during the wait, and so does `loadingChanges`, which the observer writes to.
    ~PreviewStage()
    {
        // A page still being drawn reads the file until it is done.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return !preview->isLoadingImage(); }));
        window->setHidden(true);
    }

    // The shown-page indices of the paper views that exist now, read from the content view itself.
    // Subviews of another type are skipped.
    std::vector<unsigned long> installed() const
    {
        std::vector<unsigned long> indices;
        for (const auto& view : preview->contentView()->subviews())
            if (auto paper = std::dynamic_pointer_cast<MPPDFPaperView>(view))
                indices.push_back(paper->index());
        // Subviews need not stand in page order, while the tests compare with ascending lists.
        std::sort(indices.begin(), indices.end());
        return indices;
    }
    // An idle preview is not enough, since isLoadingImage() is also false between two pages; no
    // installed page may be waiting for its image either. Without a document the empty sheet keeps
    // waiting, so this never becomes true there.
    bool allLoaded() const
    {
        if (preview->isLoadingImage())
            return false;
        for (unsigned long index : installed())
            if (preview->paperViewWithIndex(index)->isLoading())
                return false;
        return true;
    }
    // Pages the user pages to one after the other.
    void pageTo(unsigned long index)
    {
        // One offset per page, as a user would go: from page 0 at a width of 320, pageTo(2) sets
        // 320 and then 640. An index at or before the page in view moves nothing.
        double width = preview->bounds().width();
        for (unsigned long step = preview->visiblePageIndex() + 1; step <= index; ++step)
            preview->setContentOffset({ width * static_cast<double>(step), 0 });
        // As the window host does before the next frame.
        window->layoutIfNeeded();
    }
    // Hands a finished touch with a tap count of 2 straight to touchesEnded, without a began
    // phase. The preview fills the window from its origin, so the window point is also the
    // distance from the preview's top left corner.
    void doubleTap(Point inWindow)
    {
        auto touch = std::make_shared<platform::Touch>(inWindow, 0);
        touch->setTapCount(2);
        touch->setView(preview);
        touch->setWindow(window.get());
        touch->setPhase(platform::TouchPhase::Ended);
        platform::Event event(platform::EventType::Touches, 0, { touch });
        preview->touchesEnded({ touch }, event);
    }
};

// The PDF page number an image shows, by the colour of its middle; 0 when
// it shows none of the first `pages`.
int pageNumberShownBy(const platform::Image& image, int pages)
{
    // For an image of 640 x 829 pixels this is pixel (320, 414). Page numbers start at 1, which
    // leaves 0 free to mean no match.
    std::uint32_t middle = image.pixel(image.pixelWidth() / 2, image.pixelHeight() / 2);
    for (int number = 1; number <= pages; ++number)
        if (printui_pdf_testing::similarColor(middle, printui_pdf_testing::pageColorARGB(number)))
            return number;
    return 0;
}

TEST(PDFDocumentPreview, DrawsPageImagesOneAtATimeThePageInViewFirst)
{
    PreviewStage stage(5);
    EXPECT_EQ(stage.preview->pageCount(), 5u);
    EXPECT_EQ(stage.installed(), (std::vector<unsigned long> { 0, 1 }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.allLoaded(); }));
    // Two pages, each drawn alone: on, off, on, off.
    EXPECT_EQ(stage.loadingChanges, (std::vector<bool> { true, false, true, false }));
    for (unsigned long index : { 0ul, 1ul }) {
        auto image = stage.preview->paperViewWithIndex(index)->image();
        ASSERT_TRUE(image) << index;
        // Twice the width-fitting scale of a 320-point preview: 640 x
        // 828.2, the height rounded up.
        EXPECT_EQ(image->pixelWidth(), 640) << index;
        // A Letter page is 612 x 792 points: the scale is 640 / 612 = 1.0458, and 792 times that
        // is 828.2. Both sides are far below kMaximumImageSide, so the limit plays no part.
        EXPECT_EQ(image->pixelHeight(), 829) << index;
        EXPECT_EQ(pageNumberShownBy(*image, 5), int(index) + 1) << index;
    }

    // Paging on installs the next page and draws it.
    stage.pageTo(1);
    // Page 0 stays: the new neighbour is added without dropping the one behind, as three views are
    // within the limit of seven.
    EXPECT_EQ(stage.installed(), (std::vector<unsigned long> { 0, 1, 2 }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.allLoaded(); }));
    EXPECT_EQ(pageNumberShownBy(*stage.preview->paperViewWithIndex(2)->image(), 5), 3);
}

TEST(PDFDocumentPreview, KeepsAtMostSevenPageViewsAroundThePageInView)
{
    PreviewStage stage(40);
    double width = stage.preview->bounds().width();
    // Sets the offsets itself instead of calling pageTo, because the limit has to hold after each
    // step and not just at the end.
    for (unsigned long step = 1; step <= 19; ++step) {
        stage.preview->setContentOffset({ width * static_cast<double>(step), 0 });
        EXPECT_LE(stage.installed().size(), 7u) << step;
    }
    EXPECT_EQ(stage.preview->visiblePageIndex(), 19u);
    // Nineteen steps give nineteen reports and nineteen scroll calls: no page change is told twice
    // or left out.
    EXPECT_EQ(stage.delegate->indices.size(), 19u);
    EXPECT_EQ(stage.delegate->indices.back(), 19u);
    EXPECT_EQ(stage.delegate->scrolls, 19);
    auto installed = stage.installed();
    // The bounds are 19 - 3 and 19 + 3, seven pages in all. Just the page in view and its two
    // neighbours must be there; which of the others remain is left open.
    for (unsigned long index : installed)
        EXPECT_TRUE(index >= 16 && index <= 22) << index;
    for (unsigned long index : { 18ul, 19ul, 20ul })
        EXPECT_TRUE(std::count(installed.begin(), installed.end(), index)) << index;
    // The content is as wide as all forty pages, 40 x 320 = 12,800 points, however few page views
    // exist, so that scrolling can reach each page.
    EXPECT_EQ(stage.preview->contentSize(), (Size { 40 * width, 480 }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.allLoaded(); }));
    EXPECT_EQ(pageNumberShownBy(*stage.preview->visiblePaperView()->image(), 40), 20);
}

TEST(PDFDocumentPreview, APageRangeShowsItsPagesWithoutANewSpool)
{
    struct Case {
        const char* name;
        // Zero-based location and length: { 4, 3 } covers the indices 4, 5 and 6, which are pages
        // 5 to 7.
        GBRange range;
        unsigned long shown;
        // Counted from 1, like the numbers on the pages, whereas PDFPage()->index() counts from 0.
        int firstPage;
    };
    const Case cases[] = {
        { "pages 5 to 7", { 4, 3 }, 3, 5 },
        { "pages 2 to 3", { 1, 2 }, 2, 2 },
        { "page 10 alone", { 9, 1 }, 1, 10 },
        { "every page", { 0, 10 }, 10, 1 },
    };
    // One stage serves all the cases, so each later case starts from the last page of the range
    // before it, and the rebuild has to come back to shown page 0 by itself.
    PreviewStage stage(10);
    // Compared by pointer after each change: the same object means that the document was not
    // spooled and opened again.
    auto document = stage.preview->PDFDocument();
    for (const auto& c : cases) {
        stage.info->setPageRange(c.range);
        stage.preview->updateContent();
        EXPECT_EQ(stage.preview->PDFDocument(), document) << c.name;
        EXPECT_EQ(stage.preview->pageCount(), c.shown) << c.name;
        EXPECT_EQ(stage.preview->contentSize().width, 320.0 * double(c.shown)) << c.name;
        auto first = stage.preview->paperViewWithIndex(0);
        ASSERT_TRUE(first) << c.name;
        ASSERT_TRUE(first->PDFPage()) << c.name;
        EXPECT_EQ(first->PDFPage()->index(), c.firstPage - 1) << c.name;
        // The page in view and the one after it; a range of one page has no neighbour to install.
        EXPECT_EQ(stage.installed().size(), std::min<size_t>(2, c.shown)) << c.name;
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.allLoaded(); })) << c.name;
        EXPECT_EQ(pageNumberShownBy(*first->image(), 10), c.firstPage) << c.name;
        // The last shown page is the range's last.
        stage.pageTo(c.shown - 1);
        auto last = stage.preview->visiblePaperView();
        ASSERT_TRUE(last) << c.name;
        // For pages 5 to 7 this is 5 - 1 + 3 - 1 = 6, the zero-based index of page 7.
        EXPECT_EQ(last->PDFPage()->index(), c.firstPage - 1 + int(c.shown) - 1) << c.name;
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.allLoaded(); })) << c.name;
    }
}

TEST(PDFDocumentPreview, ARebuildWhileZoomedBringsTheFirstPageIntoViewAndSaysSo)
{
    PreviewStage stage(10);
    HeldCompletions held;
    stage.pageTo(6);
    stage.doubleTap({ 100, 100 });
    // Runs what the zoom animation left for its end, so the rebuild below meets a finished zoom.
    held.finish();
    ASSERT_TRUE(stage.preview->inSinglePageZoomMode());
    ASSERT_EQ(stage.preview->visiblePageIndex(), 6u);
    // A range of two pages while page 7 is zoomed: the scroll back to the
    // origin comes while still zoomed, so only the rebuild itself can
    // say which page is in view.
    stage.info->setPageRange({ 1, 2 });
    stage.preview->updateContent();
    EXPECT_FALSE(stage.preview->inSinglePageZoomMode());
    EXPECT_EQ(stage.preview->contentOffset(), (Point { 0, 0 }));
    EXPECT_EQ(stage.preview->visiblePageIndex(), 0u) << "not left past the two pages shown";
    EXPECT_EQ(stage.delegate->indices.back(), 0u);
    ASSERT_TRUE(stage.preview->visiblePaperView());
    stage.window->layoutIfNeeded();
    // So a double tap has a page to zoom into.
    stage.doubleTap({ 100, 100 });
    EXPECT_TRUE(stage.preview->inSinglePageZoomMode());
    EXPECT_GT(stage.preview->contentSize().width, 320);
}

TEST(PDFDocumentPreview, LeavingTheScreenLetsTheRunningPageFinishAndStartsNoOther)
{
    // Not attached yet: the observer below must be in place before the preview joins the window,
    // so that it hears the first drawing start and can take the preview out at that very moment.
    PreviewStage stage(5, { 320, 480 }, false);
    // Replaces the observer set by the stage, so it has to record the changes itself.
    stage.preview->setLoadingImageObserver([&](bool loading) {
        stage.loadingChanges.push_back(loading);
        if (loading)
            stage.preview->removeFromSuperview();
    });
    stage.window->addSubview(stage.preview);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.preview->isLoadingImage(); }));
    EXPECT_EQ(stage.loadingChanges, (std::vector<bool> { true, false }));
    EXPECT_TRUE(stage.preview->paperViewWithIndex(0)->image()) << "the page that was drawing got its image";
    EXPECT_TRUE(stage.preview->paperViewWithIndex(1)->isLoading()) << "no further page was started";
}

TEST(PDFDocumentPreview, WithoutADocumentOneEmptySheetWaits)
{
    PreviewStage stage(0);
    EXPECT_EQ(stage.preview->pageCount(), 1u);
    EXPECT_EQ(stage.installed(), (std::vector<unsigned long> { 0 }));
    auto sheet = stage.preview->paperViewWithIndex(0);
    // The two states differ: the sheet counts as loading because it has no image yet, while the
    // preview reports loading just when a page is being drawn, and here there is none to draw.
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_TRUE(sheet->progressController()->showsActivity());
    EXPECT_FALSE(stage.preview->isLoadingImage());
    EXPECT_TRUE(stage.loadingChanges.empty());
}

TEST(PDFDocumentPreview, DoubleTapZoomsAtTheFingerAndASecondOneReturnsToTheSamePage)
{
    PreviewStage stage(6);
    stage.pageTo(2);
    // Set up after the paging, so that what finish() runs was scheduled from the first tap on.
    HeldCompletions held;
    // The same view is followed through both taps: it is resized for the zoom and later put back
    // in its place, not replaced.
    auto page = stage.preview->visiblePaperView();
    ASSERT_TRUE(page);
    // The printable area of a Letter page with 18-point margins is
    // 290 x 382 points in a 320 x 480 view: f = max(580 / 320, 764 / 480).
    ASSERT_EQ(page->pageFrame().size, (Size { 290, 382 }));
    // 580 / 320 = 1.8125 is larger than 764 / 480 = 1.59, so the width decides and the content
    // becomes 580 x 870 points.
    const double f = 580.0 / 320;
    const Point finger { 12, 30 };
    stage.doubleTap(finger);
    ASSERT_TRUE(stage.preview->inSinglePageZoomMode());
    // Paging would stop the scrolling at multiples of the 320-point view width, which do not fit a
    // page 580 points wide.
    EXPECT_FALSE(stage.preview->isPagingEnabled());
    EXPECT_EQ(stage.preview->contentSize(), (Size { f * 320, f * 480 }));
    Point offset = stage.preview->contentOffset();
    // A point at p moves to p * f when the page grows, so an offset of p * (f - 1) puts it back
    // under the finger: 12 * 0.8125 = 9.75 across and 30 * 0.8125 = 24.375 down.
    EXPECT_DOUBLE_EQ(offset.x, finger.x * (f - 1));
    EXPECT_DOUBLE_EQ(offset.y, finger.y * (f - 1));
    // While zoomed, the content is this one page, which moves from x = 640 to the origin. The
    // neighbours are hidden, as their places no longer fit that content.
    EXPECT_EQ(page->frame(), (Rect { 0, 0, f * 320, f * 480 }));
    // The point of the page under the finger is the one that was there.
    EXPECT_DOUBLE_EQ((finger.x + offset.x) / page->frame().width(), finger.x / 320);
    EXPECT_DOUBLE_EQ((finger.y + offset.y) / page->frame().height(), finger.y / 480);
    for (unsigned long index : stage.installed())
        EXPECT_EQ(stage.preview->paperViewWithIndex(index)->isHidden(), index != 2) << index;
    // Scrolling about the zoomed page leaves the page in view alone.
    stage.preview->setContentOffset({ 100, 100 });
    EXPECT_EQ(stage.preview->visiblePageIndex(), 2u);

    // A different point on purpose: the way back depends on the page in view, not on where the
    // finger is. Page index 2 starts at 2 x 320 = 640.
    stage.doubleTap({ 200, 300 });
    EXPECT_FALSE(stage.preview->inSinglePageZoomMode());
    EXPECT_TRUE(stage.preview->isPagingEnabled());
    EXPECT_EQ(stage.preview->contentSize(), (Size { 6 * 320, 480 }));
    EXPECT_EQ(stage.preview->contentOffset(), (Point { 640, 0 }));
    EXPECT_EQ(stage.preview->visiblePageIndex(), 2u);
    EXPECT_EQ(page->frame(), (Rect { 640, 0, 320, 480 }));
    EXPECT_TRUE(stage.preview->paperViewWithIndex(1)->isHidden()) << "until the 0.5 s animation ends";
    held.finish();
    for (unsigned long index : stage.installed())
        EXPECT_FALSE(stage.preview->paperViewWithIndex(index)->isHidden()) << index;
}

TEST(PDFDocumentPreview, RotatingATabletWhileZoomedAtTheRightEdgeKeepsThatEdgeInView)
{
    // The device object is shared by the whole process, so the idiom is given back at the end. The
    // inner block makes the stage go away while the tablet idiom still holds.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    {
        PreviewStage stage(3, { 1024, 768 });
        HeldCompletions held;
        // Half a point from the right edge: the zoomed view then ends 0.5 * (f - 1) points before
        // the content does, which is within the tolerance of 1 as long as f is below 3.
        stage.doubleTap({ 1023.5, 0.5 });
        ASSERT_TRUE(stage.preview->inSinglePageZoomMode());
        held.finish();
        Rect before = stage.preview->bounds();
        Size content = stage.preview->contentSize();
        ASSERT_NEAR(before.maxX(), content.width, 1) << "zoomed at the right edge";
        // The origin is handed over unchanged, so the narrower view would end 1024 - 768 = 256
        // points further left. The preview has to move the origin right by that much to keep the
        // edge in view.
        stage.preview->setBounds({ before.origin, { 768, 1024 } });
        Rect after = stage.preview->bounds();
        EXPECT_NEAR(after.maxX(), before.maxX(), 1);
        EXPECT_NEAR(after.y(), before.y(), 1);
        EXPECT_EQ(stage.preview->contentSize(), content);
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(PDFDocumentPreview, OrientationBringsAnOffsetBackToItsPage)
{
    struct Case {
        int orientation;
        double offsetX; // before
        int stored; // afterwards
        double expectedX;
    };
    const Case cases[] = {
        { 0, 100, 1, 100 }, // ignored
        { 5, 100, 1, 100 }, // ignored
        { 1, 100, 1, 100 }, // unchanged
        { 3, 100, 3, 320 }, // off a page boundary: back to the page in view
        { 4, 640, 4, 640 }, // on a boundary: kept
    };
    for (const auto& c : cases) {
        // A new stage for each case, since the ignored and unchanged cases rely on the initial
        // orientation of 1.
        PreviewStage stage(4);
        stage.pageTo(1);
        Rect b = stage.preview->bounds();
        stage.preview->setBounds({ { c.offsetX, 0 }, b.size });
        // Moving the bounds may change the page in view, so it is set back to 1 here. In the last
        // case offset and page thus disagree: 640 is where page index 2 starts, and it is kept
        // because it is a multiple of 320.
        stage.preview->setVisiblePageIndex(1);
        stage.preview->setOrientation(c.orientation);
        EXPECT_EQ(stage.preview->orientation(), c.stored) << c.orientation;
        EXPECT_EQ(stage.preview->bounds().x(), c.expectedX) << c.orientation;
    }
}

TEST(PDFDocumentPreview, FullScreenModeLaysThePagesOutAgain)
{
    PreviewStage stage(3);
    auto first = stage.preview->paperViewWithIndex(0);
    ASSERT_TRUE(first);
    // A copy of the frame at full size, to compare with after the page view has been halved from
    // 320 x 480.
    Rect sheet = first->paperView()->frame();
    // The page view got a new size; full screen lays it out at once.
    first->setFrame({ 0, 0, 160, 240 });
    stage.preview->setFullScreenMode(true);
    EXPECT_TRUE(stage.preview->inFullScreenMode());
    // Shows that the layout ran inside setFullScreenMode and was not left for the next frame; the
    // window is not laid out in between.
    EXPECT_FALSE(first->needsLayout());
    EXPECT_LT(first->paperView()->frame().width(), sheet.width());
    stage.preview->setFullScreenMode(false);
    EXPECT_FALSE(stage.preview->inFullScreenMode());
}

} // namespace pdf_document_preview_test
