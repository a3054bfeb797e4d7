// The photos source and the photo grid, driven by taps in a window on a
// folder-backed photo library: choosing an album, one photo, and several
// photos in selection mode, on the phone and the tablet; no albums with
// access granted; the analytics the
// screens send, and a pushed grid reloading in the foreground.

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/MPAssetCollectionViewCell.h"
#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPNoAccessToPhotosViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPPhotosContentHolder.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/TableView.h"
#include "ui/MPEmptyHolderViewController.h"

namespace photo_screens_test {

using documents_screens_testing::NavigationStage;
using platform::IndexPath;
using platform::UserInterfaceIdiom;

// Records what both screens report, in order of arrival. Later steps reuse the album recorded by a
// row tap, so groups[0] may be read only after such a tap.
struct RecordingPhotoDelegate : IMPPhotosContentHolderDelegate, MPAssetsGroupViewControllerDelegate {
    void photoContentHolderDidSelectGroup(MPPhotosContentHolder&, const MPAssetsGroupRef& group) override { groups.push_back(group); }
    void photoContentHolderDidDeleteGroups(MPPhotosContentHolder&) override { ++deletions; }
    void assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController&, const std::vector<MPAssetRef>& assets) override
    {
        // One entry per call, each holding all the photos of that call, so a test can tell one
        // choice of two photos from two choices of one.
        choices.push_back(assets);
    }
    std::vector<MPAssetsGroupRef> groups;
    int deletions { 0 };
    std::vector<std::vector<MPAssetRef>> choices;
};

// Each test runs once per idiom. The helpers open the album list and then a grid on the same
// stage, and the shared delegate carries the album from the first to the second.
class PhotoScreens : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    // The counts matter: showGrid waits for exactly three photos, so it works only with Trip, and
    // showAlbums waits for at least two albums.
    void SetUp() override
    {
        // An album of three photos and one of a single photo.
        m_library.jpeg("Trip/a.jpg", "2019:05:01 10:00:00");
        m_library.jpeg("Trip/b.jpg", "2019:05:02 10:00:00");
        m_library.jpeg("Trip/c.jpg", "2019:05:03 10:00:00");
        m_library.jpeg("Zoo/z.jpg", "2018:01:01 10:00:00");
    }

    // The holder on screen with its album list filled.
    std::shared_ptr<MPPhotosContentHolder> showAlbums(NavigationStage& stage)
    {
        auto holder = MPPhotosContentHolder::initWithAssetsLibrary(MPAssetsLibrary::assetsLibrary(), 0);
        holder->setDelegate(delegate);
        stage.push(holder);
        // EXPECT is used here, not ASSERT, because a fatal assertion needs a function returning
        // void. After a timeout the test goes on with the holder as it is.
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            stage.window->layoutIfNeeded();
            // One row per album; the walk finds Trip and Zoo at least.
            const auto& list = holder->successPresenter();
            // Comparing rows with the library's groups keeps a half-filled list from passing. The
            // presenter is tested first, so the list is not read before the holder has chosen a
            // screen.
            return holder->presenter() && list->numberOfRows() >= 2
                && list->numberOfRows() == static_cast<int>(list->assetsLibrary()->groups().size());
        }, 10));
        return holder;
    }

    // The row showing `name` in the album list.
    static std::shared_ptr<platform::TableViewCell> rowNamed(MPPhotosContentHolder& holder, const std::string& name)
    {
        auto table = holder.successPresenter()->tableView();
        // Rows without a cell are skipped, so null means that no row with a cell has this name.
        // Callers have to test the result or wait for it.
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (auto cell = table->cellForRow(IndexPath::forRow(row, 0)); cell && cell->textLabel().text() == name)
                return cell;
        return nullptr;
    }

    // The grid of `group` pushed as the album task pushes it, filled.
    std::shared_ptr<MPAssetsGroupViewController> showGrid(NavigationStage& stage, const MPAssetsGroupRef& group, bool multiple)
    {
        // Presenting style 0 gives the tablet grid and 1 the phone grid; OneTappedPhotoGoesAtOnce
        // checks the resulting classes.
        auto grid = MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(stage.pad() ? 0 : 1);
        // Selection, delegate and album are all set before the push, so the grid is fully set up
        // when its view comes on screen.
        grid->setMultipleSelectionEnabled(multiple);
        grid->setDelegate(delegate);
        grid->updateWithAssetsGroup(group);
        stage.push(grid);
        EXPECT_TRUE(platform::testing::spinUntil([&] {
            stage.window->layoutIfNeeded();
            // The item count alone is not enough: a tap needs a real cell, so the wait also asks
            // for the last one, item 2.
            return grid->collectionView()->numberOfItems(0) == 3 && grid->collectionView()->cellForItem(IndexPath::forItem(2, 0));
        }, 10));
        return grid;
    }

    // False means either that the item has no cell or that the tap failed, so a missing photo
    // fails the caller's assertion instead of dereferencing null.
    bool tapPhoto(NavigationStage& stage, MPAssetsGroupViewController& grid, int item)
    {
        auto cell = grid.collectionView()->cellForItem(IndexPath::forItem(item, 0));
        return cell && stage.tap(*cell);
    }

    // Members are built in this order and destroyed in reverse, so the container exists before the
    // library and outlives it.
    platform::testing::TemporaryContainer m_container;
    photo_library_testing::FreshPhotoLibrary m_library;
    // Owned by the fixture, so it lasts through the whole test whether the screens hold it
    // strongly or weakly.
    std::shared_ptr<RecordingPhotoDelegate> delegate = std::make_shared<RecordingPhotoDelegate>();
};

