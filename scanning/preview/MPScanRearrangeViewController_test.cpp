// The rearrange overlay: the moves it records and the order it shows, the
// pages it asks its data source for, and how it slides in and out over a
// window that takes no touches meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "scanning/pages/MPScannedPageView.h"
#include "scanning/preview/MPScanRearrangeViewController.h"
#include "ui/testing/UITestStage.h"

namespace scan_rearrange_test {

// Four pages A B C D; remembers which page indexes were asked for.
class PagesOfFour final : public MPScanRearrangeViewControllerDataSource {
public:
    std::size_t numberOfImagesInRearrangeController(MPScanRearrangeViewController&) override { return 4; }
    std::shared_ptr<platform::Image> rearrangeControllerPreviewImageAtIndex(MPScanRearrangeViewController&, std::size_t index) override
    {
        // Noted before the lookup, so an index out of range is still on record when at() throws.
        asked.push_back(index);
        return images.at(index);
    }
    // The images are compared by pointer, so each entry is a separate object.
    std::vector<std::shared_ptr<platform::Image>> images { platform::Image::blank(1, 1), platform::Image::blank(2, 1),
        platform::Image::blank(3, 1), platform::Image::blank(4, 1) };
    std::vector<std::size_t> asked;
};

// Replays moves on a list as the preview screen does on its data source.
std::string replay(std::string pages, const std::vector<MPScanRearrangeMove>& moves)
{
    // Each move applies to the result of the one before, and its destination counts after the
    // removal. For "ABCD" and the move 0 to 3, taking out A leaves "BCD", and inserting at 3 gives
    // "BCDA".
    for (const auto& move : moves) {
        const char page = pages[move.sourceIndex];
        pages.erase(move.sourceIndex, 1);
        pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(move.destinationIndex), page);
    }
    return pages;
}

// Holds animation completions until the test lets them run, so the state
// while the panel moves can be seen.
struct HeldCompletions {
    std::vector<std::function<void()>> later;
    HeldCompletions()
    {
        // The delay is dropped and the call only queued. The scheduler captures this object's
        // address, so the object must stay where it is until its destructor puts an empty
        // scheduler back.
        platform::View::setDeferredCallScheduler([this](double, std::function<void()> call) { later.push_back(std::move(call)); });
    }
    ~HeldCompletions() { platform::View::setDeferredCallScheduler({}); }
    void runAll()
    {
        // The list is moved out first, so a call that schedules another one adds to the fresh
        // list, for the next runAll, and does not disturb this loop.
        auto calls = std::move(later);
        later.clear();
        for (auto& call : calls)
            call();
    }
};

struct OverlayKit {
    // The kit owns the data source, since the overlay keeps only a weak reference to it and would
    // otherwise find no pages.
    std::shared_ptr<PagesOfFour> pages = std::make_shared<PagesOfFour>();
    std::shared_ptr<MPScanRearrangeViewController> overlay = std::make_shared<MPScanRearrangeViewController>();
    OverlayKit()
    {
        // Set before the view is asked for: loading the view counts the pages and fills the
        // starting order.
        overlay->setDataSource(pages);
        (void)overlay->view();
    }
};

