// The camera's preview and stills on a 3264 x 2448 test pattern (the size
// of a phone's photo), side by side in one run with gst-launch-1.0 doing
// the same work with the same elements:
// - preview: frames per second reaching the preview, and processor time
//   per frame (the whole process, and the main thread's share for handing
//   each frame on), against videotestsrc ! tee ! queue ! videoscale !
//   videoconvert ! BGRx within 1280 ! fakesink for as many frames; one
//   warm-up round each, then rounds taking turns, the median printed; the
//   reference's processor time less a gst-launch run that only starts
//   (ours does not count GStreamer's set-up either);
// - shutter to image: captureStill until the JPEG bytes are there, against
//   gst-launch writing one JPEG of one frame of the same source (its time
//   includes starting the program, shown apart).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/Camera.h"

namespace camera_bench {

constexpr int kWidth = 3264;
constexpr int kHeight = 2448;
constexpr int kFrames = 90;
constexpr int kRounds = 3;

double processorSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ChildRun {
    double seconds { 0 };
    double processor { 0 };
    bool ok { false };
};

ChildRun runChild(const std::vector<std::string>& command)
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
        if (FILE* quiet = std::freopen("/dev/null", "w", stdout))
            (void)quiet;
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.processor = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string size(int w, int h) { return "width=" + std::to_string(w) + ",height=" + std::to_string(h); }

// Ours: a new session until kFrames preview frames came; elapsed and
// processor time (the session's start included, GStreamer already set up).
ChildRun ourPreview()
{
    auto camera = platform::CameraDevice::fromSetting("test:" + std::to_string(kWidth) + "x" + std::to_string(kHeight));
    if (!camera)
        return {};
    platform::CameraSession session(camera);
    session.setPreviewHandler([&] { (void)session.newestPreviewFrame(); });
    const double processorBefore = processorSeconds(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    if (!session.startRunning())
        return {};
    auto loop = platform::RunLoop::current();
    while (session.previewFrameCount() < kFrames)
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.processor = processorSeconds(RUSAGE_SELF) - processorBefore;
    run.ok = true;
    session.stopRunning();
    return run;
}

using benchsupport::median;

int run()
{
    // STEWARD_BENCH_SIDE=ours or =reference runs one side's preview only
    // (for instruction counts with perf stat).
    const char* sideSetting = std::getenv("STEWARD_BENCH_SIDE");
    const std::string side = sideSetting ? sideSetting : "";
    const std::string source = "video/x-raw," + size(kWidth, kHeight) + ",framerate=30/1";
    const std::vector<std::string> referencePreview = { "gst-launch-1.0", "-q", "videotestsrc", "is-live=true",
        "num-buffers=" + std::to_string(kFrames), "!", source, "!", "tee", "!", "queue", "!", "videoscale", "!", "videoconvert",
        "!", "video/x-raw,format=BGRx," + size(1280, 960), "!", "fakesink" };
    const std::vector<std::string> startOnlyCommand = { "gst-launch-1.0", "-q", "fakesrc", "num-buffers=1", "!", "fakesink" };
    if (side == "ours")
        return ourPreview().ok ? 0 : 1;
    if (side == "reference")
        return runChild(referencePreview).ok ? 0 : 1;

    // Preview: one warm-up round of each side, then rounds taking turns
    // (ours first, then the reference); the median round of each side.
    std::vector<double> oursSeconds, oursProcessor, theirSeconds, theirProcessor, startProcessor;
    bool ok = true;
    for (int round = 0; round <= kRounds; ++round) {
        const ChildRun ours = ourPreview();
        const ChildRun theirs = runChild(referencePreview);
        const ChildRun start = runChild(startOnlyCommand);
        ok = ok && ours.ok && theirs.ok;
        if (round == 0)
            continue;
        oursSeconds.push_back(ours.seconds);
        oursProcessor.push_back(ours.processor);
        theirSeconds.push_back(theirs.seconds);
        theirProcessor.push_back(theirs.processor);
        startProcessor.push_back(start.processor);
    }
    if (!ok) {
        std::fprintf(stderr, "a preview run failed\n");
        return 1;
    }

    // The main thread's share for handing each frame on.
    auto camera = platform::CameraDevice::fromSetting("test:" + std::to_string(kWidth) + "x" + std::to_string(kHeight));
    platform::CameraSession session(camera);
    double mainSeconds = 0;
    std::uint64_t handled = 0;
    session.setPreviewHandler([&] {
        const auto start = std::chrono::steady_clock::now();
        (void)session.newestPreviewFrame();
        mainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++handled;
    });
    if (!session.startRunning()) {
        std::fprintf(stderr, "the camera does not start\n");
        return 1;
    }
    auto loop = platform::RunLoop::current();
    while (session.previewFrameCount() < kFrames / 3)
        loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.05));

