// The delay from a file written deep in a watched tree to the observer's
// delegate call (less the one-second settle wait every burst gets), side by
// side with inotifywait -r reporting the same kind of write.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"
#include "bench/documents/BenchFiles.h"

namespace event_delay_bench {

class Listener : public MPFileEventsObserverDelegate {
public:
    void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver&, const std::vector<std::string>&) override { told = true; }
    bool told { false };
};

// Seconds from a write until inotifywait -r prints its event.
double inotifywaitDelay(const std::string& folder)
{
    // Without -m it reports one event and ends; -q: nothing before that.
    std::string command = "timeout 30 inotifywait -q -r -e close_write --format '%w%f' '" + folder + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[4096];
    // Writes until inotifywait, once its watches are set, reports one.
    benchsupport::Stopwatch watch;
    double written = 0;
    for (int i = 0;; ++i) {
        written = watch.elapsed().seconds;
        std::ofstream(folder + "/a/b/probe" + std::to_string(i) + ".txt") << i;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fileno(pipe), &set);
        timeval wait { 0, 50000 };
        if (::select(fileno(pipe) + 1, &set, nullptr, nullptr, &wait) > 0)
            break;
    }
    if (!std::fgets(line, sizeof line, pipe))
        return -1;
    double delay = watch.elapsed().seconds - written;
    ::pclose(pipe);
    return delay;
}

} // namespace event_delay_bench

int main()
{
    std::string base = documents_bench::scratchFolder("events");
    std::filesystem::create_directories(base + "/a/b");
    auto observer = MPFileEventsObserver::create({ base });
    auto listener = std::make_shared<event_delay_bench::Listener>();
    observer->setDelegate(listener);
    observer->run();
    double total = 0;
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) {
        listener->told = false;
        benchsupport::Stopwatch watch;
        std::ofstream(base + "/a/b/deep" + std::to_string(i) + ".txt") << i;
        documents_bench::spinUntil([&] { return listener->told; });
        total += watch.elapsed().seconds - MPFileEventsObserver::kSettleDelay;
    }
    observer->stop();
    double ours = total / kRounds;
    double reference = event_delay_bench::inotifywaitDelay(base);
    std::printf("event to delegate (less the %.0f s settle wait): %.1f ms; inotifywait -r %.1f ms; difference %.1f ms\n",
        MPFileEventsObserver::kSettleDelay, ours * 1e3, reference * 1e3, (ours - reference) * 1e3);
    std::filesystem::remove_all(base);
    return 0;
}
