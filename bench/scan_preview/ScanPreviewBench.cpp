// A scanned page's preview, printed side by side in one run for a 300-dpi
// and a 600-dpi letter page (2550 x 3300 and 5100 x 6600 pixels):
// - ours: the page file read and scaled to the preview's size as the scan
//   screen has it made (MPScanPagePreviewImageForFile: a reduced JPEG
//   decode, then the image processing manager's scaling operation), for a
//   preview of at most 1024 x 1366 (a tablet's main screen in points,
//   fixed here so the figures do not depend on the machine's display);
// - the reference: `djpeg -scale 1/4 -outfile /dev/null` on the same file,
//   started as its users start it (the goal: ours within 1.5 times);
// - for comparison, the full decode of the page (Image::fromFile) and the
//   same scaling at the factor of the full picture.
// Best of five rounds each; our first round, which takes its memory fresh
// from the system as the first preview of a run does, is printed too.
// The pages are made at run time: white paper
// with lines of dark word-like blocks, encoded as JPEG at quality 85.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/GBImageScalingOperation.h"
#include "bench/support/TextPage.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanPagePreviewImage.h"

namespace scan_preview_bench {

using Clock = std::chrono::steady_clock;

constexpr double kPreviewWidth = 1024;
constexpr double kPreviewHeight = 1366;
constexpr int kRounds = 5;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The text page written to `path`.
bool writePage(const std::string& path, int dpi)
{
    return !platform::FileManager::writeAtomically(path, benchsupport::textPageJPEG(dpi));
}

// The wall time of a program run to its end; negative when it failed.
// posix_spawn starts it without a fork, which would leave every page of
// ours copy-on-write and so slow our next round down.
double runProgram(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return secondsSince(start);
}

double ours(const std::string& path, platform::Size* shown)
{
    const auto start = Clock::now();
    auto preview = MPScanPagePreviewImageForFile(path, { kPreviewWidth, kPreviewHeight });
    if (!preview)
        return -1;
    const double seconds = secondsSince(start);
    *shown = { double(preview->pixelWidth()), double(preview->pixelHeight()) };
    return seconds;
}

// The page read in full, then scaled at the full picture's factor.
double fullDecode(const std::string& path)
{
    const auto start = Clock::now();
    auto image = platform::Image::fromFile(path);
    if (!image)
        return -1;
    const double factor = MPScanPagePreviewScaleFactor(image->size(), { kPreviewWidth, kPreviewHeight });
    if (!GBImageScalingOperation::operationWithImage(image, static_cast<float>(factor))->newScaledImage())
        return -1;
    return secondsSince(start);
}

bool measure(const std::string& folder, int dpi)
{
    const std::string page = folder + "/page-" + std::to_string(dpi) + ".jpg";
    if (!writePage(page, dpi)) {
        std::fprintf(stderr, "could not write the %d-dpi page\n", dpi);
        return false;
    }
    double mine = 1e9, reference = 1e9, full = 1e9, first = 0;
    platform::Size shown;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
        const double a = ours(page, &shown);
        const double b = runProgram({ "djpeg", "-scale", "1/4", "-outfile", "/dev/null", page });
        ok = ok && a >= 0 && b >= 0;
        if (round == 0)
            first = a;
        mine = std::min(mine, a);
        reference = std::min(reference, b);
    }
    // Apart from the rounds above: its frames of up to 135 MB make the
    // allocator hand memory back to the system, which the next preview
    // would then take fresh, page by page, as a first preview does.
    for (int round = 0; round < kRounds; ++round) {
        const double c = fullDecode(page);
        ok = ok && c >= 0;
        full = std::min(full, c);
    }
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(page, ec);
    std::printf("%d-dpi letter page, %d x %d pixels, %.1f MB JPEG, preview at most %g x %g\n", dpi, dpi * 17 / 2, dpi * 11,
        double(bytes) / 1e6, kPreviewWidth, kPreviewHeight);
    std::printf("  ours (reduced read, scale to %g x %g): %s%.4f s\n", shown.width, shown.height, ok ? "" : "FAILED ", mine);
    std::printf("    its first round (memory taken fresh): %.4f s\n", first);
    std::printf("  djpeg -scale 1/4 -outfile /dev/null:  %s%.4f s\n", ok ? "" : "FAILED ", reference);
    std::printf("  full read, then the same scaling:     %s%.4f s\n", ok ? "" : "FAILED ", full);
    std::printf("  ratio ours / djpeg: %.2f (goal 1.5 at most; first round %.2f); full read / ours: %.2f\n", mine / reference,
        first / reference, full / mine);
    return ok;
}

} // namespace scan_preview_bench

int main()
{
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "steward-bench-scan-preview-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    bool ok = scan_preview_bench::measure(folder, 300);
    ok = scan_preview_bench::measure(folder, 600) && ok;
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
