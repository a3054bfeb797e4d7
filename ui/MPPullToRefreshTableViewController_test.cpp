// The pull-to-refresh list: the pull header's geometry as the functions
// are switched, what a pull of a given length does when the finger lifts,
// the refresh's life and the search bar's offsets.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Window.h"
#include "ui/MPPullToRefreshTableViewController.h"

using namespace platform;

namespace mp_pull_to_refresh_test {

// A list with rows to scroll that counts its refreshes instead of loading anything. It does not
// stop a refresh by itself, so loading lasts until a test ends it.
class Documents : public MPPullToRefreshTableViewController {
public:
    int refreshes { 0 };
    void pullToRefreshAction() override { ++refreshes; }
    int numberOfRows(TableView&, int) override { return 40; }
    TableViewCellRef cellForRow(TableView&, const IndexPath& p) override
    {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Default, "row");
        cell->textLabel().setText("Document " + std::to_string(p.row + 1));
        return cell;
    }
};

// Keeps the delegate calls in the order they came, so a test can check both which were made and
// their sequence.
struct Listener : IMPPullToRefreshTableViewControllerDelegate {
    std::vector<std::string> heard;
    void pullToRefreshControllerWillShowSearchBar(MPPullToRefreshTableViewController&) override { heard.push_back("show"); }
    void pullToRefreshControllerWillHideSearchBar(MPPullToRefreshTableViewController&) override { heard.push_back("hide"); }
};

// Puts a Documents list in a window with the wanted functions on, and offers the steps of a drag
// as separate calls. Tests can look at the list between the pull and the lift.
struct ListScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<Documents> list = std::make_shared<Documents>();
    // The controller holds its delegate weakly, so this member is what keeps the listener alive.
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();

    ListScreen(bool refresh, bool search, bool pad = false)
    {
        // Comes before the list is loaded, because the refresh label picks its colour once, when
        // the header is built.
        Device::currentDevice()->setUserInterfaceIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
        window = makeView<Window>(Rect { 0, 0, 320, 568 });
        window->makeKeyAndVisible();
        window->setRootViewController(list);
        // The expected frames are all based on this width of 320.
        list->tableView()->setFrame({ 0, 20, 320, 548 });
        list->setDelegate(listener);
        list->setPullToRefreshFunctionalityEnabled(refresh);
        list->setSearchFunctionalityEnabled(search);
        window->layoutIfNeeded();
    }
    // The idiom belongs to the shared device, so it is cleared here to keep a pad case from
    // leaking into the next test.
    ~ListScreen() { Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    ScrollView& table() { return *list->tableView(); }
    // The scroll view's delegate calls of a drag that ends `y` points into the content.
    void pullTo(double y)
    {
        // Needed before the move: the label and arrow react to a scroll only while m_dragging is
        // set.
        list->scrollViewWillBeginDragging(table());
        moveTo(y);
    }
    void moveTo(double y)
    {
        // The handler reads the position from the scroll view, so the offset has to be in place
        // before the call.
        table().setContentOffset({ 0, y });
        list->scrollViewDidScroll(table());
    }
    void lift() { list->scrollViewDidEndDragging(table(), false); }
};