// Follows one album from its row to the delegate, then taps the same row again, where the two
// idioms differ.
TEST_P(PhotoScreens, ATappedAlbumGoesToTheDelegate)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    EXPECT_EQ(holder->title(), platform::localized("cAlbums"));
    ASSERT_TRUE(holder->presenter());
    // With access granted, the screen the holder presents is the album list itself, not a wrapper
    // around it.
    EXPECT_EQ(holder->presenter(), holder->successPresenter());
    auto row = rowNamed(*holder, "Trip");
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->detailTextLabel());
    // The detail text is the album's photo count in brackets; SetUp put three photos in Trip.
    EXPECT_EQ(row->detailTextLabel()->text(), "(3)");
    ASSERT_TRUE(stage.tap(*row));
    ASSERT_EQ(delegate->groups.size(), 1u);
    EXPECT_EQ(delegate->groups[0]->name(), "Trip");
    // The phone never keeps the row selected; the tablet does, and a second
    // tap on the selected row does nothing.
    auto table = holder->successPresenter()->tableView();
    EXPECT_EQ(table->indexPathForSelectedRow().has_value(), stage.pad());
    // The row is looked up afresh, so the second tap does not depend on the first one having left
    // the old cell in place.
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    EXPECT_EQ(delegate->groups.size(), stage.pad() ? 1u : 2u);
}

TEST_P(PhotoScreens, DeniedAccessShowsHowToGrantIt)
{
    // Set before the holder is made, so the first answer the holder can get is already the denial.
    platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Denied);
    NavigationStage stage(GetParam());
    auto holder = MPPhotosContentHolder::initWithAssetsLibrary(MPAssetsLibrary::assetsLibrary(), 0);
    stage.push(holder);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return holder->presenter() != nullptr; }));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPNoAccessToPhotosViewController>(holder->presenter()));
    // It is not enough that the right controller was chosen: its view must also sit directly in
    // the holder's view.
    EXPECT_EQ(holder->presenter()->view()->superview(), holder->view().get());
}

// Restricted access lists no album: the album list shows its empty-list
// view and does not scroll.
TEST_P(PhotoScreens, RestrictedAccessShowsTheEmptyAlbumList)
{
    platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Restricted);
    NavigationStage stage(GetParam());
    auto holder = MPPhotosContentHolder::initWithAssetsLibrary(MPAssetsLibrary::assetsLibrary(), 0);
    stage.push(holder);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        stage.window->layoutIfNeeded();
        const auto& list = holder->successPresenter();
        // The order of the tests matters, since the list may still be null on early passes. The
        // empty view is placed inside the table, so its superview shows that the list has settled
        // on being empty.
        return holder->presenter() && list && holder->presenter() == list && list->emptyViewController()->view()->superview() == list->tableView().get();
    }, 10));
    const auto& list = holder->successPresenter();
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_FALSE(list->tableView()->isScrollEnabled());
}