TEST(ScanRearrangeOverlay, StartsWithNoMovesAndTheStartingOrder)
{
    OverlayKit kit;
    EXPECT_TRUE(kit.overlay->indexOrder().empty());
    EXPECT_EQ(kit.overlay->rearrangedIndexes(), (std::vector<std::size_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(kit.overlay->numberOfImagesInPreviewView(*kit.overlay->pagesView()), 4u);
    // The label is filled once, in viewDidLoad, from the same count that sizes the order.
    EXPECT_EQ(kit.overlay->pagesLabel()->text(), "4 pages");
    EXPECT_EQ(kit.overlay->rearrangeLabel()->text(), "Rearrange");
    EXPECT_EQ(replay("ABCD", kit.overlay->indexOrder()), "ABCD") << "Done without a drag changes nothing";
}

TEST(ScanRearrangeOverlay, RecordsEachDragAndShowsTheOrderTheUserMade)
{
    OverlayKit kit;
    kit.overlay->previewView(*kit.overlay->pagesView(), 0, 3); // A to the end: B C D A
    kit.overlay->previewView(*kit.overlay->pagesView(), 2, 0); // D to the front: D B C A
    // The second source index counts in the order left by the first move: in B C D A, index 2 is
    // D, which was page 3 at the start.
    const std::vector<MPScanRearrangeMove> expected { { 0, 3 }, { 2, 0 } };
    EXPECT_EQ(kit.overlay->indexOrder(), expected);
    // The permutation goes from 0 1 2 3 to 1 2 3 0, then 3 is taken from position 2 and put in
    // front: 3 1 2 0.
    EXPECT_EQ(kit.overlay->rearrangedIndexes(), (std::vector<std::size_t> { 3, 1, 2, 0 }));
    // Replaying the moves must give the same order as the permutation, where 3 1 2 0 reads D B C
    // A. This ties what the user sees to what Done applies.
    EXPECT_EQ(replay("ABCD", kit.overlay->indexOrder()), "DBCA");

    // Each position shows the page it holds now, asked by its starting index.
    struct Case {
        std::size_t position;
        std::size_t startingIndex;
    };
    for (const Case& c : { Case { 0, 3 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 0 } }) {
        // The strip may have asked for pages of its own before, so the record is emptied to hold
        // just this one question.
        kit.pages->asked.clear();
        EXPECT_EQ(kit.overlay->previewImageAtIndex(c.position), kit.pages->images[c.startingIndex]) << c.position;
        EXPECT_EQ(kit.pages->asked, (std::vector<std::size_t> { c.startingIndex }));
    }
}

TEST(ScanRearrangeOverlay, AMoveOutsideThePagesIsNotRecorded)
{
    OverlayKit kit;
    // Index 4 is the first one past four pages, so this checks the edge of the range on the source
    // side; the next move has a valid source and only its destination is out of range.
    kit.overlay->previewView(*kit.overlay->pagesView(), 4, 0);
    kit.overlay->previewView(*kit.overlay->pagesView(), 1, 9);
    EXPECT_TRUE(kit.overlay->indexOrder().empty());
    // A position past the end gives no image, and the data source is not asked.
    EXPECT_EQ(kit.overlay->previewImageAtIndex(4), nullptr);
}

TEST(ScanRearrangeOverlay, InterfaceFollowsTheIdiom)
{
    struct Case {
        platform::UserInterfaceIdiom idiom;
        const char* name;
    };
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Pad, "ScanRearrangeViewController~ipad" },
             Case { platform::UserInterfaceIdiom::Phone, "ScanRearrangeViewController~iphone" } }) {
        // The device object is shared by the whole process, so the idiom set here stays in force
        // until it is changed again.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(MPScanRearrangeViewController::interfaceName(), c.name);
        // The nib name is chosen in the constructor, so each idiom needs a controller made after
        // the idiom was set.
        EXPECT_EQ(std::make_shared<MPScanRearrangeViewController>()->nibName(), c.name);
    }
    // Clearing the idiom keeps this test from affecting later ones; the name then falls back to
    // the phone's.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    EXPECT_EQ(MPScanRearrangeViewController::interfaceName(), "ScanRearrangeViewController~iphone");
}

TEST(ScanRearrangeOverlay, SlidesInAndOutWhileTheWindowTakesNoTouches)
{
    // The stage supplies the window whose touches the overlay switches off and on.
    ui_testing::MainWindowStage stage;
    // In place before the overlay is shown, so the completion of the slide in is held as well.
    // Declared after the stage, it is destroyed first and gives the scheduler back while the stage
    // still exists.
    HeldCompletions held;
    auto container = stage.root->view();
    OverlayKit kit;
    auto overlay = kit.overlay;
    overlay->showInView(container);
    const double height = container->bounds().size.height;
    const auto panel = overlay->bottomContainerView();
    // The overlay is in the container as soon as showInView returns; only the touches wait for the
    // completion.
    EXPECT_EQ(overlay->view()->superview(), container.get());
    EXPECT_EQ(overlay->view()->frame(), container->bounds());
    EXPECT_FALSE(stage.window->isUserInteractionEnabled()) << "taps are ignored while the panel slides in";
    // The model takes the end state at once; the completion comes later.
    EXPECT_DOUBLE_EQ(panel->frame().origin.y, height - panel->frame().size.height);
    EXPECT_DOUBLE_EQ(overlay->translucentView()->alpha(), MPScanRearrangeViewController::kDimmedAlpha);
    // This runs the completion of the slide in, which is what gives the window its touches back.
    held.runAll();
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());

    overlay->dismiss();
    EXPECT_FALSE(stage.window->isUserInteractionEnabled()) << "taps are ignored while the panel slides out";
    // The top of the panel is now at the container's bottom edge, so none of it shows, although
    // the overlay itself is still attached.
    EXPECT_DOUBLE_EQ(panel->frame().origin.y, height);
    EXPECT_DOUBLE_EQ(overlay->translucentView()->alpha(), 0);
    EXPECT_EQ(overlay->view()->superview(), container.get()) << "removed only when the slide ends";
    // The second completion removes the overlay and then turns touches on again, which the two
    // checks below confirm.
    held.runAll();
    EXPECT_EQ(overlay->view()->superview(), nullptr);
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
}

