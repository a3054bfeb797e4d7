// A 1,000-row table at phone size (320 x 568 points) flung with momentum:
// a finger moves 300 points up in 30 ms and lets go, and the table glides
// on the run loop (normal deceleration) until it stops. Each frame the
// glide moved the content, the window is laid out and drawn at scale 2;
// the time of layout plus drawing per frame is printed against the 16.7 ms
// of one frame at 60 Hz.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace ui_fling_bench {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

class Documents : public ViewController, public TableViewDataSource {
public:
    void loadView() override
    {
        m_table = makeView<TableView>(Screen::main().bounds(), TableViewStyle::Plain);
        setView(m_table);
    }
    void viewDidLoad() override
    {
        setTitle("Documents");
        m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(std::static_pointer_cast<Documents>(selfRef())));
    }
    int numberOfRows(TableView&, int) override { return 1000; }
    TableViewCellRef cellForRow(TableView& table, const IndexPath& p) override
    {
        auto cell = table.dequeueReusableCell("Row");
        if (!cell)
            cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle, "Row");
        cell->textLabel().setText("Scan " + std::to_string(p.row + 1) + ".pdf");
        cell->detailTextLabel()->setText(std::to_string(12 + p.row % 90) + " KB, 3 pages");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    std::shared_ptr<TableView> m_table;
};

void fling()
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto list = std::make_shared<Documents>();
    auto nav = std::make_shared<NavigationController>(list);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto& table = *list->m_table;
    ImageRenderer renderer({ 320, 568 }, 2, true);
    renderView(*window, renderer.context());

    window->touchDown({ 160, 500 }, 1.0);
    for (int i = 1; i <= 3; ++i)
        window->touchMove({ 160, 500 - 100.0 * i }, 1.0 + 0.01 * i);
    window->touchUp({ 160, 200 }, 1.035);
    const double released = table.contentOffset().y;

    std::vector<double> frames, layout, draw;
    auto loop = RunLoop::current();
    while (table.isDecelerating()) {
        // Wait for the glide's next step, as the window host does.
        const double before = table.contentOffset().y;
        while (table.isDecelerating() && table.contentOffset().y == before)
            loop->runModeBeforeDate(kDefaultRunLoopMode, Date::now().addingTimeInterval(0.005));
        auto t0 = Clock::now();
        window->layoutIfNeeded();
        auto t1 = Clock::now();
        renderView(*window, renderer.context());
        auto t2 = Clock::now();
        layout.push_back(ms(t1 - t0));
        draw.push_back(ms(t2 - t1));
        frames.push_back(ms(t2 - t0));
    }
    const double budget = 1000.0 / 60;
    std::printf("fling: 1000-row table, released at %.0f points at 10,000 points/s, glided %.0f points in %zu frames\n", released,
        table.contentOffset().y - released, frames.size());
    std::printf("frame during the fling (layout + draw at scale 2): median %.3f ms, 95th percentile %.3f ms, worst %.3f ms; "
                "ratio to the 16.7 ms frame: %.3f (95th: %.3f)\n",
        percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1), percentile(frames, 0.5) / budget,
        percentile(frames, 0.95) / budget);
    std::printf("  layout: median %.3f ms; draw: median %.3f ms\n", percentile(layout, 0.5), percentile(draw, 0.5));
}

} // namespace ui_fling_bench

int main()
{
    ui_fling_bench::fling();
    return 0;
}
