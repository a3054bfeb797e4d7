// Processor time an idle watched tree of 100,000 entries costs: the file
// events observer on kernel monitors against the same observer walking the
// tree every five seconds (as it does where the kernel will not watch),
// in CPU seconds per minute, side by side.
#include <chrono>
#include <cstdio>
#include <thread>

#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"
#include "bench/documents/BenchFiles.h"
#include "platform/files/DirectoryWatch.h"

namespace idle_watch_bench {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 99; // with the folders: 100,000 entries
constexpr double kWindow = 15; // seconds measured; three walks

// CPU seconds per minute the process spends while `observer` watches an
// unchanging tree.
double idleCPUPerMinute(const std::string& tree)
{
    auto observer = MPFileEventsObserver::create({ tree });
    observer->run();
    benchsupport::Stopwatch watch;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindow));
    double cpu = watch.elapsed().cpuSeconds;
    observer->stop();
    return cpu * 60 / kWindow;
}

} // namespace idle_watch_bench

int main()
{
    using namespace idle_watch_bench;
    std::string base = documents_bench::scratchFolder("idle");
    std::string tree = base + "/tree";
    for (int i = 0; i < kFolders; ++i)
        documents_bench::makeFiles(tree + "/d" + std::to_string(i / 100) + "/f" + std::to_string(i), kFilesPerFolder - (i < 10 ? 1 : 0));
    double monitored = idleCPUPerMinute(tree);
    // No kernel monitors to be had: the observer walks the tree instead.
    platform::DirectoryWatch::setMonitorLimitForTesting(0);
    double walked = idleCPUPerMinute(tree);
    std::printf("idle watched tree of %d entries, CPU s per minute: monitor %.3f; %.0f s walk %.3f; walk/monitor %.1fx\n",
        kFolders * kFilesPerFolder + kFolders, monitored, MPFileEventsObserver::kWalkInterval, walked,
        monitored > 0 ? walked / monitored : 0.0);
    std::filesystem::remove_all(base);
    return 0;
}
