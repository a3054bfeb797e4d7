/*
 * Drives the page collection inside a real window and checks card sizes, the current page, crops,
 * the smallest selection and where a drag comes to rest. CollectionStage builds the controller
 * with its data source and delegate, shows it and runs the first layout, so a test starts with its
 * cards in place. Tests then act through touches, scroll offsets or direct calls, and read back
 * the cards, the stored crops and the counters of CollectionOwner. A change that needs a layout
 * pass is followed by layoutIfNeeded before the cards are looked at. The device idiom is shared by
 * the whole process, so a stage sets it first and clears it when destroyed.
 */
#include "scanning/pages/MPScanPageCollectionController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/ui/Window.h"
#include "scanning/pages/PageCollectionTesting.h"

namespace scan_page_collection_test {

using platform::Point;
using platform::Rect;
using platform::Size;
using scan_pages_testing::PagesSource;

// Counts the delegate messages. The page and crop messages may be sent several times for one
// gesture, so tests compare these counts with a bound or with zero instead of an exact positive
// number.
class CollectionOwner : public MPScanPageCollectionControllerDelegate {
public:
    void scanPageCollectionControllerWantsToAddPage(MPScanPageCollectionController&) override { ++addRequests; }
    void scanPageCollectionDidChangeCurrentPage(MPScanPageCollectionController&) override { ++pageChanges; }
    void scanPageCollectionDidChangeCropRectForCurrentPage(MPScanPageCollectionController&) override { ++cropChanges; }
    int addRequests { 0 };
    int pageChanges { 0 };
    int cropChanges { 0 };
};

// The collection as the preview screen shows it: made with a plain flow
// layout, the root of a key window of `size`, over `pages` pages.
struct CollectionStage {
    explicit CollectionStage(std::size_t pages, Size size = { 320, 480 },
        std::optional<platform::UserInterfaceIdiom> idiom = platform::UserInterfaceIdiom::Phone)
        : source(std::make_shared<PagesSource>(pages))
    {
        // The idiom has to be in place before the window loads the controller's view, because card
        // size, margins and spacing are chosen by it.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        // The controller holds the source and the delegate weakly; the stage's own shared pointers
        // keep both alive for the whole test.
        controller->setDataSource(source);
        controller->setDelegate(owner);
        window = platform::makeView<platform::Window>(Rect { { 0, 0 }, size });
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~CollectionStage()
    {
        // Hiding the window and clearing the idiom leave nothing on screen and no device setting
        // behind for the next stage.
        window->setHidden(true);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    CollectionStage(const CollectionStage&) = delete;
    CollectionStage& operator=(const CollectionStage&) = delete;

    // Null when the item has no card at the moment, as for a page far off screen, so tests assert
    // on the result before using it where that could happen.
    std::shared_ptr<MPScanPageCanvasCell> card(int item) const
    {
        return std::dynamic_pointer_cast<MPScanPageCanvasCell>(controller->collectionView()->cellForItem(platform::IndexPath::forItem(item, 0)));
    }

    Point centreOf(const platform::View& view) const { return view.convertPointTo(view.bounds().center(), window.get()); }

    // A long press of `hold` seconds on `view`, one move by `delta`, release.
    void drag(const platform::View& view, double hold, Point delta)
    {
        // The start point is taken once, in window coordinates, because the dragged view itself
        // moves while the touch goes on.
        const Point at = centreOf(view);
        window->touchDown(at, clock);
        // The tick lets time pass with the finger still, so that a press recognizer can begin
        // before the move arrives.
        window->tick(clock + hold);
        window->touchMove({ at.x + delta.x, at.y + delta.y }, clock + hold + 0.05);
        window->touchUp({ at.x + delta.x, at.y + delta.y }, clock + hold + 0.1);
        // Moves the clock well past the release, so that a second drag in the same test has later
        // times and counts as a separate touch.
        clock += 10;
        window->layoutIfNeeded();
    }

    std::shared_ptr<PagesSource> source;
    std::shared_ptr<CollectionOwner> owner = std::make_shared<CollectionOwner>();
    std::shared_ptr<MPScanPageCollectionController> controller
        = std::make_shared<MPScanPageCollectionController>(std::make_shared<platform::CollectionViewFlowLayout>());
    std::shared_ptr<platform::Window> window;
    double clock { 100 };
};

// The crop reported for a page that has none stored, in page fractions.
const Rect kWholePage { 0, 0, 1, 1 };

TEST(MPScanPageCollectionController, CardsFollowTheIdiom)
{
    struct Case {
        std::optional<platform::UserInterfaceIdiom> idiom;
        Size window;
        Size item;
        double side;
        double spacing;
        unsigned orientations;
    };
    // The side inset is half of what the card leaves free, which lets the first and last cards
    // reach the middle: (320 - 256) / 2 = 32 on the phone and (1024 - 512) / 2 = 256 on the
    // tablet. A device without an idiom is expected to behave like a phone.
    const Case cases[] = {
        { platform::UserInterfaceIdiom::Phone, { 320, 480 }, { 256, 456 }, 32, 10, platform::OrientationMaskPortrait },
        { std::nullopt, { 320, 480 }, { 256, 456 }, 32, 10, platform::OrientationMaskPortrait },
        { platform::UserInterfaceIdiom::Pad, { 1024, 768 }, { 512, 729.6 }, 256, 25, platform::OrientationMaskLandscape },
    };
    for (const auto& c : cases) {
        CollectionStage stage(3, c.window, c.idiom);
        const auto& layout = stage.controller->collectionLayout();
        // The stage passed in a plain flow layout; by now the collection's own must have replaced
        // it.
        EXPECT_EQ(stage.controller->collectionView()->collectionViewLayout(), layout);
        EXPECT_EQ(layout->scrollDirection(), platform::ScrollDirection::Horizontal);
        EXPECT_DOUBLE_EQ(layout->itemSize().width, c.item.width);
        EXPECT_DOUBLE_EQ(layout->itemSize().height, c.item.height);
        EXPECT_EQ(layout->sectionInset(), (platform::EdgeInsets { 0, c.side, 0, c.side }));
        EXPECT_EQ(layout->minimumLineSpacing(), c.spacing);
        EXPECT_EQ(stage.controller->supportedInterfaceOrientations(), c.orientations);
        const auto strip = stage.controller->collectionView();
        EXPECT_EQ(strip->backgroundColor(), platform::Color::white(0.96, 1));
        EXPECT_FALSE(strip->allowsSelection());
        EXPECT_FALSE(strip->isPagingEnabled());
        EXPECT_EQ(strip->decelerationRate(), platform::kScrollViewDecelerationRateFast);
    }
}

TEST(MPScanPageCollectionController, CardsShowNumbersOnlyForSeveralPages)
{
    {
        // The inner scope destroys this stage before the next is built; otherwise its destructor
        // would clear the idiom under the second one.
        CollectionStage stage(1);
        ASSERT_TRUE(stage.card(0));
        EXPECT_EQ(stage.card(0)->pageNumberLabel()->text(), "");
    }
    CollectionStage stage(2);
    ASSERT_TRUE(stage.card(0) && stage.card(1));
    EXPECT_EQ(stage.card(0)->pageNumberLabel()->text(), "1");
    EXPECT_EQ(stage.card(1)->pageNumberLabel()->text(), "2");
    // The canvas keeps the page's shape (3 : 4) inside the card.
    const auto canvas = stage.card(0)->imageCanvas()->bounds();
    EXPECT_GT(canvas.width(), 0);
    EXPECT_NEAR(canvas.width() / canvas.height(), 0.75, 1e-6);
    // With no crop stored the frame encloses the whole canvas.
    EXPECT_EQ(stage.card(0)->selectionView()->selectionBorderRect(), canvas);
}

TEST(MPScanPageCollectionController, TheCentredCardIsCurrentAndSelected)
{
    CollectionStage stage(3);
    EXPECT_EQ(stage.controller->currentPageIndex(), 0u);
    EXPECT_EQ(stage.controller->currentPage(), stage.source->pages[0]);
    EXPECT_TRUE(stage.card(0)->isSelected());
    EXPECT_FALSE(stage.card(0)->selectionView()->isHidden());
    EXPECT_TRUE(stage.card(0)->selectionView()->leftKnob()->isHidden());
    EXPECT_TRUE(stage.card(1)->selectionView()->isHidden());

    // Showing the window may already have sent page changes, so only the growth from here on
    // counts.
    const int before = stage.owner->pageChanges;
    // One step of the strip is a card and a gap, 256 + 10 = 266 points, so this offset puts the
    // second card exactly in the middle.
    stage.controller->collectionView()->setContentOffset({ 266, 0 });
    stage.window->layoutIfNeeded();
    EXPECT_GT(stage.owner->pageChanges, before);
    EXPECT_EQ(stage.controller->currentPageIndex(), 1u);
    EXPECT_EQ(stage.controller->currentPage(), stage.source->pages[1]);
    EXPECT_TRUE(stage.card(1)->isSelected());
    EXPECT_FALSE(stage.card(0)->isSelected());
    EXPECT_EQ(stage.owner->addRequests, 0);
}

TEST(MPScanPageCollectionController, NoPagesNoCurrentPage)
{
    CollectionStage stage(0);
    EXPECT_EQ(stage.controller->currentPage(), nullptr);
    // The index is 0 for an empty collection as well as for the first page; only the null page
    // tells the two apart.
    EXPECT_EQ(stage.controller->currentPageIndex(), 0u);
    EXPECT_EQ(stage.controller->selectionViewRequiredCanvasRect(), Rect {});
    stage.source->pages.push_back(scan_pages_testing::makePage(1));
    stage.controller->reloadPages();
    EXPECT_EQ(stage.controller->currentPage(), stage.source->pages[0]);
    EXPECT_TRUE(stage.card(0) && stage.card(0)->isSelected());
}

TEST(MPScanPageCollectionController, CardsLetGoOfDeletedPages)
{
    CollectionStage stage(2);
    // Weak pointers, so that the test itself does not keep the pages alive and expiry shows that
    // no card or controller still owns them.
    std::vector<std::weak_ptr<MPScanPage>> shown(stage.source->pages.begin(), stage.source->pages.end());
    ASSERT_TRUE(stage.card(0) && stage.card(0)->scanPage());
    // The pages are saved and gone: the cards wait for reuse without them.
    stage.source->pages.clear();
    stage.controller->reloadPages();
    for (const auto& page : shown)
        EXPECT_TRUE(page.expired());
}

TEST(MPScanPageCollectionController, DraggingTheBottomKnobInCropModeCropsTheCurrentPage)
{
    CollectionStage stage(2);
    stage.controller->setInCropMode(true);
    // Switching the mode changes the cards, so a layout pass comes before their knobs and frames
    // are read.
    stage.window->layoutIfNeeded();
    auto card = stage.card(0);
    auto selection = card->selectionView();
    EXPECT_FALSE(selection->bottomKnob()->isHidden());
    // Every card shows its frame in crop mode; only the current has knobs.
    EXPECT_FALSE(stage.card(1)->selectionView()->isHidden());
    EXPECT_TRUE(stage.card(1)->selectionView()->bottomKnob()->isHidden());

    const Rect canvas = card->imageCanvas()->bounds();
    EXPECT_EQ(stage.controller->selectionViewRequiredCanvasRect(), canvas);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(0), kWholePage);

    // Up by half the canvas: the upper half stays.
    stage.drag(*selection->bottomKnob(), 0.05, { 0, -canvas.height() / 2 });
    EXPECT_GE(stage.owner->cropChanges, 1);
    const Rect crop = stage.controller->cropRectForPageIndex(0);
    EXPECT_NEAR(crop.x(), 0, 1e-9);
    // Crop y grows upwards from the bottom of the page, so cutting off the lower half gives y =
    // 0.5 and height 0.5, and the bottom margin becomes 0.5 too.
    EXPECT_NEAR(crop.y(), 0.5, 1e-9);
    EXPECT_NEAR(crop.width(), 1, 1e-9);
    EXPECT_NEAR(crop.height(), 0.5, 1e-9);
    EXPECT_NEAR(card->imageCanvas()->rightBottomMargin().height, 0.5, 1e-9);
    // Only the dragged page gets an entry; the other visible card stores nothing.
    EXPECT_EQ(stage.controller->cropRectsDictionary().size(), 1u);

    // Leaving crop mode forgets it and shows the whole page again.
    stage.controller->setInCropMode(false);
    EXPECT_TRUE(stage.controller->cropRectsDictionary().empty());
    EXPECT_EQ(card->imageCanvas()->rightBottomMargin(), Size {});
    EXPECT_EQ(card->imageCanvas()->leftTopMargin(), Size {});
    EXPECT_EQ(stage.controller->cropRectForPageIndex(0), kWholePage);
    EXPECT_TRUE(selection->bottomKnob()->isHidden());
}

TEST(MPScanPageCollectionController, OutsideCropModeThePlainFrameCannotBeMoved)
{
    CollectionStage stage(1);
    // A frame with room to move on every side.
    stage.controller->applyCropRect({ 0.25, 0.25, 0.5, 0.5 }, 0);
    auto selection = stage.card(0)->selectionView();
    ASSERT_FALSE(selection->isHidden());
    const Rect before = selection->selectionBorderRect();
    // Dragged both ways, so that a frame stopped by an edge in one direction cannot pass for one
    // that is locked.
    stage.drag(*selection->selectionBorder(), 0.2, { -20, -20 });
    stage.drag(*selection->selectionBorder(), 0.2, { 20, 20 });
    stage.drag(*selection->bottomRightKnob(), 0.2, { 20, 20 });
    EXPECT_EQ(stage.owner->cropChanges, 0);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(0), (Rect { 0.25, 0.25, 0.5, 0.5 }));
    EXPECT_EQ(selection->selectionBorderRect(), before);
}

TEST(MPScanPageCollectionController, AppliedCropsSetTheMarginsAndAreReadBack)
{
    CollectionStage stage(5);
    // A page off screen with no crop of its own is the whole page.
    ASSERT_FALSE(stage.card(4));
    EXPECT_EQ(stage.controller->cropRectForPageIndex(4), kWholePage);

    // For this crop the margins are left 0.25, top 1 - (0.125 + 0.625) = 0.25, right 1 - (0.25 +
    // 0.5) = 0.25 and bottom 0.125. These fractions are exact in binary, which is why the checks
    // can use plain equality.
    const Rect crop { 0.25, 0.125, 0.5, 0.625 };
    stage.controller->applyCropRect(crop, 0);
    // No card exists for this page, so the crop must be kept by index alone and read back without
    // a canvas.
    stage.controller->applyCropRect(crop, 4);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(0), crop);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(4), crop);
    const auto& canvas = stage.card(0)->imageCanvas();
    // left = x, top = 1 - max y, right = 1 - max x, bottom = y.
    EXPECT_EQ(canvas->leftTopMargin(), (Size { 0.25, 0.25 }));
    EXPECT_EQ(canvas->rightBottomMargin(), (Size { 0.25, 0.125 }));
    EXPECT_EQ(stage.card(0)->selectionView()->selectionBorderRect(), canvas->scanAreaRect());

    // Crop mode forgets them all.
    stage.controller->setInCropMode(true);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(4), kWholePage);
    EXPECT_EQ(stage.controller->cropRectForPageIndex(0), kWholePage);
    EXPECT_EQ(canvas->leftTopMargin(), Size {});
}

