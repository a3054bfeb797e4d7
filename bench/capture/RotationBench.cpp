// A quarter turn of a 12-MP JPEG file as the capture flow makes it (decode,
// turn the bitmap, encode at quality 0.9), side by side in one run with
// `jpegtran -rotate 90 -perfect` on the same file (a lossless turn of the
// coded blocks). Each side runs as a fresh program of its own (this one is
// started again for our side), so its peak resident memory is its own and
// holds nothing of the bench's; the better of three rounds is shown.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/MPDocumentCaptureImageUtils.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"

namespace rotation_bench {

struct Run {
    double seconds { 0 };
    long peakMiB { 0 };
    bool ok { false };
};

// Runs a program: its wall time, its peak resident memory.
Run inChild(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run best(const std::vector<std::string>& command)
{
    Run out { 1e9, 0, true };
    for (int round = 0; round < 3; ++round) {
        const Run r = inChild(command);
        out.seconds = std::min(out.seconds, r.seconds);
        out.peakMiB = std::max(out.peakMiB, r.peakMiB);
        out.ok = out.ok && r.ok;
    }
    return out;
}

// A photo-like page: blocks of colour with finer stripes, 4000 x 3008.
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

// Our side, as a program of its own: turn `source` clockwise into `out`.
int turnFile(const std::string& source, const std::string& out)
{
    const auto turned = MPDocumentCaptureImageUtils().imageByRotating90ImageAtPath(source, -1);
    return turned && !platform::FileManager::writeAtomically(out, turned->jpegData(0.9)) ? 0 : 1;
}

} // namespace rotation_bench

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "turn")
        return rotation_bench::turnFile(argv[2], argv[3]);
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "steward-bench-rotation-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    // The container of both runs of this program (ours keeps its strips there).
    platform::environment::set("STEWARD_CONTAINER", (folder + "/container").c_str());
    const int w = 4000, h = 3008; // 12.03 megapixels, sides in whole JPEG blocks
    const std::string source = folder + "/source.jpg";
    if (!rotation_bench::writeSource(source, w, h)) {
        std::fprintf(stderr, "could not write the source picture\n");
        return 1;
    }

    const std::string ours = folder + "/ours.jpg", reference = folder + "/reference.jpg";
    const auto mine = rotation_bench::best({ "/proc/self/exe", "turn", source, ours });
    const auto theirs = rotation_bench::best({ "jpegtran", "-rotate", "90", "-perfect", "-outfile", reference, source });

    std::printf("quarter turn of a %d x %d JPEG (%.1f MP)\n", w, h, w * double(h) / 1e6);
    std::printf("  ours (decode, turn, encode at 0.9): %s %.3f s, peak resident %ld MiB\n", mine.ok ? "" : "FAILED",
        mine.seconds, mine.peakMiB);
    std::printf("  jpegtran -rotate 90 -perfect:       %s %.3f s, peak resident %ld MiB\n", theirs.ok ? "" : "FAILED",
        theirs.seconds, theirs.peakMiB);
    std::printf("  ratio ours / jpegtran: time %.2f, peak memory %.2f\n", mine.seconds / theirs.seconds,
        double(mine.peakMiB) / double(std::max(1L, theirs.peakMiB)));
    fs::remove_all(folder);
    return mine.ok && theirs.ok ? 0 : 1;
}
