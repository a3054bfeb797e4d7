// Two list screens of 1,000 rows at phone size (320 x 568 points), each
// frame laid out and drawn at scale 2, the time per frame printed beside
// the 16.7 ms of one frame at 60 Hz:
// - the pull-to-refresh list (refresh and search on) while a finger pulls
//   it down past the refresh threshold and back, one move a frame;
// - the search display filtering the same 1,000 rows live while the user
//   types a query and deletes it again, one keystroke a frame (the filter,
//   the results table's reload, layout and drawing).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "ui/MPPullToRefreshTableViewController.h"
#include "ui/MPSearchDisplayController.h"

using namespace platform;

namespace ui_refresh_bench {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 1000;
constexpr double kFrameBudget = 1000.0 / 60;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy and picks the sample at index p times the count, rounded down: 60 pull frames
// at 0.95 give index 57. p = 1 is capped to the last index and gives the worst frame. The vector
// must not be empty.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

std::string documentName(int row) { return "Scan " + std::to_string(row + 1) + ".pdf"; }

class Documents : public MPPullToRefreshTableViewController {
public:
    void pullToRefreshAction() override { }
    int numberOfRows(TableView&, int) override { return kRows; }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("row");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle, "row");
        cell->textLabel().setText(documentName(p.row));
        cell->detailTextLabel()->setText(std::to_string(12 + p.row % 90) + " KB, 3 pages");
        return cell;
    }
};

// The owner of the search: filters the 1,000 names on every change.
struct Filter : IMPSearchDisplayControllerDelegate, TableViewDataSource, MPSearchBarDelegate {
    std::vector<std::string> all;
    // Indexes into `all`, in rising order; row r of the results table shows all[shown[r]]. Empty
    // until the text first changes.
    std::vector<std::size_t> shown;
    // Not owned; filter() sets it to its window before the search display can ask for a view to be
    // shown.
    View* host { nullptr };
    Filter()
    {
        for (int i = 0; i < kRows; ++i)
            all.push_back(documentName(i));
    }
    void searchBarTextDidChange(MPSearchBar&, const std::string& text) override
    {
        // Tests the full list afresh on each change, so typing and deleting cost the same kind of
        // scan. The match is case-sensitive. "Scan 12" leaves 11 rows (12 and 120 to 129), and an
        // empty text is found in every name, which brings the 1,000 rows back.
        shown.clear();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].find(text) != std::string::npos)
                shown.push_back(i);
    }
    void searchDisplayControllerWantsToShowView(MPSearchDisplayController&, View& view) override
    {
        // Starts where the search bar ends, 20 + 44 = 64, and fills the rest of the window: 64 +
        // 504 = 568.
        view.setFrame({ 0, 64, 320, 504 });
        host->addSubview(view.self());
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(shown.size()); }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("match");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Default, "match");
        cell->textLabel().setText(all[shown[static_cast<std::size_t>(p.row)]]);
        return cell;
    }
};

struct Frames {
    std::vector<double> total, layout, draw;
    // Runs the step inside the layout share, so for the search the layout column also holds the
    // filtering and whatever else the keystroke sets off. The samples are stored after the last
    // clock reading, at the same index in the three vectors.
    template <typename Step> void measure(Window& window, ImageRenderer& renderer, Step step)
    {
        auto t0 = Clock::now();
        step();
        window.layoutIfNeeded();
        auto t1 = Clock::now();
        renderView(window, renderer.context());
        auto t2 = Clock::now();
        layout.push_back(ms(t1 - t0));
        draw.push_back(ms(t2 - t1));
        total.push_back(ms(t2 - t0));
    }
};

