// The scan preview driven as a user would: its buttons are tapped on a
// screen pushed onto the root navigation, over real scanned pages written
// to a temporary folder, with an owner that records what it is asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "scanning/MPScanPage.h"
#include "scanning/preview/testing/MPScanPreviewSinglePageCollection.h"
#include "scanning/preview/MPScanPreviewVariants.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace scan_preview_test {

using platform::Rect;
using platform::UserInterfaceIdiom;

// A page whose scanned data (and preview, as the scan screen hands pages
// over) is a JPEG of the given pixel size, in a grey that tells the pages
// apart on screenshots.
std::shared_ptr<MPScanPage> writtenPage(unsigned index, int width, int height, double grey)
{
    auto page = std::make_shared<MPScanPage>(index);
    // One pixel per unit of size, so a 600 by 800 page gives a JPEG of exactly that many pixels
    // and the crop tests can compare pixel sizes without rounding.
    platform::ImageRenderer renderer({ double(width), double(height) }, 1);
    auto& context = renderer.context();
    context.setFillColor(platform::Color::white(grey));
    context.fillRect({ 0, 0, double(width), double(height) });
    context.setFillColor(platform::Color::white(0.2));
    // For a 600 by 800 page this darker bar spans x 60 to 540 and y 80 to 144, so a page is not
    // one flat colour.
    context.fillRect({ width * 0.1, height * 0.1, width * 0.8, height * 0.08 });
    auto image = renderer.image();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return a page.
    EXPECT_TRUE(page->appendScannedData(image->jpegData(0.9)));
    page->synchronize();
    page->setPreviewImage(image);
    return page;
}

// Data source and delegate: the pages, and a line for every request.
class RecordingOwner final : public MPScanPreviewDataSource, public MPScanPreviewControllerDelegate {
public:
    // Public, so that a test can change the list first and then tell the preview about it through
    // the dataSourceDid... calls.
    std::vector<std::shared_ptr<MPScanPage>> pages;
    // In order of arrival. Tests compare the whole vector, so an extra, missing or reordered
    // request fails them.
    std::vector<std::string> requests;
    // Off makes the owner look as if it lacked the optional rescan method, which is a different
    // case from having it and answering no through canRescan.
    bool answersRescan { true };
    bool canRescan { true };
    // Empty means the owner does not implement scanSource at all. That must stay apart from 0,
    // since scanSource() falls back to 0 when nothing is set.
    std::optional<int> source;

    std::vector<std::shared_ptr<MPScanPage>> scanPages() override { return pages; }
    void movePageAtIndex(std::size_t from, std::size_t to) override
    {
        requests.push_back("move " + std::to_string(from) + " " + std::to_string(to));
        // Hold the page before erasing its slot, otherwise the list might drop the last reference
        // to it.
        auto page = pages[from];
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(from));
        // The target index counts in the list after the removal. With A B C D, moving 0 to 3 first
        // leaves B C D, then inserts at 3 and gives B C D A. Neither index is checked, so both
        // must be below the page count.
        pages.insert(pages.begin() + static_cast<std::ptrdiff_t>(to), page);
    }
    bool implementsScanSource() const override { return source.has_value(); }
    int scanSource() override { return source.value_or(0); }

    bool implementsWantToScanNextPage() const override { return true; }
    void scanPreviewControllerWantToScanNextPage(MPScanPreviewController&) override { requests.push_back("next page"); }
    bool implementsWantToDiscardPage() const override { return true; }
    void scanPreviewControllerWantToDiscardPageAtIndex(MPScanPreviewController&, std::size_t index) override
    {
        // Only noted down: the page stays in the list, so a test that needs it gone removes it
        // itself and notifies the preview.
        requests.push_back("discard " + std::to_string(index));
    }
    bool implementsWantToDiscardAllPages() const override { return true; }
    void scanPreviewControllerWantToDiscardAllPages(MPScanPreviewController&) override { requests.push_back("discard all"); }
    bool implementsWantToSaveAllPages() const override { return true; }
    void scanPreviewControllerWantToSaveAllPages(MPScanPreviewController&) override { requests.push_back("save"); }
    bool implementsWantToRotateImage() const override { return true; }
    void scanPreviewControllerWantToRotateImageAtIndex(MPScanPreviewController&, std::size_t index, int direction,
        const std::function<void()>& completion) override
    {
        // The suffix makes a passed completion visible in the comparison. The completion itself is
        // not called.
        requests.push_back("rotate " + std::to_string(index) + " " + std::to_string(direction) + (completion ? " with block" : ""));
    }
    bool implementsCanRescanLastPage() const override { return answersRescan; }
    bool scanPreviewControllerCanRescanLastPage(MPScanPreviewController&) override { return canRescan; }
};

// Sends the touch-up action straight to the button, without going through the window's touch
// handling. A null button fails the test, but the assertion returns from this helper only, so the
// calling test carries on.
void tap(const std::shared_ptr<platform::Button>& button)
{
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
}