// Many pages on each idiom: one finished drag, then one cancelled while
// the strip scrolls by itself. The strip shows exactly the order Done
// would apply, and keeps views only for what is on screen.
TEST(ScanRearrangeOverlay, ACancelledDragLeavesTheOrderDoneApplies)
{
    class ManyPages final : public MPScanRearrangeViewControllerDataSource {
    public:
        std::size_t numberOfImagesInRearrangeController(MPScanRearrangeViewController&) override { return images.size(); }
        std::shared_ptr<platform::Image> rearrangeControllerPreviewImageAtIndex(MPScanRearrangeViewController&, std::size_t index) override
        {
            // at() throws for an index outside the pages, so a bad index from the strip cannot
            // pass unnoticed.
            return images.at(index);
        }
        std::vector<std::shared_ptr<platform::Image>> images;
    };
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Size window;
    };
    // The two windows differ in width, and with it in how many pages fit the strip, so nothing
    // below uses a fixed slot number.
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Phone, { 320, 568 } }, Case { platform::UserInterfaceIdiom::Pad, { 1024, 768 } } }) {
        SCOPED_TRACE(c.idiom == platform::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        ui_testing::MainWindowStage stage(c.window, c.idiom);
        auto pages = std::make_shared<ManyPages>();
        // Far more pages than fit on the screen, so a strip that kept a view for each page would
        // fail the count at the end. The widths run from 60 to 66.
        for (int i = 0; i < 300; ++i)
            pages->images.push_back(platform::Image::blank(60 + i % 7, 80));
        auto overlay = std::make_shared<MPScanRearrangeViewController>();
        overlay->setDataSource(pages);
        overlay->showInView(stage.root->view());
        // Touches come back when the slide in ends. Until then the window ignores them, and the
        // drags below would not start.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.window->isUserInteractionEnabled(); }));
        stage.window->layoutIfNeeded();
        const auto strip = overlay->pagesView();
        // Starting three slots in leaves pages to the left, which the second drag needs for the
        // strip to scroll that way.
        strip->setContentOffset({ 3 * strip->pageContentRectWidth(), 0 });
        stage.window->layoutIfNeeded();

        // Touch times are made up and passed in by hand, so the length of a press does not depend
        // on how fast the test runs.
        double clock = 100;
        platform::Point finger;
        const auto lift = [&](std::size_t slot) {
            // The slot's centre is in the strip's coordinates, while the window takes touches in
            // its own.
            finger = strip->convertPointTo(strip->pageViewAtIndex(slot)->frame().center(), stage.window.get());
            stage.window->touchDown(finger, clock);
            // The finger rests for 0.25 seconds without moving, and the tick lets the strip notice
            // it. The check for a moving page after each lift shows that the press was long
            // enough.
            clock += 0.25;
            stage.window->tick(clock);
        };
        const auto moveTo = [&](double x) {
            finger.x = x;
            clock += 0.05;
            stage.window->touchMove(finger, clock);
        };
        // The first shown page one slot on: a finished move.
        const auto first = *strip->shownPages().begin();
        // The page must be lifted before it is moved; the check that follows stops the test here
        // if the press did not take.
        lift(first);
        ASSERT_TRUE(strip->movingPageView());
        moveTo(finger.x + strip->pageContentRectWidth());
        clock += 0.05;
        stage.window->touchUp(finger, clock);
        // Exactly one move of one slot is recorded, and only after the finger is up. With the
        // first shown page at 3 it is the move from 3 to 4.
        ASSERT_EQ(overlay->indexOrder(), (std::vector<MPScanRearrangeMove> { { first, first + 1 } }));

        // A page near the right edge held at the left edge until the strip has
        // scrolled a slot, then the touch is cancelled.
        const auto last = first + strip->numberOfPagesWithinBounds() - 2;
        // Kept from before the drag, as the measure of how far the strip scrolls by itself.
        const double offset = strip->contentOffset().x;
        lift(last);
        ASSERT_TRUE(strip->movingPageView());
        // Three points inside the strip's left edge: the visible part starts at the content
        // offset, so the edge is at offset and not at 0.
        moveTo(strip->convertPointTo({ offset + 3, 0 }, stage.window.get()).x);
        // The finger stays still from here on, so a change of the offset comes from the strip's
        // own scrolling. One full slot means that the pages under the finger have changed too.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return strip->contentOffset().x <= offset - strip->pageContentRectWidth(); }, 20))
            << "offset " << offset << " now " << strip->contentOffset().x << " slot " << strip->pageContentRectWidth() << " strip "
            << strip->frame().size.width << " finger " << finger.x << " moving " << strip->movingPageView()->frame().midX();
        clock += 0.05;
        // A cancel in place of a finished touch: the page is over other slots by now, yet no move
        // may come of it.
        stage.window->touchCancel(clock);

        // Still just the move of the first drag.
        EXPECT_EQ(overlay->indexOrder().size(), 1u);
        const auto& order = overlay->rearrangedIndexes();
        std::size_t views = 0;
        // All subviews are checked, not only the pages the strip says it shows, so a view left
        // behind by the cancelled drag would be found. Subviews of other kinds are skipped.
        for (const auto& view : strip->subviews()) {
            auto page = std::dynamic_pointer_cast<MPScannedPageView>(view);
            if (!page)
                continue;
            ++views;
            // Stops the test before the index is used to read the order below.
            ASSERT_LT(page->pageIndex(), order.size());
            // The slot must show the image the order names. After a move from 3 to 4, slot 3 shows
            // starting page 4 and slot 4 shows page 3.
            EXPECT_EQ(page->image(), pages->images[order[page->pageIndex()]]) << "slot " << page->pageIndex();
        }
        // Without this the loop would also pass if the strip held no page at all.
        EXPECT_GT(views, 0u);
        EXPECT_LE(views, strip->numberOfPagesWithinBounds() + 2);
        overlay->dismiss();
    }
}