// Access granted to a library without albums: the album list (never the
// no-access screen) shows its empty-list face with its message, and its
// title, on the screen.
TEST_P(PhotoScreens, NoAlbumsWithAccessGrantedShowsTheEmptyAlbumList)
{
    // The folders go before the library is first asked for in this test, so the holder starts with
    // no albums instead of watching two disappear.
    std::filesystem::remove_all(m_library.file("Trip"));
    std::filesystem::remove_all(m_library.file("Zoo"));
    NavigationStage stage(GetParam());
    auto holder = MPPhotosContentHolder::initWithAssetsLibrary(MPAssetsLibrary::assetsLibrary(), 0);
    holder->setDelegate(delegate);
    stage.push(holder);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        stage.window->layoutIfNeeded();
        const auto& list = holder->successPresenter();
        return holder->presenter() && list && list->emptyViewController()->view()->superview() == list->tableView().get();
    }, 10));
    EXPECT_FALSE(std::dynamic_pointer_cast<MPNoAccessToPhotosViewController>(holder->presenter()));
    EXPECT_EQ(holder->presenter(), holder->successPresenter());
    EXPECT_EQ(holder->title(), platform::localized("cAlbums"));
    const auto& list = holder->successPresenter();
    EXPECT_EQ(list->numberOfRows(), 0);
    EXPECT_TRUE(list->assetsLibrary()->groups().empty());
    EXPECT_FALSE(list->tableView()->isScrollEnabled());
    auto empty = list->emptyViewController();
    // Fatal, because the lines below dereference the label.
    ASSERT_TRUE(empty->messageLabel);
    EXPECT_EQ(empty->messageLabel->text(), platform::localized("cSavedPhotosWillBeShownMessage"));
    // The message can be read inside the window.
    const auto shown = empty->messageLabel->convertRectTo(empty->messageLabel->bounds(), nullptr);
    // A label that was never laid out would have no height, so this fails before the edge checks
    // could pass on an empty rectangle.
    EXPECT_GT(shown.height(), 0);
    EXPECT_GE(shown.minX(), 0);
    EXPECT_LE(shown.maxX(), stage.window->bounds().width());
    EXPECT_LE(shown.maxY(), stage.window->bounds().height());
    // Nothing was tapped, so no album may have been reported.
    EXPECT_TRUE(delegate->groups.empty());
}

// Covers the grid without multiple selection, where a tap is already the final choice.
TEST_P(PhotoScreens, OneTappedPhotoGoesAtOnce)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    ASSERT_EQ(delegate->groups.size(), 1u);
    auto grid = showGrid(stage, delegate->groups[0], false);
    // Written as an equality, so each idiom checks both ways: the tablet must get the tablet
    // class, and the phone must not.
    EXPECT_EQ(stage.pad(), std::dynamic_pointer_cast<MPiPadAssetsGroupViewController>(grid) != nullptr);
    EXPECT_EQ(!stage.pad(), std::dynamic_pointer_cast<MPiPhoneAssetsGroupViewController>(grid) != nullptr);
    EXPECT_EQ(grid->title(), "Trip");
    // Without multiple selection there is no select button.
    EXPECT_TRUE(grid->navigationItem().rightBarButtonItems().empty());

    ASSERT_TRUE(tapPhoto(stage, *grid, 1));
    const auto photos = delegate->groups[0]->assets();
    ASSERT_EQ(delegate->choices.size(), 1u);
    ASSERT_EQ(delegate->choices[0].size(), 1u);
    // Item 1 of the grid has to be photo 1 of the album, so the grid keeps the album's own order.
    EXPECT_EQ(delegate->choices[0][0], photos[1]);
    EXPECT_TRUE(grid->collectionView()->indexPathsForSelectedItems().empty()) << "a tap outside selection mode selects nothing";
}

