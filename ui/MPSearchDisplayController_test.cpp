// The search display over a list: what it shows (nothing, the tint, the
// results table) as the user taps into the bar, types, searches and
// cancels, and what it asks of its owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/MPSearchDisplayController.h"

using namespace platform;

namespace mp_search_display_test {

// The owning screen: places the controller's view below the bar, feeds the
// results table from a filter over its rows, and logs what it is asked.
struct Owner : IMPSearchDisplayControllerDelegate, TableViewDataSource {
    std::vector<std::string> asked;
    std::vector<std::string> rows { "Office printer", "Lab printer", "Scanner" };
    View* host { nullptr };
    std::string filter;
    int reloads { 0 };
    void searchDisplayControllerWantsScrollEnabled(MPSearchDisplayController&, bool enabled) override
    {
        asked.push_back(enabled ? "scroll on" : "scroll off");
    }
    void searchDisplayControllerWantsToShowView(MPSearchDisplayController&, View& view) override
    {
        asked.push_back("show");
        view.setFrame({ 0, 64, 320, 504 });
        host->addSubview(view.self());
    }
    void searchDisplayControllerWantsToRemoveView(MPSearchDisplayController&, View& view) override
    {
        asked.push_back("remove");
        view.removeFromSuperview();
    }
    int numberOfRows(TableView&, int) override
    {
        ++reloads;
        int n = 0;
        for (const auto& row : rows)
            n += row.find(filter) != std::string::npos;
        return n;
    }
    TableViewCellRef cellForRow(TableView&, const IndexPath&) override { return makeView<TableViewCell>(TableViewCellStyle::Default, "r"); }
};

struct SearchScreen {
    std::shared_ptr<Window> window;
    std::shared_ptr<MPSearchBar> bar = MPSearchBar::create();
    std::shared_ptr<MPSearchDisplayController> display = MPSearchDisplayController::create(bar);
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();

