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

    const auto start = Clock::now();
    auto browser = std::make_shared<MPiPhoneMainDocumentsStorageController>(folder);
    navigation->pushViewController(browser, false);
    auto list = browser->contentController();
    documents_bench::spinUntil([&] {
        window->layoutIfNeeded();
        return list->isViewLoaded() && list->items().size() == 10000 && list->tableView()->window();
    });
    window->layoutIfNeeded();
    renderView(*window, renderer.context());
    const double first = ms(Clock::now() - start);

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
    std::printf("10,000-entry folder: first frame (list made, listed, laid out, drawn) %.1f ms; 16.7 ms frame; ratio %.2f\n", first,
        first / budget);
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