TEST(MPPullToRefreshTableViewController, PullHeaderGeometryFollowsTheSwitches)
{
    struct Case {
        bool refresh, search;
        Rect header;
        // Compared only when the bar is in the header, so its value means nothing in the rows
        // where barIn is false.
        double barY;
        bool refreshHeaderIn, barIn;
    };
    // The refresh header is 52 high and the bar 44, which gives 96 together, and the bar starts at
    // 52 when it has the refresh header above it.
    const Case cases[] = {
        { true, true, { 0, -96, 320, 96 }, 52, true, true },
        { true, false, { 0, -52, 320, 52 }, 0, true, false },
        { false, true, { 0, -44, 320, 44 }, 0, false, true },
        { false, false, {}, 0, false, false },
    };
    for (const auto& c : cases) {
        // Switched on in either order, and from the other states.
        for (int order = 0; order < 2; ++order) {
            ListScreen screen(false, false);
            auto& list = *screen.list;
            if (order == 0) {
                // From both off, a switch set to false returns at its guard, so this order covers
                // only turning functions on.
                list.setPullToRefreshFunctionalityEnabled(c.refresh);
                list.setSearchFunctionalityEnabled(c.search);
            } else {
                // Both go on first, search before refresh, and are then cut back to the case. This
                // runs the branches that turn a function off, including the bar's move from 52
                // back to 0.
                list.setSearchFunctionalityEnabled(true);
                list.setPullToRefreshFunctionalityEnabled(true);
                list.setSearchFunctionalityEnabled(c.search);
                list.setPullToRefreshFunctionalityEnabled(c.refresh);
            }
            SCOPED_TRACE(std::to_string(c.refresh) + std::to_string(c.search) + " order " + std::to_string(order));
            // The header stays in the table even with both functions off; only its frame becomes
            // empty.
            auto header = list.pullHeaderView();
            EXPECT_EQ(header->superview(), list.tableView().get());
            EXPECT_EQ(header->frame(), c.header);
            EXPECT_EQ(list.refreshHeaderView()->superview() == header.get(), c.refreshHeaderIn);
            EXPECT_EQ(list.refreshHeaderView()->isHidden(), !c.refresh);
            EXPECT_EQ(list.searchBar()->superview() == header.get(), c.barIn);
            if (c.barIn) {
                EXPECT_EQ(list.searchBar()->frame(), (Rect { 0, c.barY, 320, 44 }));
            }
        }
    }
}

// Checks the parts as built, on both idioms since the text colour depends on them, and then after
// the table has changed width.
TEST(MPPullToRefreshTableViewController, RefreshHeaderParts)
{
    struct Case {
        bool pad;
        Color text;
    };
    for (const Case& c : { Case { false, Color::gray() }, Case { true, Color(0.6, 0.59, 0.59, 1) } }) {
        ListScreen screen(true, false, c.pad);
        auto& list = *screen.list;
        EXPECT_EQ(list.refreshHeaderView()->frame(), (Rect { 0, 0, 320, 52 }));
        EXPECT_EQ(list.refreshLabel()->frame(), (Rect { 0, 0, 320, 52 }));
        EXPECT_EQ(list.refreshLabel()->text(), "Pull down to refresh…");
        EXPECT_EQ(list.refreshLabel()->textColor(), c.text);
        EXPECT_EQ(list.refreshLabel()->textAlignment(), TextAlignment::Center);
        // Both are centred in the 52 points: (52 - 44) / 2 = 4 for the arrow and (52 - 20) / 2 =
        // 16 for the spinner.
        EXPECT_EQ(list.refreshArrow()->frame(), (Rect { 16, 4, 27, 44 }));
        EXPECT_EQ(list.refreshActivityIndicator()->frame(), (Rect { 16, 16, 20, 20 }));
        EXPECT_EQ(list.refreshActivityIndicator()->style(), 1u);
        EXPECT_EQ(list.refreshHeaderHeight(), 52);
        // The header stretches with the table.
        list.tableView()->setFrame({ 0, 20, 480, 300 });
        EXPECT_EQ(list.pullHeaderView()->frame().size.width, 480);
        EXPECT_EQ(list.refreshLabel()->frame().size.width, 480);
        EXPECT_EQ(list.refreshArrow()->frame().origin.x, 16);
    }
}

