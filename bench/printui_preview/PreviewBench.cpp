// The photo preview's costs, printed side by side in one run:
// 1. A 12-megapixel JPEG read and scaled to the preview's size on a phone
//    (Image::fromFile, then the image processing manager's scaling
//    operation at the preview's factor), against `djpeg -scale 1/4` on
//    the same file, which decodes at a quarter size straight from the DCT
//    (the goal: within 1.5 times). Best of five rounds each.
// 2. The main run loop while six pages of a multi-photo run each read a
//    12-MP photo at full resolution and show it on paper: the longest gap
//    between turns of the loop (a 2 ms timer), against a 60 Hz frame.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "capture/GBImageScalingOperation.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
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

// Our side: what a preview of the file costs before it can show it.
double decodeAndScale(const std::string& path, platform::Size* shown, double* decodeSeconds)
{
    const auto start = Clock::now();
    auto image = platform::Image::fromFile(path);
    if (!image)
        return -1;
    *decodeSeconds = secondsSince(start);
    auto info = std::make_shared<GBPrintInfo>();
    auto preview = platform::makeView<GBImagePreviewView>(image, image, info);
    const double factor = preview->imageScaleFactor();
    auto scaled = GBImageScalingOperation::operationWithImage(image, static_cast<float>(factor))->newScaledImage();
    if (!scaled)
        return -1;
    *shown = scaled->size();
    return secondsSince(start);
}

// A photo read from a file at full resolution, on whatever thread asks.
class FileAsset : public MPAsset {
public:
    explicit FileAsset(std::string path) : m_path(std::move(path)) { }
    const std::string& identifier() const override { return m_path; }
    platform::ImageRef thumbnail() const override { return nullptr; }
    platform::ImageRef fullScreenImage() const override { return nullptr; }
    platform::ImageRef fullResolutionImage() const override { return platform::Image::fromFile(m_path); }
    bool isPhoto() const override { return true; }
    void invalidate() override { setValidFlag(false); }

private:
    std::string m_path;
};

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
        auto page = MPImagePreviewController::initWithAsset(std::make_shared<FileAsset>(path));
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
    setenv("STEWARD_CONTAINER", (folder + "/container").c_str(), 1);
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
        double decoding = 0;
        const double mine = preview_bench::decodeAndScale(source, &shown, &decoding);
        decode = std::min(decode, decoding);
        const double reference = preview_bench::runProgram({ "djpeg", "-scale", "1/4", "-outfile", folder + "/quarter.ppm", source });
        ok = ok && mine >= 0 && reference >= 0;
        ours = std::min(ours, mine);
        theirs = std::min(theirs, reference);
    }
    std::printf("preview of a %d x %d JPEG (%.1f MP) on a %g x %g point screen\n", w, h, w * double(h) / 1e6,
        platform::Screen::main().bounds().width(), platform::Screen::main().bounds().height());
    std::printf("  ours (decode, scale to %g x %g): %s%.3f s\n", shown.width, shown.height, ok ? "" : "FAILED ", ours);
    std::printf("    of which the decode:          %.3f s\n", decode);
    std::printf("  djpeg -scale 1/4:               %s%.3f s\n", ok ? "" : "FAILED ", theirs);
    std::printf("  ratio ours / djpeg: %.2f (goal 1.5 at most)\n", ours / theirs);

    const int pages = 6;
    const auto stall = preview_bench::multiPhotoRun(source, pages);
    std::printf("multi-photo run: %d pages, each reading a %.1f MP photo at full resolution\n", pages, w * double(h) / 1e6);
    std::printf("  %sall shown after %.3f s; longest main-loop gap %.1f ms\n", stall.ok ? "" : "NOT ", stall.total, stall.longestGap * 1000);
    std::printf("  ratio longest gap / 60 Hz frame (16.7 ms): %.2f\n", stall.longestGap / (1.0 / 60));
    fs::remove_all(folder);
    return ok && stall.ok ? 0 : 1;
}
