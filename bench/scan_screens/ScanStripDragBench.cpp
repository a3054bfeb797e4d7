// The scanned pages strip of the rearrange overlay with 200 pages, in
// reorder mode at phone size (320 points wide, 150 high, 5 slots): a page
// is lifted and held near the right edge, so every step of the drag
// scrolls the strip by itself and slides the pages it passes. Each step
// (the finger's move, the re-slotting, the auto-scroll, the window's
// layout and its drawing at scale 2) is timed and printed against the
// 16.7 ms of one frame at 60 Hz, with the most page views alive at once
// against the page count.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "scanning/pages/MPScannedPagesPreviewView.h"

namespace scan_strip_drag_bench {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kPages = 200;
constexpr int kSteps = 600;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Previews of letter pages, as the scan preview keeps them (a few shapes,
// each a grey page with dark lines).
class Pages final : public MPScannedPagesPreviewViewDataSource {
public:
    Pages()
    {
        for (int shape = 0; shape < 4; ++shape) {
            const double width = 120 + 10 * shape, height = 155;
            platform::ImageRenderer renderer({ width, height }, 1);
            renderer.context().setFillColor(platform::Color::white(0.97));
            renderer.context().fillRect({ 0, 0, width, height });
            renderer.context().setFillColor(platform::Color::white(0.2));
            for (double y = 15; y < height - 15; y += 6)
                renderer.context().fillRect({ 12, y, width - 24 - (int(y) % 5) * 6, 2 });
            m_shapes.push_back(renderer.image());
        }
    }
    std::size_t numberOfImagesInPreviewView(MPScannedPagesPreviewView&) override { return kPages; }
    std::shared_ptr<platform::Image> previewImageAtIndex(std::size_t index) override { return m_shapes[index % m_shapes.size()]; }
    void previewView(MPScannedPagesPreviewView&, std::size_t, std::size_t) override { ++moves; }
    int moves { 0 };

private:
    std::vector<std::shared_ptr<platform::Image>> m_shapes;
};

void drag()
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
    window->makeKeyAndVisible();
    auto strip = platform::makeView<MPScannedPagesPreviewView>(platform::Rect { 0, 400, 320, 150 });
    window->addSubview(strip);
    auto pages = std::make_shared<Pages>();
    strip->setDataSource(pages);
    strip->setInReorderMode(true);
    strip->setContentOffset({ 0, 0 });
    window->layoutIfNeeded();
    platform::ImageRenderer renderer({ 320, 568 }, 2, true);
    platform::renderView(*window, renderer.context());

    double clock = 10;
    platform::Point finger = strip->convertPointTo(strip->pageViewAtIndex(1)->frame().center(), window.get());
    window->touchDown(finger, clock);
    clock += 0.25;
    window->tick(clock);
    if (!strip->movingPageView()) {
        std::printf("strip drag: no page was lifted\n");
        return;
    }
    std::vector<double> steps, draw;
    std::size_t mostViews = 0;
    const double start = strip->contentOffset().x;
    for (int i = 0; i < kSteps; ++i) {
        // The finger rests 10 points from the right edge, trembling a little.
        finger.x = 310 + (i % 2 ? 0.5 : -0.5);
        clock += 1.0 / 60;
        const auto t0 = Clock::now();
        window->touchMove(finger, clock);
        window->layoutIfNeeded();
        const auto t1 = Clock::now();
        platform::renderView(*window, renderer.context());
        const auto t2 = Clock::now();
        steps.push_back(ms(t2 - t0));
        draw.push_back(ms(t2 - t1));
        mostViews = std::max(mostViews, strip->pageViews().size());
    }
    window->touchUp(finger, clock + 0.05);
    const double budget = 1000.0 / 60;
    std::printf("strip drag: %zu pages in reorder mode, %zu slots of %.0f points; %d steps held at the right edge scrolled %.0f points, "
                "%d move reported\n",
        kPages, strip->numberOfPagesWithinBounds(), strip->pageContentRectWidth(), kSteps, strip->contentOffset().x - start, pages->moves);
    std::printf("step (move, re-slot, auto-scroll, layout + draw at scale 2): median %.3f ms, 95th percentile %.3f ms, worst %.3f ms; "
                "ratio to the 16.7 ms frame: %.3f (95th: %.3f)\n",
        percentile(steps, 0.5), percentile(steps, 0.95), percentile(steps, 1), percentile(steps, 0.5) / budget,
        percentile(steps, 0.95) / budget);
    std::printf("  of which drawing: median %.3f ms\n", percentile(draw, 0.5));
    std::printf("page views alive: at most %zu for %zu pages (visible slots + the lifted page: %zu)\n", mostViews, kPages,
        strip->numberOfPagesWithinBounds() + 2);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace scan_strip_drag_bench

int main()
{
    scan_strip_drag_bench::drag();
    return 0;
}
