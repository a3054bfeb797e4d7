// The photo preview's costs, printed side by side in one run:
// 1. A 12-megapixel JPEG of the photo library shown by one page of the
//    multi-photo screen, from the page's creation until its preview shows
//    (the photo read as small as the preview allows, then scaled by the
//    image processing manager when the preview asks for it), against
//    `djpeg -scale 1/4` on the same file, which decodes at a quarter size
//    straight from the DCT (the goal: within 1.5 times). Best of five
//    rounds each.
// 2. The main run loop while six such pages each read and show their
//    12-MP photo: the longest gap between turns of the loop (a 2 ms
//    timer), against a 60 Hz frame.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPPHAsset.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Screen.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/preview/MPImagePreviewController.h"

namespace preview_bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A photo-like picture: blocks of colour with finer stripes.
bool writeSource(const std::string& path, int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) }, 1, true);
    for (int y = 0; y < h; y += 64)
        for (int x = 0; x < w; x += 64) {
            r.context().setFillColor(platform::Color::fromRGB255((x / 7) % 256, (y / 5) % 256, ((x + y) / 11) % 256));
            r.context().fillRect({ double(x), double(y), 64, 64 });
        }
    r.context().setFillColor(platform::Color::black());
    for (int x = 0; x < w; x += 24)
        r.context().fillRect({ double(x), 0, 3, double(h) });
    return !platform::FileManager::writeAtomically(path, r.image()->jpegData(0.9));
}

// The wall time of a program run to its end; negative when it failed.
double runProgram(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return secondsSince(start);
}

// A photo of the library, as the photo picker hands it to the print screen.
MPAssetRef libraryPhoto(const std::string& path)
{
    return MPPHAsset::initWithAsset({ "photo.jpg", path, platform::PhotoMediaType::Image });
}

bool shown(const MPImagePreviewController& page)
{
    auto preview = page.previewView();
    return preview && !preview->isProcessingImage();
}

// Our side: one page from its creation until its preview shows the photo.
double showOnePage(const std::string& path, platform::Size* shownSize)
{
    auto info = std::make_shared<GBPrintInfo>();
    auto loop = platform::RunLoop::current();
    const auto start = Clock::now();
    auto page = MPImagePreviewController::initWithAsset(libraryPhoto(path));
    page->setPrintInfo(info);
    page->view()->setFrame(platform::Screen::main().bounds());
    const auto limit = platform::Date::now().addingTimeInterval(60);
    while (!shown(*page) && platform::Date::now() < limit)
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.01));
    const double seconds = secondsSince(start);
    if (!shown(*page))
        return -1;
    *shownSize = page->previewView()->image()->size();
    return seconds;
}

// The part of it that reads the file.
double readForPreview(const std::string& path)
{
    const platform::Size screen = platform::Screen::main().bounds().size;
    const double side = std::max(screen.width, screen.height);
    const auto start = Clock::now();
    return libraryPhoto(path)->previewImage({ side, side }).image ? secondsSince(start) : -1;
}

struct Stall {
    double longestGap { 0 };
    double total { 0 };
    bool ok { false };
};

Stall multiPhotoRun(const std::string& path, int pages)
{
    auto info = std::make_shared<GBPrintInfo>();
    info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("bench-letter", { 612, 792 }, { 18, 18, 18, 18 }), false);
    auto loop = platform::RunLoop::current();
    Stall stall;
    auto last = Clock::now();
    auto ticker = platform::Timer::scheduled(0.002, true, [&](platform::Timer&) {
        const auto now = Clock::now();
        stall.longestGap = std::max(stall.longestGap, std::chrono::duration<double>(now - last).count());
        last = now;
    });
    const auto start = Clock::now();
    last = start;
    std::vector<std::shared_ptr<MPImagePreviewController>> controllers;
    for (int i = 0; i < pages; ++i) {
        auto page = MPImagePreviewController::initWithAsset(libraryPhoto(path));
        page->setPrintInfo(info);
        page->view()->setFrame(platform::Screen::main().bounds());
        controllers.push_back(page);
    }
    auto done = [&] {
        for (auto& page : controllers) {
            auto preview = page->previewView();
            if (!preview || preview->isProcessingImage())
                return false;
        }
        return true;
    };
    const auto limit = platform::Date::now().addingTimeInterval(120);
    while (!done() && platform::Date::now() < limit)
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.01));
    stall.total = secondsSince(start);
    stall.ok = done();
    ticker->invalidate();
    return stall;
}

} // namespace preview_bench

int main()
{
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "steward-bench-preview-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    platform::environment::set("STEWARD_CONTAINER", (folder + "/container").c_str());
    const int w = 4000, h = 3008; // 12.03 megapixels
    const std::string source = folder + "/photo.jpg";
    if (!preview_bench::writeSource(source, w, h)) {
        std::fprintf(stderr, "could not write the source picture\n");
        return 1;
    }

    double ours = 1e9, theirs = 1e9, decode = 1e9;
    platform::Size shown;
    bool ok = true;
    for (int round = 0; round < 5; ++round) {
        const double mine = preview_bench::showOnePage(source, &shown);
        const double reading = preview_bench::readForPreview(source);
        ok = ok && reading >= 0;
        decode = std::min(decode, reading);
        const double reference = preview_bench::runProgram({ "djpeg", "-scale", "1/4", "-outfile", folder + "/quarter.ppm", source });
        ok = ok && mine >= 0 && reference >= 0;
        ours = std::min(ours, mine);
        theirs = std::min(theirs, reference);
    }
    std::printf("preview of a %d x %d JPEG (%.1f MP) on a %g x %g point screen\n", w, h, w * double(h) / 1e6,
        platform::Screen::main().bounds().width(), platform::Screen::main().bounds().height());
    std::printf("  ours (a page until its preview shows %g x %g): %s%.3f s\n", shown.width, shown.height, ok ? "" : "FAILED ", ours);
    std::printf("    of which the read:            %.3f s\n", decode);
    std::printf("  djpeg -scale 1/4:               %s%.3f s\n", ok ? "" : "FAILED ", theirs);
    std::printf("  ratio ours / djpeg: %.2f (goal 1.5 at most)\n", ours / theirs);

    const int pages = 6;
    const auto stall = preview_bench::multiPhotoRun(source, pages);
    std::printf("multi-photo run: %d pages, each reading and showing a %.1f MP photo\n", pages, w * double(h) / 1e6);
    std::printf("  %sall shown after %.3f s; longest main-loop gap %.1f ms\n", stall.ok ? "" : "NOT ", stall.total, stall.longestGap * 1000);
    std::printf("  ratio longest gap / 60 Hz frame (16.7 ms): %.2f\n", stall.longestGap / (1.0 / 60));
    fs::remove_all(folder);
    return ok && stall.ok ? 0 : 1;
}