TEST(MPScanPageCollectionController, SelectionsConvertToPageFractions)
{
    CollectionStage stage(1);
    auto card = stage.card(0);
    const Rect B = card->imageCanvas()->bounds();
    struct Case {
        Rect selection;
        Rect crop;
    };
    // Selections have y growing downwards, crops upwards. The upper half of the canvas therefore
    // becomes y = 0.5, and the lower left quarter starts at (0, 0).
    const Case cases[] = {
        { B, kWholePage },
        { { B.x(), B.y(), B.width(), B.height() / 2 }, { 0, 0.5, 1, 0.5 } },
        { { B.x(), B.y() + B.height() / 2, B.width() / 2, B.height() / 2 }, { 0, 0, 0.5, 0.5 } },
    };
    for (const auto& c : cases) {
        const Rect crop = MPScanPageCollectionController::canvasMarginsRectFromCropRect(c.selection, *card);
        EXPECT_NEAR(crop.x(), c.crop.x(), 1e-9);
        EXPECT_NEAR(crop.y(), c.crop.y(), 1e-9);
        EXPECT_NEAR(crop.width(), c.crop.width(), 1e-9);
        EXPECT_NEAR(crop.height(), c.crop.height(), 1e-9);
    }
    // A canvas without size gives the whole page and sets nothing.
    card->imageCanvas()->setFrame({});
    // Margins set beforehand would show it if the call on an empty canvas, where a division by its
    // size has no meaning, wrote anything.
    card->imageCanvas()->setLeftTopMargin({ 0.25, 0.25 });
    EXPECT_EQ(MPScanPageCollectionController::canvasMarginsRectFromCropRect({ 0, 0, 5, 5 }, *card), kWholePage);
    EXPECT_EQ(card->imageCanvas()->leftTopMargin(), (Size { 0.25, 0.25 }));
}

