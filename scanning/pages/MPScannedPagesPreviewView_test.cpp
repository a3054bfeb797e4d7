/*
 * Drives the pages strip through real views in a window and checks slot geometry, installed page
 * views, drags, auto-scroll and the wrapper's margins. The strip tests build a StripStage, which
 * connects a strip to a StripSource acting as both data source and delegate, and send touches
 * stamped with the stage's own clock. What the strip reports collects in the source's lists, to be
 * compared with the slots and frames of the page views. Auto-scroll advances with the run loop,
 * not that clock, so its tests spin until the offset arrives.
 */
#include "scanning/pages/MPScannedPagesPreviewView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "scanning/pages/MPiPadScanPreviewView.h"

namespace scanned_pages_view_test {

using platform::Point;
using platform::Rect;
using platform::Size;

// Serves blank images and records what the strip reports. A reported move is not applied to
// `images`, so the list keeps the order from before the drag. Each image is a separate object, so
// comparing pointers tells pages of equal size apart.
class StripSource : public MPScannedPagesPreviewViewDataSource, public MPScannedPagesPreviewViewDelegate {
public:
    explicit StripSource(std::size_t count, Size imageSize = { 60, 80 })
    {
        for (std::size_t i = 0; i < count; ++i)
            images.push_back(platform::Image::blank(static_cast<int>(imageSize.width), static_cast<int>(imageSize.height)));
    }
    std::size_t numberOfImagesInPreviewView(MPScannedPagesPreviewView&) override { return images.size(); }
    std::shared_ptr<platform::Image> previewImageAtIndex(std::size_t index) override { return images.at(index); }
    void previewView(MPScannedPagesPreviewView&, std::size_t from, std::size_t to) override { moves.emplace_back(from, to); }
    void previewView(MPScannedPagesPreviewView&, std::size_t current) override { currentPages.push_back(current); }

    std::vector<std::shared_ptr<platform::Image>> images;
    std::vector<std::pair<std::size_t, std::size_t>> moves;
    std::vector<std::size_t> currentPages;
};

// A strip of `frame` in a window, on the phone unless told otherwise.
struct StripStage {
    // The idiom is set before the strip exists, because insets and slots per screen depend on it.
    // The delegate goes in before the data source: setting the data source reloads, and a page
    // reported during that reload would otherwise miss `currentPages`.
    StripStage(std::size_t pages, Rect frame, platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
        : source(std::make_shared<StripSource>(pages))
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        window->addSubview(strip = platform::makeView<MPScannedPagesPreviewView>(frame));
        strip->setPagingDelegate(source);
        strip->setDataSource(source);
        window->layoutIfNeeded();
    }
    // The idiom belongs to the shared device, so without this it would carry over into later
    // tests.
    ~StripStage() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    StripStage(const StripStage&) = delete;
    StripStage& operator=(const StripStage&) = delete;

    Point inWindow(Point stripPoint) const { return strip->convertPointTo(stripPoint, window.get()); }
    // Lifts the page of `slot` by a long press at its centre.
    Point lift(std::size_t slot)
    {
        // The slot must have a page view installed, since the result is used unchecked. Its frame
        // is in content coordinates; converting to the window accounts for the scroll offset, so a
        // scrolled strip works too.
        auto page = strip->pageViewAtIndex(slot);
        finger = inWindow(page->frame().center());
        window->touchDown(finger, clock);
        // 0.25 is longer than kLongPressDuration (0.2), and tick() passes on the new time without
        // any movement of the finger.
        clock += 0.25;
        window->tick(clock);
        return finger;
    }
    void moveBy(double dx)
    {
        // Distances add up across calls, in window coordinates: after a lift at 90, moves of -50
        // and 250 leave the finger at 290.
        finger.x += dx;
        clock += 0.05;
        window->touchMove(finger, clock);
    }
    void release()
    {
        clock += 0.05;
        window->touchUp(finger, clock);
        clock += 5;
    }
    void cancel()
    {
        clock += 0.05;
        window->touchCancel(clock);
        clock += 5;
    }

    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(Rect { 0, 0, 800, 600 });
    // The strip holds its data source and delegate only weakly, so this reference is what keeps
    // them alive.
    std::shared_ptr<StripSource> source;
    MPScannedPagesPreviewViewRef strip;
    Point finger;
    double clock { 50 };
};

std::vector<std::size_t> slotsOf(const std::set<std::size_t>& shown) { return { shown.begin(), shown.end() }; }

TEST(MPScannedPagesPreviewView, PageInsetsFollowIdiomAndLabels)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        bool labels;
        platform::EdgeInsets insets;
    };
    // Insets read top, left, bottom, right. On the phone with labels, 10 and 20 leave a page box
    // from y 10 to 180 in a strip 200 high, with the label below it.
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Pad, false, { 50, 30, 50, 30 } },
        { platform::UserInterfaceIdiom::Pad, true, { 10, 10, 30, 10 } },
        { platform::UserInterfaceIdiom::Phone, false, { 53, 5, 53, 5 } },
        { platform::UserInterfaceIdiom::Phone, true, { 10, 5, 20, 5 } },
    };
    for (const auto& c : cases) {
        StripStage stage(0, { 0, 0, 150, 200 }, c.idiom);
        stage.strip->setShowsPageLabels(c.labels);
        EXPECT_EQ(stage.strip->pageEdgeInsets(), c.insets);
    }
}

