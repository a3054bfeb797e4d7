// The document list of a 10,000-entry folder at phone size (320 x 568
// points), drawn at scale 2: the first frame (the list made, laid out and
// drawn once the folder is listed) and each frame of a scroll through the
// list (the content moved by 40 points, laid out and drawn), against the
// 16.7 ms of one frame at 60 Hz.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "bench/documents/BenchFiles.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace list_frames_bench {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void run(const std::string& folderPath)
{
    using namespace platform;
    Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    auto folder = MPMainDocumentsStorageFolder::create(folderPath, nullptr, std::set<std::string> {});
    (void)folder->visibleChildren(); // listed before the screen comes, as the browser waits for it
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto navigation = std::make_shared<NavigationController>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    ImageRenderer renderer({ 320, 568 }, 2, true);

    // The first frame: the browser pushed, laid out and drawn (the folder
    // prepares meanwhile, behind its loading message).
    const auto start = Clock::now();
    auto browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(folder);
    navigation->pushViewController(browser, false);
    const auto pushed = Clock::now();
    window->layoutIfNeeded();
    const auto laidOut = Clock::now();
    renderView(*window, renderer.context());
    const double first = ms(Clock::now() - start);
    std::printf("  first frame: push %.1f ms, layout %.1f ms, draw %.1f ms\n", ms(pushed - start), ms(laidOut - pushed), ms(Clock::now() - laidOut));
    // The folder ready: the first frame that shows the rows.
    auto list = browser->contentController();
    documents_bench::spinUntil([&] { return list->isViewLoaded() && list->items().size() == 10000 && list->tableView()->window(); });
    const double ready = ms(Clock::now() - start);
    const auto shown = Clock::now();
    window->layoutIfNeeded();
    renderView(*window, renderer.context());
    const double rows = ms(Clock::now() - shown);

    auto table = list->tableView();
    std::vector<double> frames;
    const double end = std::min(20000.0, table->contentSize().height - table->bounds().height());
    for (double y = 40; y < end; y += 40) {
        const auto t0 = Clock::now();
        table->setContentOffset({ 0, y });
        window->layoutIfNeeded();
        renderView(*window, renderer.context());
        frames.push_back(ms(Clock::now() - t0));
    }
    const double budget = 1000.0 / 60;
    std::printf("10,000-entry folder: first frame (browser pushed, laid out, drawn) %.1f ms; first frame with the rows %.1f ms; "
                "16.7 ms frame; ratios %.2f and %.2f (the folder was ready %.0f ms after the push)\n",
        first, rows, first / budget, rows / budget, ready);
    std::printf("scroll frame (40 points, layout + draw at scale 2), %zu frames: median %.3f ms, 95th percentile %.3f ms, worst %.3f ms; "
                "ratio to the 16.7 ms frame: %.3f (95th: %.3f)\n",
        frames.size(), percentile(frames, 0.5), percentile(frames, 0.95), percentile(frames, 1), percentile(frames, 0.5) / budget,
        percentile(frames, 0.95) / budget);
}

} // namespace list_frames_bench

int main()
{
    std::string base = documents_bench::scratchFolder("list-frames");
    documents_bench::makeFiles(base + "/flat", 10000);
    list_frames_bench::run(base + "/flat");
    std::filesystem::remove_all(base);
    return 0;
}