    // Shutter to image, the session running.
    std::mutex mutex;
    std::condition_variable done;
    double stillSeconds = 1e9;
    std::size_t stillBytes = 0;
    for (int round = 0; round < 3; ++round) {
        bool finished = false;
        const auto shutter = std::chrono::steady_clock::now();
        session.captureStill([&](std::optional<platform::Data> jpeg) {
            std::lock_guard lock(mutex);
            stillSeconds = std::min(stillSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - shutter).count());
            stillBytes = jpeg ? jpeg->size() : 0;
            finished = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    session.stopRunning();

    const std::string jpegPath = "/tmp/bench_camera_" + std::to_string(getpid()) + ".jpg";
    ChildRun referenceStill { 1e9, 0, true };
    for (int round = 0; round < 3; ++round) {
        const ChildRun r = runChild({ "gst-launch-1.0", "-q", "videotestsrc", "num-buffers=1", "!", source, "!", "videoconvert", "!",
            "jpegenc", "!", "filesink", "location=" + jpegPath });
        referenceStill.seconds = std::min(referenceStill.seconds, r.seconds);
        referenceStill.ok = referenceStill.ok && r.ok;
    }
    const ChildRun startOnly = runChild(startOnlyCommand);
    std::remove(jpegPath.c_str());

    const double ours = median(oursSeconds), oursCPU = median(oursProcessor);
    const double theirs = median(theirSeconds), theirCPU = median(theirProcessor), theirStart = median(startProcessor);
    std::printf("Preview of a %d x %d test pattern, %d frames (within 1280 a side), median of %d rounds taking turns after a "
                "warm-up:\n",
        kWidth, kHeight, kFrames, kRounds);
    std::printf("  ours:        %6.1f frames/s, %6.2f ms processor/frame, %6.3f ms main thread/frame (%llu hand-overs)\n",
        kFrames / ours, 1000 * oursCPU / kFrames, handled ? 1000 * mainSeconds / double(handled) : 0.0,
        static_cast<unsigned long long>(handled));
    std::printf("  gst-launch:  %6.1f frames/s, %6.2f ms processor/frame (%.2f ms/frame less its %.0f ms of starting)\n",
        kFrames / theirs, 1000 * theirCPU / kFrames, 1000 * (theirCPU - theirStart) / kFrames, 1000 * theirStart);
    std::printf("  ratio (ours / gst-launch less its start, processor per frame): %.2f (goal 1.25 or less); frames/s %.2f\n",
        theirCPU - theirStart > 0 ? oursCPU / (theirCPU - theirStart) : 0.0, theirs > 0 ? theirs / ours : 0.0);
    std::printf("Shutter to JPEG bytes (%zu bytes), best of 3:\n", stillBytes);
    std::printf("  ours:        %7.1f ms\n", 1000 * stillSeconds);
    std::printf("  gst-launch:  %7.1f ms (of which about %.1f ms starting the program)%s\n", 1000 * referenceStill.seconds,
        1000 * startOnly.seconds, referenceStill.ok ? "" : " (failed)");
    const double referenceWork = std::max(1e-3, referenceStill.seconds - startOnly.seconds);
    std::printf("  ratio (ours / gst-launch less its start): %.2f (goal 1.5 or less)\n", stillSeconds / referenceWork);
    return 0;
}

} // namespace camera_bench

int main() { return camera_bench::run(); }