// Walks pulls across the limits: 44 for the search bar, 96 for the header with both functions on
// and 52 with refresh alone. At -70 with both on the pull is past 44 but short of 96, so it opens
// the search; at -30 it reaches neither.
TEST(MPPullToRefreshTableViewController, WhatALiftDoesAfterAPull)
{
    enum Outcome { Nothing, Refresh, Search };
    struct Case {
        bool refresh, search;
        double y;
        Outcome outcome;
        // Null where refresh is off, as a pull then leaves the label alone.
        const char* labelWhilePulled;
    };
    const Case cases[] = {
        { false, true, -60, Search, nullptr },
        { false, true, -44, Search, nullptr },
        { false, true, -20, Nothing, nullptr },
        { true, true, -100, Refresh, "Release to refresh…" },
        { true, true, -96, Refresh, "Pull down to refresh…" }, // inclusive on lift, not yet "release"
        { true, true, -70, Search, "Pull down to refresh…" },
        { true, true, -30, Nothing, "Pull down to refresh…" },
        { true, false, -52, Refresh, "Pull down to refresh…" },
        { true, false, -52.5, Refresh, "Release to refresh…" },
        { true, false, -51.5, Nothing, "Pull down to refresh…" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.refresh) + std::to_string(c.search) + " y " + std::to_string(c.y));
        ListScreen screen(c.refresh, c.search);
        auto& list = *screen.list;
        screen.pullTo(c.y);
        EXPECT_TRUE(list.isDragging());
        if (c.labelWhilePulled) {
            EXPECT_EQ(list.refreshLabel()->text(), c.labelWhilePulled);
        }
        screen.lift();
        EXPECT_FALSE(list.isDragging());
        EXPECT_EQ(list.isLoading(), c.outcome == Refresh);
        EXPECT_EQ(list.refreshes, c.outcome == Refresh ? 1 : 0);
        EXPECT_EQ(list.isSearching(), c.outcome == Search);
        // A refresh also uncovers the bar when search is on, but it does not count as showing it,
        // so the delegate hears nothing.
        EXPECT_EQ(screen.listener->heard, c.outcome == Search ? std::vector<std::string> { "show" } : std::vector<std::string> {});
        // A refresh holds the whole header open, 96 or 52 points; a search holds the 44 of the
        // bar.
        const double inset = c.outcome == Refresh ? list.pullHeaderView()->frame().size.height : c.outcome == Search ? 44 : 0;
        EXPECT_EQ(screen.table().contentInset().top, inset);
        if (c.outcome == Refresh) {
            EXPECT_EQ(list.refreshLabel()->text(), "Loading…");
            EXPECT_TRUE(list.refreshArrow()->isHidden());
            EXPECT_TRUE(list.refreshActivityIndicator()->isViewAnimating());
        }
    }
}

// Goes past the 52-point header and back within the same drag, so the label and arrow must turn
// both ways before the lift.
TEST(MPPullToRefreshTableViewController, ArrowTurnsPastTheHeader)
{
    ListScreen screen(true, false);
    auto& list = *screen.list;
    screen.pullTo(-60);
    const AffineTransform half = list.refreshArrow()->transform();
    EXPECT_NEAR(half.a, -1, 1e-9); // half a turn
    screen.moveTo(-30);
    // The upright arrow is a rotation by a full turn, whose sine is not exactly 0 in floating
    // point, hence the tolerance.
    const AffineTransform full = list.refreshArrow()->transform();
    EXPECT_NEAR(full.a, 1, 1e-9);
    EXPECT_NEAR(full.b, 0, 1e-9);
    EXPECT_EQ(list.refreshLabel()->text(), "Pull down to refresh…");
}

// Sends touches through the window instead of calling the handlers, so the table's own scrolling
// and its delegate calls take part.
TEST(MPPullToRefreshTableViewController, AFingerPullRefreshesAndTheListSettlesUnderTheSearchBar)
{
    ListScreen screen(true, true);
    auto& list = *screen.list;
    auto& window = *screen.window;
    window.touchDown({ 160, 100 }, 1.0);
    double t = 1.0;
    // Drags on in 40-point steps until the table has gone far enough, because the offset need not
    // match the finger's travel. The count of 12 bounds the loop if the table does not move.
    for (int i = 1; i <= 12 && screen.table().contentOffset().y > -110; ++i)
        window.touchMove({ 160, 100 + 40.0 * i }, t += 0.05);
    // Everything below needs a pull beyond the 96-point header, so the test ends here if the drag
    // fell short.
    ASSERT_LT(screen.table().contentOffset().y, -96);
    EXPECT_TRUE(list.isDragging());
    EXPECT_EQ(list.refreshLabel()->text(), "Release to refresh…");
    window.touchUp({ 160, 580 }, t + 0.3);
    EXPECT_TRUE(list.isLoading());
    EXPECT_EQ(list.refreshes, 1);
    // The list comes to rest with the whole header showing.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !screen.table().isDecelerating(); }));
    EXPECT_EQ(screen.table().contentOffset().y, -96);

    // The reload ends: half a second later the refresh stops and, with
    // search on, the search bar stays revealed.
    list.stopPullToRefreshAnimation();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !list.isLoading(); }));
    // No one opened the search: the end of the refresh sets this flag itself when search is on.
    EXPECT_TRUE(list.isSearching());
    EXPECT_EQ(screen.table().contentInset().top, 44);
    EXPECT_EQ(list.refreshLabel()->text(), "Pull down to refresh…");
    EXPECT_FALSE(list.refreshArrow()->isHidden());
    EXPECT_FALSE(list.refreshActivityIndicator()->isViewAnimating());
}