// The preview pushed over a first screen of the root navigation, in a key
// window of the idiom's size.
// The key window of the idiom's size with a navigation as its root; the
// device takes the idiom for the stage's life.
struct NavigationWindow {
    explicit NavigationWindow(UserInterfaceIdiom idiom)
    {
        // Has to come before any controller is made, because the preview factory picks its class
        // by the current idiom.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        // The empty first controller gives the preview something to be popped back to; once it is
        // popped, the stack holds one controller.
        navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    // Clears the idiom instead of setting it back to a fixed one, so the choice does not leak into
    // the next test.
    ~NavigationWindow()
    {
        window->setHidden(true);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
};

// With `withScanPageCollection` off, the preview gets the one-page test
// collection.
struct PreviewStage {
    // Builds the whole scene in dependency order: idiom and window first, then the collection
    // factory, the pages, and last the preview, which is configured and pushed. When it returns,
    // the screen is laid out and ready for taps.
    explicit PreviewStage(UserInterfaceIdiom idiom, std::size_t pageCount, std::shared_ptr<RecordingOwner> withOwner = nullptr,
        bool withScanPageCollection = false, bool showsCoachmark = false)
        : stage(idiom)
        , owner(withOwner ? withOwner : std::make_shared<RecordingOwner>())
    {
        // The factory is shared by the process, so it is set before the preview is made and
        // emptied again in the destructor. Left empty, as with withScanPageCollection on, the
        // preview uses the scan page collection.
        if (!withScanPageCollection)
            MPScanPreviewPageCollection::factory() = [] { return std::make_shared<MPScanPreviewSinglePageCollection>(); };
        // Only fills up what is missing, so an owner that arrives with pages keeps them. Page
        // numbers start at 1 while list indexes start at 0, and the greys step down 0.9, 0.75,
        // 0.6, 0.45.
        for (std::size_t i = owner->pages.size(); i < pageCount; ++i)
            owner->pages.push_back(writtenPage(unsigned(i + 1), 600, 800, 0.9 - 0.15 * double(i)));
        preview = MPScanPreviewController::scanPreviewController();
        preview->setTitle("Preview");
        // Owner and coachmark flag are set before the push, because showing the screen already
        // reads them: the coachmark's default is checked directly after construction.
        preview->setDataSource(owner);
        preview->setDelegate(owner);
        preview->setShowsCoachmark(showsCoachmark);
        // Pushed without animation, so that the screen is in place before the layout below.
        stage.navigation->pushViewController(preview, false);
        stage.window->layoutIfNeeded();
    }
    // Runs before the members go, so the factory is emptied first; the stage, declared first, is
    // destroyed last and then hides the window and clears the idiom.
    ~PreviewStage() { MPScanPreviewPageCollection::factory() = nullptr; }
    // A copy would clear the shared factory and idiom a second time, possibly under a stage still
    // in use.
    PreviewStage(const PreviewStage&) = delete;
    PreviewStage& operator=(const PreviewStage&) = delete;
    // Valid only for a stage built with withScanPageCollection off. The cast is unchecked, so
    // tests over the scan page collection must go through scannedCollectionController() instead.
    MPScanPreviewSinglePageCollection& collection()
    {
        return static_cast<MPScanPreviewSinglePageCollection&>(*preview->scannedCollectionController());
    }
    NavigationWindow stage;
    std::shared_ptr<RecordingOwner> owner;
    std::shared_ptr<MPScanPreviewController> preview;
};

// Gives each test a temporary container and an analytics client that sends nothing. A test that
// wants to see hits replaces the transport itself, and TearDown removes whichever one is set.
class ScanPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        // Analytics starts switched off, whatever an earlier test stored; the crop screen view
        // test turns it on for itself.
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
    }
    void TearDown() override { MPGANClient::sharedInstance()->setTransport(nullptr); }
    // A member, so it exists before SetUp touches the user defaults and lasts until TearDown is
    // done.
    platform::testing::TemporaryContainer m_container;
};

const UserInterfaceIdiom kBothIdioms[] = { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad };

TEST_F(ScanPreviewTest, TheFactoryChoosesTheVariantByIdiom)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    EXPECT_TRUE(MPScanPreviewController::scanPreviewController()->isKindOfClass(MPiPadScanPreviewController::staticClass()));
    platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    EXPECT_TRUE(MPScanPreviewController::scanPreviewController()->isKindOfClass(MPiPhoneScanPreviewController::staticClass()));
    // Without a set idiom the factory falls back to the phone variant. Clearing it here also
    // cleans up, as this test has no stage to do so.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    EXPECT_TRUE(MPScanPreviewController::scanPreviewController()->isKindOfClass(MPiPhoneScanPreviewController::staticClass()));
}

TEST_F(ScanPreviewTest, TheDeleteSheetOffersWhatThePageCountAllows)
{
    struct Case {
        UserInterfaceIdiom idiom;
        std::size_t pages;
        std::vector<std::string> buttons;
        // The sheet's index of its cancel button, or -1 when it has none. On the phone it equals
        // the number of entries in buttons, because numberOfButtons() does not count the cancel
        // button.
        long cancelIndex;
        // An index into buttons, which picks the action to tap.
        long tapped;
        std::string request;
    };
    const Case cases[] = {
        { UserInterfaceIdiom::Phone, 1, { "Discard" }, 1, 0, "discard 0" },
        { UserInterfaceIdiom::Phone, 3, { "Delete All Pages", "Discard Current Page" }, 2, 0, "discard all" },
        { UserInterfaceIdiom::Phone, 3, { "Delete All Pages", "Discard Current Page" }, 2, 1, "discard 2" },
        { UserInterfaceIdiom::Pad, 1, { "Discard" }, -1, 0, "discard 0" },
        { UserInterfaceIdiom::Pad, 3, { "Delete All Pages", "Discard Current Page" }, -1, 0, "discard all" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, button " + std::to_string(c.tapped));
        PreviewStage s(c.idiom, c.pages);
        // Going to the last page makes the index in the request meaningful: with three pages the
        // current page is 2, so a preview that sent a fixed 0 would fail the "discard 2" case.
        s.collection().showPageAtIndex(c.pages - 1);
        tap(s.preview->barTrashButton());
        auto sheet = s.preview->trashActionController();
        ASSERT_TRUE(sheet);
        std::vector<std::string> titles;
        // A button without a title becomes "?", which shows up as a mismatch in the comparison
        // below.
        for (unsigned i = 0; i < sheet->numberOfButtons(); ++i)
            titles.push_back(sheet->buttonTitleAtIndex(i).value_or("?"));
        EXPECT_EQ(titles, c.buttons);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex) << "a cancel button on the phone only";
        auto content = sheet->actionContentViewController();
        // at() throws for a wrong index in the table, which fails the test rather than reading
        // past the buttons.
        content->doButtonTap(*content->buttons().at(std::size_t(c.tapped)));
        EXPECT_EQ(s.owner->requests, std::vector<std::string> { c.request });
        EXPECT_FALSE(s.preview->trashActionController()) << "the sheet is let go";
    }
}