TEST(MPScannedPagesPreviewView, SlotAndPageGeometry)
{
    // Slots 150 wide (0.75 of the height caps a 300-point screen).
    StripStage stage(3, { 0, 0, 300, 200 });
    EXPECT_EQ(stage.strip->maxDistanceBetweenPageCenters(), 150);
    EXPECT_EQ(stage.strip->pageContentRectWidth(), 150);
    EXPECT_EQ(stage.strip->contentSize(), (Size { 450, 200 }));
    EXPECT_EQ(stage.strip->contentRectForPageAtIndex(2), (Rect { 300, 0, 150, 200 }));

    // A slot owns its left edge, so 150 belongs to slot 1. Points outside the content clamp to the
    // nearer end: -5 gives slot 0, and 450, where the content ends, gives slot 2.
    const std::pair<double, std::size_t> points[] = { { -5, 0 }, { 0, 0 }, { 149, 0 }, { 150, 1 }, { 449, 2 }, { 450, 2 }, { 1000, 2 } };
    for (const auto& [x, slot] : points)
        EXPECT_EQ(stage.strip->pageIndexAtContentPoint({ x, 0 }), slot) << "x " << x;

    // Box of slot 0: (5, 53, 140, 94).
    const auto tall = platform::Image::blank(100, 200);
    const auto wide = platform::Image::blank(200, 100);
    // Without an image the page fills the box. An image keeps its shape and is centred: 100 x 200
    // scales by 94 / 200 to 47 x 94, and its left edge, 5 + (140 - 47) / 2 = 51.5, becomes 52. The
    // wide one scales by 140 / 200 to 140 x 70, 12 points below the box's top.
    EXPECT_EQ(stage.strip->frameForPageAtIndex(0, nullptr), (Rect { 5, 53, 140, 94 }));
    EXPECT_EQ(stage.strip->frameForPageAtIndex(0, tall.get()), (Rect { 52, 53, 47, 94 }));
    EXPECT_EQ(stage.strip->frameForPageAtIndex(1, wide.get()), (Rect { 155, 65, 140, 70 }));
    stage.strip->setShowsPageLabels(true);
    EXPECT_EQ(stage.strip->frameForPageAtIndex(0, nullptr), (Rect { 5, 10, 140, 170 }));
    EXPECT_EQ(stage.strip->frameForPageLabelAtIndex(1), (Rect { 150, 185, 150, 10 }));
}

TEST(MPScannedPagesPreviewView, NoPagesNothingInstalledOnePageNoGlow)
{
    StripStage empty(0, { 0, 0, 150, 200 });
    EXPECT_TRUE(empty.strip->visiblePagesIndexes().empty());
    EXPECT_TRUE(empty.strip->pageViews().empty());

    StripStage one(1, { 0, 0, 150, 200 });
    EXPECT_EQ(slotsOf(one.strip->shownPages()), (std::vector<std::size_t> { 0 }));
    // currentPageGlowView() creates the view on first use, so glowViewLoaded() is asked first. A
    // glow that exists but has no superview passes too.
    EXPECT_TRUE(!one.strip->glowViewLoaded() || !one.strip->currentPageGlowView()->superview());
}