// The selection is a list in tapping order, not a set in album order. Tapping 2 and 0 gives 2, 0;
// tapping 1 gives 2, 0, 1, which is everything; tapping 0 again removes it and leaves 2, 1.
TEST_P(PhotoScreens, SeveralPhotosGoInTheOrderTheyWereChosen)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    auto grid = showGrid(stage, delegate->groups[0], true);
    const auto photos = delegate->groups[0]->assets();

    ASSERT_TRUE(stage.tapItem(grid->selectButton()));
    ASSERT_TRUE(grid->inMultipleSelectionMode());
    // Print stays off while nothing is chosen.
    EXPECT_FALSE(grid->printBarButton()->isEnabled());
    ASSERT_TRUE(tapPhoto(stage, *grid, 2));
    ASSERT_TRUE(tapPhoto(stage, *grid, 0));
    EXPECT_TRUE(delegate->choices.empty()) << "taps in selection mode only select";
    EXPECT_EQ(grid->selectedAssets(), (std::vector<MPAssetRef> { photos[2], photos[0] }));
    EXPECT_TRUE(grid->printBarButton()->isEnabled());
    auto checked = std::static_pointer_cast<MPAssetCollectionViewCell>(grid->collectionView()->cellForItem(IndexPath::forItem(2, 0)));
    // The checkmark is read from the cell on screen, so the visible state is tested as well as the
    // grid's own list.
    EXPECT_FALSE(checked->checkmarkImageView->isHidden());
    EXPECT_EQ(grid->selectAllBarButton()->title(), platform::localized("cSelectAll"));

    // The last photo by hand: everything is selected.
    ASSERT_TRUE(tapPhoto(stage, *grid, 1));
    EXPECT_EQ(grid->selectAllBarButton()->title(), platform::localized("cDeselectAll"));
    EXPECT_EQ(grid->selectAllBarButton()->tag(), kMPDeselectAllTag);
    // A second tap takes a photo out again.
    ASSERT_TRUE(tapPhoto(stage, *grid, 0));
    EXPECT_EQ(grid->selectedAssets(), (std::vector<MPAssetRef> { photos[2], photos[1] }));
    // With two of three photos left, the button offers to select all again. The tag changes
    // together with the title.
    EXPECT_EQ(grid->selectAllBarButton()->tag(), kMPSelectAllTag);

    ASSERT_TRUE(stage.tapItem(grid->printBarButton()));
    // The four photo taps before this sent nothing, so the print button accounts for the only
    // choice.
    ASSERT_EQ(delegate->choices.size(), 1u);
    EXPECT_EQ(delegate->choices[0], (std::vector<MPAssetRef> { photos[2], photos[1] }));
    EXPECT_TRUE(grid->inMultipleSelectionMode()) << "selection mode stays on after print";
}

// With analytics on: the access answer, the holder's screen view, and the
// number of photos printed from a selection; nothing while it is off.
TEST_P(PhotoScreens, AnalyticsOfAccessAndSelection)
{
    // Both kinds of event land in one list as text: a screen view as "view" and its name, any
    // other event as its category, a colon and its action, with "-" when there is no action.
    std::vector<std::string> sent;
    MPDocumentsStorageAnalytics::setScreensSink({
        [&](const std::string& category, const std::optional<std::string>& action) { sent.push_back(category + ": " + action.value_or("-")); },
        [&](const std::string& screen) { sent.push_back("view " + screen); },
    });
    auto defaults = platform::UserDefaults::standardUserDefaults();
    struct Case {
        const char* name;
        bool enabled;
        platform::PhotoAuthorizationStatus status;
        std::vector<std::string> expected;
    };
    // The 2 in the first case is the number of photos tapped below. The last case goes through the
    // same taps with analytics off, so its empty list shows that the switch silences them.
    const Case cases[] = {
        { "allowed", true, platform::PhotoAuthorizationStatus::Authorized,
            { "view /print-share/photos", "Access to photo library: Allow", "Multiple image selection used: 2" } },
        { "denied", true, platform::PhotoAuthorizationStatus::Denied, { "view /print-share/photos", "Access to photo library: Do not allow" } },
        { "analytics off", false, platform::PhotoAuthorizationStatus::Authorized, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink stays installed for all cases, so events of the previous case have to be
        // dropped first.
        sent.clear();
        defaults->setBool(c.enabled, "MPGANEnable");
        // The status and the analytics switch are both set before the holder exists, because the
        // access answer may arrive as soon as it is pushed.
        platform::PhotoLibrary::setAuthorizationStatusForTesting(c.status);
        NavigationStage stage(GetParam());
        auto holder = MPPhotosContentHolder::initWithAssetsLibrary(MPAssetsLibrary::assetsLibrary(), 0);
        holder->setDelegate(delegate);
        stage.push(holder);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return holder->presenter() != nullptr; }, 10));
        // A denied case has no album list to tap, so it ends once the no-access screen is
        // presented.
        if (c.status == platform::PhotoAuthorizationStatus::Authorized) {
            ASSERT_TRUE(platform::testing::spinUntil([&] { stage.window->layoutIfNeeded(); return rowNamed(*holder, "Trip") != nullptr; }, 10));
            ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
            // The delegate is shared by all cases and its list keeps growing, so the album just
            // tapped is the last entry, not the first.
            auto grid = showGrid(stage, delegate->groups.back(), true);
            ASSERT_TRUE(stage.tapItem(grid->selectButton()));
            ASSERT_TRUE(tapPhoto(stage, *grid, 0));
            ASSERT_TRUE(tapPhoto(stage, *grid, 1));
            ASSERT_TRUE(stage.tapItem(grid->printBarButton()));
        }
        // The answer may come before or after the holder appears.
        auto expected = c.expected;
        // Sorting both lists makes the order of arrival irrelevant while still catching missing
        // and duplicate events. Capitals sort before small letters, so the "view" entry ends up
        // last in both.
        std::sort(sent.begin(), sent.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sent, expected);
    }
    defaults->setBool(false, "MPGANEnable");
    platform::PhotoLibrary::setAuthorizationStatusForTesting(platform::PhotoAuthorizationStatus::Authorized);
    // The lambdas above refer to the local list of sent events, so the sink must not stay
    // installed once the test returns.
    MPDocumentsStorageAnalytics::setScreensSink({});
}