TEST_F(ScanPreviewTest, TheTabletSheetTitleSaysWhereThePagesCameFrom)
{
    struct Case {
        std::optional<int> source;
        const char* title;
    };
    // The last case matters most. The owner's scanSource() would return 0 there, the value that
    // gives the "scanned" title, so the plain title proves that the preview asks
    // implementsScanSource() first.
    for (const Case& c : { Case { 0, "This will delete the scanned document." }, Case { 1, "This will delete the document." },
             Case { std::nullopt, "This will delete the document." } }) {
        auto owner = std::make_shared<RecordingOwner>();
        owner->source = c.source;
        PreviewStage s(UserInterfaceIdiom::Pad, 2, owner);
        tap(s.preview->barTrashButton());
        ASSERT_TRUE(s.preview->trashActionController());
        EXPECT_EQ(s.preview->trashActionController()->actionTitle(), c.title);
    }
}

TEST_F(ScanPreviewTest, CancellingTheSheetAsksNothing)
{
    // On the phone, since the tablet's sheet has no cancel button to tap.
    PreviewStage s(UserInterfaceIdiom::Phone, 3);
    tap(s.preview->barTrashButton());
    auto sheet = s.preview->trashActionController();
    ASSERT_TRUE(sheet);
    tap(sheet->actionContentViewController()->cancelButton());
    EXPECT_TRUE(s.owner->requests.empty());
    EXPECT_FALSE(s.preview->trashActionController());
}

TEST_F(ScanPreviewTest, RotateLeftSendsOneAndRotateRightMinusOne)
{
    for (auto idiom : kBothIdioms) {
        PreviewStage s(idiom, 3);
        // The middle page, so the 1 in both requests can only come from the current page and not
        // from a default of first or last.
        s.collection().showPageAtIndex(1);
        tap(s.preview->barRotateLeftButton());
        tap(s.preview->barRotateRightButton());
        EXPECT_EQ(s.owner->requests, (std::vector<std::string> { "rotate 1 1", "rotate 1 -1" })) << "no completion block passed";
        EXPECT_TRUE(MPGANEnvironment::environment().scanInfo()["Rotate Key"].boolValue());
    }
}

TEST_F(ScanPreviewTest, ApplyToAllThenRevertRestoresEachPagesOwnRectangle)
{
    // Fractions of the page as x, y, width and height, with y counted from the bottom: { 0, 0.5,
    // 1, 0.5 } is the upper half. All three differ, so a rectangle restored to the wrong page is
    // noticed.
    const Rect own[] = { { 0.1, 0.1, 0.8, 0.8 }, { 0, 0.5, 1, 0.5 }, { 0.2, 0, 0.6, 1 } };
    for (auto idiom : kBothIdioms) {
        PreviewStage s(idiom, 3);
        tap(s.preview->barCropButton());
        ASSERT_EQ(s.preview->currentMode(), MPScanPreviewModeCropping);
        auto applyToAll = s.preview->applyToAllButton();
        ASSERT_TRUE(applyToAll);
        EXPECT_FALSE(applyToAll->isHidden()) << "three pages of one size";
        for (std::size_t i = 0; i < 3; ++i) {
            // The change applies to the current page, so each page has to be shown before it gets
            // its rectangle.
            s.collection().showPageAtIndex(i);
            s.collection().changeCropRectOfCurrentPage(own[i]);
        }
        // Apply to All copies the current page's rectangle. Page 1 is chosen, so own[1] is
        // expected everywhere afterwards.
        s.collection().showPageAtIndex(1);
        tap(applyToAll);
        EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Revert to Custom");
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.collection().cropRectForPageIndex(i), own[1]) << i;
        // The same button now reverts. Its title tells which of the two a tap will do, and that is
        // why the title is checked after both taps.
        tap(applyToAll);
        EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Apply to All");
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(s.collection().cropRectForPageIndex(i), own[i]) << i;
    }
}