TEST(MPScannedPagesPreviewView, ReloadScrollsToTheLastPage)
{
    StripStage stage(5, { 0, 0, 150, 200 });
    EXPECT_EQ(stage.strip->contentOffset().x, 600);
    EXPECT_EQ(stage.strip->currentPageIndex(), 4u);
    // The reload and the layout after it must report the page once between them.
    EXPECT_EQ(stage.source->currentPages, (std::vector<std::size_t> { 4 }));
    // Only the current page and its neighbour are installed.
    EXPECT_EQ(slotsOf(stage.strip->shownPages()), (std::vector<std::size_t> { 3, 4 }));
    ASSERT_TRUE(stage.strip->glowViewLoaded());
    EXPECT_EQ(stage.strip->currentPageGlowView()->superview(), stage.strip.get());
    EXPECT_EQ(stage.strip->currentPageGlowView()->frame(), stage.strip->pageViewAtIndex(4)->frame().insetBy(-2, -2));

    // Scrolling back installs the slots that come into view and drops the others.
    stage.strip->setContentOffset({ 0, 0 });
    // Read with no layout in between: the change of offset alone has to update the installed slots
    // and the reported page.
    EXPECT_EQ(slotsOf(stage.strip->shownPages()), (std::vector<std::size_t> { 0, 1 }));
    EXPECT_EQ(stage.source->currentPages.back(), 0u);
}

TEST(MPScannedPagesPreviewView, ReorderModeSharesTheWidth)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        std::size_t pages;
        std::size_t perScreen;
        double slot;
    };
    // A 600 x 200 strip: slots at most 150 wide.
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, 12, 5, 120 },
        { platform::UserInterfaceIdiom::Pad, 12, 10, 60 },
        { platform::UserInterfaceIdiom::Phone, 3, 3, 150 },
    };
    for (const auto& c : cases) {
        StripStage stage(c.pages, { 0, 0, 600, 200 }, c.idiom);
        stage.strip->setInReorderMode(true);
        EXPECT_EQ(stage.strip->numberOfPagesWithinBounds(), c.perScreen);
        // The slots on one screen share its 600 points: 600 / 5 = 120 and 600 / 10 = 60. Three
        // pages would get 200 each, so the cap of 150 applies and 150 points stay empty.
        EXPECT_EQ(stage.strip->pageContentRectWidth(), c.slot);
        EXPECT_FALSE(stage.strip->isPagingEnabled());
        EXPECT_TRUE(stage.strip->showsPageLabels());
        EXPECT_TRUE(!stage.strip->glowViewLoaded() || !stage.strip->currentPageGlowView()->superview());
        stage.strip->setInReorderMode(false);
        EXPECT_EQ(stage.strip->numberOfPagesWithinBounds(), 1u);
        EXPECT_TRUE(stage.strip->isPagingEnabled());
    }
}

TEST(MPScannedPagesPreviewView, DraggingTheFirstPageToTheEndReportsOneMove)
{
    StripStage stage(3, { 0, 0, 600, 200 });
    stage.strip->setInReorderMode(true);
    ASSERT_EQ(slotsOf(stage.strip->shownPages()), (std::vector<std::size_t> { 0, 1, 2 }));
    EXPECT_EQ(stage.strip->pageLabelAtIndex(2)->text(), "3");
    auto first = stage.strip->pageViewAtIndex(0);
    auto second = stage.strip->pageViewAtIndex(1);

    // Slot 0's centre is at 75, so the five steps reach 135, 195, 255, 315 and 375. With slots of
    // 150 the page enters slot 1 at 195 and slot 2 at 315, passing one neighbour at a time, and
    // stays clear of the auto-scroll edges.
    stage.lift(0);
    ASSERT_EQ(stage.strip->movingPageView(), first);
    for (int step = 0; step < 5; ++step)
        stage.moveBy(60);
    // The others slid one slot left as the page passed.
    EXPECT_EQ(second->pageIndex(), 0u);
    EXPECT_EQ(first->pageIndex(), 2u);
    stage.release();

    // The page crossed two slots, yet the data source hears of one move, from the first slot to
    // the last.
    EXPECT_EQ(stage.source->moves, (std::vector<std::pair<std::size_t, std::size_t>> { { 0, 2 } }));
    EXPECT_EQ(stage.strip->movingPageView(), nullptr);
    EXPECT_EQ(first->frame(), stage.strip->frameForPageAtIndex(2, first->image().get()));
    EXPECT_EQ(second->frame(), stage.strip->frameForPageAtIndex(0, second->image().get()));
    // Labels number slots: slot 2 still reads 3.
    EXPECT_EQ(stage.strip->pageLabelAtIndex(2)->text(), "3");
    EXPECT_TRUE(stage.strip->isScrollEnabled());
}

