// The boundary screen's Next on a camera photo of a page (3264 x 2448, a
// phone's photo, the kernel's synthetic A4 page with known corners),
// beside the kernel facade alone doing the same work on the same photo in
// the same run:
// - Next to page: the user moved the quadrilateral (the found one, so both
//   sides rectify the same region), taps Next, and the screen hands its
//   delegate the page; against rectifyAndEnhanceImage of the same RGB
//   image, quadrilateral and orientation called directly.
// - Photo to page: the screen is shown with the photo until Next is ready
//   (turn, detection, rectification; the one-second opening animation is
//   waited for but is not work); against the same turn, detection and
//   rectification called directly. Processor time, since the animation's
//   wall time is fixed.
// Rounds take turns (ours, then the facade), the median round is printed,
// and the peak resident memory each side adds over its start (the
// kernel's shared state freed between rounds on both sides).
// Goal: Next to page within 1.2 times the facade.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ProcessMemory.h"
#include "bench/support/Stopwatch.h"
#include "capture/MPDocumentCaptureImageUtils.h"
#include "capture/screens/MPCaptureAdjustBoundariesViewController.h"
#include "libQuadrixKernel/libQuadrixKernel.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace next_to_page_bench {

constexpr int kRounds = 5;

struct Measure {
    double seconds { 0 };
    double cpuSeconds { 0 };
    double peakMegabytes { 0 };
};

Measure measure(const std::function<void()>& work)
{
    benchsupport::resetPeakMemory();
    const long before = benchsupport::statusKiB("VmRSS:");
    benchsupport::Stopwatch watch;
    work();
    const auto t = watch.elapsed();
    return { t.seconds, t.cpuSeconds, double(benchsupport::statusKiB("VmHWM:") - before) / 1024.0 };
}

struct PageDelegate : MPCaptureAdjustBoundariesViewControllerDelegate {
    platform::ImageRef page;
    void adjustBoundariesControllerDidProcessImage(MPCaptureAdjustBoundariesViewController&, const platform::ImageRef& image, bool) override
    {
        page = image;
    }
};

// The boundary screen on a phone-sized key window, as the capture task
// pushes it.
struct Stage {
    explicit Stage(platform::ImageRef photo)
    {
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        screen = MPCaptureAdjustBoundariesViewController::adjustBoundariesViewControllerWithImage(std::move(photo));
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
    }
    ~Stage() { window->setHidden(true); }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    [[nodiscard]] bool ready() const
    {
        return platform::testing::spinUntil([&] { return !screen->isBusy() && screen->nextButton()->isEnabled(); }, 600);
    }
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<MPCaptureAdjustBoundariesViewController> screen;
    std::shared_ptr<PageDelegate> delegate = std::make_shared<PageDelegate>();
};

// The photo as the screen hands it to detection on a phone: upright and
// turned a quarter anticlockwise when it lies across.
platform::ImageRef preparedForPhone(const platform::ImageRef& photo)
{
    const MPDocumentCaptureImageUtils utils;
    auto prepared = photo;
    if (prepared && prepared->size().width > prepared->size().height)
        prepared = utils.imageByRotating90(prepared, 1);
    return prepared;
}