TEST_F(ScanPreviewTest, AHandAdjustmentAfterApplyToAllDropsTheRevert)
{
    PreviewStage s(UserInterfaceIdiom::Phone, 2);
    tap(s.preview->barCropButton());
    // Page 0 is current here. The tap below copies its rectangle to page 1 and keeps the earlier
    // ones for a revert.
    s.collection().changeCropRectOfCurrentPage({ 0.1, 0.1, 0.5, 0.5 });
    auto applyToAll = s.preview->applyToAllButton();
    tap(applyToAll);
    ASSERT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Revert to Custom");
    const Rect adjusted { 0.2, 0.2, 0.3, 0.3 };
    s.collection().changeCropRectOfCurrentPage(adjusted);
    EXPECT_EQ(applyToAll->titleForState(platform::ControlStateNormal), "Apply to All");
    // These are the rectangles kept for the revert. They must go as soon as the user adjusts a
    // page by hand, or a later revert would overwrite that adjustment.
    EXPECT_TRUE(s.preview->customCropRects().empty());
    tap(applyToAll); // applies the adjusted rectangle; nothing earlier comes back
    // Page 1 was never adjusted by hand, so finding the new rectangle there shows that the second
    // tap applied and did not revert.
    EXPECT_EQ(s.collection().cropRectForPageIndex(1), adjusted);
}

TEST_F(ScanPreviewTest, CropModeWithOnePageOffersNoApplyToAllAndCollapsesThePhoneBar)
{
    PreviewStage s(UserInterfaceIdiom::Phone, 1);
    // The unchecked cast relies on the stage's idiom, for which the factory makes the phone class.
    auto& phone = static_cast<MPiPhoneScanPreviewController&>(*s.preview);
    tap(s.preview->barCropButton());
    EXPECT_TRUE(s.preview->applyToAllButton()->isHidden());
    EXPECT_EQ(phone.barHeightConstraint()->constant(), 0);
    EXPECT_EQ(s.preview->title(), "Adjust Boundaries");
    tap(s.preview->barCancelButton());
    EXPECT_EQ(s.preview->currentMode(), MPScanPreviewModeBrowsing);
    EXPECT_EQ(phone.barHeightConstraint()->constant(), MPiPhoneScanPreviewController::kControlsBarHeight);
    EXPECT_EQ(s.preview->title(), "Preview");
}

TEST_F(ScanPreviewTest, RearrangeDoneAppliesTheMovesInOrderAndCancelNone)
{
    for (auto idiom : kBothIdioms) {
        for (bool done : { true, false }) {
            PreviewStage s(idiom, 4);
            // A copy of the pointers, so the checks below compare which page sits where and not
            // what the pages contain.
            const auto before = s.owner->pages;
            tap(s.preview->barRearrangeButton());
            ASSERT_EQ(s.preview->currentMode(), MPScanPreviewModeRearranging);
            auto overlay = s.preview->rearrangeController();
            ASSERT_TRUE(overlay);
            // Calls the overlay the way its pages view reports a finished drag: from index, then
            // to index. The second move counts in the order left by the first one.
            overlay->previewView(*overlay->pagesView(), 0, 3);
            overlay->previewView(*overlay->pagesView(), 2, 0);
            EXPECT_TRUE(s.owner->requests.empty()) << "nothing moves before Done";
            // The casts give both branches one type, which the conditional expression needs.
            tap(done ? std::shared_ptr<platform::Button>(s.preview->barDoneButton()) : std::shared_ptr<platform::Button>(s.preview->barCancelButton()));
            EXPECT_EQ(s.preview->currentMode(), MPScanPreviewModeBrowsing);
            EXPECT_FALSE(s.preview->rearrangeController());
            if (done) {
                EXPECT_EQ(s.owner->requests, (std::vector<std::string> { "move 0 3", "move 2 0" }));
                // Pages 0 1 2 3 become 1 2 3 0 after the first move. The second takes index 2,
                // which is now page 3, to the front: 3 1 2 0. Applied in the other order, the
                // moves would give a different list.
                EXPECT_EQ(s.owner->pages, (std::vector { before[3], before[1], before[2], before[0] }));
            } else {
                EXPECT_TRUE(s.owner->requests.empty());
                EXPECT_EQ(s.owner->pages, before);
            }
        }
    }
}

TEST_F(ScanPreviewTest, APageDraggedInTheOverlayMovesForTheOwnerOnDone)
{
    PreviewStage s(UserInterfaceIdiom::Phone, 4);
    const auto before = s.owner->pages;
    tap(s.preview->barRearrangeButton());
    auto overlay = s.preview->rearrangeController();
    ASSERT_TRUE(overlay);
    auto window = s.stage.window;
    // The page views need their final frames before their centres are converted to window
    // coordinates.
    window->layoutIfNeeded();
    ASSERT_TRUE(window->isUserInteractionEnabled());
    auto first = overlay->pagesView()->pageViewAtIndex(0);
    ASSERT_TRUE(first);
    // A long press lifts the first page; it is dragged past the last slot.
    platform::Point finger = first->convertPointTo(first->bounds().center(), window.get());
    // A made-up time in seconds that is handed to each touch call, so the long press needs no real
    // waiting. Only the differences count.
    double clock = 50;
    window->touchDown(finger, clock);
    // The finger rests for a quarter of a second without moving; the tick then lets the window
    // notice the hold, so that what follows is a drag of the lifted page.
    clock += 0.25;
    window->tick(clock);
    const platform::Point target = overlay->pagesView()->pageViewAtIndex(3)->convertPointTo(
        overlay->pagesView()->pageViewAtIndex(3)->bounds().center(), window.get());
    // Steps of 10 to the right until the finger reaches or just passes the centre of the last
    // slot, by less than 10. Only x changes, so the loop relies on the last slot lying to the
    // right of the first.
    while (finger.x < target.x) {
        finger.x += 10;
        clock += 0.05;
        window->touchMove(finger, clock);
    }
    clock += 0.05;
    window->touchUp(finger, clock);
    // The whole drag counts as a single move from 0 to 3, not as one move for each slot passed on
    // the way.
    EXPECT_EQ(overlay->indexOrder(), (std::vector<MPScanRearrangeMove> { { 0, 3 } }));
    EXPECT_TRUE(s.owner->requests.empty());
    tap(s.preview->barDoneButton());
    EXPECT_EQ(s.owner->requests, (std::vector<std::string> { "move 0 3" }));
    EXPECT_EQ(s.owner->pages, (std::vector { before[1], before[2], before[3], before[0] }));
}