TEST(MPScannedPagesPreviewView, DropsOnTheSourceSlotReportNothing)
{
    StripStage stage(3, { 0, 0, 600, 200 });
    stage.strip->setInReorderMode(true);
    auto second = stage.strip->pageViewAtIndex(1);
    auto third = stage.strip->pageViewAtIndex(2);
    // Slot 1 runs from 150 to 300. The finger starts at its centre, 225, and goes to 245, 395 and
    // back to 245.
    stage.lift(1);
    stage.moveBy(20); // still over slot 1
    EXPECT_EQ(third->pageIndex(), 2u);
    stage.moveBy(150); // over slot 2 ...
    EXPECT_EQ(third->pageIndex(), 1u);
    stage.moveBy(-150); // ... and back
    EXPECT_EQ(third->pageIndex(), 2u);
    EXPECT_EQ(second->pageIndex(), 1u);
    stage.release();
    EXPECT_TRUE(stage.source->moves.empty());
}

TEST(MPScannedPagesPreviewView, AutoScrollStopsAtTheContentEnds)
{
    // 7 pages, 5 slots of 60 in 300 points: the content is 420 wide and
    // the offset ends at 120.
    StripStage stage(7, { 0, 0, 300, 200 });
    stage.strip->setInReorderMode(true);
    ASSERT_EQ(stage.strip->pageContentRectWidth(), 60);
    // Loading scrolls towards the last page, so the strip is taken back to its start. The layout
    // gives slot 1 its page view before lift() needs it.
    stage.strip->setContentOffset({ 0, 0 });
    stage.window->layoutIfNeeded();

    // Slot 1's centre is at 90: 40 points from the left edge is not near enough.
    stage.lift(1);
    stage.moveBy(-50);
    EXPECT_EQ(stage.strip->contentOffset().x, 0);
    // 10 points from the right edge: the strip moves on by itself to the end.
    stage.moveBy(250);
    // Checked before the run loop spins, so the first scroll step has to come with the move
    // itself.
    EXPECT_GT(stage.strip->contentOffset().x, 0);
    // The highest offset seen is kept, because a strip that overshot 120 and came back would still
    // end at the right value.
    double highest = 0;
    EXPECT_TRUE(platform::testing::spinUntil([&] {
        highest = std::max(highest, stage.strip->contentOffset().x);
        return stage.strip->contentOffset().x == 120;
    }, 20));
    EXPECT_LE(highest, 120);
    // And back to the start near the left edge.
    stage.moveBy(-280);
    double lowest = 120;
    EXPECT_TRUE(platform::testing::spinUntil([&] {
        lowest = std::min(lowest, stage.strip->contentOffset().x);
        return stage.strip->contentOffset().x == 0;
    }, 20));
    EXPECT_GE(lowest, 0);
    stage.release();
    ASSERT_EQ(stage.source->moves.size(), 1u);
    // The finger rests at 10 with the offset at 0, which is slot 0. The slots passed on the way
    // right and back do not appear in the report.
    EXPECT_EQ(stage.source->moves[0], (std::pair<std::size_t, std::size_t> { 1, 0 }));
}