// A grid made for an album reloads when the application comes back to the
// foreground (the reload clears the collection's selection); one made by
// the tasks' class operation does not listen.
TEST_P(PhotoScreens, AGridMadeForAnAlbumReloadsInTheForeground)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    for (bool madeForAlbum : { true, false }) {
        SCOPED_TRACE(madeForAlbum ? "made for the album" : "made by the class operation");
        std::shared_ptr<MPAssetsGroupViewController> grid;
        if (madeForAlbum) {
            // This way of making a grid sets the album, style 1 and single selection in one call,
            // as the next two checks confirm.
            grid = MPAssetsGroupViewController::initWithAssetsGroup(delegate->groups[0], false);
            EXPECT_EQ(grid->presentingStyle(), 1u);
            EXPECT_FALSE(grid->multipleSelectionEnabled());
        } else {
            grid = MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(1);
            grid->updateWithAssetsGroup(delegate->groups[0]);
        }
        grid->setDelegate(delegate);
        stage.push(grid);
        ASSERT_TRUE(platform::testing::spinUntil([&] { stage.window->layoutIfNeeded(); return grid->collectionView()->numberOfItems(0) == 3; }, 10));
        // Selected directly in the collection view, because a tap outside selection mode would
        // select nothing. This selection is the marker that a reload wipes out.
        grid->collectionView()->selectItem(IndexPath::forItem(1, 0), false);
        ASSERT_EQ(grid->collectionView()->indexPathsForSelectedItems().size(), 1u);
        // The check follows with no run loop turn between, so the reload has to happen while the
        // notification is being posted.
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillEnterForegroundNotification);
        // One comparison serves both passes: the selection must be gone for the grid made for the
        // album and still there for the other.
        EXPECT_EQ(grid->collectionView()->indexPathsForSelectedItems().empty(), madeForAlbum);
        (void)stage.navigation->popViewController(false);
    }
}

// An album taken away while its grid shows: the album list drops it and
// tells the delegate; a tap on what the grid still shows does not crash.
TEST_P(PhotoScreens, AnAlbumRemovedWhileShownLeavesTheList)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    ASSERT_EQ(delegate->groups.size(), 1u);
    auto grid = showGrid(stage, delegate->groups[0], false);
    // Removed only after the grid is filled, so the change reaches screens that are already
    // showing the album.
    std::filesystem::remove_all(m_library.file("Trip"));
    // Nothing in the test tells the library about the removal; it has to notice while the run loop
    // turns.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->deletions > 0; }, 20));
    stage.window->layoutIfNeeded();
    // The grid may have emptied itself by now or still show the old photos; both are accepted, and
    // the tap is tried only in the second case.
    if (grid->collectionView()->numberOfItems(0) > 0)
        (void)tapPhoto(stage, *grid, 0);
    (void)stage.navigation->popToViewController(holder.get(), false);
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        stage.window->layoutIfNeeded();
        return !rowNamed(*holder, "Trip");
    }, 10));
    // The missing Trip row alone would also be true of a list that lost everything, so the other
    // album must still be there.
    EXPECT_TRUE(rowNamed(*holder, "Zoo"));
}