TEST_F(ScanPreviewTest, TheBackButtonShowsOnlyOnTheLastPageWhileBrowsing)
{
    for (auto idiom : kBothIdioms) {
        PreviewStage s(idiom, 3);
        auto back = s.preview->backButton();
        // True only if the left item exists and holds this very button, since crop mode puts its
        // Cancel in the same place.
        auto leftIsBack = [&] {
            auto left = s.preview->navigationItem().leftBarButtonItem();
            return left && left->customView() == back;
        };
        s.collection().showPageAtIndex(2);
        EXPECT_EQ(back->alpha(), 1);
        EXPECT_TRUE(leftIsBack());
        s.collection().showPageAtIndex(0);
        EXPECT_EQ(back->alpha(), 0);
        EXPECT_FALSE(s.preview->navigationItem().leftBarButtonItem()) << "removed once faded out";
        // Stands for a swipe still under way: reaching the last page is not enough to show the
        // button while the pages move.
        s.collection().setScrolling(true);
        s.collection().showPageAtIndex(2);
        EXPECT_EQ(back->alpha(), 0) << "not while the pages still move";
        s.collection().setScrolling(false);
        // The page is shown again now that nothing scrolls, so the preview looks at its state once
        // more.
        s.collection().showPageAtIndex(2);
        EXPECT_EQ(back->alpha(), 1);
        tap(s.preview->barCropButton());
        EXPECT_FALSE(leftIsBack()) << "Cancel takes its place in crop mode";
        tap(s.preview->barCancelButton());
        EXPECT_EQ(back->alpha(), 1);
        EXPECT_TRUE(leftIsBack());
        tap(back);
        // Only the empty first controller is left. The stage still holds the preview, so it
        // outlives the pop.
        EXPECT_EQ(s.stage.navigation->viewControllers().size(), 1u);
        EXPECT_TRUE(MPGANEnvironment::environment().scanInfo()["Back To Adjust"].boolValue());
    }
}

TEST_F(ScanPreviewTest, AnOwnerThatDoesNotAnswerNeverSeesTheBackButton)
{
    struct Case {
        bool answers;
        bool can;
    };
    // The button needs both: an owner that implements the question and an answer of yes. Each case
    // takes away one of them.
    for (const Case& c : { Case { false, true }, Case { true, false } }) {
        auto owner = std::make_shared<RecordingOwner>();
        owner->answersRescan = c.answers;
        owner->canRescan = c.can;
        PreviewStage s(UserInterfaceIdiom::Phone, 2, owner);
        s.collection().showPageAtIndex(1);
        auto back = s.preview->backButton();
        // Either way of removing the button counts, as faded out and hidden look the same to the
        // user.
        EXPECT_TRUE(back->alpha() == 0 || back->isHidden()) << c.answers << c.can;
    }
}

// The screen is shown again for each scan: a rescan refused once (a feeder
// scan) does not hide the back button for a later one that allows it.
TEST_F(ScanPreviewTest, TheBackButtonComesBackWhenTheScreenShowsAgainWithARescanAllowed)
{
    for (auto idiom : kBothIdioms) {
        auto owner = std::make_shared<RecordingOwner>();
        owner->canRescan = false;
        PreviewStage s(idiom, 2, owner);
        s.collection().showPageAtIndex(1);
        auto back = s.preview->backButton();
        EXPECT_TRUE(back->isHidden());
        // The stage keeps the preview alive, so the very same screen is pushed again below and has
        // to ask the owner anew.
        s.stage.navigation->popViewController(false);
        owner->canRescan = true;
        s.stage.navigation->pushViewController(s.preview, false);
        s.stage.window->layoutIfNeeded();
        // The button also depends on the current page, so the last one is shown again before
        // checking.
        s.collection().showPageAtIndex(1);
        EXPECT_FALSE(back->isHidden());
        EXPECT_EQ(back->alpha(), 1);
    }
}

TEST_F(ScanPreviewTest, TrashAndRotateStayDisabledOnceAllPagesAreDeleted)
{
    // Deleting everything at once and deleting the only page reach the preview as different
    // notifications, and both must leave the buttons disabled.
    for (bool all : { true, false }) {
        PreviewStage s(UserInterfaceIdiom::Phone, 1);
        // The owner's list changes before the preview is told, so whatever the preview reads
        // during the notification is already up to date.
        s.owner->pages.clear();
        if (all)
            s.preview->dataSourceDidDeleteAllPages();
        else
            s.preview->dataSourceDidDeletePageAtIndex(0);
        for (const auto& button : { s.preview->barTrashButton(), s.preview->barRotateLeftButton(), s.preview->barRotateRightButton() })
            EXPECT_FALSE(button->isEnabled()) << all;
        s.owner->pages.push_back(writtenPage(7, 60, 80, 0.5));
        s.preview->dataSourceDidAddPageAtIndex(0);
        EXPECT_FALSE(s.preview->barTrashButton()->isEnabled()) << "until the screen comes on screen anew";
        // Covering the screen with another controller and popping that makes the preview appear
        // anew, which is when the buttons are enabled again.
        s.stage.navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
        s.stage.navigation->popViewController(false);
        EXPECT_TRUE(s.preview->barTrashButton()->isEnabled());
    }
}