// A drag the system cancels reports no move, so the strip must show the
// pages again in the order its data source still has, whichever point of
// the drag the cancel comes at.
TEST(MPScannedPagesPreviewView, ACancelledDragPutsThePagesBack)
{
    struct Case {
        const char* when;
        std::size_t pages;
        Rect frame;
        std::size_t lifted;
        std::vector<double> moves;
        bool waitForAutoScroll;
    };
    // 5 pages in 600 points: slots of 120. 7 pages in 300 points: slots of
    // 60, and the content scrolls by 120.
    const Case cases[] = {
        { "before the first re-slot", 5, { 0, 0, 600, 200 }, 1, { 20 }, false },
        { "after two re-slots", 5, { 0, 0, 600, 200 }, 0, { 130, 120 }, false },
        { "after two re-slots leftwards", 5, { 0, 0, 600, 200 }, 4, { -130, -120 }, false },
        { "during auto-scroll", 7, { 0, 0, 300, 200 }, 1, { 200 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        StripStage stage(c.pages, c.frame);
        stage.strip->setInReorderMode(true);
        stage.strip->setContentOffset({ 0, 0 });
        stage.window->layoutIfNeeded();
        // In the second case the page of slot 0 is lifted at 60, then stands at 190 in slot 1 and
        // at 310 in slot 2. The leftward case goes from 540 to 410 and 290, slots 3 and 2. The
        // first goes from 180 to 200 and stays in slot 1.
        stage.lift(c.lifted);
        ASSERT_TRUE(stage.strip->movingPageView());
        for (double dx : c.moves)
            stage.moveBy(dx);
        // 60 points is one whole slot, so the cancel comes after slot 0 has left the visible
        // rectangle, with the strip scrolled under the lifted page.
        if (c.waitForAutoScroll)
            ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.strip->contentOffset().x >= 60; }, 20));
        stage.cancel();

        EXPECT_TRUE(stage.source->moves.empty());
        EXPECT_EQ(stage.strip->movingPageView(), nullptr);
        EXPECT_TRUE(stage.strip->isScrollEnabled());
        // Every page view shows the data source's page of its slot, once,
        // where that slot lies.
        std::set<std::size_t> slots;
        for (const auto& page : stage.strip->pageViews()) {
            const auto slot = page->pageIndex();
            EXPECT_TRUE(slots.insert(slot).second) << "slot " << slot << " shown twice";
            // This has to stop the test: a slot past the end would index outside `images` just
            // below.
            ASSERT_LT(slot, c.pages);
            EXPECT_EQ(page->image(), stage.source->images[slot]) << "slot " << slot;
            EXPECT_EQ(page->frame(), stage.strip->frameForPageAtIndex(slot, page->image().get())) << "slot " << slot;
        }
        EXPECT_EQ(slots, stage.strip->shownPages());
        // The visible slots have their pages.
        for (auto slot : stage.strip->visiblePagesIndexes())
            EXPECT_TRUE(stage.strip->pageViewAtIndex(slot)) << "slot " << slot;
    }
}

// Odd and many pages: a page one pixel wide (or high) gets a frame of
// finite, non-negative size; however many pages, only the visible slots
// (and the neighbours in paging mode) have views, and a drag across the
// strip keeps it so.
TEST(MPScannedPagesPreviewView, ExtremePagesAndManyPagesStayBounded)
{
    struct Case {
        const char* what;
        std::size_t pages;
        Size image;
        platform::UserInterfaceIdiom idiom;
    };
    const Case cases[] = {
        { "a 1 x 10,000 page", 3, { 1, 10000 }, platform::UserInterfaceIdiom::Phone },
        { "a 10,000 x 1 page", 3, { 10000, 1 }, platform::UserInterfaceIdiom::Pad },
        { "300 pages on a phone", 300, { 60, 80 }, platform::UserInterfaceIdiom::Phone },
        { "300 pages on a tablet", 300, { 60, 80 }, platform::UserInterfaceIdiom::Pad },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        StripStage stage(0, { 0, 0, 600, 200 }, c.idiom);
        // The stage starts without pages so that images of this case's size can go in. The strip
        // learns of them through reload().
        stage.source->images.clear();
        for (std::size_t i = 0; i < c.pages; ++i)
            stage.source->images.push_back(platform::Image::blank(static_cast<int>(c.image.width), static_cast<int>(c.image.height)));
        stage.strip->reload();
        stage.window->layoutIfNeeded();
        // The visible rectangle is one width in reorder mode, two in paging mode.
        const auto most = [&stage](bool reorder) {
            // The slot width is read at each call, so `reorder` must match the strip's current
            // mode. For 300 phone pages the bound is 1200 / 150 + 2 = 10 when paging and 600 / 120
            // + 2 = 7 when reordering; the 2 leaves room for partly visible slots.
            const double width = stage.strip->bounds().width() * (reorder ? 1 : 2);
            return static_cast<std::size_t>(std::ceil(width / stage.strip->pageContentRectWidth())) + 2;
        };
        EXPECT_LE(stage.strip->pageViews().size(), most(false));
        for (bool reorder : { true, false }) {
            stage.strip->setInReorderMode(reorder);
            stage.window->layoutIfNeeded();
            EXPECT_LE(stage.strip->pageViews().size(), most(reorder));
            for (const auto& page : stage.strip->pageViews()) {
                const auto frame = page->frame();
                EXPECT_TRUE(std::isfinite(frame.x()) && std::isfinite(frame.width()) && std::isfinite(frame.height()));
                EXPECT_GE(frame.width(), 0);
                EXPECT_GE(frame.height(), 0);
            }
        }
        // A drag from the last visible page to the far left, the strip
        // scrolling under it, keeps the views bounded.
        stage.strip->setInReorderMode(true);
        // At most two slots from the start, to keep the way back short: 240 for 300 phone pages,
        // 120 on the tablet. Three pages fill only 450 of 600 points, and max() turns that -150
        // into 0.
        const double start = std::min(2 * stage.strip->pageContentRectWidth(),
            std::max(0.0, stage.strip->contentSize().width - stage.strip->bounds().width()));
        stage.strip->setContentOffset({ start, 0 });
        stage.window->layoutIfNeeded();
        const auto shown = stage.strip->shownPages();
        ASSERT_FALSE(shown.empty());
        stage.lift(*shown.rbegin());
        // The finger is at the page's centre, so this leaves it 5 points inside the left edge,
        // where auto-scroll starts. With 300 phone pages and slot 6 lifted: 240 + 5 - 780 = -535,
        // from 540 to 5.
        stage.moveBy(stage.strip->contentOffset().x + 5 - stage.strip->pageViewAtIndex(*shown.rbegin())->frame().midX());
        // The bound is tested at each poll, so it also covers the slots installed and removed
        // during the scroll. The three-page cases already stand at offset 0.
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            EXPECT_LE(stage.strip->pageViews().size(), most(true));
            return stage.strip->contentOffset().x == 0;
        }, 30));
        stage.release();
        // A page one pixel across is drawn zero points wide (or high): there
        // is nothing to take hold of.
        const bool thin = std::min(c.image.width, c.image.height) <= 1;
        EXPECT_EQ(stage.source->moves.size(), thin ? 0u : 1u);
    }
}

