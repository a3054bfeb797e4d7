// The document list of a 10,000-entry folder at phone size (320 x 568
// points), drawn at scale 2: the first frame (the list made, laid out and
// drawn once the folder is listed; the first opening in the process and
// later ones) and each frame of a scroll through the list (the content
// moved by 40 points, laid out and drawn), against the 16.7 ms of one
// frame at 60 Hz.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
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

// Processor time of the calling (main) thread, in milliseconds.
double threadMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct FirstFrame {
    double wall { 0 }; // pushed, laid out and drawn
    double push { 0 };
    double draw { 0 }; // layout and drawing
    double processor { 0 }; // the main thread's processor time for all of it
    std::shared_ptr<MPMainDocumentsStorageController> browser;
};

// The browser pushed on the folder, laid out and drawn once (the folder
// prepares meanwhile, behind its loading message).
FirstFrame openBrowser(const std::shared_ptr<MPMainDocumentsStorageFolder>& folder, platform::NavigationController& navigation,
    platform::Window& window, platform::ImageRenderer& renderer)
{
    FirstFrame frame;
    const auto start = Clock::now();
    const double processorStart = threadMs();
    frame.browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(folder);
    navigation.pushViewController(frame.browser, false);
    const auto pushed = Clock::now();
    window.layoutIfNeeded();
    platform::renderView(window, renderer.context());
    const auto end = Clock::now();
    frame.processor = threadMs() - processorStart;
    frame.wall = ms(end - start);
    frame.push = ms(pushed - start);
    frame.draw = ms(end - pushed);
    return frame;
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
    // The screen the browser opens from, drawn once.
    auto below = std::make_shared<ViewController>();
    below->setTitle("Documents");
    navigation->pushViewController(below, false);
    window->layoutIfNeeded();
    renderView(*window, renderer.context());

    // The first opening in the process loads the fonts, strings and artwork
    // the browser uses; later openings (median of five) find them loaded,
    // as the application does once any list has been shown.
    const FirstFrame cold = openBrowser(folder, *navigation, *window, renderer);
    std::vector<double> walls, pushes, draws, processors;
    FirstFrame warm;
    for (int round = 0; round < 5; ++round) {
        (void)navigation->popViewController(false);
        window->layoutIfNeeded();
        renderView(*window, renderer.context());
        warm = openBrowser(folder, *navigation, *window, renderer);
        walls.push_back(warm.wall);
        pushes.push_back(warm.push);
        draws.push_back(warm.draw);
        processors.push_back(warm.processor);
    }
    // The folder ready: the first frame that shows the rows.
    auto list = warm.browser->contentController();
    const auto waiting = Clock::now();
    documents_bench::spinUntil([&] { return list->isViewLoaded() && list->items().size() == 10000 && list->tableView()->window(); });
    const double ready = ms(Clock::now() - waiting);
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
    const double warmWall = percentile(walls, 0.5);
    std::printf("10,000-entry folder, first frame (browser pushed, laid out, drawn): first opening in the process %.1f ms (push %.1f, layout and "
                "draw %.1f; main thread's processor time %.1f); opened again, median of 5: %.1f ms (push %.1f, layout and draw %.1f; processor "
                "%.1f); 16.7 ms frame; ratios %.2f and %.2f\n",
        cold.wall, cold.push, cold.draw, cold.processor, warmWall, percentile(pushes, 0.5), percentile(draws, 0.5), percentile(processors, 0.5),
        cold.wall / budget, warmWall / budget);
    std::printf("first frame with the rows %.1f ms (ratio %.2f; the rows were there %.0f ms after the first frame)\n", rows, rows / budget, ready);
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