TEST_F(ScanPreviewTest, AnAddedPageBecomesCurrentAndAddPageAsksTheOwner)
{
    PreviewStage s(UserInterfaceIdiom::Phone, 2);
    s.owner->pages.push_back(writtenPage(3, 60, 80, 0.5));
    s.preview->dataSourceDidAddPageAtIndex(2);
    // The added page has index 2, so the preview has moved on from the first page by itself.
    EXPECT_EQ(s.preview->scannedCollectionController()->currentPageIndex(), 2u);
    tap(s.preview->addPageButton());
    tap(s.preview->barSaveButton());
    EXPECT_EQ(s.owner->requests, (std::vector<std::string> { "next page", "save" }));
}

// A cropped page whose file cannot be read must not stop the crop: the
// processing indicator goes, the screen returns to browsing and the page
// stays with its owner as it was. Unreadable either before the crop (its
// scanned data) or after it (what the crop wrote).
TEST_F(ScanPreviewTest, AnUnreadableCroppedPageIsKeptAndTheIndicatorGoes)
{
    for (bool damagedBeforeCrop : { true, false }) {
        SCOPED_TRACE(damagedBeforeCrop ? "scanned data unreadable" : "cropped file unreadable");
        PreviewStage s(UserInterfaceIdiom::Phone, 2);
        auto broken = s.owner->pages[1];
        // Copied up front, so the later checks read the original file even if the page were to
        // point elsewhere.
        const std::string brokenPath = broken->pathToScannedData();
        if (damagedBeforeCrop) {
            // Truncating replaces the JPEG with plain text. The stream closes at the end of this
            // block, so the text is on disk before the file is read back below.
            std::ofstream damage(brokenPath, std::ios::binary | std::ios::trunc);
            damage << "not a picture";
        } else {
            // The crop of the second page leaves a file that is no picture.
            auto manager = MPImageProcessingManager::sharedImageProcessingManager();
            // Replaces the cropping step. The second page gets a made-up result while the first
            // still goes through the real manager. The processor keeps this function, so the
            // function holds the processor weakly; a strong pointer would form a cycle and neither
            // would be freed.
            s.preview->pagesCropProcessor()->setCropperForTesting(
                [manager, brokenPath, processor = std::weak_ptr(s.preview->pagesCropProcessor())](const std::string& path,
                    const platform::Rect& rect, MPImageProcessingManager::CropCompletion completion) {
                    if (path != brokenPath) {
                        manager->cropImageAtPath(path, rect, processor, std::move(completion));
                        return;
                    }
                    const std::string output = path + ".cropped";
                    // The temporary stream closes at the end of this statement, so the file is
                    // complete before the completion hears of it.
                    std::ofstream(output, std::ios::binary) << "not a picture";
                    // Reports success with no error although the output is no picture, so the
                    // problem can only be found when the result is read.
                    completion(output, std::nullopt);
                });
        }
        // Taken after any damage, so these are the text bytes in the first case and the intact
        // JPEG in the second. Either way the page must end up with the same bytes.
        const auto brokenBytes = platform::FileManager::contentsOfFile(brokenPath);
        ASSERT_TRUE(brokenBytes);
        tap(s.preview->barCropButton());
        // Both pages get a crop, as the failure of one must not cost the other its own. The upper
        // half of 800 rows leaves 400.
        s.collection().changeCropRectOfCurrentPage({ 0, 0.5, 1, 0.5 });
        s.collection().showPageAtIndex(1);
        s.collection().changeCropRectOfCurrentPage({ 0, 0.5, 1, 0.5 });
        tap(s.preview->barDoneButton());
        // Fetched right after the tap, before the run loop turns, while the crop is still under
        // way.
        auto progress = s.preview->activityController();
        EXPECT_EQ(progress->message(), "Processing…");
        EXPECT_TRUE(progress->view()->window()) << "the indicator is up while the pages are cropped";
        ASSERT_TRUE(platform::testing::spinUntil([&] { return s.preview->currentMode() == MPScanPreviewModeBrowsing; }));
        // The indicator may leave the window later than the mode changes, so it gets its own wait.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !progress->view()->window(); }));
        ASSERT_EQ(s.owner->pages.size(), 2u);
        EXPECT_EQ(s.owner->pages[1], broken);
        const auto keptBytes = platform::FileManager::contentsOfFile(brokenPath);
        ASSERT_TRUE(keptBytes);
        // Compared inside EXPECT_TRUE, so a failure prints the message and not the bytes of two
        // files.
        EXPECT_TRUE(keptBytes.value() == brokenBytes.value()) << "the page keeps its own file";
        auto cropped = platform::Image::fromFile(s.owner->pages[0]->pathToScannedData());
        ASSERT_TRUE(cropped);
        EXPECT_EQ(cropped->pixelHeight(), 400) << "the readable page was cropped to its upper half";
    }
}