// Covers a second start and a full drag during a refresh; m_loading turns both away.
TEST(MPPullToRefreshTableViewController, RefreshRunsOnce)
{
    ListScreen screen(true, false);
    auto& list = *screen.list;
    list.startLoading();
    list.startLoading();
    EXPECT_EQ(list.refreshes, 1);
    // While it runs a drag neither counts nor turns the label.
    screen.pullTo(-120);
    EXPECT_FALSE(list.isDragging());
    EXPECT_EQ(list.refreshLabel()->text(), "Loading…");
    screen.lift();
    EXPECT_EQ(list.refreshes, 1);
    // Without animation the whole stop is done when the call returns, so the checks need no
    // waiting.
    list.stopLoadingAnimated(false);
    EXPECT_FALSE(list.isLoading());
    EXPECT_FALSE(list.isSearching()); // search is off
    EXPECT_EQ(screen.table().contentInset().top, 0);
    list.stopLoadingAnimated(false); // not loading: nothing
}

// The stop is asked for before the refresh begins, when m_loading is still false, and must not
// reach the refresh started right after it.
TEST(MPPullToRefreshTableViewController, StopWithoutARefreshSchedulesNothing)
{
    ListScreen screen(true, false);
    auto& list = *screen.list;
    list.stopPullToRefreshAnimation();
    list.startLoading();
    // Delayed performs run in time order: had a stop been scheduled for
    // 0.5 s, it would have run before this marker at 0.6 s.
    bool marker = false;
    // The marker's address serves as the key, which keeps this call apart from those the list
    // registers under itself.
    RunLoop::main()->performAfterDelay(0.6, &marker, [&] { marker = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return marker; }));
    EXPECT_TRUE(list.isLoading());
}

TEST(MPPullToRefreshTableViewController, TurningRefreshOffWhileLoadingStopsIt)
{
    ListScreen screen(true, false);
    auto& list = *screen.list;
    list.startLoading();
    // The setter stops the refresh without animation, so the resting text is back at once.
    list.setPullToRefreshFunctionalityEnabled(false);
    EXPECT_FALSE(list.isLoading());
    EXPECT_EQ(list.refreshLabel()->text(), "Pull down to refresh…");
    EXPECT_EQ(list.pullHeaderView()->frame(), Rect {});
}

// Takes an open search with no text through its three reactions: hidden by scrolling, reopened by
// a lift and ended by a lift. The turning point is half the bar, 22 points, so -30 reopens it and
// -20 ends it.
TEST(MPPullToRefreshTableViewController, SearchStatesWithAnEmptyText)
{
    ListScreen screen(false, true);
    auto& list = *screen.list;
    list.startSearching();
    EXPECT_EQ(screen.listener->heard, std::vector<std::string> { "show" });
    EXPECT_EQ(screen.table().contentInset().top, 44);
    // Scrolled into the content: the bar is hidden, still searching.
    screen.pullTo(10);
    EXPECT_TRUE(list.isSearching());
    EXPECT_EQ(screen.table().contentInset().top, 0);
    EXPECT_EQ(screen.listener->heard.back(), "hide");
    // Lifted more than half the bar above the top: shown again.
    screen.pullTo(-30);
    screen.lift();
    EXPECT_TRUE(list.isSearching());
    EXPECT_EQ(screen.listener->heard.back(), "show");
    // Lifted less than half: the search ends.
    screen.pullTo(-20);
    screen.lift();
    EXPECT_FALSE(list.isSearching());
    EXPECT_EQ(screen.listener->heard.back(), "hide");
    EXPECT_EQ(screen.table().contentInset().top, 0);
    list.stopSearchingAnimated(true); // not searching: nothing
    EXPECT_EQ(screen.listener->heard.size(), 5u);
}