// A page whose file holds no picture.
std::shared_ptr<MPScanPage> undecodablePage()
{
    // Ten bytes of text stand where an image is expected, so no pixel size can be read from the
    // file.
    auto page = std::make_shared<MPScanPage>(1u);
    (void)page->appendScannedData(platform::Data { 'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e' });
    page->synchronize();
    return page;
}

TEST(MPScanPageCollectionController, MinimumSelectionIsAHundredImagePixelsOrThirtyPoints)
{
    struct Case {
        const char* what;
        Size canvas;
        Size pixels;
        int rotation;
        Size expected;
    };
    // The minimum is 100 image pixels in canvas points, 100 * canvas width / shown pixel width, at
    // least 30 and at most the canvas. 2000 pixels on 100 points give 5, raised to 30; on 1000
    // points they give 50. Quarter turns use the pixel height: 100 * 1000 / 1000 = 100. One pixel
    // on 300 points would ask for 30000, so the whole canvas is the answer.
    const Case cases[] = {
        { "2000 pixels on 100 points", { 100, 150 }, { 2000, 1000 }, 0, { 30, 30 } },
        { "1000 pixels on 1000 points", { 1000, 1200 }, { 1000, 800 }, 0, { 100, 100 } },
        { "2000 pixels on 1000 points", { 1000, 1200 }, { 2000, 1000 }, 0, { 50, 50 } },
        { "turned a quarter: the height counts", { 1000, 1200 }, { 2000, 1000 }, 1, { 100, 100 } },
        { "turned back a quarter", { 1000, 1200 }, { 2000, 1000 }, -1, { 100, 100 } },
        { "turned a half", { 1000, 1200 }, { 2000, 1000 }, 2, { 50, 50 } },
        { "canvas smaller than the minimum", { 20, 25 }, { 100, 100 }, 0, { 20, 25 } },
        // No pixel width: the whole card.
        { "a page that does not decode", { 300, 400 }, { 0, 0 }, 0, { 300, 400 } },
        { "a one-pixel-wide page", { 300, 400 }, { 1, 10000 }, 0, { 300, 400 } },
        { "a one-pixel-wide page turned", { 300, 400 }, { 1, 10000 }, 1, { 30, 30 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionStage stage(0);
        // A pixel width of 0 in the table selects the page that cannot be decoded.
        auto page = c.pixels.width > 0 ? scan_pages_testing::makePage(1, c.pixels) : undecodablePage();
        page->setRotation(c.rotation);
        stage.source->pages = { page };
        stage.controller->reloadPages();
        auto card = stage.card(0);
        ASSERT_TRUE(card);
        // Set by hand after the reload, since a layout pass would size the canvas to the card and
        // spoil the chosen scale.
        card->imageCanvas()->setFrame({ { 0, 0 }, c.canvas });
        const Size minimum = stage.controller->selectionViewRequiredSelectionMinSize();
        EXPECT_DOUBLE_EQ(minimum.width, c.expected.width);
        EXPECT_DOUBLE_EQ(minimum.height, c.expected.height);
    }
}

// A page file written again (a photo page turned) is measured again once
// the pages are reloaded.
TEST(MPScanPageCollectionController, MinimumSelectionFollowsAPageFileWrittenAgain)
{
    CollectionStage stage(0);
    auto page = scan_pages_testing::makePage(1, { 2000, 1000 });
    stage.source->pages = { page };
    stage.controller->reloadPages();
    stage.card(0)->imageCanvas()->setFrame({ 0, 0, 1000, 1200 });
    EXPECT_DOUBLE_EQ(stage.controller->selectionViewRequiredSelectionMinSize().width, 50);
    // The path stays the same while width and height swap, so a size remembered by path would
    // still give 50. The new width of 1000 gives 100 * 1000 / 1000 = 100.
    ASSERT_TRUE(platform::FileManager::writeAtomically(page->pathToScannedData(), platform::Image::blank(1000, 2000)->jpegData(0.5)).ok());
    stage.controller->reloadPages();
    // The reload may lay the canvas out again, so the frame is restored to measure both files at
    // the same width.
    stage.card(0)->imageCanvas()->setFrame({ 0, 0, 1000, 1200 });
    EXPECT_DOUBLE_EQ(stage.controller->selectionViewRequiredSelectionMinSize().width, 100);
}

TEST(MPScanPageCollectionController, DraggingEndsOnACentredCard)
{
    CollectionStage stage(5);
    auto strip = stage.controller->collectionView();
    // Two steps of 266 points: the third card is in the middle.
    strip->setContentOffset({ 532, 0 });
    // A weak flick forward from page 3 is taken to page 4.
    Point target { 540, 0 };
    // Called directly, with no touch, so speed and proposed offset are exact. The offset 540 is
    // nearest the third card, at 532; as that card is already in the middle, the forward speed
    // moves the target one step to 798.
    stage.controller->scrollViewWillEndDragging(*strip, { 0.5, 0 }, target);
    EXPECT_EQ(target, (Point { 798, 0 }));
    strip->setContentOffset(target);
    strip->layoutIfNeeded();
    // Setting the offset by hand involves no deceleration, so the end of the scroll is reported
    // here for the card at rest to be selected.
    stage.controller->scrollViewDidEndDecelerating(*strip);
    ASSERT_TRUE(stage.card(3));
    EXPECT_EQ(stage.controller->currentPageIndex(), 3u);
    EXPECT_TRUE(stage.card(3)->isSelected());
}

} // namespace scan_page_collection_test