Frames pull()
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->makeKeyAndVisible();
    auto list = std::make_shared<Documents>();
    window->setRootViewController(list);
    list->tableView()->setFrame({ 0, 20, 320, 548 });
    list->setPullToRefreshFunctionalityEnabled(true);
    list->setSearchFunctionalityEnabled(true);
    window->layoutIfNeeded();
    ImageRenderer renderer({ 320, 568 }, 2, true);
    // Draws once untimed, so that one-time work of the first frame stays out of the samples.
    renderView(*window, renderer.context());

    Frames frames;
    // Touch times are made up and step by 1/60 s a move, whatever the real frame takes, so the
    // gesture is the same on a slow machine.
    double t = 1.0;
    window->touchDown({ 160, 100 }, t);
    // The finger goes from y 100 by 10 a move to 400 at i = 30, then back: 390 at i = 31 and 100
    // at i = 60.
    for (int i = 1; i <= 60; ++i) // down 300 points, then back up
        frames.measure(*window, renderer, [&] { window->touchMove({ 160, 100 + 10.0 * (i <= 30 ? i : 60 - i) }, t += 1.0 / 60); });
    window->touchUp({ 160, 100 }, t + 0.1);
    return frames;
}

Frames filter()
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->makeKeyAndVisible();
    auto owner = std::make_shared<Filter>();
    owner->host = window.get();
    auto rows = makeView<TableView>(Rect { 0, 64, 320, 504 }, TableViewStyle::Plain);
    window->addSubview(rows);
    auto bar = MPSearchBar::create();
    bar->setFrame({ 0, 20, 320, 44 });
    bar->setDelegate(owner);
    window->addSubview(bar);
    auto display = MPSearchDisplayController::create(bar);
    display->setSupportLiveSearch(true);
    display->setDelegate(owner);
    display->setTableViewDataSource(owner);
    window->layoutIfNeeded();
    ImageRenderer renderer({ 320, 568 }, 2, true);
    // Falls inside the search bar, which spans y 20 to 64, to give its field the focus that the
    // typing below needs.
    window->tap({ 100, 42 }, 1.0);
    renderView(*window, renderer.context());

    Frames frames;
    const std::string query = "Scan 12";
    // Seven keys typed and seven deleted over four rounds make 56 frames. Ending with an empty
    // query lets each round start from the same text.
    for (int round = 0; round < 4; ++round) {
        for (char c : query)
            frames.measure(*window, renderer, [&] { window->typeText(std::string(1, c)); });
        for (std::size_t i = 0; i < query.size(); ++i)
            frames.measure(*window, renderer, [&] { window->pressBackspace(); });
    }
    (void)bar->searchTextField()->resignFirstResponder();
    return frames;
}

void print(const char* what, const Frames& f)
{
    // The column widths must match those of the heading line in main, or the figures no longer
    // stand under their names.
    std::printf("%-40s %8.3f %8.3f %8.3f   %6.3f %6.3f   %7.3f %7.3f\n", what, percentile(f.total, 0.5), percentile(f.total, 0.95),
        percentile(f.total, 1), percentile(f.total, 0.5) / kFrameBudget, percentile(f.total, 0.95) / kFrameBudget,
        percentile(f.layout, 0.5), percentile(f.draw, 0.5));
}

} // namespace ui_refresh_bench

int main()
{
    const auto pulled = ui_refresh_bench::pull();
    const auto filtered = ui_refresh_bench::filter();
    std::printf("1,000-row lists at phone size, layout + draw at scale 2 per frame, against the 16.7 ms frame at 60 Hz\n");
    std::printf("%-40s %8s %8s %8s   %6s %6s   %7s %7s\n", "frame (ms)", "median", "95th", "worst", "ratio", "r95", "layout", "draw");
    ui_refresh_bench::print("pull-to-refresh list, finger pulling", pulled);
    ui_refresh_bench::print("search display, filtering as typed", filtered);
    std::printf("(%zu pull frames, %zu keystroke frames; ratio = median / 16.7 ms, r95 = 95th / 16.7 ms)\n", pulled.total.size(),
        filtered.total.size());
    return 0;
}