// Text in the field keeps the search going when the list scrolls past the top. At y 30 the inset
// has to be 0, where following the content would give -30.
TEST(MPPullToRefreshTableViewController, ScrollingIntoResultsNeverGivesANegativeInset)
{
    ListScreen screen(false, true);
    auto& list = *screen.list;
    list.startSearching();
    list.searchBar()->searchTextField()->setText("report");
    screen.pullTo(-20);
    EXPECT_EQ(screen.table().contentInset().top, 20); // the bar follows the content
    screen.moveTo(30);
    EXPECT_GE(screen.table().contentInset().top, 0);
    // The first rows can still be scrolled back to.
    EXPECT_LE(screen.table().minimumContentOffset().y, 0);
}

// Starts from a bar of 44 in a header of 96. Adding 10 gives 54 and 106, and the header's y moves
// up to -106 so that its bottom edge stays at 0.
TEST(MPPullToRefreshTableViewController, SearchBarOffsetIsAChange)
{
    ListScreen screen(true, true);
    auto& list = *screen.list;
    list.setSearchBarOffset(10, false);
    EXPECT_EQ(list.searchBar()->frame().size.height, 54);
    EXPECT_EQ(list.pullHeaderView()->frame(), (Rect { 0, -106, 320, 106 }));
    list.setSearchBarOffset(10, true); // already applied: nothing
    EXPECT_EQ(list.searchBar()->frame().size.height, 54);
    list.setSearchBarOffset(-10, true);
    EXPECT_EQ(list.searchBar()->frame().size.height, 44);
    EXPECT_EQ(list.pullHeaderView()->frame(), (Rect { 0, -96, 320, 96 }));
    // Holds the last change, not the sum of the two, which would be 0.
    EXPECT_EQ(list.searchBarOffset(), -10);
}

TEST(MPPullToRefreshTableViewController, TextColorAndEditingVeil)
{
    ListScreen screen(true, true);
    auto& list = *screen.list;
    list.setTextColor(Color::redColor());
    // An absent colour must leave the red set just before.
    list.setTextColor(std::nullopt);
    EXPECT_EQ(list.textColor(), Color::redColor());
    list.setEditing(true, false);
    EXPECT_EQ(list.tintView()->superview(), list.searchBar().get());
    // The bar sits at y 52 here, so this also shows that the veil uses the bar's own coordinates.
    EXPECT_EQ(list.tintView()->frame(), list.searchBar()->bounds());
    EXPECT_EQ(*list.tintView()->backgroundColor(), Color(0.5, 0.5, 0.5, 0.5));
    list.setEditing(false, false);
    EXPECT_EQ(list.tintView()->superview(), nullptr);
}

TEST(MPPullToRefreshTableViewController, NothingHappensWithBothFunctionsOffOrScrollingDisabled)
{
    {
        ListScreen screen(false, false);
        // At 200 points the pull is far beyond the 96 of the full header, so only the switches or
        // the disabled scrolling can explain why nothing starts.
        screen.pullTo(-200);
        screen.lift();
        EXPECT_FALSE(screen.list->isDragging());
        EXPECT_FALSE(screen.list->isLoading());
    }
    ListScreen screen(true, true);
    screen.table().setScrollEnabled(false);
    screen.pullTo(-200);
    screen.lift();
    EXPECT_FALSE(screen.list->isLoading());
    EXPECT_FALSE(screen.list->isSearching());
}

TEST(MPPullToRefreshTableViewController, ReleasingTheControllerClearsTheBarsDelegate)
{
    // Held until the end of the test, so the null delegate checked last cannot come from the owner
    // having gone away.
    auto owner = std::make_shared<MPSearchBarDelegate>();
    // Made without a window, leaving this pointer as the one the test drops to destroy the
    // controller, while bar keeps the search bar alive.
    auto list = std::make_shared<Documents>();
    auto bar = list->searchBar();
    bar->setDelegate(owner);
    ASSERT_EQ(bar->delegate(), owner);
    list.reset();
    EXPECT_EQ(bar->delegate(), nullptr);
}

} // namespace mp_pull_to_refresh_test