// Photo 1 is chosen by hand first, so the expected order 1, 0, 2 differs from album order and
// shows that select all appends to the selection instead of rebuilding it.
TEST_P(PhotoScreens, SelectAllAppendsTheRestInAlbumOrder)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    auto grid = showGrid(stage, delegate->groups[0], true);
    const auto photos = delegate->groups[0]->assets();
    ASSERT_TRUE(stage.tapItem(grid->selectButton()));
    ASSERT_TRUE(tapPhoto(stage, *grid, 1));
    ASSERT_TRUE(stage.tapItem(grid->selectAllBarButton()));
    EXPECT_EQ(grid->selectedAssets(), (std::vector<MPAssetRef> { photos[1], photos[0], photos[2] }));
    // The grid's ordered list and the collection view's own selection are separate records; both
    // must hold all three photos here and none after the deselect.
    EXPECT_EQ(grid->collectionView()->indexPathsForSelectedItems().size(), 3u);
    // Deselect all empties the selection and disables print.
    ASSERT_TRUE(stage.tapItem(grid->selectAllBarButton()));
    EXPECT_TRUE(grid->selectedAssets().empty());
    EXPECT_TRUE(grid->collectionView()->indexPathsForSelectedItems().empty());
    EXPECT_FALSE(grid->printBarButton()->isEnabled());
    // Cancel leaves selection mode; taps hand photos over again.
    ASSERT_TRUE(stage.tapItem(grid->cancelButton()));
    // The tap after this repeats the single-photo behaviour, which shows that leaving the mode
    // restores it and is not just a change of buttons.
    EXPECT_FALSE(grid->inMultipleSelectionMode());
    ASSERT_TRUE(tapPhoto(stage, *grid, 0));
    ASSERT_EQ(delegate->choices.size(), 1u);
    EXPECT_EQ(delegate->choices[0], (std::vector<MPAssetRef> { photos[0] }));
}

// Measures the first two items, which are enough to give both the column width and the gap.
TEST_P(PhotoScreens, GridGeometryFollowsTheIdiom)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    auto grid = showGrid(stage, delegate->groups[0], false);
    auto first = grid->collectionView()->frameForItem(IndexPath::forItem(0, 0));
    auto second = grid->collectionView()->frameForItem(IndexPath::forItem(1, 0));
    // (width − spacing × (columns − 1)) / columns: 4 columns 1 point apart
    // on a phone, 6 columns 2 points apart on a tablet.
    const double expected = stage.pad() ? (768.0 - 2 * 5) / 6 : (320.0 - 1 * 3) / 4;
    EXPECT_NEAR(first.size.width, expected, 1e-9);
    EXPECT_NEAR(second.origin.x - first.maxX(), stage.pad() ? 2.0 : 1.0, 1e-9);
}

// The grid in selection mode with two photos chosen: dimmed, with the
// selection buttons in the bars.
TEST_P(PhotoScreens, TheGridInSelectionModeLooksRight)
{
    NavigationStage stage(GetParam());
    auto holder = showAlbums(stage);
    ASSERT_TRUE(stage.tap(*rowNamed(*holder, "Trip")));
    auto grid = showGrid(stage, delegate->groups[0], true);
    ASSERT_TRUE(stage.tapItem(grid->selectButton()));
    // Photos 0 and 2 are chosen and 1 is not, so the picture contains both states of a cell.
    ASSERT_TRUE(tapPhoto(stage, *grid, 0));
    ASSERT_TRUE(tapPhoto(stage, *grid, 2));
    // A snapshot taken during the push would catch the screens halfway, so the test waits for the
    // transition and then lays out once more.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.navigation->isTransitioning(); }, 10));
    stage.window->layoutIfNeeded();
    auto image = platform::snapshotView(*stage.window, 1);
    ASSERT_TRUE(image.ok());
    // The idioms differ in columns and window size, so each has its own reference picture.
    platform::testing::expectMatchesReference(*image.value(), stage.pad() ? "photo-grid-selection-pad.png" : "photo-grid-selection-phone.png");
}

// The lambda supplies the ending of each test's name. These endings must be unique and made of
// letters, digits or underscores, or the test framework rejects them.
INSTANTIATE_TEST_SUITE_P(Idioms, PhotoScreens, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const auto& info) { return info.param == UserInterfaceIdiom::Pad ? std::string("Tablet") : std::string("Phone"); });

} // namespace photo_screens_test