TEST_F(ScanPreviewTest, RearrangeIsOfferedFromTwoPages)
{
    struct Case {
        UserInterfaceIdiom idiom;
        std::size_t pages;
        bool offered;
    };
    const Case cases[] = { { UserInterfaceIdiom::Phone, 1, false }, { UserInterfaceIdiom::Phone, 2, true },
        { UserInterfaceIdiom::Pad, 1, false }, { UserInterfaceIdiom::Pad, 2, true } };
    for (const auto& c : cases) {
        PreviewStage s(c.idiom, c.pages);
        auto rearrange = s.preview->barRearrangeButton();
        // The tablet hides the button, the phone disables it.
        const bool offered = c.idiom == UserInterfaceIdiom::Pad ? !rearrange->isHidden() : rearrange->isEnabled();
        EXPECT_EQ(offered, c.offered) << c.pages << " pages on " << (c.idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone");
    }
}

// The same screen over the scan page collection: a page added by the
// owner becomes current, and Done crops every page by its own rectangle.
TEST_F(ScanPreviewTest, WithTheScanPageCollectionDoneCropsEachPageByItsRectangle)
{
    // Here the collection factory stays empty, so stage.collection() must not be used in this
    // test.
    PreviewStage s(UserInterfaceIdiom::Phone, 2, nullptr, true);
    s.owner->pages.push_back(writtenPage(3, 600, 800, 0.5));
    s.preview->dataSourceDidAddPageAtIndex(2);
    s.stage.window->layoutIfNeeded();
    EXPECT_EQ(s.preview->scannedCollectionController()->currentPageIndex(), 2u);
    tap(s.preview->barCropButton());
    // On 600 by 800 pixels the upper half leaves 600 by 400 and the left half 300 by 800.
    const Rect upperHalf { 0, 0.5, 1, 0.5 }, leftHalf { 0, 0, 0.5, 1 };
    auto collection = s.preview->scannedCollectionController();
    // Rectangles are set by index without showing the pages. Page 1 gets none and must keep its
    // full 600 by 800, which shows that rectangles do not spill over to neighbours.
    collection->applyCropRectForPageAtIndex(upperHalf, 0);
    collection->applyCropRectForPageAtIndex(leftHalf, 2);
    tap(s.preview->barDoneButton());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return s.preview->currentMode() == MPScanPreviewModeBrowsing; }));
    struct Expected {
        std::size_t page;
        int width;
        int height;
    };
    for (const Expected& e : { Expected { 0, 600, 400 }, Expected { 1, 600, 800 }, Expected { 2, 300, 800 } }) {
        auto image = platform::Image::fromFile(s.owner->pages[e.page]->pathToScannedData());
        ASSERT_TRUE(image) << e.page;
        EXPECT_EQ(image->pixelWidth(), e.width) << e.page;
        EXPECT_EQ(image->pixelHeight(), e.height) << e.page;
    }
}

TEST_F(ScanPreviewTest, TheTabletCoachmarkComesOnceAndOnlyForAnOwnerThatWantsIt)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    {
        // In its own block, so that this stage is gone before the next one is built: two at once
        // would share the idiom and the collection factory, and the first to go would clear both.
        PreviewStage s(UserInterfaceIdiom::Pad, 2, nullptr, false, false);
        auto& pad = static_cast<MPiPadScanPreviewController&>(*s.preview);
        EXPECT_TRUE(pad.titleView()->hidesCoachmark());
        // Null and not merely false: an owner that does not want the coachmark must not use up its
        // one showing.
        EXPECT_TRUE(defaults->objectForKey(MPiPadScanPreviewController::kCoachmarkWasShownKey).isNull()) << "left untouched";
    }
    PreviewStage s(UserInterfaceIdiom::Pad, 2, nullptr, false, true);
    auto& pad = static_cast<MPiPadScanPreviewController&>(*s.preview);
    // The key is written as soon as the screen shows, with no tap needed.
    EXPECT_TRUE(defaults->boolForKey(MPiPadScanPreviewController::kCoachmarkWasShownKey));
    EXPECT_FALSE(pad.titleView()->hidesCoachmark());
    tap(s.preview->barCropButton());
    // The title view is fetched again for each check, because a mode change replaces it and an
    // older reference could point to a view no longer in use.
    EXPECT_TRUE(pad.titleView()->hidesCoachmark()) << "the new title view hides it in crop mode";
    EXPECT_EQ(pad.titleView()->titleLabel().text(), "Adjust Boundaries");
    tap(s.preview->barCancelButton());
    // The key is already set by now, yet the coachmark returns after crop mode: the key does not
    // end a showing that has begun.
    EXPECT_FALSE(pad.titleView()->hidesCoachmark());
}

TEST_F(ScanPreviewTest, TheCoachmarkKeyFollowsWhatTheBarShows)
{
    struct Case {
        double backAlpha;
        double rearrangeAlpha;
        const char* key;
    };
    // The number starts at 1, a missing back button adds 1 and a missing rearrange button adds 2,
    // so with both missing it is 4.
    const Case cases[] = { { 1, 1, "Capture_Preview_1~ipad" }, { 0, 1, "Capture_Preview_2~ipad" }, { 1, 0, "Capture_Preview_3~ipad" },
        { 0, 0, "Capture_Preview_4~ipad" } };
    PreviewStage s(UserInterfaceIdiom::Pad, 2);
    auto& pad = static_cast<MPiPadScanPreviewController&>(*s.preview);
    for (const auto& c : cases) {
        // Unhidden first, so that only the alpha values decide which key is chosen.
        s.preview->backButton()->setHidden(false);
        s.preview->backButton()->setAlpha(c.backAlpha);
        s.preview->barRearrangeButton()->setAlpha(c.rearrangeAlpha);
        EXPECT_EQ(pad.coachmarkName(), c.key);
    }
}

