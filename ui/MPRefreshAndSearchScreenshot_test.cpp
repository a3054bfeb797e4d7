// The pull-to-refresh list held mid-pull and while refreshing, and the
// search display filtering a printer list as the user types, drawn at
// phone and tablet size against committed pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPPullToRefreshTableViewController.h"
#include "ui/MPSearchDisplayController.h"

using namespace platform;

namespace mp_refresh_search_screenshot_test {

// One simulated screen for the length of a scope. The idiom it sets lives on the shared current
// device, so two of these must not overlap; each loop pass below makes its own and drops it before
// the next.
struct Device {
    bool pad;
    Size size;
    std::shared_ptr<Window> window;
    explicit Device(bool isPad) : pad(isPad), size(isPad ? Size { 768, 1024 } : Size { 320, 568 })
    {
        // Set before the window and the views under test are made, so that whatever reads the
        // idiom while being built sees the right one.
        platform::Device::currentDevice()->setUserInterfaceIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone);
        window = makeView<Window>(Rect { { 0, 0 }, size });
        window->setBackgroundColor(Color::whiteColor());
        window->makeKeyAndVisible();
    }
    ~Device()
    {
        // The first responder is global and may be a text field of this window, as after the
        // search test's tap. Giving it up here lets the next pass start without one; the cast
        // yields null when there is none or it is not a view.
        if (auto* responder = dynamic_cast<View*>(Responder::firstResponder()))
            (void)responder->resignFirstResponder();
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // Compares the window with the picture named after the step and the form, such as
    // "ui-search-display-filtering-phone.png". A failed assertion leaves only this function; the
    // calling test carries on.
    void expectScreen(const std::string& what)
    {
        // Pending layout is done first, or the picture could show old frames.
        window->layoutIfNeeded();
        auto image = snapshotView(*window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), what + (pad ? "-tablet.png" : "-phone.png"));
    }
};

class Documents : public MPPullToRefreshTableViewController {
public:
    // Does nothing, so the list stays in its loading state until the test itself calls
    // stopLoadingAnimated.
    void pullToRefreshAction() override { }
    int numberOfRows(TableView&, int) override { return 40; }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("row");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "row");
        // Set on reused cells too, which still carry another row's text. Rows count from 0, so row
        // 0 reads "Document 1.pdf".
        cell->textLabel().setText("Document " + std::to_string(p.row + 1) + ".pdf");
        return cell;
    }
};

TEST(MPRefreshAndSearchScreenshot, PullToRefreshMidPullAndRefreshing)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Device device(pad);
        auto list = std::make_shared<Documents>();
        device.window->setRootViewController(list);
        list->tableView()->setFrame({ 0, 20, device.size.width, device.size.height - 20 });
        list->setPullToRefreshFunctionalityEnabled(true);
        list->setSearchFunctionalityEnabled(true);
        device.window->layoutIfNeeded();

        // The finger pulls down and stays: the whole header shows, the
        // label asks to release.
        const double x = device.size.width / 2;
        // Six moves of 40 points take the finger from y 150 to 390 in 0.12 seconds. Without a
        // touchUp the list is still held when the first picture is taken.
        device.window->touchDown({ x, 150 }, 1.0);
        for (int i = 1; i <= 6; ++i)
            device.window->touchMove({ x, 150 + 40.0 * i }, 1.0 + 0.02 * i);
        ASSERT_LT(list->tableView()->contentOffset().y, -96);
        ASSERT_EQ(list->refreshLabel()->text(), "Release to refresh…");
        device.expectScreen("ui-pull-to-refresh-mid-pull");

        // Lets go where the last move ended; the release is what starts the loading.
        device.window->touchUp({ x, 390 }, 2.0);
        ASSERT_TRUE(list->isLoading());
        // Waits for the list to come to rest, since a picture taken on the way would depend on
        // timing.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !list->tableView()->isDecelerating(); }));
        device.expectScreen("ui-pull-to-refresh-refreshing");
        list->stopLoadingAnimated(false);
    }
}