TEST(MPScannedPagesPreviewView, RemovingAPageShiftsTheLaterSlots)
{
    StripStage stage(4, { 0, 0, 600, 200 });
    stage.strip->setInReorderMode(true);
    auto third = stage.strip->pageViewAtIndex(2);
    // The source still holds four images, so the count of 3 has to come from the strip, not from
    // asking the source again.
    stage.strip->removePreviewImageAtIndex(1);
    EXPECT_EQ(stage.strip->numberOfPages(), 3u);
    EXPECT_EQ(third->pageIndex(), 1u);
    EXPECT_EQ(stage.strip->pageLabelAtIndex(1)->text(), "2");
    EXPECT_EQ(stage.strip->shownPages().size(), 3u);
}

TEST(MPiPadScanPreviewView, StripTakesTheMiddleAndTheMarginTouches)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        Rect expected;
    };
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, { 50, 0, 300, 300 } },
        { platform::UserInterfaceIdiom::Pad, { 100, 0, 200, 300 } },
    };
    for (const auto& c : cases) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto window = platform::makeView<platform::Window>(Rect { 0, 0, 800, 600 });
        auto wrapper = platform::makeView<MPiPadScanPreviewView>(Rect { 0, 0, 400, 300 });
        window->addSubview(wrapper);
        window->layoutIfNeeded();
        EXPECT_EQ(wrapper->pagesView()->frame(), c.expected);
        EXPECT_EQ(wrapper->backgroundColor(), platform::Color::white(0.96, 1));
        // A touch in the margin goes to the strip; one beside the wrapper does not.
        EXPECT_EQ(window->hitTest({ 10, 150 }, nullptr), wrapper->pagesView());
        EXPECT_NE(window->hitTest({ 600, 150 }, nullptr), wrapper->pagesView());
        wrapper->pagesView()->setInReorderMode(true);
        wrapper->layoutIfNeeded();
        // The wrapper sets the strip's frame in layoutSubviews(), so the mode switch takes effect
        // at a layout. Marking the wrapper makes sure that one runs.
        wrapper->setNeedsLayout();
        wrapper->layoutIfNeeded();
        EXPECT_EQ(wrapper->pagesView()->frame(), (Rect { 0, 0, 400, 300 }));
    }
    // No StripStage clears the idiom here, so it is done by hand. The checks above are EXPECTs, so
    // a failed one still gets this far.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace scanned_pages_view_test