Measure median(std::vector<Measure> runs)
{
    auto pick = [&](auto member) {
        std::vector<double> v;
        for (const auto& r : runs)
            v.push_back(r.*member);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return { pick(&Measure::seconds), pick(&Measure::cpuSeconds), pick(&Measure::peakMegabytes) };
}

int run()
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    const capture_fixture::Scene scene;
    const auto photograph = capture_fixture::photograph(scene);
    const auto photo = platform::Image::fromData(capture_fixture::encodeJPEG(photograph));
    if (!photo) {
        std::fprintf(stderr, "the photo does not decode\n");
        return 1;
    }
    std::vector<Measure> oursNext, facadeNext, oursWhole, facadeWhole;
    for (int round = 0; round <= kRounds; ++round) {
        // Ours: the photo until Next is ready, then an edited Next.
        bool found = false;
        Measure whole, next;
        {
            std::unique_ptr<Stage> stage;
            whole = measure([&] {
                stage = std::make_unique<Stage>(photo);
                if (!stage->ready())
                    std::fprintf(stderr, "the boundary screen did not settle\n");
            });
            found = stage->screen->quadSuccessfullyDetected();
            stage->screen->imageTouched();
            next = measure([&] {
                stage->screen->nextButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
                if (!platform::testing::spinUntil([&] { return stage->delegate->page != nullptr; }, 600))
                    std::fprintf(stderr, "Next gave no page\n");
            });
        }
        libQuadrixKernel::cleanupSharedInstance();
        if (!found) {
            std::fprintf(stderr, "the page was not found in the photo\n");
            return 1;
        }

        // The facade alone, same photo and steps.
        std::shared_ptr<QXDetection> detection;
        const Measure facadeAll = measure([&] {
            auto prepared = preparedForPhone(photo);
            detection = libQuadrixKernel::sharedInstance()->detectQuadrilateralInImage(prepared, nullptr);
            auto page = libQuadrixKernel::sharedInstance()->rectifyAndEnhanceImage(
                nullptr, detection->rgbImage, detection->detectedQuad, 0, nullptr);
            if (!page)
                std::fprintf(stderr, "the facade gave no page\n");
        });
        auto quad = detection->detectedQuad;
        quad.m_bvalid = true;
        const Measure facadeOnly = measure([&] {
            auto page = libQuadrixKernel::sharedInstance()->rectifyAndEnhanceImage(nullptr, detection->rgbImage, quad, 0, nullptr);
            if (!page)
                std::fprintf(stderr, "the facade gave no page\n");
        });
        detection.reset();
        libQuadrixKernel::cleanupSharedInstance();
        if (round == 0)
            continue; // warm-up
        oursWhole.push_back(whole);
        oursNext.push_back(next);
        facadeWhole.push_back(facadeAll);
        facadeNext.push_back(facadeOnly);
    }
    const auto on = median(oursNext), fn = median(facadeNext), ow = median(oursWhole), fw = median(facadeWhole);
    std::printf("Boundary screen on a %d x %d photo of a page, median of %d rounds taking turns (after one warm-up):\n",
        photograph.width, photograph.height, kRounds);
    std::printf("Next to page (edited quadrilateral):\n");
    std::printf("  ours:    %7.1f ms wall, %7.1f ms processor, peak +%6.1f MB\n", 1000 * on.seconds, 1000 * on.cpuSeconds,
        on.peakMegabytes);
    std::printf("  facade:  %7.1f ms wall, %7.1f ms processor, peak +%6.1f MB\n", 1000 * fn.seconds, 1000 * fn.cpuSeconds,
        fn.peakMegabytes);
    std::printf("  ratio (ours / facade, wall): %.2f; processor %.2f (goal 1.2 or less)\n", on.seconds / fn.seconds,
        on.cpuSeconds / fn.cpuSeconds);
    std::printf("Photo to page ready (turn, detection, rectification; ours also waits out the 1 s animation):\n");
    std::printf("  ours:    %7.1f ms wall, %7.1f ms processor, peak +%6.1f MB\n", 1000 * ow.seconds, 1000 * ow.cpuSeconds,
        ow.peakMegabytes);
    std::printf("  facade:  %7.1f ms wall, %7.1f ms processor, peak +%6.1f MB\n", 1000 * fw.seconds, 1000 * fw.cpuSeconds,
        fw.peakMegabytes);
    std::printf("  ratio (ours / facade, processor): %.2f\n", ow.cpuSeconds / fw.cpuSeconds);
    return 0;
}

} // namespace next_to_page_bench

int main() { return next_to_page_bench::run(); }