    explicit SearchScreen(bool live)
    {
        window = makeView<Window>(Rect { 0, 0, 320, 568 });
        window->makeKeyAndVisible();
        bar->setFrame({ 0, 20, 320, 44 });
        window->addSubview(bar);
        owner->host = window.get();
        display->setDelegate(owner);
        display->setTableViewDataSource(owner);
        display->setSupportLiveSearch(live);
        window->layoutIfNeeded();
    }
    ~SearchScreen()
    {
        if (auto* responder = dynamic_cast<View*>(Responder::firstResponder()))
            (void)responder->resignFirstResponder();
    }
    void tapField() { window->tap({ 100, 42 }, 1.0); }
    std::shared_ptr<View> content() { return display->contentView(); }
};

TEST(MPSearchDisplayController, AttachesToItsBar)
{
    auto bar = MPSearchBar::create();
    auto display = MPSearchDisplayController::create(bar);
    EXPECT_EQ(bar->controller(), display);
    EXPECT_EQ(display->searchBar(), bar);
    EXPECT_EQ(display->tintStyle(), 0u);
    EXPECT_FALSE(display->supportLiveSearch());
    EXPECT_EQ(display->tableView()->style(), TableViewStyle::Plain);
    EXPECT_EQ(display->tableViewPlaceHolderText(), "No results");
    // A bar-less controller does nothing harmful.
    auto lone = MPSearchDisplayController::create(nullptr);
    lone->dismiss();
    EXPECT_EQ(lone->contentView(), nullptr);
}

TEST(MPSearchDisplayController, LiveSearchFollowsTheText)
{
    SearchScreen screen(true);
    screen.tapField();
    EXPECT_EQ(screen.owner->asked, (std::vector<std::string> { "show", "scroll off" }));
    EXPECT_EQ(screen.content(), screen.display->tintView());
    EXPECT_EQ(screen.display->view()->superview(), screen.window.get());
    screen.window->typeText("printer");
    EXPECT_EQ(screen.content(), screen.display->tableView());
    EXPECT_EQ(screen.display->tintView()->superview(), nullptr);
    // The table fills the controller's view.
    screen.window->layoutIfNeeded();
    EXPECT_EQ(screen.display->tableView()->frame(), (Rect { 0, 0, 320, 504 }));
    for (int i = 0; i < 7; ++i)
        screen.window->pressBackspace();
    EXPECT_EQ(screen.content(), screen.display->tintView());
    // Ending editing while tinted clears the content.
    (void)screen.bar->searchTextField()->resignFirstResponder();
    EXPECT_EQ(screen.content(), nullptr);
}

TEST(MPSearchDisplayController, WithoutLiveSearchOnlyTheSearchKeyShowsResults)
{
    SearchScreen screen(false);
    screen.tapField();
    EXPECT_EQ(screen.content(), nullptr);
    screen.window->typeText("Lab");
    EXPECT_EQ(screen.content(), nullptr);
    screen.owner->filter = "Lab";
    screen.window->pressReturn();
    EXPECT_EQ(screen.content(), screen.display->tableView());
    EXPECT_EQ(screen.display->tableView()->numberOfRowsInSection(0), 1);
}

TEST(MPSearchDisplayController, SecondSearchDoesNotReload)
{
    SearchScreen screen(false);
    screen.tapField();
    screen.window->typeText("x");
    screen.window->pressReturn();
    const int afterFirst = screen.owner->reloads;
    EXPECT_GT(afterFirst, 0);
    screen.tapField();
    screen.window->pressReturn();
    EXPECT_EQ(screen.owner->reloads, afterFirst);
    EXPECT_EQ(screen.content(), screen.display->tableView());
}

TEST(MPSearchDisplayController, CancelRemovesTheViewAndGivesScrollingBack)
{
    SearchScreen screen(true);
    screen.tapField();
    screen.window->typeText("printer");
    screen.owner->asked.clear();
    screen.display->dismiss();
    EXPECT_EQ(screen.owner->asked, (std::vector<std::string> { "remove", "scroll on" }));
    EXPECT_EQ(screen.content(), nullptr);
    EXPECT_EQ(screen.display->view()->superview(), nullptr);
    EXPECT_EQ(screen.bar->searchTextField()->text(), "");
}

TEST(MPSearchDisplayController, TintStyles)
{
    struct Case {
        unsigned style;
        double white;
    };
    for (const Case& c : { Case { 1, 1.0 }, Case { 2, 0.6 }, Case { 0, 0.6 }, Case { 7, 0.6 } }) {
        auto display = MPSearchDisplayController::create(MPSearchBar::create());
        display->tintView();
        display->setTintStyle(c.style); // changes an existing tint at once
        EXPECT_EQ(*display->tintView()->backgroundColor(), Color(c.white, c.white, c.white, 0.8)) << c.style;
    }
    auto display = MPSearchDisplayController::create(MPSearchBar::create());
    display->setTintStyle(1);
    EXPECT_EQ(*display->tintView()->backgroundColor(), Color(1, 1, 1, 0.8)); // made with the stored style
    EXPECT_EQ(display->tintView()->autoresizingMask(), unsigned(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight));
}

TEST(MPSearchDisplayController, EmptyResultsPlaceholder)
{
    auto display = MPSearchDisplayController::create(MPSearchBar::create());
    display->tableView()->setFrame({ 0, 0, 320, 400 });
    auto label = display->placeholderLabel();
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->superview(), display->tableView().get());
    EXPECT_EQ(label->frame(), (Rect { 0, 0, 320, 100 }));
    display->setPlaceholderEnabled(true);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "No results");
    EXPECT_EQ(display->tableView()->separatorStyle(), TableViewCellSeparatorStyle::None);
    display->setTableViewPlaceHolderText("Nothing matches");
    EXPECT_EQ(label->text(), "Nothing matches");
    display->setTableViewPlaceHolderText("");
    EXPECT_EQ(label->text(), "");
    display->setPlaceholderEnabled(false);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(display->tableView()->separatorStyle(), TableViewCellSeparatorStyle::SingleLine);
}

TEST(MPSearchDisplayController, ProgressOverlayStaysOnTop)
{
    SearchScreen screen(true);
    screen.tapField();
    screen.display->showProgress(true);
    auto overlay = screen.display->progressViewController();
    EXPECT_EQ(overlay->message().value_or(""), "Searching…");
    EXPECT_EQ(overlay->contentAlignment(), 1);
    auto host = screen.display->view();
    EXPECT_EQ(overlay->view()->superview(), host.get());
    screen.window->typeText("p"); // the table becomes the content...
    EXPECT_EQ(host->subviews().back(), overlay->view()); // ...under the overlay
    screen.display->showProgress(false);
    EXPECT_EQ(overlay->view()->superview(), nullptr);
    screen.display->showProgress(false); // twice: nothing
}

TEST(MPSearchDisplayController, ResultsTableGetsAnEmptyFooter)
{
    auto display = MPSearchDisplayController::create(MPSearchBar::create());
    display->view();
    ASSERT_NE(display->tableView()->tableFooterView(), nullptr);
    EXPECT_EQ(display->tableView()->tableFooterView()->frame(), Rect {});
}

} // namespace mp_search_display_test