// The overlay mid-drag (reference pictures): the second of six pages
// lifted and carried over the third, which has slid into its place.
TEST(ScanRearrangeOverlay, LooksMidDrag)
{
    class DrawnPages final : public MPScanRearrangeViewControllerDataSource {
    public:
        DrawnPages()
        {
            // Page i gets i + 1 bars, 50 apart from y 40. The sixth page's last bar runs from 290
            // to 310, inside the page height of 400.
            for (int i = 0; i < 6; ++i) {
                const platform::Size size { 300, 400 };
                platform::ImageRenderer renderer(size);
                auto& context = renderer.context();
                context.setFillColor(platform::Color::whiteColor());
                context.fillRect({ { 0, 0 }, size });
                context.setFillColor(platform::Color::gray());
                // Each page its own number of lines, so the order shows.
                for (int line = 0; line <= i; ++line)
                    context.fillRect({ 30, 40 + line * 50.0, 240, 20 });
                images.push_back(renderer.image());
            }
        }
        std::size_t numberOfImagesInRearrangeController(MPScanRearrangeViewController&) override { return images.size(); }
        std::shared_ptr<platform::Image> rearrangeControllerPreviewImageAtIndex(MPScanRearrangeViewController&, std::size_t index) override
        {
            return images.at(index);
        }
        std::vector<std::shared_ptr<platform::Image>> images;
    };
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Size window;
        const char* reference;
    };
    for (const Case& c : { Case { platform::UserInterfaceIdiom::Phone, { 320, 568 }, "scan-rearrange-drag-phone.png" },
             Case { platform::UserInterfaceIdiom::Pad, { 1024, 768 }, "scan-rearrange-drag-pad.png" } }) {
        SCOPED_TRACE(c.reference);
        ui_testing::MainWindowStage stage(c.window, c.idiom);
        auto pages = std::make_shared<DrawnPages>();
        auto overlay = std::make_shared<MPScanRearrangeViewController>();
        overlay->setDataSource(pages);
        overlay->showInView(stage.root->view());
        // The panel has to be at rest and the window taking touches before the drag can start.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.window->isUserInteractionEnabled(); }));
        stage.window->layoutIfNeeded();
        const auto strip = overlay->pagesView();
        // Slot 1 is the second page, the one with two bars.
        auto finger = strip->convertPointTo(strip->pageViewAtIndex(1)->frame().center(), stage.window.get());
        stage.window->touchDown(finger, 100);
        stage.window->tick(100.25);
        ASSERT_TRUE(strip->movingPageView());
        // Four fifths of a slot takes the page most of the way over its neighbour but leaves it
        // short of the next slot, so the picture shows it between the two.
        finger.x += strip->pageContentRectWidth() * 0.8;
        stage.window->touchMove(finger, 100.3);
        // The slides end at once in a picture: lay out with the end frames.
        stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*stage.window, 1);
        // Checked first because the image is dereferenced in the comparison.
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
        // The finger is lifted only after the picture is taken, so that the drag is over before
        // the overlay goes.
        stage.window->touchUp(finger, 100.4);
        overlay->dismiss();
    }
}

} // namespace scan_rearrange_test