// The printer list's side: the results come from a filter over its rows;
// the display's view spans the width below the bar.
struct PrinterList : IMPSearchDisplayControllerDelegate, TableViewDataSource {
    std::vector<std::string> printers { "Office printer (2nd floor)", "Lab printer", "Reception copier", "Lab scanner", "Warehouse labels" };
    std::string filter;
    // Not owned. Must be set before the search bar is tapped, because the show callback
    // dereferences it.
    View* host { nullptr };
    double top { 0 };
    // Worked out afresh on each call, so the row count and the cells agree as long as the filter
    // does not change between them. The match is case-sensitive, and an empty filter keeps every
    // printer, as an empty string is found at position 0.
    std::vector<std::string> matches() const
    {
        std::vector<std::string> out;
        for (const auto& p : printers)
            if (p.find(filter) != std::string::npos)
                out.push_back(p);
        return out;
    }
    void searchDisplayControllerWantsToShowView(MPSearchDisplayController&, View& view) override
    {
        // Fills the host from top down to its lower edge: on the phone, 568 - 64 leaves a height
        // of 504.
        view.setFrame({ 0, top, host->bounds().size.width, host->bounds().size.height - top });
        host->addSubview(view.self());
    }
    void searchDisplayControllerWantsToRemoveView(MPSearchDisplayController&, View& view) override { view.removeFromSuperview(); }
    int numberOfRows(TableView&, int) override { return static_cast<int>(matches().size()); }
    TableViewCellRef cellForRow(TableView&, const IndexPath& p) override
    {
        auto cell = makeView<TableViewCell>(TableViewCellStyle::Default, "match");
        cell->textLabel().setText(matches()[static_cast<std::size_t>(p.row)]);
        return cell;
    }
};

// Carries the typed text into the list's filter. It touches no table itself; the new rows show
// when a table next asks its data source. The list pointer is not owned, so the PrinterList must
// outlive the typing.
struct Typist : MPSearchBarDelegate {
    PrinterList* list { nullptr };
    void searchBarTextDidChange(MPSearchBar&, const std::string& text) override { list->filter = text; }
};

TEST(MPRefreshAndSearchScreenshot, SearchDisplayFiltering)
{
    for (bool pad : { false, true }) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        Device device(pad);
        auto printers = std::make_shared<PrinterList>();
        auto typist = std::make_shared<Typist>();
        typist->list = printers.get();
        auto list = makeView<TableView>(Rect { 0, 64, device.size.width, device.size.height - 64 }, TableViewStyle::Plain);
        list->setDataSource(printers);
        device.window->addSubview(list);
        auto bar = MPSearchBar::create();
        // Keeps the width the bar was created with. It covers y 20 to 64, and the list starts
        // right below.
        bar->setFrame({ 0, 20, bar->bounds().size.width, 44 });
        bar->setDelegate(typist);
        device.window->addSubview(bar);
        auto display = MPSearchDisplayController::create(bar);
        display->setSupportLiveSearch(true);
        display->setDelegate(printers);
        // The same object feeds the full list and the results table, so both read the one filter.
        display->setTableViewDataSource(printers);
        printers->host = device.window.get();
        printers->top = 64;
        device.window->layoutIfNeeded();

        // Hits the bar at half its height. With nothing typed yet the tint view is expected; the
        // results table takes its place once there is text.
        device.window->tap({ 100, 42 }, 1.0);
        ASSERT_EQ(display->contentView(), display->tintView());
        device.window->typeText("Lab");
        ASSERT_EQ(display->contentView(), display->tableView());
        // "Lab printer" and "Lab scanner" match; "Warehouse labels" does not, because its "lab" is
        // in lower case.
        ASSERT_EQ(display->tableView()->numberOfRowsInSection(0), 2);
        device.expectScreen("ui-search-display-filtering");
    }
}

} // namespace mp_refresh_search_screenshot_test