// The crop screen view leaves only while the user default is on, read
// again for each hit.
TEST_F(ScanPreviewTest, TheCropScreenViewIsSentOnlyWhileAnalyticsIsOn)
{
    // Guards hits, so that the transport may be called from another thread while the test counts.
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    MPGANEnvironment::environment().enableGATracking(true);
    // Counts the crop screen views received so far. A field is looked for before it is read, since
    // at() would throw for a hit without it.
    auto cropViews = [&] {
        std::lock_guard lock(mutex);
        std::size_t count = 0;
        for (const auto& hit : hits)
            if (hit.count("&t") && hit.at("&t") == "screenview" && hit.count("&cd") && hit.at("&cd") == "/scan/crop")
                ++count;
        return count;
    };
    PreviewStage s(UserInterfaceIdiom::Phone, 2);
    // Off after on shows that the default is read again, and on once more shows that the same
    // screen starts sending again.
    for (bool on : { true, false, true }) {
        platform::UserDefaults::standardUserDefaults()->setBool(on, kMPGANEnableKey);
        const std::size_t before = cropViews();
        tap(s.preview->barCropButton());
        tap(s.preview->barCancelButton());
        // Compared with the count from before the taps, so earlier rounds do not matter. There is
        // no wait here: the hit has to reach the transport before the taps return.
        EXPECT_EQ(cropViews(), before + (on ? 1 : 0)) << on;
    }
    // The environment is shared by the process, so tracking is switched off again for the tests
    // that follow.
    MPGANEnvironment::environment().enableGATracking(false);
}

TEST_F(ScanPreviewTest, LooksInCropModeOnPhoneAndTablet)
{
    struct Case {
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    for (const Case& c : { Case { UserInterfaceIdiom::Phone, "scan-preview-crop-phone.png" },
             Case { UserInterfaceIdiom::Pad, "scan-preview-crop-pad.png" } }) {
        // Drawn with the scan page collection, as the picture should show real pages and not the
        // one-page test collection.
        PreviewStage s(c.idiom, 2, nullptr, true);
        tap(s.preview->barCropButton());
        s.preview->scannedCollectionController()->applyCropRectForPageAtIndex({ 0.1, 0.2, 0.8, 0.6 }, 0);
        // Lays out once more, so that the changed crop rectangle is in place when the snapshot is
        // taken.
        s.stage.window->layoutIfNeeded();
        auto image = platform::snapshotView(*s.stage.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

namespace artwork {

// A resources folder without any artwork, as the main bundle's.
struct NoArtwork {
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("scan-preview-no-artwork-" + std::to_string(::getpid()));
    std::string previous;
    // Tells a variable that was not set from one set to an empty string, so the destructor can
    // restore either state exactly.
    bool hadPrevious { false };
    NoArtwork()
    {
        std::filesystem::create_directories(folder);
        if (const char* value = std::getenv("STEWARD_RESOURCES")) {
            // Copied at once, because the pointer from getenv may stop being valid when the
            // environment is changed below.
            previous = value;
            hadPrevious = true;
        }
        // The strings stay.
        if (hadPrevious)
            std::filesystem::copy(std::filesystem::path(previous) / "en.lproj", folder / "en.lproj", std::filesystem::copy_options::recursive);
        platform::environment::set("STEWARD_RESOURCES", folder.c_str());
        // The main bundle is reset after the variable has changed, so that it is looked up again
        // from the new folder.
        platform::Bundle::resetMainBundleForTesting();
    }
    ~NoArtwork()
    {
        if (hadPrevious)
            platform::environment::set("STEWARD_RESOURCES", previous.c_str());
        else
            platform::environment::unset("STEWARD_RESOURCES");
        // Order matters: the variable is restored first, then the bundle is reset, and only then
        // is the folder deleted, so the bundle is not left pointing at a folder that is gone.
        platform::Bundle::resetMainBundleForTesting();
        std::filesystem::remove_all(folder);
    }
};

// The WCAG relative luminance of an opaque colour.
double luminance(const platform::Color& c)
{
    // Undoes the sRGB curve for one channel between 0 and 1: dark values are simply divided, the
    // others go through the power.
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrast(const platform::Color& a, const platform::Color& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace artwork

TEST_F(ScanPreviewTest, WithoutItsPictureTheAddPageButtonShowsAReadableTitle)
{
    using namespace artwork;
    // Declared before the loop, so it is in force when each stage is built and ends after the last
    // one is gone.
    NoArtwork resources;
    for (auto idiom : kBothIdioms) {
        PreviewStage s(idiom, 1);
        auto add = s.preview->addPageButton();
        ASSERT_TRUE(add);
        // A precondition: with a picture present, the title check below would say nothing about
        // the fallback.
        ASSERT_FALSE(add->imageForState(platform::ControlStateNormal)) << "the test's resources hold no artwork";
        EXPECT_EQ(add->titleForState(platform::ControlStateNormal), "Add");
        // The tablet's button floats over the preview's light grey, the
        // phone's stands in the white controls bar: large text (3:1).
        const platform::Color behind = idiom == UserInterfaceIdiom::Pad ? platform::Color::white(0.96) : platform::Color::whiteColor();
        // On white the title's luminance may be at most 1.05 / 3 - 0.05 = 0.30. The tablet's grey
        // has a luminance of about 0.91, which lowers the limit to about 0.27.
        EXPECT_GE(contrast(add->currentTitleColor(), behind), 3.0) << (idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone");
    }
}

} // namespace scan_preview_test
